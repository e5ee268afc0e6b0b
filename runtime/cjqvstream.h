#pragma once

// The runtime's abstract byte stream. Operations return false on failure and the stream keeps the
// first error code (sticky) for GetError; every code but the two stream-end codes is logged and
// aborts the stream.

#include "runtime/cjqvcriticalsection.h"
#include "runtime/jqverror.h"
#include "runtime/jqvlog.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CJQVStream : public CJQVCriticalSection
{
public:
    CJQVStream() = default;
    virtual ~CJQVStream() = default;

    // Transfer counts are set to 0 first. Read and Peek: true with 0 bytes is the end of the
    // stream. Write may take fewer bytes than offered.
    virtual bool Read(void* buffer, size_t size, size_t* transferred) = 0;
    virtual bool Peek(void* buffer, size_t size, size_t* transferred) = 0;
    virtual bool Write(const void* data, size_t size, size_t* transferred) = 0;
    virtual bool Flush();
    virtual bool Available() = 0;
    virtual bool WaitAvailable(uint32_t timeoutMs) = 0;
    virtual bool Shutdown() = 0;
    virtual bool Close() = 0;
    virtual bool Abort(const char16_t* reason) = 0;
    virtual bool GetOption(uint32_t option, uint32_t* value);
    virtual bool SetOption(uint32_t option, uint32_t value);
    virtual JQVError GetError();
    virtual void SetError(JQVError code, const char16_t* text, const char16_t* operation);
    virtual void ClearError();
    virtual const char16_t* GetClassName();
    virtual const char16_t* GetObjectName();
    virtual bool ReadAll(void* buffer, size_t size);
    virtual bool WriteAll(const void* data, size_t size);
    virtual bool WriteAll2(const void* data1, size_t size1, const void* data2, size_t size2);

    // Lines under the stream's class and object words.
    void Log(JQVLogLevel level, const char16_t* format, ...);
    void LogInfo(const char16_t* format, ...);

protected:
    // Records the code when none is recorded yet; true when it was recorded now.
    bool RecordError(JQVError code);
    // The log line of a failure: "Error in <operation>. <text>", or the text alone.
    void LogFailure(JQVError code, const char16_t* text, const char16_t* operation);

private:
    std::atomic<JQVError> m_error { 0 };
};
