// A server's reply (status line, header lines, body in any framing) as the HTTP query reads it.
// The first byte chooses the query's settings; the rest is the reply. Challenges of a 401 are read too.
#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvmemorystream.h"
#include "runtime/cjqvplainhttpquery.h"

namespace {
class ResponseReader : public CJQVPlainHTTPQuery
{
public:
    void Run(const uint8_t* data, size_t size, uint8_t flags)
    {
        SetStream(new CJQVMemoryStream(data, size, nullptr, 0));
        SetKeepAlive(flags & 1);
        SetAcceptGzip(flags & 2);
        m_method = (flags & 4) ? 7 : 1;
        JQVStringA text = nullptr;
        {
            CJQVStringWriterStream writer(&text, 1 << 20);
            if (ReadStatus() && ReadHeaders())
                ReadBody((flags & 8) ? nullptr : &writer);
        }
        // A 401 or 407 carries challenges; an NTLM one is decoded as the exchange decodes it.
        uint8_t token[12000];
        if (ChooseAuthScheme() == 2 && DecodeNtlmToken(token, sizeof token) > sizeof token)
            __builtin_trap();
        if (text && size_t(text->length) > size * 1100 + 64)
            __builtin_trap(); // nothing can inflate beyond gzip's ratio
        JQVStrReleaseA(&text);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    JQVGzipDecoderFactory = JQVCreateGzipDecoder;
    ResponseReader reader;
    reader.Run(data + 1, size - 1, data[0]);
    return 0;
}
