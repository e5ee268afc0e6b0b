// UTF-8 and UTF-16 text from outside: whole-buffer conversion and the one-character decoder.
#include "fuzz/runtimefuzz.h"
#include "runtime/jqvencoding.h"

// The converters get the prepared text, one in each direction; the character decoder then walks
// the raw bytes, where only the remaining count marks the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RuntimeFuzz::Input input = RuntimeFuzz::makeInput(data, size);
    RuntimeFuzz::measureAndDecode<char16_t>(JQVUtf8ToWide, input.narrow.data(), input.narrowCount);
    RuntimeFuzz::measureAndDecode<char>(JQVWideToUtf8, input.wide.data(), input.wideCount);
    for (size_t at = 0; at < size;) {
        char16_t units[2];
        size_t produced = 0;
        const size_t used = JQVDecodeUtf8Char(data + at, size - at, units, &produced);
        // Zero consumed would loop forever; more than two units would overrun the array.
        if (used == 0 || used > size - at || produced > 2)
            __builtin_trap();
        at += used;
    }
    return 0;
}
