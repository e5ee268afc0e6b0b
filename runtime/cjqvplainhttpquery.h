#pragma once

#include "runtime/cjqvcookiecache.h"
#include "runtime/cjqvcriticalsection.h"
#include "runtime/cjqvlinereader.h"
#include "runtime/cjqvurl.h"
#include "runtime/jqvstring.h"

#include <cstddef>
#include <cstdint>

class _CJQVHTTPStream_Base;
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

    CJQVPlainHTTPQuery();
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
    void SetBufferSizes(uint32_t receive, uint32_t send)
    {
        m_receiveBuffer = receive;
        m_sendBuffer = send;
    }
    void SetUserAgent(const char* agent);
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
    // The Content-Length value when the response had one, else -1.
    int64_t GetContentLength() const { return m_lengthGiven ? int64_t(m_length) : -1; }

    virtual void ResetResponse();

protected:
    bool SetURL(const char* text);
    virtual void OnHostChanged();
    virtual bool Connect();
    virtual bool IsSchemeSupported();

    // Reads the status line, skipping a bounded number of interim 100 answers; false on failure.
    bool ReadStatus();
    // Reads the header lines up to the empty line; false on failure.
    bool ReadHeaders();
    // Reads the body into the response stream (null: dropped); the failure is on the query.
    void ReadBody(CJQVStream* response);

    // The method of the request whose response is read (7 is "HEAD").
    int32_t m_method = 1;
    bool m_closeConnection = false;

private:
    friend class _CJQVHTTPStream_Base;
    friend class _CJQVHTTPStream_Fixed;
    friend class _CJQVHTTPStream_Chunked;
    friend class _CJQVHTTPStream_Close;

    // Stores the code without the stream's log line and abort; the request engine aborts.
    void StoreError(JQVError code) { RecordError(code); }
    bool ParseStatusLine();
    bool ReadHeaderLine(bool* ended);
    bool HandleHeaderLine(const char* line, size_t length);
    bool TakeContentLength(const char* value, size_t length);
    // Reads and drops the lines of a trailer or an interim answer up to the empty line.
    bool SkipHeaderBlock();
    bool PumpBody(CJQVStream* body, CJQVStream* raw, CJQVStream* response);
    int32_t RunRequest(CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType);
    bool Attempt(CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType);
    void DropIdleConnection();
    void BuildRequest(CJQVStream* body, uint64_t bodyLength, const char* contentType);
    void LogRequest();
    bool SendBody(CJQVStream* body, uint64_t bodyLength);
    bool SendChunkedBody(CJQVStream* body);
    // Removes the connection under the connection lock; aborted (else closed) and deleted.
    void DropConnection(bool abort, const char16_t* reason);

    CJQVCriticalSection m_connectionLock;
    CJQVURL m_url;
    JQVStringA m_connectHost = nullptr;
    uint16_t m_connectPort = 0;
    CJQVINetProxy* m_proxy = nullptr;
    bool m_throughProxy = false;
    JQVStringW m_objectName = nullptr;
    uint32_t m_timeout = 20000;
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
    // Lines of the header block and of a chunked trailer, the empty line included.
    int m_headerLines = 0;
};
