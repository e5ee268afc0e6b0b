// Numbers in text from outside, in every radix the parsers take.
#include "fuzz/runtimefuzz.h"
#include "runtime/jqvnumconv.h"

// One input byte picks the radix and the rest is the number text, parsed by the integer and
// floating-point readers in turn. What counts is the end pointer each one reports, checked before
// the next call reuses it; the values are dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the radix: 0 (from the prefix) or 2 to 36.
    const int choice = data[0] % 37;
    // Remainder 1 is no radix and joins 0: byte 38 gives 0, byte 53 gives 16.
    const int radix = choice < 2 ? 0 : choice;
    const RuntimeFuzz::Input input = RuntimeFuzz::makeInput(data + 1, size - 1);
    const char* endA = nullptr;
    const char16_t* endW = nullptr;
    auto checkEnd = [&](const char* end) {
        // A null end fails here too, since it lies below the text.
        if (end < input.narrow.data() || end > input.narrow.data() + input.narrowCount)
            __builtin_trap();
    };
    auto checkEndW = [&](const char16_t* end) {
        if (end < input.wide.data() || end > input.wide.data() + input.wideCount)
            __builtin_trap();
    };
    JQVStrToInt32A(input.narrow.data(), radix, &endA);
    checkEnd(endA);
    JQVStrToUInt32A(input.narrow.data(), radix, &endA);
    checkEnd(endA);
    JQVStrToInt64A(input.narrow.data(), radix, &endA);
    checkEnd(endA);
    JQVStrToUInt64A(input.narrow.data(), radix, &endA);
    checkEnd(endA);
    JQVStrToDoubleA(input.narrow.data(), &endA);
    checkEnd(endA);
    JQVStrToInt64W(input.wide.data(), radix, &endW);
    checkEndW(endW);
    JQVStrToUInt64W(input.wide.data(), radix, &endW);
    checkEndW(endW);
    JQVStrToDoubleW(input.wide.data(), &endW);
    checkEndW(endW);
    return 0;
}
