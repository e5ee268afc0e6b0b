#pragma once

#include "runtime/cjqvlinereader.h"
#include "runtime/jqvstring.h"

#include <cstddef>
#include <cstdint>

class _CJQVHTTPStream_Base;
class _CJQVHTTPStream_Fixed;
class _CJQVHTTPStream_Chunked;
class _CJQVHTTPStream_Close;

// The runtime's HTTP/1.1 client for plain "http" URLs. Its inner stream is the current connection,
// which it owns. This part holds the response side: the status line, the header lines and the body.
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
