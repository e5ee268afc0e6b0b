// Percent-encoded text from outside, in every width combination.
#include "fuzz/runtimefuzz.h"
#include "runtime/jqvencoding.h"

// Narrow and wide text each go to two decoders, one per output width. The template argument is the
// output unit, so measured sizes count char or char16_t units, whatever the input width.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RuntimeFuzz::Input input = RuntimeFuzz::makeInput(data, size);
    RuntimeFuzz::measureAndDecode<char>(JQVUrlDecodeA, input.narrow.data(), input.narrowCount);
    RuntimeFuzz::measureAndDecode<char16_t>(JQVUrlDecodeAW, input.narrow.data(), input.narrowCount);
    RuntimeFuzz::measureAndDecode<char>(JQVUrlDecodeWA, input.wide.data(), input.wideCount);
    RuntimeFuzz::measureAndDecode<char16_t>(JQVUrlDecodeW, input.wide.data(), input.wideCount);
    return 0;
}
