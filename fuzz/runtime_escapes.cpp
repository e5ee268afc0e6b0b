// XML and C escapes in text from outside.
#include "fuzz/runtimefuzz.h"
#include "runtime/jqvencoding.h"

// Three unescapers run in both widths, each through the measure-then-decode helper. The wide text
// pairs the input bytes, low byte first, and drops an odd last one, so 5 bytes give 5 narrow
// characters but 2 wide ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RuntimeFuzz::Input input = RuntimeFuzz::makeInput(data, size);
    RuntimeFuzz::measureAndDecode<char>(JQVXmlUnescapeA, input.narrow.data(), input.narrowCount);
    RuntimeFuzz::measureAndDecode<char>(JQVXmlUnescapeAposA, input.narrow.data(), input.narrowCount);
    RuntimeFuzz::measureAndDecode<char>(JQVCUnescapeA, input.narrow.data(), input.narrowCount);
    RuntimeFuzz::measureAndDecode<char16_t>(JQVXmlUnescapeW, input.wide.data(), input.wideCount);
    RuntimeFuzz::measureAndDecode<char16_t>(JQVXmlUnescapeAposW, input.wide.data(), input.wideCount);
    RuntimeFuzz::measureAndDecode<char16_t>(JQVCUnescapeW, input.wide.data(), input.wideCount);
    return 0;
}
