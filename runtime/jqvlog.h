#pragma once

// The log facility: a logger formats one line per message (local time stamp, level, logger name,
// component, instance, message) and offers the shared line record to up to ten sinks, which may
// keep it and give it back later. Loggers are reached through handle locations; the log-writing
// functions accept a null location or handle and then do nothing, which is the console's case:
// it creates no logger, so the runtime's own log calls return at once.

#include "runtime/jqvcriticalsection.h"
#include "runtime/jqvstring.h"
#include "runtime/jqvtime.h"

#include <cstdarg>
#include <cstdint>

using JQVLogLevel = int32_t;
inline constexpr JQVLogLevel JQV_LOG_EMERGENCY = 0;
inline constexpr JQVLogLevel JQV_LOG_ALERT = 1;
inline constexpr JQVLogLevel JQV_LOG_CRITICAL = 2;
inline constexpr JQVLogLevel JQV_LOG_ERROR = 3;
inline constexpr JQVLogLevel JQV_LOG_WARNING = 4;
inline constexpr JQVLogLevel JQV_LOG_NOTICE = 5;
inline constexpr JQVLogLevel JQV_LOG_INFO = 6;
inline constexpr JQVLogLevel JQV_LOG_DEBUG = 7;
inline constexpr JQVLogLevel JQV_LOG_TRACE = 8;

inline constexpr uint32_t JQV_LOG_WIDE_TEXT = 1;
inline constexpr uint32_t JQV_LOG_NARROW_TEXT = 2;
inline constexpr int JQV_LOG_MAX_SINKS = 10;

// The nine-character level names (blank-padded), wide and 8-bit; null outside 0 to 8.
const char16_t* JQVLogLevelNameW(JQVLogLevel level);
const char* JQVLogLevelNameA(JQVLogLevel level);

// One formatted line shared by the sinks.
struct JQVLogRecord
{
    uint32_t pendingBits;
    JQVLogRecord* next;
    JQVLogRecord* previous;
    JQVStringW wideText;
    JQVStringA text;
    JQVDateTime time;
    JQVLogLevel level;
};

struct JQVLogger;

class IJQVLogSink
{
public:
    IJQVLogSink() = default;
    virtual ~IJQVLogSink() = default;
    IJQVLogSink(const IJQVLogSink&) = delete;
    IJQVLogSink& operator=(const IJQVLogSink&) = delete;

    // The sink has been added (outside the logger's lock).
    virtual void Attached() = 0;
    // The sink is removed or the logger destroyed: the oldest record it still holds, or null.
    virtual JQVLogRecord* Detach() = 0;
    // Offered under the logger's lock, in sink order; true keeps the record until it is released.
    virtual bool Write(JQVLogRecord* record) = 0;
    virtual void BeginFlush() = 0;
    virtual bool IsFlushed() = 0;
    virtual uint32_t WantedTextForms() = 0;

    // Managed by the logger.
    JQVLogger** LoggerIdentity() const { return m_identity; }
    uint32_t SinkBit() const { return m_sinkBit; }

private:
    friend struct JQVLoggerAccess;
    JQVLogger** m_identity = nullptr;
    uint32_t m_sinkBit = 0;
};

struct JQVLogger
{
    JQVCriticalSection lock;
    JQVStringW name;
    JQVLogLevel level;
    bool compact;
    uint32_t wantedTextForms;
    uint32_t usedSinkBits;
    IJQVLogSink* sinks[JQV_LOG_MAX_SINKS];
    uint64_t sinkCount;
    JQVLogRecord* pool;
    JQVLogRecord* pendingTail;
    uint64_t poolCount;
    uint64_t poolLimit;
    JQVLogger** identity;
};

// The handle the runtime's own classes log through; nothing sets it in the console.
extern JQVLogger** JQVRuntimeLogger;

JQVLogger** JQVLogCreate(JQVLogger** handle, JQVLogLevel level, const char16_t* name, bool compact);
void JQVLogDestroy(JQVLogger** handle);
JQVLogLevel JQVLogGetLevel(JQVLogger** handle);
bool JQVLogSetLevel(JQVLogger** handle, JQVLogLevel level);
bool JQVLogIsCompact(JQVLogger** handle);
JQVStringW* JQVLogGetName(JQVLogger** handle, JQVStringW* out);
JQVStringW JQVLogCopyName(JQVLogger** handle, JQVStringW* inout);
void JQVLogSetPoolLimit(JQVLogger** handle, uint64_t limit);
// Waits for every sink to report flushed; false when the time-out (ms; JQV_INFINITE: none) passed.
bool JQVLogFlush(JQVLogger** handle, uint32_t timeoutMs);
bool JQVLogAddSink(JQVLogger** handle, IJQVLogSink* sink);
bool JQVLogRemoveSink(JQVLogger** handle, IJQVLogSink* sink);
// Gives a record back and moves *record on to the next newer one the sink holds (null at the end).
bool JQVLogReleaseRecord(JQVLogger** handle, IJQVLogSink* sink, JQVLogRecord** record);

void JQVLogW(JQVLogger** handle, JQVLogLevel level, const char16_t* component, const char16_t* instance,
    const char16_t* format, ...);
void JQVLogVW(JQVLogger** handle, JQVLogLevel level, const char16_t* component, const char16_t* instance,
    const char16_t* format, va_list args);
void JQVLogInfoW(JQVLogger** handle, const char16_t* component, const char16_t* instance, const char16_t* format, ...);
void JQVLogInfoVW(
    JQVLogger** handle, const char16_t* component, const char16_t* instance, const char16_t* format, va_list args);
void JQVLogA(
    JQVLogger** handle, JQVLogLevel level, const char* component, const char* instance, const char* format, ...);
void JQVLogVA(JQVLogger** handle, JQVLogLevel level, const char* component, const char* instance, const char* format,
    va_list args);
void JQVLogInfoA(JQVLogger** handle, const char* component, const char* instance, const char* format, ...);
void JQVLogInfoVA(JQVLogger** handle, const char* component, const char* instance, const char* format, va_list args);
void JQVLogWriteW(JQVLogger* logger, JQVLogLevel level, const char16_t* component, const char16_t* instance,
    const char16_t* format, va_list args);
void JQVLogWriteA(JQVLogger* logger, JQVLogLevel level, const char* component, const char* instance, const char* format,
    va_list args);
void JQVLogWriteInfoW(
    JQVLogger* logger, const char16_t* component, const char16_t* instance, const char16_t* format, va_list args);

// The log mix-in of the runtime's classes: T provides a static wide text kJQVLogComponent.
template <class T> class TJQVLogFacilityW
{
public:
    TJQVLogFacilityW() = default;
    TJQVLogFacilityW(const TJQVLogFacilityW& other)
        : m_logInstance(JQVStrCopyW(nullptr, other.m_logInstance))
    {
    }
    TJQVLogFacilityW& operator=(const TJQVLogFacilityW& other)
    {
        m_logInstance = JQVStrCopyW(m_logInstance, other.m_logInstance);
        return *this;
    }
    ~TJQVLogFacilityW() { JQVStrReleaseW(&m_logInstance); }

    void SetLogInstanceName(const char16_t* name) { m_logInstance = JQVStrAssignW(m_logInstance, name, JQV_COUNT_ALL); }
    const char16_t* LogInstanceName() const { return m_logInstance ? m_logInstance->chars() : u""; }

    void Log(JQVLogLevel level, const char16_t* format, ...) const
    {
        va_list args;
        va_start(args, format);
        JQVLogVW(JQVRuntimeLogger, level, T::kJQVLogComponent, LogInstanceName(), format, args);
        va_end(args);
    }

private:
    JQVStringW m_logInstance = nullptr;
};
