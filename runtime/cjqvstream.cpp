/*
 * Gives streams their shared base: default answers for the optional operations, one sticky error
 * code, and loops that turn partial transfers into whole ones. A failure goes through SetError,
 * which records the code, logs it and then aborts, so that the abort finds the first code already
 * kept. ReadAll and WriteAll build on the virtual Read and Write and report a stall through the
 * same path.
 */
#include "runtime/cjqvstream.h"

#include "runtime/cjqvlock.h"
#include "runtime/jqvoslayer.h"

bool CJQVStream::Flush()
{
    return true;
}

bool CJQVStream::GetOption(uint32_t, uint32_t*)
{
    return false;
}

bool CJQVStream::SetOption(uint32_t, uint32_t)
{
    return false;
}

JQVError CJQVStream::GetError()
{
    return m_error.load(std::memory_order_relaxed);
}

void CJQVStream::ClearError()
{
    m_error.store(0, std::memory_order_relaxed);
}

bool CJQVStream::RecordError(JQVError code)
{
    // The exchange succeeds only from 0, so a later failure cannot replace the first code until
    // ClearError has run.
    JQVError none = 0;
    return code != 0 && m_error.compare_exchange_strong(none, code, std::memory_order_relaxed);
}

void CJQVStream::LogFailure(JQVError code, const char16_t* text, const char16_t* operation)
{
    if (!text)
        text = JQVGetErrorTextW(code);
    if (!text)
        text = u"";
    if (operation)
        Log(JQV_LOG_ERROR, u"Error in %s. %s", operation, text);
    else
        Log(JQV_LOG_ERROR, u"%s", text);
}

void CJQVStream::SetError(JQVError code, const char16_t* text, const char16_t* operation)
{
    CJQVLock lock(this);
    if (!RecordError(code))
        return;
    if (code != JQV_E_STREAMCLOSED && code != JQV_E_STREAMABORTED) {
        LogFailure(code, text, operation);
        lock.Unlock();
        Abort(nullptr);
    }
    // Set last, so that calls made during the abort cannot leave another last error behind.
    JQVSetLastError(code);
}

const char16_t* CJQVStream::GetClassName()
{
    return u"Stream";
}

const char16_t* CJQVStream::GetObjectName()
{
    return u"<unknown>";
}

bool CJQVStream::ReadAll(void* buffer, size_t size)
{
    auto* at = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        size_t n = 0;
        if (!Read(at, size, &n))
            break;
        // Looping on would never finish. With 10 bytes asked and 4, then 0 received, the result is
        // false and 6 bytes are missing.
        if (n == 0) {
            SetError(JQV_E_UNEXPECTED, u"Premature close.", u"ReadAll");
            break;
        }
        at += n;
        size -= n;
    }
    return size == 0;
}

bool CJQVStream::WriteAll(const void* data, size_t size)
{
    const auto* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        size_t n = 0;
        if (!Write(at, size, &n))
            break;
        if (n == 0) {
            SetError(JQV_E_UNEXPECTED, u"Write succeeded with zero bytes written.", u"WriteAll");
            break;
        }
        at += n;
        size -= n;
    }
    return size == 0;
}

bool CJQVStream::WriteAll2(const void* data1, size_t size1, const void* data2, size_t size2)
{
    // False may leave a part of the data written.
    return WriteAll(data1, size1) && WriteAll(data2, size2);
}

void CJQVStream::Log(JQVLogLevel level, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    JQVLogVW(JQVRuntimeLogger, level, GetClassName(), GetObjectName(), format, args);
    va_end(args);
}

void CJQVStream::LogInfo(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    JQVLogInfoVW(JQVRuntimeLogger, GetClassName(), GetObjectName(), format, args);
    va_end(args);
}
