/*
 * Turns the bytes of the query's connection into a response body, with one Read for each way of
 * marking where the body ends. A Read that succeeds with 0 bytes is the end of the body; a failure
 * returns false. The streams share the query's state: m_length is the expected size for a fixed
 * body, but a running count for the other two. AwaitBytes comes before each direct read of body
 * data and must succeed first.
 */
#include "runtime/cjqvhttpbodystreams.h"

#include "runtime/cjqvplainhttpquery.h"

#include <algorithm>

namespace {
// Fifteen hex digits always fit a signed 64-bit count.
constexpr size_t kMaxChunkSizeDigits = 15;

// Gives -1 for a character that is no hex digit, since 0 is a valid digit value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

_CJQVHTTPStream_Base::_CJQVHTTPStream_Base(CJQVPlainHTTPQuery* query)
    : CJQVFilterStream(query->Inner(), false)
    , m_query(query)
{
}

// Takes its count from m_length once, so the query must know the length before it makes this
// stream.
_CJQVHTTPStream_Fixed::_CJQVHTTPStream_Fixed(CJQVPlainHTTPQuery* query)
    : _CJQVHTTPStream_Base(query)
    , m_remaining(query->m_length)
{
}

bool _CJQVHTTPStream_Fixed::Read(void* buffer, size_t size, size_t* transferred)
{
    *transferred = 0;
    if (m_remaining == 0) {
        m_query->Log(JQV_LOG_DEBUG, u"Read %llu bytes of fixed response.", (unsigned long long)m_query->m_length);
        return true;
    }
    // The limit keeps the read from taking bytes that follow the body: with 10 left and room for
    // 4096, it asks for 10.
    const size_t wanted = size_t(std::min<uint64_t>(size, m_remaining));
    if (!m_query->AwaitBytes(u"Read") || !CJQVFilterStream::Read(buffer, wanted, transferred))
        return false;
    if (*transferred == 0) {
        m_query->StoreError(JQV_E_UNEXPECTED);
        m_query->Log(
            JQV_LOG_ERROR, u"Truncated response data (%llu more bytes expected).", (unsigned long long)m_remaining);
        return false;
    }
    m_remaining -= *transferred;
    return true;
}

_CJQVHTTPStream_Chunked::_CJQVHTTPStream_Chunked(CJQVPlainHTTPQuery* query)
    : _CJQVHTTPStream_Base(query)
{
}

// Hex digits only, at most fifteen, then the end of the line or ";" and an extension, which is
// ignored; no blanks, sign or "0x", so that no reading of the size can differ from a peer's.
bool _CJQVHTTPStream_Chunked::ReadChunkSize()
{
    JQVStringA* line = &m_query->m_chunkLine;
    // A connection that ends where a chunk-size line is due has cut the body short: an empty line.
    if (!m_query->ReadLine(line, false, false) && m_query->GetError() != 0)
        return false;
    const char* text = JQVStrCStrA(line);
    const size_t length = *line ? size_t((*line)->length) : 0;
    size_t digits = 0;
    int64_t value = 0;
    // A sixteenth digit is not taken into the value (it could overflow it): it fails as a stray character.
    while (digits < length && digits < kMaxChunkSizeDigits && hexValue(text[digits]) >= 0)
        value = value * 16 + hexValue(text[digits++]);
    if (digits == 0 || (digits < length && text[digits] != ';')) {
        m_query->StoreError(JQV_E_UNEXPECTED);
        m_query->Log(JQV_LOG_ERROR, u"Invalid chunk header: \"%#.60S\".", text);
        return false;
    }
    m_remaining = value;
    return true;
}

// One call returns data from at most one chunk. With a chunk of 5 and room for 3, the first call
// gives 3 bytes; the second gives 2 and also checks the line end, so the next call starts at a
// size line.
bool _CJQVHTTPStream_Chunked::Read(void* buffer, size_t size, size_t* transferred)
{
    *transferred = 0;
    if (m_remaining < 0)
        return true;
    if (m_remaining == 0) {
        if (!ReadChunkSize())
            return false;
        if (m_remaining == 0) {
            // The lines after the last chunk are consumed before the body counts as ended; from
            // then on, reads report the end without touching the connection.
            if (!m_query->SkipHeaderBlock(false))
                return false;
            m_remaining = -1;
            m_query->Log(JQV_LOG_DEBUG, u"Read %llu bytes of chunked response.", (unsigned long long)m_query->m_length);
            return true;
        }
        m_query->Log(JQV_LOG_TRACE, u"Reading chunk (%llu bytes).", (unsigned long long)m_remaining);
    }
    const size_t wanted = size_t(std::min<uint64_t>(size, uint64_t(m_remaining)));
    if (!m_query->AwaitBytes(u"Read") || !CJQVFilterStream::Read(buffer, wanted, transferred))
        return false;
    if (*transferred == 0) {
        m_query->StoreError(JQV_E_UNEXPECTED);
        m_query->Log(JQV_LOG_ERROR, u"Truncated chunk (%llu more bytes expected).", (unsigned long long)m_remaining);
        return false;
    }
    m_query->m_length += *transferred;
    m_remaining -= int64_t(*transferred);
    if (m_remaining > 0)
        return true;
    unsigned char end[2] = {};
    if (!m_query->AwaitBytes(u"Read") || !Inner()->ReadAll(end, 2))
        return false;
    if (end[0] == '\r' && end[1] == '\n')
        return true;
    m_query->StoreError(JQV_E_UNEXPECTED);
    m_query->Log(
        JQV_LOG_ERROR, u"Invalid chunk terminator (not CR/LF): %02x %02x.", unsigned(end[0]), unsigned(end[1]));
    return false;
}

_CJQVHTTPStream_Close::_CJQVHTTPStream_Close(CJQVPlainHTTPQuery* query)
    : _CJQVHTTPStream_Base(query)
{
}

bool _CJQVHTTPStream_Close::Read(void* buffer, size_t size, size_t* transferred)
{
    *transferred = 0;
    if (!m_query->AwaitBytes(u"Read") || !CJQVFilterStream::Read(buffer, size, transferred))
        return false;
    m_query->m_length += *transferred;
    // This framing announces no length, so 0 bytes from the connection is the normal end, not a
    // truncation.
    if (*transferred == 0)
        m_query->Log(JQV_LOG_DEBUG, u"Read %llu bytes of closed response.", (unsigned long long)m_query->m_length);
    return true;
}
