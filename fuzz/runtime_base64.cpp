// Base64 and hexadecimal text from outside, standard and URL alphabets.
#include "fuzz/runtimefuzz.h"
#include "runtime/jqvencoding.h"

namespace {

// Both character widths share one decoder signature with an untyped output, and the template wraps
// it for the measuring helper. Each decoder thus runs on the same text up to three times: without
// a buffer, with the measured size, and with one less.
template <typename In>
using ByteDecoder = size_t (*)(void*, size_t, const In*, size_t);

template <typename In>
void decode(ByteDecoder<In> decoder, const In* text, size_t count)
{
    auto adapter = [decoder](unsigned char* out, size_t size, const In* in, size_t n) {
        return decoder(out, size, in, n);
    };
    // Naming unsigned char as the output unit makes the measured sizes count bytes.
    RuntimeFuzz::measureAndDecode<unsigned char>(adapter, text, count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RuntimeFuzz::Input input = RuntimeFuzz::makeInput(data, size);
    decode<char>(JQVBase64DecodeA, input.narrow.data(), input.narrowCount);
    decode<char>(JQVBase64UrlDecodeA, input.narrow.data(), input.narrowCount);
    decode<char>(JQVHexDecodeA, input.narrow.data(), input.narrowCount);
    decode<char16_t>(JQVBase64DecodeW, input.wide.data(), input.wideCount);
    decode<char16_t>(JQVBase64UrlDecodeW, input.wide.data(), input.wideCount);
    decode<char16_t>(JQVHexDecodeW, input.wide.data(), input.wideCount);
    return 0;
}
