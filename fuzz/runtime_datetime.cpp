// Dates, HTTP dates and durations in text from outside.
#include "fuzz/runtimefuzz.h"
#include "runtime/jqvtime.h"

namespace {

// Each parser's reported end is checked to lie within the text it was given; the parsed values are
// discarded. The two end pointers are shared by the calls of their width, so each check has to
// follow its own parse before the next call overwrites the pointer.
template <typename Char>
void checkEnd(const Char* end, const std::vector<Char>& text, size_t count)
{
    // A null end is accepted. The terminating NUL is a valid end: for 5 characters, data() + 5
    // passes and data() + 6 traps.
    if (end && (end < text.data() || end > text.data() + count))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RuntimeFuzz::Input input = RuntimeFuzz::makeInput(data, size);
    const char* endA = nullptr;
    const char16_t* endW = nullptr;
    JQVDateTime dateTime{};
    JQVFileTime fileTime{};
    uint64_t duration = 0;
    for (bool dateOnly : {false, true}) {
        JQVParseDateTimeA(&dateTime, input.narrow.data(), &endA, dateOnly);
        checkEnd(endA, input.narrow, input.narrowCount);
        JQVParseFileTimeA(&fileTime, input.narrow.data(), &endA, dateOnly);
        checkEnd(endA, input.narrow, input.narrowCount);
        JQVParseDateTimeW(&dateTime, input.wide.data(), &endW, dateOnly);
        checkEnd(endW, input.wide, input.wideCount);
    }
    JQVParseHttpDateA(&dateTime, input.narrow.data(), &endA);
    checkEnd(endA, input.narrow, input.narrowCount);
    JQVParseHttpFileTimeA(&fileTime, input.narrow.data(), &endA);
    checkEnd(endA, input.narrow, input.narrowCount);
    JQVParseHttpDateW(&dateTime, input.wide.data(), &endW);
    checkEnd(endW, input.wide, input.wideCount);
    JQVParseDurationA(&duration, input.narrow.data(), &endA);
    checkEnd(endA, input.narrow, input.narrowCount);
    JQVParseDurationW(&duration, input.wide.data(), &endW);
    checkEnd(endW, input.wide, input.wideCount);
    return 0;
}
