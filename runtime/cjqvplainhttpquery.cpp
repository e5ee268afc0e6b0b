/*
 * Runs HTTP requests over a TCP connection: directly, through a proxy, or as the CONNECT that
 * opens a tunnel. Execute resolves the URL and RunRequest sets the limits of the whole request;
 * RunEngine then repeats Attempt after a lost kept connection or a redirect and hands challenges
 * to RunAuthLoop. Attempt goes in wire order: request line and headers, body, status line,
 * headers, response body. The headers of one attempt are appended to the caller's in
 * m_extraHeaders and cut off again afterwards. The connection is the inner stream, replaced and
 * cancelled under m_connectionLock.
 */
#include "runtime/cjqvplainhttpquery.h"

#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvhttpbodystreams.h"
#include "runtime/cjqvinetproxy.h"
#include "runtime/cjqvlock.h"
#include "runtime/cjqvmemorystream.h"
#include "runtime/cjqvtcpsocket.h"
#include "runtime/ijqvhttptrace.h"
#include "runtime/jqvhttptext.h"
#include "runtime/jqvlog.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvuseragent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace jqvhttp;

namespace {
constexpr size_t kBodyBlock = 16384;
// The header block ends at the latest with its 50th line (48 headers, then the empty line fails).
constexpr int kMaxHeaderBlockLines = 50;
// A server may send a few interim 100 answers before the real one, never an endless row.
constexpr int kMaxInterimAnswers = 3;
// The status line and the headers together may take this many receive timeouts: a server that sends
// a byte now and then never lets one receive time out.
constexpr uint64_t kHeaderDeadlineFactor = 3;
// 2^63 has 19 digits; anything longer cannot be a length we accept.
constexpr size_t kMaxLengthDigits = 19;
// The index of HEAD in kMethods.
constexpr int32_t kMethodHead = 7;
// The ceiling to which SetRedirects cuts the caller's number.
constexpr uint32_t kMostRedirects = 10;
// A chunk of the request body fits one block with its "%04x\r\n" head and "\r\n" tail.
constexpr size_t kChunkData = kBodyBlock - 8;
// Indexed by the method number, so the order must stay in step with idempotent and kMethodHead.
// Execute replaces number 0 before the table is used.
const char* const kMethods[] = { "GET", "GET", "POST", "PATCH", "OPTIONS", "DELETE", "PUT", "HEAD", "PROPFIND",
    "PROPPATCH", "MKCOL", "COPY", "MOVE", "LOCK", "UNLOCK" };
// Headers whose values are secrets and never reach a log line.
const char* const kMaskedHeaders[] = { "Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie" };

// CR and LF are among the refused bytes; with them a header value could end its line and start
// another. Bytes from 0x80 on pass.
bool hasControl(const char* text)
{
    for (; *text; ++text) {
        if ((unsigned char)*text < 0x20 || *text == 0x7f)
            return true;
    }
    return false;
}

// In kMethods these are GET, OPTIONS, DELETE, PUT, HEAD and PROPFIND. Sending one of them twice is
// meant to have the same effect as once, so RunEngine may repeat it.
bool idempotent(int32_t method)
{
    return method == 1 || method == 4 || method == 5 || method == 6 || method == 7 || method == 8;
}

// Lets the log methods skip copying and masking when nothing would be written.
bool debugLogged()
{
    return JQVRuntimeLogger && JQVLogGetLevel(JQVRuntimeLogger) >= JQV_LOG_DEBUG;
}

// A copy of the header text with every secret value (credentials, cookies, NTLM tokens) shown as "*****".
JQVStringA maskedHeaders(const char* text, size_t length)
{
    JQVStringA out = JQVStrNewEmptyA();
    for (size_t at = 0; at < length;) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
        // The line with its LF, or the rest of the text when no LF follows.
        const size_t lineLength = end ? size_t(end - (text + at)) + 1 : length - at;
        bool masked = false;
        for (const char* name : kMaskedHeaders) {
            size_t n = 0;
            if (const char* value = headerValue(text + at, lineLength, name, &n)) {
                // Credentials keep their scheme word ("Basic *****"); cookies go whole.
                size_t scheme = 0;
                // Counts the visible characters before the first blank: "Basic abc" gives 5 and
                // keeps its first word, while a value without a blank is masked whole.
                if (std::strstr(name, "Authorization"))
                    while (scheme < n && value[scheme] > ' ' && value[scheme] < 0x7f)
                        ++scheme;
                if (scheme > 0 && scheme < n && value[scheme] == ' ')
                    JQVStrAppendFormatA(&out, "%s: %.*s *****\r\n", name, int(scheme), value);
                else
                    JQVStrAppendFormatA(&out, "%s: *****\r\n", name);
                masked = true;
                break;
            }
        }
        // NTLM tokens in challenges are secrets as well; the scheme word stays readable.
        for (const char* name : { "WWW-Authenticate", "Proxy-Authenticate" }) {
            size_t n = 0;
            const char* value = masked ? nullptr : headerValue(text + at, lineLength, name, &n);
            // More than 5 characters means that a token follows the scheme; a bare NTLM offer
            // holds none and stays as it is.
            if (value && n > 5 && equalNoCase(value, "NTLM ", 5)) {
                JQVStrAppendFormatA(&out, "%s: NTLM *****\r\n", name);
                masked = true;
            }
        }
        if (!masked)
            out = JQVStrAppendA(out, text + at, lineLength);
        at += lineLength;
    }
    return out;
}
} // namespace

// Starts without a connection, as the owner of the streams it gets later. Gzip is on from the
// start only when a decoder factory is installed.
CJQVPlainHTTPQuery::CJQVPlainHTTPQuery(IJQVHTTPCredentials* credentials, IJQVHTTPTrace* trace)
    : CJQVLineReader(nullptr, true, kMaxLineLength)
    , m_credentialsProvider(credentials)
    , m_trace(trace)
    , m_proxy(JQVDefaultProxy)
    , m_acceptGzip(JQVGzipDecoderFactory != nullptr)
{
    m_userAgent = JQVStrCopyA(m_userAgent, *JQVGetDefaultUserAgent());
}

CJQVPlainHTTPQuery::~CJQVPlainHTTPQuery()
{
    // Wiped before the loop below releases its memory.
    wipe(&m_password);
    for (JQVStringA* s : { &m_connectHost, &m_userAgent, &m_requestLine, &m_extraHeaders, &m_statusLine,
             &m_responseHeaders, &m_responseText, &m_chunkLine, &m_credentialsOrigin, &m_requestOrigin,
             &m_callerHeaders, &m_location })
        JQVStrReleaseA(s);
    for (JQVStringW* s : { &m_objectName, &m_user, &m_password, &m_authUser, &m_authPassword })
        JQVStrReleaseW(s);
}

const char16_t* CJQVPlainHTTPQuery::GetClassName()
{
    return u"HTTP";
}

const char16_t* CJQVPlainHTTPQuery::GetObjectName()
{
    return m_objectName ? JQVStrCStrW(&m_objectName) : u"";
}

void CJQVPlainHTTPQuery::SetUserAgent(const char* agent)
{
    m_userAgent = JQVStrAssignA(m_userAgent, agent, std::strlen(agent));
}

// Returns the ceiling, not the number now in force: a maximum of 25 is stored as 10.
uint32_t CJQVPlainHTTPQuery::SetRedirects(uint32_t maximum, bool allowCrossSite)
{
    m_maxRedirects = std::min(maximum, kMostRedirects);
    m_allowCrossSite = allowCrossSite;
    return kMostRedirects;
}

// Both texts must be non-null, as their lengths are measured. The old password is wiped before the
// new one is assigned over it.
void CJQVPlainHTTPQuery::SetCredentials(const char16_t* user, const char16_t* password)
{
    wipe(&m_password);
    m_user = JQVStrAssignW(m_user, user, std::char_traits<char16_t>::length(user));
    m_password = JQVStrAssignW(m_password, password, std::char_traits<char16_t>::length(password));
    m_credentialsPresent = true;
    // Credentials given by the caller bind to the origin of the request they are first sent with.
    drop(&m_credentialsOrigin);
}

// The header stays for later requests too, since RunEngine cuts m_extraHeaders back only to the
// caller's part.
bool CJQVPlainHTTPQuery::AddHeader(const char* name, const char* value)
{
    if (!*name || hasControl(name) || hasControl(value) || std::strchr(name, ':'))
        return false;
    JQVStrAppendFormatA(&m_extraHeaders, "%s: %s\r\n", name, value);
    return true;
}

// Whole lines only, each ended by CR LF, with no other control character.
bool CJQVPlainHTTPQuery::AddRawHeaders(const char* text)
{
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)text[i];
        // A CR counts only with an LF right behind it, and the loop then steps over both. A CR or
        // LF alone falls to the control test and is refused, as is a tab.
        const bool lineEnd = c == '\r' && i + 1 < length && text[i + 1] == '\n';
        if (lineEnd)
            ++i;
        else if (c < 0x20 || c == 0x7f)
            return false;
    }
    // Text such as "A: b" passes the loop, but without its CR LF it would run into the next
    // header.
    if (length > 0 && (length < 2 || text[length - 1] != '\n'))
        return false;
    m_extraHeaders = JQVStrAppendA(m_extraHeaders, text, length);
    return true;
}

void CJQVPlainHTTPQuery::SetCookie(const char* url, const char* value)
{
    OwnedA urlText { JQVStrNewA(url, std::strlen(url)) };
    OwnedA valueText { JQVStrNewA(value, std::strlen(value)) };
    m_cookies.SetCookie(urlText.s, valueText.s);
}

void CJQVPlainHTTPQuery::GetCookies(const char* url, JQVStringA* value)
{
    OwnedA urlText { JQVStrNewA(url, std::strlen(url)) };
    *value = JQVStrTruncateA(*value, 0);
    m_cookies.GetCookieHeader(value, urlText.s);
}

// Looks at m_url, so SetURL has to merge first: a relative URL brings no scheme of its own.
bool CJQVPlainHTTPQuery::IsSchemeSupported()
{
    OwnedA scheme { m_url.GetScheme() };
    return scheme.size() == 4 && equalNoCase(scheme.c(), "http", 4);
}

// A kept connection leads to the old host and cannot serve the new one.
void CJQVPlainHTTPQuery::OnHostChanged()
{
    DropConnection(true, u"Host changed.");
}

// Detaches, ends and deletes the connection under the lock, so that a Cancel on another thread
// finds either a live stream or none. Without a connection it does nothing.
void CJQVPlainHTTPQuery::DropConnection(bool abort, const char16_t* reason)
{
    CJQVLock lock(&m_connectionLock);
    // The tunnel's socket is the caller's: it is ended, never taken away or deleted here.
    CJQVStream* connection = m_tunnel ? Inner() : SetStream(nullptr);
    if (!connection)
        return;
    if (abort)
        connection->Abort(reason);
    else
        connection->Close();
    if (!m_tunnel)
        delete connection;
}

// Only aborts the connection and does not remove it; the running request meets the error, and
// RunEngine drops the connection.
void CJQVPlainHTTPQuery::Cancel()
{
    CJQVLock lock(&m_connectionLock);
    if (CJQVStream* connection = Inner())
        connection->Abort(nullptr);
}

// Host and port as one text, with the default port filled in, so that an explicit and an implied
// port compare equal. The scheme is not part of it.
JQVStringA CJQVPlainHTTPQuery::Origin() const
{
    OwnedA host { m_url.GetHost() };
    JQVStringA origin = nullptr;
    JQVStrFormatA(&origin, "%s:%u", host.c(), unsigned(m_url.GetPortOrDefault()));
    return origin;
}

// Takes an absolute URL or one relative to the current URL and, when the host changes, decides
// anew where to connect. A refusal leaves m_url as it was, so the kept connection still fits it.
bool CJQVPlainHTTPQuery::SetURL(const char* text)
{
    CJQVURL parsed;
    if (!parsed.Parse(text)) {
        drop(&m_objectName);
        return false;
    }
    OwnedA scheme { parsed.GetScheme() };
    OwnedA host { parsed.GetHost() };
    OwnedA current { m_url.GetHost() };
    // A relative URL has neither scheme nor host and so is no change. Another port on the same
    // host is one, because it needs another connection.
    const bool hostChanged = (scheme.size() > 0 || host.size() > 0)
        && (parsed.GetPortOrDefault() != m_url.GetPortOrDefault() || host.size() != current.size()
            || std::memcmp(host.c(), current.c(), host.size()) != 0);
    if (m_followingRedirect && hostChanged && !m_allowCrossSite) {
        Log(JQV_LOG_DEBUG, u"Refusing cross-site redirection.");
        return false;
    }
    // Merged into a copy first: a refused URL (another scheme, say) leaves the query's URL as it was,
    // so that a later relative request still resolves against it.
    const CJQVURL previous = m_url;
    if (!m_url.Merge(parsed) || !IsSchemeSupported()) {
        m_url = previous;
        drop(&m_objectName);
        return false;
    }
    OwnedA urlHost { m_url.GetHost() };
    // With the host unchanged, the kept connection and the earlier choice of proxy stay in force.
    // With a proxy, its host goes straight into m_connectHost; otherwise the URL's own host and
    // port are the place to connect to.
    if (hostChanged) {
        OnHostChanged();
        uint16_t proxyPort = 0;
        m_throughProxy = m_proxy && m_proxy->GetProxyForUrl(text, &m_connectHost, &proxyPort);
        if (m_throughProxy) {
            m_connectPort = proxyPort;
        } else {
            m_connectHost = JQVStrCopyA(m_connectHost, urlHost.s);
            m_connectPort = m_url.GetPortOrDefault();
        }
    }
    if (m_url.GetPort())
        JQVStrFormatW(&m_objectName, u"%#S:%u", urlHost.c(), unsigned(m_url.GetPort()));
    else
        JQVStrFormatW(&m_objectName, u"%#S", urlHost.c());
    return true;
}

// Returns the HTTP status, or 0 with the error in the query and in the thread's last error. Method
// 0 means POST with a body and GET without one; a number outside 0 to 14 becomes GET.
int32_t CJQVPlainHTTPQuery::Execute(const char* url, CJQVStream* body, CJQVStream* response, uint64_t bodyLength,
    const char* contentType, int32_t method)
{
    m_followingRedirect = false;
    if (!SetURL(url)) {
        // Clears what an earlier request left, so that its status or headers are not taken for
        // this one's.
        ClearError();
        ResetResponse();
        SetError(JQV_E_INVALIDARG, nullptr, nullptr);
        JQVSetLastError(GetError());
        return 0;
    }
    if (method == 0)
        method = body ? 2 : 1;
    m_method = method >= 1 && method <= 14 ? method : 1;
    const int32_t status = RunRequest(body, body ? bodyLength : 0, response, contentType, false);
    if (status == 0)
        JQVSetLastError(GetError());
    return status;
}

int32_t CJQVPlainHTTPQuery::ExecuteToString(
    const char* url, const void* body, uint64_t bodyLength, const char* contentType, int32_t method)
{
    // A block of memory has a length: an open one would read past its end.
    if (body && bodyLength == kOpenLength) {
        ClearError();
        ResetResponse();
        SetError(JQV_E_INVALIDARG, nullptr, nullptr);
        JQVSetLastError(GetError());
        return 0;
    }
    JQVStringA text = nullptr;
    // The text is collected in a local string and copied to m_responseText at the end, since each
    // attempt empties m_responseText in ResetResponse.
    CJQVStringWriterStream writer(&text, m_maxResponseText);
    CJQVMemoryStream source(body, body ? size_t(bodyLength) : 0, nullptr, 0);
    // The source lives in this stack frame, so RewindBody may use the pointer only while Execute
    // runs; it is set back to null right after.
    m_rewindableBody = &source;
    m_rewindData = body;
    m_rewindLength = body ? size_t(bodyLength) : 0;
    const int32_t status = Execute(url, body ? &source : nullptr, &writer, bodyLength, contentType, method);
    m_rewindableBody = nullptr;
    m_responseText = JQVStrCopyA(m_responseText, text);
    JQVStrReleaseA(&text);
    return status;
}

// Tells whether the body can be sent again and, if so, puts it back to its start. A request
// without a body needs nothing. The memory block of ExecuteToString is set anew, which also clears
// its error. Another stream gives false and so rules out the repeat in RunEngine.
bool CJQVPlainHTTPQuery::RewindBody(CJQVStream* body)
{
    if (!body)
        return true;
    if (body != m_rewindableBody)
        return false;
    m_rewindableBody->SetBuffers(m_rewindData, m_rewindLength, nullptr, 0);
    return true;
}

// Sends a CONNECT for the target over the caller's socket and returns the proxy's status. The
// target becomes m_url, while the connect host and port are those of the proxy. A socket that
// still has to be connected must be a CJQVTCPSocket, or Connect refuses it.
int32_t CJQVPlainHTTPQuery::OpenTunnel(
    CJQVStream* socket, const char* proxyHost, uint16_t proxyPort, const char* targetHost, uint16_t targetPort)
{
    ClearError();
    ResetResponse();
    CJQVURL target;
    target.Set("http", targetHost, targetPort, "/", nullptr, nullptr, nullptr, nullptr);
    m_url = target;
    OwnedA host { m_url.GetHost() };
    JQVStrFormatW(&m_objectName, u"%#S:%u", host.c(), unsigned(targetPort));
    m_connectHost = JQVStrAssignA(m_connectHost, proxyHost, std::strlen(proxyHost));
    m_connectPort = proxyPort;
    m_throughProxy = true;
    m_tunnel = true;
    m_keepAlive = true;
    m_maxRedirects = 0;
    m_method = 1;
    {
        CJQVLock lock(&m_connectionLock);
        // Deletes a connection the query had of its own and puts the caller's socket in its place.
        delete SetStream(socket);
    }
    // Without ownership the query does not delete the caller's socket. Below, the socket is
    // detached before ownership comes back; in the other order it would belong to the query for a
    // moment.
    SetOwnership(false);
    const int32_t status = RunRequest(nullptr, 0, nullptr, nullptr, false);
    {
        CJQVLock lock(&m_connectionLock);
        SetStream(nullptr);
    }
    SetOwnership(true);
    m_tunnel = false;
    return status;
}

// An idle kept connection is checked before it is used again: the server may have closed it.
void CJQVPlainHTTPQuery::DropIdleConnection()
{
    CJQVStream* connection = Inner();
    // An idle connection has nothing to read, so readiness means either stray bytes or the end of
    // the stream. Stray bytes would be taken for the status line of the next answer.
    if (!connection || !connection->Available())
        return;
    char byte = 0;
    size_t n = 0;
    if (connection->Peek(&byte, 1, &n) && n > 0) {
        Log(JQV_LOG_ERROR, u"Unexpected data on connection.");
        DropConnection(true, nullptr);
    } else {
        Log(JQV_LOG_DEBUG, u"Keep-alive expired.");
        DropConnection(false, nullptr);
    }
}

// A single run is one exchange inside a request under way, so it must not renew the redirect
// count, the deadline or the origin. A full run sets them once, and they hold across its redirects
// and repeats.
int32_t CJQVPlainHTTPQuery::RunRequest(
    CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType, bool single)
{
    if (single)
        return RunEngine(body, bodyLength, response, contentType, true);
    m_redirectsLeft = int32_t(m_maxRedirects);
    m_responseDeadline = m_responseDeadlineMs != 0 ? JQVGetTickCount64() + m_responseDeadlineMs : 0;
    drop(&m_requestOrigin);
    m_requestOrigin = Origin();
    const int32_t status = RunEngine(body, bodyLength, response, contentType, false);
    // A redirect may have left stripped headers in m_extraHeaders; the caller's full set comes
    // back before the next request.
    if (m_callerHeaders) {
        JQVStrReleaseA(&m_extraHeaders);
        m_extraHeaders = m_callerHeaders;
        m_callerHeaders = nullptr;
    }
    return status;
}

// Loops until an answer is final. It returns 0 after a failure, and m_status after a single run,
// after an error in the authentication loop or when there is no redirect to follow.
int32_t CJQVPlainHTTPQuery::RunEngine(
    CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType, bool single)
{
    size_t headersLength = lengthOf(m_extraHeaders);
    m_reused = false;
    // An authentication leg too checks the kept connection: the server may have closed it after its challenge.
    if (!m_tunnel)
        DropIdleConnection();
    // Notes that the first attempt goes out on a kept connection; only then can a lost connection
    // lead to a repeat.
    if (!single && !m_tunnel)
        m_reused = Inner() != nullptr;
    if (m_tunnel)
        body = nullptr;
    m_hasBody = body != nullptr;
    for (;;) {
        const bool ok = Attempt(body, bodyLength, response, contentType);
        // Attempt appends its own headers behind the caller's. They are cut off here, or a repeat
        // or redirect would send them twice.
        m_extraHeaders = JQVStrTruncateA(m_extraHeaders, headersLength);
        const JQVError connectionError = Inner() ? Inner()->GetError() : 0;
        // Takes over an error that only the connection knows. JQV_E_STREAMCLOSED alone does not
        // spoil an answer that was read.
        if (CJQVStream::GetError() == 0 && connectionError != 0 && connectionError != JQV_E_STREAMCLOSED)
            StoreError(connectionError);
        const JQVError error = CJQVStream::GetError();
        if (!ok || error != 0 || m_status == 0) {
            DropConnection(true, nullptr);
            m_status = 0;
            // A kept connection may have been closed by the server just as the request went out; only a
            // request that may be repeated, with a body that can be sent again, goes out once more.
            const bool lost
                = error == JQV_E_STREAMABORTEDBYPEER || error == JQV_E_STREAMCLOSED || error == JQV_E_SSLTRANSPORT;
            // The connection is gone by now, so the next attempt opens a fresh one. Clearing
            // m_reused first allows only one such repeat, and ReadStatus clears it as well once
            // the server has answered.
            if (m_reused && lost && idempotent(m_method) && RewindBody(body)) {
                m_reused = false;
                continue;
            }
            return 0;
        }
        // A single run keeps the connection even with keep-alive off, because the next NTLM leg
        // needs the same one.
        if (m_closeConnection || (!single && !m_keepAlive))
            DropConnection(false, nullptr);
        if (single)
            return m_status;
        if (m_authRequired)
            RunAuthLoop(body, bodyLength, response, contentType);
        if (CJQVStream::GetError() != 0 || !m_redirect || !FollowRedirect())
            return m_status;
        // Counted once the redirect was accepted. With a maximum of 2, two redirects are followed;
        // at the third, ParseStatusLine finds 0 left and that answer goes to the caller.
        --m_redirectsLeft;
        // FollowRedirect may have exchanged m_extraHeaders, so the length of the caller's part is
        // measured again.
        headersLength = lengthOf(m_extraHeaders);
        m_reused = Inner() != nullptr;
    }
}

bool CJQVPlainHTTPQuery::FollowRedirect()
{
    // The log shows where the redirect goes, never credentials or query parameters on the way.
    CJQVURL shown;
    if (shown.Parse(JQVStrCStrA(&m_location))) {
        shown.SetUser(nullptr);
        shown.SetPassword(nullptr);
        shown.SetQuery(nullptr);
        shown.SetFragment(nullptr);
    }
    OwnedA shownText { shown.ToString() };
    Log(JQV_LOG_DEBUG, u"Redirect to \"%#S\".", shownText.c());
    // A redirect without a Location cannot be followed, and its answer is returned as it is.
    if (lengthOf(m_location) == 0)
        return false;
    OwnedA location { JQVStrCopyA(nullptr, m_location) };
    // Makes SetURL apply the cross-site rule, which does not bind a URL given by the caller.
    m_followingRedirect = true;
    const bool ok = SetURL(location.c());
    m_followingRedirect = false;
    if (ok)
        ForgetForeignAuthorization();
    return ok;
}

// The caller's Authorization headers are meant for the origin of the request; away from it they are
// left out until the request ends.
void CJQVPlainHTTPQuery::ForgetForeignAuthorization()
{
    OwnedA origin { Origin() };
    const bool home = lengthOf(m_requestOrigin) == origin.size()
        && std::memcmp(JQVStrCStrA(&m_requestOrigin), origin.c(), origin.size()) == 0;
    // Back at the first origin, as after a redirect from A to B and on to A, the full headers
    // return.
    if (home) {
        if (m_callerHeaders) {
            JQVStrReleaseA(&m_extraHeaders);
            m_extraHeaders = m_callerHeaders;
            m_callerHeaders = nullptr;
        }
        return;
    }
    // Saved only at the first step away. At a second one m_extraHeaders is already stripped, and
    // saving it again would lose the caller's Authorization for good.
    if (!m_callerHeaders)
        m_callerHeaders = JQVStrCopyA(nullptr, m_extraHeaders);
    const char* text = JQVStrCStrA(&m_callerHeaders);
    const size_t length = lengthOf(m_callerHeaders);
    JQVStringA kept = JQVStrNewEmptyA();
    for (size_t at = 0; at < length;) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
        const size_t lineLength = end ? size_t(end - (text + at)) + 1 : length - at;
        size_t n = 0;
        if (!headerValue(text + at, lineLength, "Authorization", &n))
            kept = JQVStrAppendA(kept, text + at, lineLength);
        at += lineLength;
    }
    JQVStrReleaseA(&m_extraHeaders);
    m_extraHeaders = kept;
}

// Makes one exchange and gives true when the whole answer was read without error, whatever its
// status.
bool CJQVPlainHTTPQuery::Attempt(CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType)
{
    ClearError();
    ResetResponse();
    // A wait time of 0 or a body below the minimum turns the Expect header off.
    const bool expectContinue = body && m_expectContinueWait != 0 && bodyLength >= m_expectContinueMinimum;
    BuildRequest(body, bodyLength, contentType, expectContinue);
    // An inner stream without an error counts as connected and is used again.
    if (!Inner() || Inner()->GetError() != 0) {
        if (m_throughProxy)
            Log(JQV_LOG_DEBUG, u"Connecting through proxy %#S:%u.", JQVStrCStrA(&m_connectHost),
                unsigned(m_connectPort));
        else
            Log(JQV_LOG_DEBUG, u"Connecting.");
        if (!Connect())
            return false;
        Log(JQV_LOG_DEBUG, u"Connected: %s - %s.", Inner()->GetClassName(), Inner()->GetObjectName());
    }
    LogRequest();
    if (!Inner()->WriteAll2(JQVStrCStrA(&m_requestLine), lengthOf(m_requestLine), JQVStrCStrA(&m_extraHeaders),
            lengthOf(m_extraHeaders)))
        return false;
    m_expectOutstanding = expectContinue;
    m_earlyResponse = false;
    if (expectContinue && !AwaitContinue(true))
        return false;
    // When AwaitContinue has met the final answer, its status line is already read, so neither the
    // body nor ReadStatus follows.
    if (body && !m_earlyResponse && !SendBody(body, bodyLength))
        return false;
    if (!m_earlyResponse && !ReadStatus())
        return false;
    if (!ReadHeaders())
        return false;
    // The server answered before the whole body went out: what is left of it cannot share the connection.
    if (m_earlyResponse && body && bodyLength != kOpenLength)
        m_closeConnection = true;
    // Without a target the body is still read and thrown away, so that a kept connection stands at
    // the start of the next answer.
    ReadBody(m_status == 200 || m_bodyForAnyStatus ? response : nullptr);
    return CJQVStream::GetError() == 0;
}

// Reads what the server sends before or during the body. With wait set, silence for
// m_expectContinueWait means that the body goes out anyway, since a server may ignore Expect. True
// with m_earlyResponse set means that the final status line has come and its headers are next;
// true without it means that sending goes on.
bool CJQVPlainHTTPQuery::AwaitContinue(bool wait)
{
    if (wait) {
        Log(JQV_LOG_DEBUG, u"Waiting for 100-continue.");
        if (!Inner()->WaitAvailable(m_expectContinueWait)) {
            Log(JQV_LOG_DEBUG, u"Waiting for 100-continue timed out.");
            return true;
        }
    }
    ArmHeaderDeadline();
    if (!ReadHeaderText(&m_statusLine, false, false)) {
        if (GetError() == 0)
            StoreError(JQV_E_STREAMCLOSED);
        return false;
    }
    // An answer has come, even if only an interim one, so a later failure is not a lost kept
    // connection.
    m_reused = false;
    const bool continueLine = lengthOf(m_statusLine) >= 12 && std::memcmp(JQVStrCStrA(&m_statusLine), "HTTP/1.1 100", 12) == 0;
    if (continueLine) {
        m_expectOutstanding = false;
        // Sending the body may take long, so the deadline for the headers is lifted until
        // ReadStatus arms it again.
        return SkipHeaderBlock(true) && DisarmHeaderDeadline();
    }
    if (!ParseStatusLine())
        return false;
    // An interim answer that was not asked for: the body still goes out.
    if (m_status == 100) {
        m_status = 0;
        return SkipHeaderBlock(true) && DisarmHeaderDeadline();
    }
    m_earlyResponse = true;
    return true;
}

// Called when the connection has bytes to read while the body is still going out. The sender must
// look at m_earlyResponse afterwards: set means stop, clear means that only an interim 100 was
// read.
bool CJQVPlainHTTPQuery::ReadEarlyResponse(uint64_t sent)
{
    Log(JQV_LOG_DEBUG, u"Early response at %llu bytes.", (unsigned long long)sent);
    if (!AwaitContinue(false))
        return false;
    if (!m_earlyResponse)
        Log(JQV_LOG_DEBUG, u"Read 100-continue, resuming.");
    return true;
}

// Formats m_requestLine and appends the query's own headers behind the caller's. The request
// target has three forms: host:port for CONNECT, scheme and host before the path through a proxy,
// and just path and query otherwise. User, password and fragment of the URL are not put into it.
void CJQVPlainHTTPQuery::BuildRequest(CJQVStream* body, uint64_t bodyLength, const char* contentType, bool expectContinue)
{
    OwnedA host { m_url.GetHost() };
    OwnedA path { m_url.GetPath() };
    OwnedA query { m_url.GetQuery() };
    const char* open = m_url.IsIPv6Literal() ? "[" : "";
    const char* close = m_url.IsIPv6Literal() ? "]" : "";
    if (m_tunnel) {
        JQVStrFormatA(&m_requestLine, "CONNECT %s%s%s:%u HTTP/1.1\r\n", open, host.c(), close,
            unsigned(m_url.GetPortOrDefault()));
    } else {
        JQVStringA target = nullptr;
        if (m_throughProxy) {
            OwnedA scheme { m_url.GetScheme() };
            JQVStrFormatA(&target, "%s://%s%s%s", scheme.c(), open, host.c(), close);
            if (m_url.GetPort())
                JQVStrAppendFormatA(&target, ":%u", unsigned(m_url.GetPort()));
        }
        JQVStrAppendFormatA(&target, "%s", path.size() ? path.c() : "/");
        if (query.size())
            JQVStrAppendFormatA(&target, "?%s", query.c());
        JQVStrFormatA(&m_requestLine, "%s %s HTTP/1.1\r\n", kMethods[m_method], JQVStrCStrA(&target));
        JQVStrReleaseA(&target);
    }

    // NTLM authenticates the connection, so its legs ask the server to keep it whatever the setting.
    JQVStrAppendFormatA(&m_extraHeaders, "Host: %s%s%s", open, host.c(), close);
    // Only a port written in the URL is named; the default port is left out.
    if (m_url.GetPort())
        JQVStrAppendFormatA(&m_extraHeaders, ":%u", unsigned(m_url.GetPort()));
    // The leading CR LF ends the Host line begun above. Through a proxy the header changes its
    // name and asks to keep the connection whatever the setting.
    JQVStrAppendFormatA(&m_extraHeaders, "\r\n%s: %s\r\n", m_throughProxy ? "Proxy-Connection" : "Connection",
        m_throughProxy || m_keepAlive || m_ntlmLeg ? "keep-alive" : "close");
    if (lengthOf(m_userAgent))
        JQVStrAppendFormatA(&m_extraHeaders, "User-Agent: %s\r\n", JQVStrCStrA(&m_userAgent));
    // With kOpenLength the size is not known in advance and the body goes in chunks; otherwise
    // SendBody must send exactly the length given here.
    if (body) {
        if (bodyLength == kOpenLength)
            JQVStrAppendFormatA(&m_extraHeaders, "Transfer-Encoding: chunked\r\n");
        else
            JQVStrAppendFormatA(&m_extraHeaders, "Content-Length: %llu\r\n", (unsigned long long)bodyLength);
        JQVStrAppendFormatA(&m_extraHeaders, "Content-Type: %s\r\n",
            contentType && *contentType ? contentType : "application/x-www-form-urlencoded; charset=utf-8");
    }
    if (m_acceptGzip)
        JQVStrAppendFormatA(&m_extraHeaders, "Accept-Encoding: gzip\r\n");
    if (expectContinue)
        JQVStrAppendFormatA(&m_extraHeaders, "Expect: 100-continue\r\n");
    OwnedA url { m_url.ToString() };
    OwnedA cookies { nullptr };
    m_cookies.GetCookieHeader(&cookies.s, url.s);
    if (cookies.size())
        JQVStrAppendFormatA(&m_extraHeaders, "Cookie: %s\r\n", cookies.c());
    // The empty line that ends the header block, so no header may be appended after it.
    JQVStrAppendFormatA(&m_extraHeaders, "\r\n");
}

// The request as sent, with every secret header value shown as "*****", after the trace hook had its say.
void CJQVPlainHTTPQuery::LogRequest()
{
    if (!debugLogged())
        return;
    OwnedA line { JQVStrCopyA(nullptr, m_requestLine) };
    OwnedA headers { maskedHeaders(JQVStrCStrA(&m_extraHeaders), lengthOf(m_extraHeaders)) };
    // The hook gets copies, so its changes show in the log and not on the wire. Emptying both
    // texts suppresses the entry.
    if (m_trace)
        m_trace->FilterRequest(&line.s, &headers.s);
    if (line.size() || headers.size())
        Log(JQV_LOG_DEBUG, u"Sending request:\r\n%#S%#S", line.c(), headers.c());
}

void CJQVPlainHTTPQuery::LogResponse()
{
    if (!debugLogged())
        return;
    OwnedA line { JQVStrCopyA(nullptr, m_statusLine) };
    OwnedA headers { maskedHeaders(JQVStrCStrA(&m_responseHeaders), lengthOf(m_responseHeaders)) };
    if (m_trace)
        m_trace->FilterResponse(&line.s, &headers.s);
    if (line.size() || headers.size())
        Log(JQV_LOG_DEBUG, u"Received response:\r\n%#S\r\n%#S", line.c(), headers.c());
}

// Opens the socket to m_connectHost, which SetURL or OpenTunnel has set to the server or the
// proxy, and then applies timeouts and buffer sizes. A tunnel keeps the caller's socket, while an
// ordinary request gets a new one.
bool CJQVPlainHTTPQuery::Connect()
{
    CJQVTCPSocket* socket = nullptr;
    if (m_tunnel) {
        socket = dynamic_cast<CJQVTCPSocket*>(Inner());
        if (!socket) {
            StoreError(JQV_E_UNEXPECTED);
            return false;
        }
    } else {
        socket = new CJQVTCPSocket;
        // The lock keeps Cancel away from the old stream while it is deleted.
        CJQVLock lock(&m_connectionLock);
        delete SetStream(socket);
    }
    // Through a proxy the socket reaches the proxy itself; when it cannot, the request fails with that
    // error rather than going out directly behind the user's back.
    socket->SetProxy(m_throughProxy ? nullptr : m_proxy);
    // The chain stops at the first failure. A buffer size of 0 leaves the system's own.
    bool ok = socket->Connect(JQVStrCStrA(&m_connectHost), m_connectPort)
        && socket->SetOption(JQV_STREAMOPT_RECEIVE_TIMEOUT, m_timeout)
        && socket->SetOption(JQV_STREAMOPT_SEND_TIMEOUT, m_timeout)
        && (m_receiveBuffer == 0 || socket->SetOption(JQV_STREAMOPT_RECEIVE_BUFFER, m_receiveBuffer))
        && (m_sendBuffer == 0 || socket->SetOption(JQV_STREAMOPT_SEND_BUFFER, m_sendBuffer));
    if (m_throughProxy)
        socket->SetProxy(m_proxy);
    if (!ok && !m_tunnel) {
        // Taken from the socket before DropConnection deletes it. A tunnel's socket stays, and
        // RunEngine reads the error from there.
        StoreError(socket->GetError() ? socket->GetError() : JQV_E_UNEXPECTED);
        DropConnection(true, nullptr);
    }
    return ok;
}

// Sends exactly bodyLength bytes unless an answer comes first; then it gives true with the body
// cut short and m_earlyResponse set.
bool CJQVPlainHTTPQuery::SendBody(CJQVStream* body, uint64_t bodyLength)
{
    if (bodyLength == kOpenLength)
        return SendChunkedBody(body);
    Log(JQV_LOG_DEBUG, u"Sending %llu bytes of request data.", (unsigned long long)bodyLength);
    char block[kBodyBlock];
    for (uint64_t left = bodyLength; left > 0;) {
        if (m_watchEarlyResponse && Inner()->Available()) {
            if (!ReadEarlyResponse(bodyLength - left))
                return false;
            if (m_earlyResponse)
                return true;
        }
        size_t n = 0;
        // Asks for no more than is left, so further bytes stay unread in the caller's stream.
        if (!body->Read(block, size_t(std::min<uint64_t>(left, sizeof block)), &n)) {
            SetError(body->GetError() ? body->GetError() : JQV_E_UNEXPECTED, nullptr, nullptr);
            return false;
        }
        // The body ended before its announced length, and the server would go on waiting for the
        // rest.
        if (n == 0) {
            SetError(JQV_E_UNEXPECTED, u"Unexpected end of post data.", nullptr);
            return false;
        }
        if (!Inner()->WriteAll(block, n))
            return false;
        left -= n;
    }
    return true;
}

bool CJQVPlainHTTPQuery::SendChunkedBody(CJQVStream* body)
{
    Log(JQV_LOG_DEBUG, u"Sending request data in chunks.");
    char block[kBodyBlock];
    for (uint64_t sent = 0;;) {
        if (m_watchEarlyResponse && Inner()->Available()) {
            if (!ReadEarlyResponse(sent))
                return false;
            // The body is cut short, but its coding is ended so that the server can read on.
            if (m_earlyResponse)
                return Inner()->WriteAll("0\r\n\r\n", 5);
        }
        size_t n = 0;
        // The data goes to offset 6, behind room for four hex digits and CR LF, so that a chunk
        // goes out in one write. A full chunk of 16376 bytes has the head 3ff8 and ends at 6 +
        // 16376 + 2 = 16384, the size of the block.
        if (!body->Read(block + 6, kChunkData, &n)) {
            SetError(body->GetError() ? body->GetError() : JQV_E_UNEXPECTED, nullptr, nullptr);
            return false;
        }
        // An empty read is the end of the body, which the coding marks with a chunk of size 0.
        if (n == 0)
            return Inner()->WriteAll("0\r\n\r\n", 5);
        char head[8];
        // Leading zeros keep the head at four characters, as in 0005 for 5 bytes. A size above
        // ffff would need more and is refused.
        if (std::snprintf(head, sizeof head, "%04x", unsigned(n)) != 4) {
            SetError(JQV_E_BUFFERTOOSMALL, nullptr, u"ChunkSize");
            return false;
        }
        std::memcpy(block, head, 4);
        block[4] = '\r';
        block[5] = '\n';
        block[6 + n] = '\r';
        block[7 + n] = '\n';
        if (!Inner()->WriteAll(block, n + 8))
            return false;
        sent += n;
    }
}

// Without a factory gzip stays off, since ReadBody could not decode what the server would be asked
// for.
void CJQVPlainHTTPQuery::SetAcceptGzip(bool on)
{
    m_acceptGzip = on && JQVGzipDecoderFactory != nullptr;
}

// Runs before each attempt, so nothing of an earlier answer shows through. The redirects left and
// the response deadline belong to the whole request and are not touched; ApplyDeadline(0) ends
// only the deadline for the headers.
void CJQVPlainHTTPQuery::ResetResponse()
{
    m_status = 0;
    m_statusLine = JQVStrTruncateA(m_statusLine, 0);
    m_responseHeaders = JQVStrTruncateA(m_responseHeaders, 0);
    m_responseText = JQVStrTruncateA(m_responseText, 0);
    m_location = JQVStrTruncateA(m_location, 0);
    m_http10 = m_closeConnection = m_lengthGiven = m_chunked = m_gzip = false;
    m_redirect = m_authRequired = m_proxyAuthRequired = m_basicOffered = false;
    m_ntlmTokenOffset = m_ntlmTokenLength = 0;
    m_length = 0;
    m_headerLines = 0;
    m_headerBytes = 0;
    ApplyDeadline(0);
}

// A timeout of 10000 ms gives the header block 30000 ms. A timeout of 0 or 0xFFFFFFFF sets no
// header deadline. The factor has 64 bits, so the product does not wrap.
void CJQVPlainHTTPQuery::ArmHeaderDeadline()
{
    const bool unbounded = m_timeout == 0 || m_timeout == 0xFFFFFFFFu;
    ApplyDeadline(unbounded ? 0 : JQVGetTickCount64() + kHeaderDeadlineFactor * m_timeout);
}

// The line reader holds a single deadline, so the earlier of the two is set, with a text that
// tells which one it was. An argument of 0 leaves just the response deadline, if there is one.
void CJQVPlainHTTPQuery::ApplyDeadline(uint64_t headerDeadline)
{
    if (m_responseDeadline != 0 && (headerDeadline == 0 || m_responseDeadline <= headerDeadline))
        SetReadDeadline(m_responseDeadline, u"The response did not come whole within its deadline.");
    else if (headerDeadline != 0)
        SetReadDeadline(
            headerDeadline, u"The response's status line and headers did not come within three receive timeouts.");
    else
        SetReadDeadline(0, nullptr);
}

// Stores the value of the first line that fits and leaves the string alone when none does.
bool CJQVPlainHTTPQuery::GetResponseHeader(const char* name, JQVStringA* value) const
{
    const char* text = JQVStrCStrA(&m_responseHeaders);
    const size_t length = lengthOf(m_responseHeaders);
    const size_t nameLength = std::strlen(name);
    for (size_t at = 0; at < length;) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
        const size_t lineLength = end ? size_t(end - (text + at)) : length - at;
        if (lineLength >= nameLength + 2 && std::memcmp(text + at, name, nameLength) == 0
            && text[at + nameLength] == ':' && text[at + nameLength + 1] == ' ') {
            // A line "Date: x" with its CR has 8 characters: 8 - 4 - 2 leaves 2, and taking off
            // the CR leaves 1.
            size_t valueLength = lineLength - nameLength - 2;
            if (valueLength > 0 && text[at + nameLength + 2 + valueLength - 1] == '\r')
                --valueLength;
            *value = JQVStrAssignA(*value, text + at + nameLength + 2, valueLength);
            return true;
        }
        at += lineLength + 1;
    }
    return false;
}

// The date must fill the whole value; text left behind it gives false.
bool CJQVPlainHTTPQuery::GetResponseDate(JQVFileTime* date) const
{
    OwnedA value { nullptr };
    if (!GetResponseHeader("Date", &value.s))
        return false;
    const char* end = nullptr;
    return JQVParseHttpFileTimeA(date, value.c(), &end) && end && *end == '\0';
}
bool CJQVPlainHTTPQuery::ReadStatus()
{
    ArmHeaderDeadline();
    // Three interim answers are skipped; a fourth, met with interim at 3, is an error.
    for (int interim = 0;; ++interim) {
        if (!ReadHeaderText(&m_statusLine, false, false)) {
            // A peer that closes before answering must not look like a failure without a cause.
            if (GetError() == 0)
                StoreError(JQV_E_STREAMCLOSED);
            return false;
        }
        // The server answered: a failure from here on is not the lost kept connection that a retry mends.
        m_reused = false;
        if (!ParseStatusLine())
            return false;
        if (m_status != 100)
            return true;
        if (interim == kMaxInterimAnswers) {
            StoreError(JQV_E_UNEXPECTED);
            Log(JQV_LOG_ERROR, u"Unexpected response: \"%#.60S\".", JQVStrCStrA(&m_statusLine));
            return false;
        }
        if (!SkipHeaderBlock(false))
            return false;
        // Lines and flags of the interim answer must not count for the real one: a 100 in
        // HTTP/1.0, for instance, has set m_closeConnection.
        m_headerLines = 0;
        m_headerBytes = 0;
        m_http10 = m_closeConnection = m_redirect = m_authRequired = m_proxyAuthRequired = false;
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
    // In "HTTP/1.1 404 Not Found" the digits stand at 9 to 11 and the blank at 12. The blank is
    // required even when no reason follows.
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
    if (status == 301 || status == 302 || status == 303 || status == 307) {
        // Only a request without a body is redirected, as a body may be spent by now; with one,
        // the redirect answer itself goes to the caller.
        if (!m_hasBody && m_redirectsLeft > 0)
            m_redirect = true;
        else if (!m_hasBody)
            Log(JQV_LOG_DEBUG, u"Maximum redirection depth exceeded.");
    } else if (status == 401) {
        // Only the proxy answers a CONNECT: some (tinyproxy) refuse wrong proxy credentials with a 401.
        m_authRequired = !m_tunnel || m_proxy;
        m_proxyAuthRequired = m_tunnel && m_proxy;
    } else if (status == 407 && m_proxy) {
        m_authRequired = m_proxyAuthRequired = true;
    }
    // HTTP/1.0 closes by default, which HandleHeaderLine can take back on a keep-alive header.
    // After a 200 to CONNECT the socket carries the tunnel and has to stay open.
    if (http10 && !(m_tunnel && status == 200))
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
    // Logged while the status line is still whole; the code below cuts "HTTP/1.1 404 Not Found"
    // down to "Not Found".
    LogResponse();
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

// Appends one line to m_responseHeaders and passes it on without its CR LF. A line ended by LF
// alone is refused here, although ReadLine accepts it.
bool CJQVPlainHTTPQuery::ReadHeaderLine(bool* ended)
{
    const size_t start = lengthOf(m_responseHeaders);
    const bool read = ReadHeaderText(&m_responseHeaders, true, true);
    // Fetched after the read, because growing the string may move its text.
    const char* text = JQVStrCStrA(&m_responseHeaders);
    const size_t length = lengthOf(m_responseHeaders) - start;
    if (!read || length < 2 || text[start + length - 2] != '\r' || text[start + length - 1] != '\n') {
        StoreError(JQV_E_UNEXPECTED);
        // Secrets are masked here as in the debug dumps: an error line is written at every log level.
        OwnedA shown { maskedHeaders(text, lengthOf(m_responseHeaders)) };
        Log(JQV_LOG_ERROR, u"Invalid response:\r\n%#S%#.60S\r\n", JQVStrCStrA(&m_statusLine), shown.c());
        return false;
    }
    if (++m_headerLines >= kMaxHeaderBlockLines) {
        SetError(JQV_E_UNEXPECTED, u"Too many response headers.", nullptr);
        return false;
    }
    *ended = length == 2;
    // The empty line is the bare CR LF with length 2; it ends the block and is not parsed as a
    // header.
    return *ended || HandleHeaderLine(text + start, length - 2);
}

// ReadLine limits a single line; this adds a limit for the lines of an answer together. When
// appending, only the growth is counted, not the text that was there before.
bool CJQVPlainHTTPQuery::ReadHeaderText(JQVStringA* line, bool keepLineEnd, bool append)
{
    const size_t before = append ? lengthOf(*line) : 0;
    if (!ReadLine(line, keepLineEnd, append))
        return false;
    m_headerBytes += lengthOf(*line) - before;
    if (m_headerBytes > kMaxHeaderBytes) {
        JQVStringW text = nullptr;
        JQVStrFormatW(&text, u"Response headers longer than %llu bytes.", (unsigned long long)kMaxHeaderBytes);
        SetError(JQV_E_BUFFERTOOSMALL, JQVStrCStrW(&text), nullptr);
        JQVStrReleaseW(&text);
        return false;
    }
    return true;
}

// Picks out the headers that steer body, connection, cookies, redirect and authentication; others
// just stay in m_responseHeaders. Location and the challenges count only when ParseStatusLine has
// set the matching flag.
bool CJQVPlainHTTPQuery::HandleHeaderLine(const char* line, size_t length)
{
    size_t n = 0;
    const char* value = nullptr;
    if (!m_chunked && (value = headerValue(line, length, "Transfer-Encoding", &n))) {
        // Only the last coding is looked at, so "gzip, chunked" qualifies. The shortest full line,
        // "Transfer-Encoding: chunked", has 26 characters, which is where the 25 comes from.
        m_chunked = length > 25 && equalNoCase(line + length - 7, "chunked", 7);
        // A length beside chunked coding is not trusted to frame what follows on this connection.
        if (m_chunked && m_lengthGiven)
            m_closeConnection = true;
    } else if ((value = headerValue(line, length, "Content-Length", &n))) {
        // Chunked coding wins over a length in either order of the two headers, and the connection
        // is then not used again.
        if (m_chunked)
            m_closeConnection = true;
        else if (!TakeContentLength(value, n))
            return false;
    } else if (m_acceptGzip && (value = headerValue(line, length, "Content-Encoding", &n))) {
        m_gzip = valueIs(value, n, "gzip");
    } else if ((value = headerValue(line, length, "Set-Cookie", &n))) {
        OwnedA url { m_url.ToString() };
        OwnedA cookie { JQVStrNewA(value, n) };
        m_cookies.SetCookie(url.s, cookie.s);
    } else if ((value = headerValue(line, length, "Connection", &n))
        || (m_throughProxy && (value = headerValue(line, length, "Proxy-Connection", &n)))) {
        // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless told to stay, and that
        // is heeded only with keep-alive on.
        if (!m_http10 && valueIs(value, n, "close"))
            m_closeConnection = true;
        else if (m_http10 && m_keepAlive && valueIs(value, n, "keep-alive"))
            m_closeConnection = false;
    } else if (m_redirect && (value = headerValue(line, length, "Location", &n))) {
        m_location = JQVStrAssignA(m_location, value, n);
    } else if (m_authRequired && !m_proxyAuthRequired && (value = headerValue(line, length, "WWW-Authenticate", &n))) {
        ReadChallenges(value, n);
    } else if (m_proxyAuthRequired
        && ((value = headerValue(line, length, "Proxy-Authenticate", &n))
            || (m_status == 401 && (value = headerValue(line, length, "WWW-Authenticate", &n))))) {
        ReadChallenges(value, n);
    }
    return true;
}

// Digits only, below 2^63; a second Content-Length must repeat the first.
bool CJQVPlainHTTPQuery::TakeContentLength(const char* value, size_t length)
{
    // A number of 19 digits is below 10^19 and fits 64 unsigned bits, so the sum cannot wrap
    // before it is compared with 2^63.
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

// Reads the headers of an interim answer and takes each one off m_responseHeaders again, so that
// they do not mix with those of the real answer. The lines still count towards the limit.
bool CJQVPlainHTTPQuery::SkipHeaderBlock(bool logJunk)
{
    for (;;) {
        bool ended = false;
        const size_t start = lengthOf(m_responseHeaders);
        if (!ReadHeaderText(&m_responseHeaders, false, true)) {
            StoreError(JQV_E_UNEXPECTED);
            m_responseHeaders = JQVStrTruncateA(m_responseHeaders, start);
            return false;
        }
        // The line was read without its line end, so an empty one adds nothing.
        ended = lengthOf(m_responseHeaders) == start;
        if (logJunk && !ended)
            Log(JQV_LOG_DEBUG, u"Junking 100-continue header: \"%#.60S\".", JQVStrCStrA(&m_responseHeaders) + start);
        m_responseHeaders = JQVStrTruncateA(m_responseHeaders, start);
        if (++m_headerLines >= kMaxHeaderBlockLines) {
            SetError(JQV_E_UNEXPECTED, u"Too many response headers.", nullptr);
            return false;
        }
        if (ended)
            return true;
    }
}

// Chooses how the end of the body is found and pumps the body to response, or discards it when
// that is null. Chunked coding goes before a length. Reading up to the close comes last and only
// when the connection is to be closed, since on a kept one that end would not come.
void CJQVPlainHTTPQuery::ReadBody(CJQVStream* response)
{
    // A body may take long; its receives have their timeout, and the whole answer its deadline.
    ApplyDeadline(0);
    // These answers have no body even when they carry a Content-Length, and a read would wait for
    // bytes that do not come.
    if (m_method == kMethodHead || m_status == 204 || m_status == 304) {
        Log(JQV_LOG_DEBUG, u"No response body.");
        return;
    }
    // A tunnel's answer has no body unless the proxy gives its length.
    if (m_tunnel && (m_status == 200 || (!m_chunked && !m_lengthGiven)))
        return;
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
    // A plain pointer for the last check in PumpBody. The decoder then owns the raw stream, so it
    // may be used only while the decoder lives.
    CJQVStream* rawStream = raw.get();
    std::unique_ptr<CJQVStream> decoder(JQVGzipDecoderFactory(raw.release(), true, kBodyBlock, 0));
    if (!decoder) {
        delete rawStream;
        SetError(JQV_E_OUTOFMEMORY, u"Cannot create gzip decompressor.", nullptr);
        return;
    }
    PumpBody(decoder.get(), rawStream, response);
}

// Copies body to response until its end or the first error. The raw stream is the one below a
// decoder, and null for a body that is not compressed.
bool CJQVPlainHTTPQuery::PumpBody(CJQVStream* body, CJQVStream* raw, CJQVStream* response)
{
    char block[kBodyBlock];
    for (;;) {
        size_t n = 0;
        if (!body->Read(block, sizeof block, &n))
            break;
        if (n == 0) {
            // The decoder may stop before the raw stream does. This read has to find the raw end,
            // so that the next answer starts cleanly on a kept connection; bytes that turn up lie
            // behind the compressed data and are an error.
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
    // An error recorded above stays and is not replaced by the body's. JQV_E_STREAMCLOSED counts
    // as an ordinary end.
    const JQVError bodyError = body->GetError();
    if (CJQVStream::GetError() == 0 && bodyError != 0 && bodyError != JQV_E_STREAMCLOSED)
        StoreError(bodyError);
    return CJQVStream::GetError() == 0;
}

// The target string belongs to the caller and must outlive the stream.
CJQVPlainHTTPQuery::CJQVStringWriterStream::CJQVStringWriterStream(JQVStringA* target, size_t limit)
    : m_target(target)
    , m_limit(limit)
{
}

// Success with 0 bytes is the way a stream reports its end.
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

// Appends as much as the limit allows. With 8 characters stored, a limit of 10 and 5 to write, 2
// are added and the call fails. PumpBody makes this the error of the request, while
// ExecuteToString still keeps the text so far.
bool CJQVPlainHTTPQuery::CJQVStringWriterStream::Write(const void* data, size_t size, size_t* transferred)
{
    const size_t length = lengthOf(*m_target);
    const size_t room = length < m_limit ? m_limit - length : 0;
    const size_t count = size < room ? size : room;
    *transferred = 0;
    if (count != 0) {
        // Asks for one character more than the text, for the terminator; the release below sets
        // the length without it.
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

// Agrees with Read and Peek, which have nothing to give.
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

// Leaves the string alone, so that it can still be read after the stream is closed.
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
