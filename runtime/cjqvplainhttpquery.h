#pragma once

#include "runtime/cjqvcookiecache.h"
#include "runtime/cjqvcriticalsection.h"
#include "runtime/cjqvlinereader.h"
#include "runtime/cjqvurl.h"
#include "runtime/jqvstring.h"
#include "runtime/jqvtime.h"

#include <cstddef>
#include <cstdint>

class _CJQVHTTPStream_Base;
class CJQVMemoryStream;
class IJQVHTTPCredentials;
class IJQVHTTPTrace;
class _CJQVHTTPStream_Fixed;
class _CJQVHTTPStream_Chunked;
class _CJQVHTTPStream_Close;
class CJQVINetProxy;

// The runtime's HTTP/1.1 client for plain "http" URLs. Its inner stream is the current connection,
// which it owns, kept between requests with keep-alive on.
class CJQVPlainHTTPQuery : public CJQVLineReader
{
public:
    // Collects a response body into a caller's string, up to a limit.
    class CJQVStringWriterStream : public CJQVStream
    {
    public:
        CJQVStringWriterStream(JQVStringA* target, size_t limit);

        bool Read(void* buffer, size_t size, size_t* transferred) override;
        bool Peek(void* buffer, size_t size, size_t* transferred) override;
        bool Write(const void* data, size_t size, size_t* transferred) override;
        bool Available() override;
        bool WaitAvailable(uint32_t timeoutMs) override;
        bool Shutdown() override;
        bool Close() override;
        bool Abort(const char16_t* reason) override;
        const char16_t* GetClassName() override;
        const char16_t* GetObjectName() override;

    private:
        JQVStringA* m_target;
        size_t m_limit;
    };

    // Bounds against a server that sends header text without end, far above any real header (a
    // cookie of the cache's largest size included): one line (status, header, chunk size), and the
    // status line with all header and trailer lines of one response. Both fail with
    // JQV_E_BUFFERTOOSMALL.
    static constexpr size_t kMaxLineLength = 64 * 1024;
    static constexpr size_t kMaxHeaderBytes = 256 * 1024;

    // Neither is owned; both may be null.
    explicit CJQVPlainHTTPQuery(IJQVHTTPCredentials* credentials = nullptr, IJQVHTTPTrace* trace = nullptr);
    ~CJQVPlainHTTPQuery() override;
    CJQVPlainHTTPQuery(const CJQVPlainHTTPQuery&) = delete;
    CJQVPlainHTTPQuery& operator=(const CJQVPlainHTTPQuery&) = delete;

    const char16_t* GetClassName() override;
    const char16_t* GetObjectName() override;

    // Body length kOpenLength: sent chunked. Method 0 is GET without a body, POST with one.
    // The status code, 0 on failure (the cause is GetError and the thread's last error).
    int32_t Execute(const char* url, CJQVStream* body, CJQVStream* response, uint64_t bodyLength,
        const char* contentType, int32_t method);
    int32_t ExecuteToString(
        const char* url, const void* body, uint64_t bodyLength, const char* contentType, int32_t method);
    // From another thread while a request runs: aborts the connection.
    void Cancel();

    static constexpr uint64_t kOpenLength = ~uint64_t(0);

    void SetTimeout(uint32_t ms) { m_timeout = ms; }
    // Each request, its redirects and authentication legs included, reads its whole answer (status
    // line, headers and body) within this many milliseconds of its start, however slowly the bytes
    // come; past it the read fails with JQV_E_TIMEOUT. 0 (the default): the receive timeouts and the
    // headers' deadline alone bound it.
    void SetResponseDeadline(uint32_t ms) { m_responseDeadlineMs = ms; }
    void SetBufferSizes(uint32_t receive, uint32_t send)
    {
        m_receiveBuffer = receive;
        m_sendBuffer = send;
    }
    void SetUserAgent(const char* agent);
    void SetWatchEarlyResponse(bool on) { m_watchEarlyResponse = on; }
    // At most 10 redirects are followed; the result is that largest maximum.
    uint32_t SetRedirects(uint32_t maximum, bool allowCrossSite);
    // "Expect: 100-continue" for bodies of at least the minimum length; a wait of 0 never sends it.
    void SetExpectContinue(size_t minimumLength, uint32_t waitMs)
    {
        m_expectContinueMinimum = minimumLength;
        m_expectContinueWait = waitMs;
    }
    void SetCredentials(const char16_t* user, const char16_t* password);
    // Marks the credentials absent, so that the provider is asked again.
    void ResetCredentials() { m_credentialsPresent = false; }
    void SetProxy(CJQVINetProxy* proxy) { m_proxy = proxy; }
    // Refused (false) when a name or value holds a control character, which could end the header early.
    bool AddHeader(const char* name, const char* value);
    bool AddRawHeaders(const char* text);

    void SetCookie(const char* url, const char* value);
    void GetCookies(const char* url, JQVStringA* value);
    // Replaces this query's cookies with the other's, or with keepOwn adds them.
    void CopyCookies(const CJQVPlainHTTPQuery& other, bool keepOwn) { m_cookies.CopyFrom(other.m_cookies, keepOwn); }
    void ClearCookies() { m_cookies.Clear(); }

    void SetBodyForAnyStatus(bool on) { m_bodyForAnyStatus = on; }
    void SetKeepAlive(bool on) { m_keepAlive = on; }
    void SetMaxResponseText(size_t limit) { m_maxResponseText = limit; }
    // Stays off while no gzip decoder factory exists.
    void SetAcceptGzip(bool on);

    int32_t GetStatusCode() const { return m_status; }
    const char* GetResponseHeaders() const { return JQVStrCStrA(&m_responseHeaders); }
    const char* GetResponseText() const { return JQVStrCStrA(&m_responseText); }
    // The value of the first header line with exactly this name; false when there is none.
    bool GetResponseHeader(const char* name, JQVStringA* value) const;
    // The "Date" header; true only when the whole value was read.
    bool GetResponseDate(JQVFileTime* date) const;
    // The Content-Length value when the response had one, else -1.
    int64_t GetContentLength() const { return m_lengthGiven ? int64_t(m_length) : -1; }

    virtual void ResetResponse();

    // Tunnel mode, on a query of its own (keep-alive on and redirects off from then on): sends CONNECT
    // for the target host and port over the caller's socket, which is connected to the proxy at
    // proxyHost and proxyPort and stays the caller's. The status code; the tunnel stands at 200 with no
    // error on the socket.
    int32_t OpenTunnel(CJQVStream* socket, const char* proxyHost, uint16_t proxyPort, const char* targetHost,
        uint16_t targetPort);

protected:
    bool SetURL(const char* text);
    virtual void OnHostChanged();
    virtual bool Connect();
    virtual bool IsSchemeSupported();
    // Reads one challenge's parameters; the position to go on from, or 0 to skip them.
    virtual size_t ParseChallenge(const char* word, size_t wordLength, size_t position, size_t end);
    // 2 NTLM, 1 Basic, 0 none.
    virtual int32_t ChooseAuthScheme();
    virtual void Authenticate(int32_t scheme, CJQVStream* body, uint64_t bodyLength, CJQVStream* response,
        const char* contentType, int32_t method);

    // Reads the status line, skipping a bounded number of interim 100 answers; false on failure.
    bool ReadStatus();
    // Reads the header lines up to the empty line; false on failure.
    bool ReadHeaders();
    // Reads the body into the response stream (null: dropped); the failure is on the query.
    void ReadBody(CJQVStream* response);
    // The server's NTLM token of the last response into the buffer; its size, 0 when there is none or
    // it does not fit.
    size_t DecodeNtlmToken(uint8_t* buffer, size_t size) const;

    // The method of the request whose response is read (7 is "HEAD").
    int32_t m_method = 1;
    bool m_closeConnection = false;

private:
    friend class _CJQVHTTPStream_Base;
    friend class _CJQVHTTPStream_Fixed;
    friend class _CJQVHTTPStream_Chunked;
    friend class _CJQVHTTPStream_Close;

    // The status line and the headers that follow get one deadline from now on.
    void ArmHeaderDeadline();
    // After an interim answer the body goes out: the final answer gets a deadline of its own.
    bool DisarmHeaderDeadline()
    {
        ApplyDeadline(0);
        return true;
    }
    // The earlier of the headers' deadline (0: none) and the whole answer's.
    void ApplyDeadline(uint64_t headerDeadline);
    // Stores the code without the stream's log line and abort; the request engine aborts.
    void StoreError(JQVError code) { RecordError(code); }
    bool ParseStatusLine();
    bool ReadHeaderLine(bool* ended);
    // ReadLine for the status, header and trailer lines, which count towards kMaxHeaderBytes.
    bool ReadHeaderText(JQVStringA* line, bool keepLineEnd, bool append);
    bool HandleHeaderLine(const char* line, size_t length);
    bool TakeContentLength(const char* value, size_t length);
    // Reads and drops the lines of a trailer or an interim answer up to the empty line.
    bool SkipHeaderBlock(bool logJunk);
    bool PumpBody(CJQVStream* body, CJQVStream* raw, CJQVStream* response);
    // The request engine; authentication legs run it as a single exchange.
    int32_t RunRequest(
        CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType, bool single);
    int32_t RunEngine(
        CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType, bool single);
    bool Attempt(CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType);
    void DropIdleConnection();
    void BuildRequest(CJQVStream* body, uint64_t bodyLength, const char* contentType, bool expectContinue);
    void LogRequest();
    void LogResponse();
    // Waits for and reads the answer to "Expect: 100-continue"; false on failure.
    bool AwaitContinue(bool wait);
    // In early mode: reads an answer that came while the body was sent; false on failure.
    bool ReadEarlyResponse(uint64_t sent);
    bool SendBody(CJQVStream* body, uint64_t bodyLength);
    bool SendChunkedBody(CJQVStream* body);
    // True when the body is absent or was put back to its start, so it can be sent again.
    bool RewindBody(CJQVStream* body);
    void ReadChallenges(const char* value, size_t length);
    bool FollowRedirect();
    void RunAuthLoop(CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType);
    void AuthenticateBasic(CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType,
        int32_t method);
    void AuthenticateNtlm(CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType,
        int32_t method);
    // Appends "<auth header name>: <scheme> <credential>\r\n", remembering where the credential is.
    void AppendCredential(const char* scheme, const void* bytes, size_t count);
    // "host:port" of the current URL.
    JQVStringA Origin() const;
    // Drops the caller's Authorization headers while the request is away from its own origin.
    void ForgetForeignAuthorization();
    // Removes the connection under the connection lock; aborted (else closed) and, unless it is the
    // caller's tunnel socket, deleted.
    void DropConnection(bool abort, const char16_t* reason);

    IJQVHTTPCredentials* m_credentialsProvider = nullptr;
    IJQVHTTPTrace* m_trace = nullptr;
    CJQVCriticalSection m_connectionLock;
    CJQVURL m_url;
    JQVStringA m_connectHost = nullptr;
    uint16_t m_connectPort = 0;
    CJQVINetProxy* m_proxy = nullptr;
    bool m_throughProxy = false;
    bool m_tunnel = false;
    JQVStringW m_objectName = nullptr;
    uint32_t m_timeout = 20000;
    uint32_t m_responseDeadlineMs = 0;
    // The tick count at which the current request's answer must be in; 0: none.
    uint64_t m_responseDeadline = 0;
    uint32_t m_receiveBuffer = 0;
    uint32_t m_sendBuffer = 0;
    JQVStringA m_userAgent = nullptr;
    JQVStringA m_requestLine = nullptr;
    JQVStringA m_extraHeaders = nullptr;
    CJQVCookieCache m_cookies;

    bool m_keepAlive = false;
    bool m_bodyForAnyStatus = false;
    bool m_acceptGzip = false;
    size_t m_maxResponseText = 65536;
    bool m_watchEarlyResponse = false;
    uint32_t m_maxRedirects = 5;
    bool m_allowCrossSite = false;
    size_t m_expectContinueMinimum = 0;
    uint32_t m_expectContinueWait = 0;

    JQVStringW m_user = nullptr;
    JQVStringW m_password = nullptr;
    bool m_credentialsPresent = false;
    // The origin the server credentials were first sent to; they go to no other.
    JQVStringA m_credentialsOrigin = nullptr;
    const char* m_authHeaderName = nullptr;
    JQVStringW m_authUser = nullptr;
    JQVStringW m_authPassword = nullptr;
    // The encoded credential of the current leg in the extra headers, masked in the log.
    size_t m_credentialStart = 0;
    size_t m_credentialEnd = 0;

    // The memory stream of ExecuteToString: the only body that can be sent again.
    CJQVMemoryStream* m_rewindableBody = nullptr;
    const void* m_rewindData = nullptr;
    size_t m_rewindLength = 0;
    int32_t m_redirectsLeft = 0;
    bool m_followingRedirect = false;
    JQVStringA m_requestOrigin = nullptr;
    // The caller's headers while the request is away from its origin.
    JQVStringA m_callerHeaders = nullptr;
    bool m_hasBody = false;
    bool m_expectOutstanding = false;
    bool m_earlyResponse = false;
    bool m_reused = false;
    bool m_ntlmLeg = false;

    int32_t m_status = 0;
    JQVStringA m_statusLine = nullptr;
    JQVStringA m_responseHeaders = nullptr;
    JQVStringA m_responseText = nullptr;
    JQVStringA m_chunkLine = nullptr;
    bool m_http10 = false;
    bool m_lengthGiven = false;
    bool m_chunked = false;
    bool m_gzip = false;
    uint64_t m_length = 0;
    bool m_redirect = false;
    bool m_authRequired = false;
    bool m_proxyAuthRequired = false;
    JQVStringA m_location = nullptr;
    bool m_basicOffered = false;
    size_t m_ntlmTokenOffset = 0;
    size_t m_ntlmTokenLength = 0;
    // Lines of the header block and of a chunked trailer, the empty line included.
    int m_headerLines = 0;
    // Bytes of those lines and of the status line.
    size_t m_headerBytes = 0;
};
