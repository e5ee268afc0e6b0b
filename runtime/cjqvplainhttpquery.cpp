#include "runtime/cjqvplainhttpquery.h"

#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvhttpbodystreams.h"

#include <cstring>
#include <memory>

namespace {
constexpr size_t kMaxLineLength = 4096;
constexpr size_t kBodyBlock = 16384;
// The header block ends at the latest with its 50th line (48 headers, then the empty line fails).
constexpr int kMaxHeaderBlockLines = 50;
// A server may send a few interim 100 answers before the real one, never an endless row.
constexpr int kMaxInterimAnswers = 3;
// 2^63 has 19 digits; anything longer cannot be a length we accept.
constexpr size_t kMaxLengthDigits = 19;
constexpr int32_t kMethodHead = 7;

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The value after "<name>: " (name ignoring case, then exactly a colon and a blank), or null.
const char* headerValue(const char* line, size_t length, const char* name, size_t* valueLength)
{
    const size_t nameLength = std::strlen(name);
    if (length < nameLength + 2 || !equalNoCase(line, name, nameLength) || line[nameLength] != ':'
        || line[nameLength + 1] != ' ')
        return nullptr;
    *valueLength = length - nameLength - 2;
    return line + nameLength + 2;
}

bool valueIs(const char* value, size_t length, const char* word)
{
    return length == std::strlen(word) && equalNoCase(value, word, length);
}

size_t lengthOf(const JQVStringA& s)
{
    return s ? size_t(s->length) : 0;
}
} // namespace

CJQVPlainHTTPQuery::CJQVPlainHTTPQuery()
    : CJQVLineReader(nullptr, true, kMaxLineLength)
    , m_acceptGzip(JQVGzipDecoderFactory != nullptr)
{
}

CJQVPlainHTTPQuery::~CJQVPlainHTTPQuery()
{
    JQVStrReleaseA(&m_statusLine);
    JQVStrReleaseA(&m_responseHeaders);
    JQVStrReleaseA(&m_responseText);
    JQVStrReleaseA(&m_chunkLine);
}

const char16_t* CJQVPlainHTTPQuery::GetClassName()
{
    return u"HTTP";
}

const char16_t* CJQVPlainHTTPQuery::GetObjectName()
{
    return u"";
}

void CJQVPlainHTTPQuery::SetAcceptGzip(bool on)
{
    m_acceptGzip = on && JQVGzipDecoderFactory != nullptr;
}

void CJQVPlainHTTPQuery::ResetResponse()
{
    m_status = 0;
    m_statusLine = JQVStrTruncateA(m_statusLine, 0);
    m_responseHeaders = JQVStrTruncateA(m_responseHeaders, 0);
    m_responseText = JQVStrTruncateA(m_responseText, 0);
    m_http10 = m_closeConnection = m_lengthGiven = m_chunked = m_gzip = false;
    m_length = 0;
    m_headerLines = 0;
}

bool CJQVPlainHTTPQuery::ReadStatus()
{
    for (int interim = 0;; ++interim) {
        if (!ReadLine(&m_statusLine, false, false)) {
            // A peer that closes before answering must not look like a failure without a cause.
            if (GetError() == 0)
                StoreError(JQV_E_STREAMCLOSED);
            return false;
        }
        if (!ParseStatusLine())
            return false;
        if (m_status != 100)
            return true;
        if (interim == kMaxInterimAnswers) {
            StoreError(JQV_E_UNEXPECTED);
            Log(JQV_LOG_ERROR, u"Unexpected response: \"%#.60S\".", JQVStrCStrA(&m_statusLine));
            return false;
        }
        if (!SkipHeaderBlock())
            return false;
        m_headerLines = 0;
        m_http10 = m_closeConnection = false;
    }
}

// "HTTP/1.1 " or "HTTP/1.0 ", three digits from 100 to 599, a blank.
bool CJQVPlainHTTPQuery::ParseStatusLine()
{
    const char* line = JQVStrCStrA(&m_statusLine);
    const size_t length = lengthOf(m_statusLine);
    const bool http11 = length >= 9 && std::memcmp(line, "HTTP/1.1 ", 9) == 0;
    const bool http10 = length >= 9 && std::memcmp(line, "HTTP/1.0 ", 9) == 0;
    int32_t status = 0;
    bool valid = (http11 || http10) && length >= 13 && line[12] == ' ';
    for (size_t i = 9; valid && i < 12; ++i) {
        valid = line[i] >= '0' && line[i] <= '9';
        status = status * 10 + (line[i] - '0');
    }
    if (!valid || status < 100 || status > 599) {
        StoreError(JQV_E_UNEXPECTED);
        Log(JQV_LOG_ERROR, u"Unexpected response: \"%#.60S\".", line);
        return false;
    }
    m_status = status;
    m_http10 = http10;
    if (http10)
        m_closeConnection = true;
    return true;
}

bool CJQVPlainHTTPQuery::ReadHeaders()
{
    for (;;) {
        bool ended = false;
        if (!ReadHeaderLine(&ended))
            return false;
        if (ended)
            break;
    }
    // Keep only the reason phrase.
    const char* line = JQVStrCStrA(&m_statusLine);
    if (const char* first = std::strchr(line, ' ')) {
        if (const char* second = std::strchr(first + 1, ' ')) {
            JQVStringA reason = JQVStrNewA(second + 1, std::strlen(second + 1));
            JQVStrReleaseA(&m_statusLine);
            m_statusLine = reason;
        }
    }
    return true;
}

bool CJQVPlainHTTPQuery::ReadHeaderLine(bool* ended)
{
    const size_t start = lengthOf(m_responseHeaders);
    const bool read = ReadLine(&m_responseHeaders, true, true);
    const char* text = JQVStrCStrA(&m_responseHeaders);
    const size_t length = lengthOf(m_responseHeaders) - start;
    if (!read || length < 2 || text[start + length - 2] != '\r' || text[start + length - 1] != '\n') {
        StoreError(JQV_E_UNEXPECTED);
        Log(JQV_LOG_ERROR, u"Invalid response:\r\n%#S%#.60S\r\n", JQVStrCStrA(&m_statusLine), text);
        return false;
    }
    if (++m_headerLines >= kMaxHeaderBlockLines) {
        SetError(JQV_E_UNEXPECTED, u"Too many response headers.", nullptr);
        return false;
    }
    *ended = length == 2;
    return *ended || HandleHeaderLine(text + start, length - 2);
}

bool CJQVPlainHTTPQuery::HandleHeaderLine(const char* line, size_t length)
{
    size_t n = 0;
    const char* value = nullptr;
    if (!m_chunked && (value = headerValue(line, length, "Transfer-Encoding", &n))) {
        m_chunked = length > 25 && equalNoCase(line + length - 7, "chunked", 7);
        // A length beside chunked coding is not trusted to frame what follows on this connection.
        if (m_chunked && m_lengthGiven)
            m_closeConnection = true;
    } else if ((value = headerValue(line, length, "Content-Length", &n))) {
        if (m_chunked)
            m_closeConnection = true;
        else if (!TakeContentLength(value, n))
            return false;
    } else if (m_acceptGzip && (value = headerValue(line, length, "Content-Encoding", &n))) {
        m_gzip = valueIs(value, n, "gzip");
    } else if ((value = headerValue(line, length, "Connection", &n))) {
        if (!m_http10 && valueIs(value, n, "close"))
            m_closeConnection = true;
        else if (m_http10 && m_keepAlive && valueIs(value, n, "keep-alive"))
            m_closeConnection = false;
    }
    return true;
}

// Digits only, below 2^63; a second Content-Length must repeat the first.
bool CJQVPlainHTTPQuery::TakeContentLength(const char* value, size_t length)
{
    bool valid = length > 0 && length <= kMaxLengthDigits;
    uint64_t number = 0;
    for (size_t i = 0; valid && i < length; ++i) {
        valid = value[i] >= '0' && value[i] <= '9';
        number = number * 10 + uint64_t(value[i] - '0');
    }
    valid = valid && number < (uint64_t(1) << 63) && (!m_lengthGiven || number == m_length);
    if (!valid) {
        StoreError(JQV_E_UNEXPECTED);
        Log(JQV_LOG_ERROR, u"Invalid Content-Length: \"%#.60S\".", value);
        return false;
    }
    m_lengthGiven = true;
    m_length = number;
    return true;
}

bool CJQVPlainHTTPQuery::SkipHeaderBlock()
{
    for (;;) {
        bool ended = false;
        const size_t start = lengthOf(m_responseHeaders);
        if (!ReadLine(&m_responseHeaders, false, true)) {
            StoreError(JQV_E_UNEXPECTED);
            m_responseHeaders = JQVStrTruncateA(m_responseHeaders, start);
            return false;
        }
        ended = lengthOf(m_responseHeaders) == start;
        m_responseHeaders = JQVStrTruncateA(m_responseHeaders, start);
        if (++m_headerLines >= kMaxHeaderBlockLines) {
            SetError(JQV_E_UNEXPECTED, u"Too many response headers.", nullptr);
            return false;
        }
        if (ended)
            return true;
    }
}

void CJQVPlainHTTPQuery::ReadBody(CJQVStream* response)
{
    if (m_method == kMethodHead || m_status == 204 || m_status == 304) {
        Log(JQV_LOG_DEBUG, u"No response body.");
        return;
    }
    std::unique_ptr<CJQVStream> raw;
    if (m_chunked) {
        m_length = 0;
        raw = std::make_unique<_CJQVHTTPStream_Chunked>(this);
    } else if (m_lengthGiven) {
        raw = std::make_unique<_CJQVHTTPStream_Fixed>(this);
    } else if (m_closeConnection) {
        m_length = 0;
        raw = std::make_unique<_CJQVHTTPStream_Close>(this);
    } else {
        SetError(JQV_E_UNEXPECTED, u"Cannot determine response length.", nullptr);
        return;
    }
    if (!m_gzip) {
        PumpBody(raw.get(), nullptr, response);
        return;
    }
    CJQVStream* rawStream = raw.get();
    std::unique_ptr<CJQVStream> decoder(JQVGzipDecoderFactory(raw.release(), true, kBodyBlock, 0));
    if (!decoder) {
        delete rawStream;
        SetError(JQV_E_OUTOFMEMORY, u"Cannot create gzip decompressor.", nullptr);
        return;
    }
    PumpBody(decoder.get(), rawStream, response);
}

bool CJQVPlainHTTPQuery::PumpBody(CJQVStream* body, CJQVStream* raw, CJQVStream* response)
{
    char block[kBodyBlock];
    for (;;) {
        size_t n = 0;
        if (!body->Read(block, sizeof block, &n))
            break;
        if (n == 0) {
            if (raw && !raw->Read(block, sizeof block, &n))
                SetError(raw->GetError(), nullptr, nullptr);
            else if (n > 0)
                SetError(JQV_E_UNEXPECTED, u"Unexpected compressed content.", nullptr);
            break;
        }
        if (response && !response->WriteAll(block, n)) {
            SetError(response->GetError(), nullptr, nullptr);
            break;
        }
    }
    const JQVError bodyError = body->GetError();
    if (CJQVStream::GetError() == 0 && bodyError != 0 && bodyError != JQV_E_STREAMCLOSED)
        StoreError(bodyError);
    return CJQVStream::GetError() == 0;
}

CJQVPlainHTTPQuery::CJQVStringWriterStream::CJQVStringWriterStream(JQVStringA* target, size_t limit)
    : m_target(target)
    , m_limit(limit)
{
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Read(void*, size_t, size_t* transferred)
{
    *transferred = 0;
    return true;
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Peek(void*, size_t, size_t* transferred)
{
    *transferred = 0;
    return true;
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Write(const void* data, size_t size, size_t* transferred)
{
    const size_t length = lengthOf(*m_target);
    const size_t room = length < m_limit ? m_limit - length : 0;
    const size_t count = size < room ? size : room;
    *transferred = 0;
    if (count != 0) {
        char* buffer = JQVStrGetBufferA(m_target, length + count + 1);
        if (!buffer) {
            *m_target = JQVStrTruncateA(*m_target, 0);
            SetError(JQV_E_OUTOFMEMORY, nullptr, u"Write");
            return false;
        }
        std::memcpy(buffer + length, data, count);
        JQVStrReleaseBufferA(m_target, length + count);
        *transferred = count;
    }
    if (count < size) {
        SetError(JQV_E_BUFFERTOOSMALL, nullptr, u"Write");
        return false;
    }
    return true;
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Available()
{
    return false;
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::WaitAvailable(uint32_t)
{
    return false;
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Shutdown()
{
    return true;
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Close()
{
    return true;
}

bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Abort(const char16_t*)
{
    return Close();
}

const char16_t* CJQVPlainHTTPQuery::CJQVStringWriterStream::GetClassName()
{
    return u"StringWriter";
}

const char16_t* CJQVPlainHTTPQuery::CJQVStringWriterStream::GetObjectName()
{
    return u"";
}
