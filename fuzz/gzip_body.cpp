// A gzip-coded response body as the HTTP query would decode it, block by block.
#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvmemorystream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CJQVStream* decoder = JQVCreateGzipDecoder(new CJQVMemoryStream(data, size, nullptr, 0), true, 16384, 0);
    if (!decoder)
        return 0;
    static char buffer[16384];
    size_t n = 0;
    while (decoder->Read(buffer, sizeof buffer, &n) && n > 0) { }
    delete decoder;
    return 0;
}
