/*
 * Decompresses gzip content while it is being read. Read pulls compressed bytes from the inner
 * stream into the input buffer and has zlib inflate them straight into the caller's memory. Input
 * left over from one call stays in the z_stream for the next, so reads must follow one another on
 * the same decoder.
 */
#include "runtime/cjqvgzipdecoder.h"

#include <zlib.h>

#include <climits>
#include <new>
#include <vector>

JQVGzipDecoderFactoryFn JQVGzipDecoderFactory = nullptr;

struct CJQVGzipDecoder::State
{
    // Zeroed because inflateInit2 reads the allocator fields and the input fields; null allocators
    // select zlib's own.
    z_stream z {};
    std::vector<Bytef> input;
};

// When creation fails the result is null and the inner stream is left undeleted, even if ownsInner
// was true.
CJQVStream* JQVCreateGzipDecoder(CJQVStream* inner, bool ownsInner, size_t bufferSize, size_t)
{
    auto* decoder = new (std::nothrow) CJQVGzipDecoder(inner, ownsInner, bufferSize);
    if (decoder && !decoder->IsReady()) {
        // The caller keeps an inner stream it gave away only when it gets a decoder back.
        decoder->SetOwnership(false);
        delete decoder;
        return nullptr;
    }
    return decoder;
}

CJQVGzipDecoder::CJQVGzipDecoder(CJQVStream* inner, bool ownsInner, size_t bufferSize)
    : CJQVFilterStream(inner, ownsInner)
    , m_state(new (std::nothrow) State)
{
    if (!m_state)
        return;
    m_state->input.resize(bufferSize ? bufferSize : 16384);
    // 16 + window bits: the gzip format only, with its header and trailer checked.
    m_ready = inflateInit2(&m_state->z, 16 + MAX_WBITS) == Z_OK;
}

CJQVGzipDecoder::~CJQVGzipDecoder()
{
    // Set only after inflateInit2 succeeded, which also means m_state exists.
    if (m_ready)
        inflateEnd(&m_state->z);
}

bool CJQVGzipDecoder::Read(void* buffer, size_t size, size_t* transferred)
{
    *transferred = 0;
    if (GetError() != 0)
        return false;
    if (!m_ready) {
        SetError(JQV_E_OUTOFMEMORY, nullptr, u"Read");
        return false;
    }
    // After the end of the content, reads succeed with a count of 0.
    if (m_ended || size == 0)
        return true;
    z_stream& z = m_state->z;
    // zlib counts in uInt, so a larger request is cut down and the caller gets fewer bytes than
    // asked for.
    const uInt want = size < UINT_MAX ? uInt(size) : UINT_MAX;
    z.next_out = static_cast<Bytef*>(buffer);
    z.avail_out = want;
    // Runs until at least one byte comes out, since inflate may use up input, such as the header,
    // without producing any. With want 100 and avail_out 60 afterwards, the call returns 40.
    while (z.avail_out == want) {
        if (z.avail_in == 0) {
            size_t n = 0;
            // A failed inner read needs no SetError here, as GetError also returns the inner
            // stream's error.
            if (!Inner() || !Inner()->Read(m_state->input.data(), m_state->input.size(), &n)) {
                if (!Inner())
                    SetError(JQV_E_NOFILTEREDSTREAM, nullptr, u"Read");
                return false;
            }
            // The inner stream ended before zlib saw the gzip trailer, so the content is cut
            // short.
            if (n == 0) {
                SetError(JQV_E_UNEXPECTED, u"Compressed content ended early.", u"inflate");
                return false;
            }
            z.next_in = m_state->input.data();
            z.avail_in = uInt(n);
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            m_ended = true;
            if (z.avail_in != 0) {
                SetError(JQV_E_UNEXPECTED, u"Unexpected compressed content.", u"inflate");
                return false;
            }
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible, so the loop goes on.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            SetError(rc == Z_MEM_ERROR ? JQV_E_OUTOFMEMORY : JQV_E_UNEXPECTED, u"Invalid compressed content.",
                u"inflate");
            return false;
        }
    }
    *transferred = want - z.avail_out;
    return true;
}

// Forwarding as the base class does would hand out compressed bytes.
bool CJQVGzipDecoder::Peek(void*, size_t, size_t* transferred)
{
    *transferred = 0;
    SetError(JQV_E_NOTSUPPORTED, nullptr, u"Peek");
    return false;
}

bool CJQVGzipDecoder::Write(const void*, size_t, size_t* transferred)
{
    *transferred = 0;
    SetError(JQV_E_NOTSUPPORTED, nullptr, u"Write");
    return false;
}
