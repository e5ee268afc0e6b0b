/*
 * Turns each log call into one finished text line in a record and offers that record to the
 * attached sinks. A write takes a record from the logger's pool or the heap, then stamps, formats
 * and dispatches it under the logger's lock. A record that no sink keeps goes straight back to the
 * pool; a kept one waits in the pending list, with one bit set per holding sink, until the last
 * holder releases it. The printf-style entry points check the level first and end in the wide or
 * the 8-bit writer.
 */
#include "runtime/jqvlog.h"

#include <sched.h>

#include <ctime>
#include <new>

JQVLogger** JQVRuntimeLogger = nullptr;

// The friend through which the logger sets a sink's private identity and bit; a sink with a null
// identity counts as unattached.
struct JQVLoggerAccess
{
    static void stamp(IJQVLogSink* sink, JQVLogger** identity, uint32_t bit)
    {
        sink->m_identity = identity;
        sink->m_sinkBit = bit;
    }
};

namespace {

// Indexed by the level's number, so the order must match the level constants; the padding keeps
// the columns after it aligned.
const char16_t* const kLevelNamesW[] = { u"Emergency", u"Alert    ", u"Critical ", u"Error    ", u"Warning  ",
    u"Notice   ", u"Info     ", u"Debug    ", u"Trace    " };
const char* const kLevelNamesA[] = { "Emergency", "Alert    ", "Critical ", "Error    ", "Warning  ", "Notice   ",
    "Info     ", "Debug    ", "Trace    " };
const char16_t kSeparatorW[] = u" - ";
const char kSeparatorA[] = " - ";

// The unsigned cast also turns away negative levels, which the first comparison lets through: -1
// becomes 4294967295, far above 8.
bool passes(const JQVLogger* logger, JQVLogLevel level)
{
    return logger && level <= logger->level && static_cast<uint32_t>(level) <= JQV_LOG_TRACE;
}

void freeRecord(JQVLogRecord* record)
{
    JQVStrReleaseW(&record->wideText);
    JQVStrReleaseA(&record->text);
    delete record;
}

// A pooled record keeps its old texts, which the next write formats over; only links and bits are
// reset here. Allocation happens outside the lock, and the result is null when memory runs out.
// Until it is dispatched, the record belongs to the caller alone.
JQVLogRecord* takeRecord(JQVLogger* logger)
{
    JQVEnterCriticalSection(&logger->lock);
    JQVLogRecord* record = logger->pool;
    if (record) {
        logger->pool = record->next;
        --logger->poolCount;
        record->next = nullptr;
        record->previous = nullptr;
        record->pendingBits = 0;
    }
    JQVLeaveCriticalSection(&logger->lock);
    return record ? record : new (std::nothrow) JQVLogRecord {};
}

// Under the lock.
void recycle(JQVLogger* logger, JQVLogRecord* record)
{
    // With the limit at 100, a record that comes back while 100 are pooled is freed instead.
    if (logger->poolCount >= logger->poolLimit) {
        freeRecord(record);
        return;
    }
    // The pool is a stack linked through next alone.
    record->next = logger->pool;
    record->previous = nullptr;
    logger->pool = record;
    ++logger->poolCount;
}

// Under the lock.
void unlinkPending(JQVLogger* logger, JQVLogRecord* record)
{
    // In the pending list previous leads to older records and next to newer ones. Only the newest
    // end is stored, so taking out the tail must move it to the next older record.
    if (record->previous)
        record->previous->next = record->next;
    if (record->next)
        record->next->previous = record->previous;
    if (logger->pendingTail == record)
        logger->pendingTail = record->previous;
    record->next = record->previous = nullptr;
}

// Under the lock.
void dispatch(JQVLogger* logger, JQVLogRecord* record)
{
    // Each sink that keeps the record adds its own bit: if the sinks with bits 1 and 4 keep it and
    // the one with bit 2 does not, pendingBits ends as 5. The lock is held throughout, so a
    // release from another thread waits until the record is in the pending list.
    for (uint64_t i = 0; i < logger->sinkCount; ++i) {
        IJQVLogSink* sink = logger->sinks[i];
        if (sink->Write(record))
            record->pendingBits |= sink->SinkBit();
    }
    if (record->pendingBits == 0) {
        recycle(logger, record);
        return;
    }
    record->previous = logger->pendingTail;
    record->next = nullptr;
    if (logger->pendingTail)
        logger->pendingTail->next = record;
    logger->pendingTail = record;
}

// Under the lock: the release step for one record; returns the next newer record the sink holds.
JQVLogRecord* releaseOne(JQVLogger* logger, uint32_t bit, JQVLogRecord* record)
{
    // The successor has to be found first, because unlinking clears the record's links. Records
    // held only by other sinks are passed over.
    JQVLogRecord* next = record->next;
    while (next && !(next->pendingBits & bit))
        next = next->next;
    // With pendingBits 5, releasing bit 1 leaves 4 and the record stays; releasing bit 4 then
    // leaves 0 and it is recycled.
    record->pendingBits &= ~bit;
    if (record->pendingBits == 0) {
        unlinkPending(logger, record);
        recycle(logger, record);
    }
    return next;
}

// Called under the lock that also covers dispatching, so sinks receive lines in the order in which
// they were stamped.
void stampTime(JQVLogRecord* record, JQVLogLevel level)
{
    JQVFileTime now = 0;
    JQVGetSystemTime(&now, true);
    JQVFileTimeToDateTime(&record->time, now);
    record->level = level;
}

template <class C> bool isEmpty(const C* text)
{
    return !text || !*text;
}

// Counts in units of 100 ns: 2 s and 500 ns give 20000005.
uint64_t monotonic100ns()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

} // namespace

const char16_t* JQVLogLevelNameW(JQVLogLevel level)
{
    return static_cast<uint32_t>(level) <= JQV_LOG_TRACE ? kLevelNamesW[level] : nullptr;
}

const char* JQVLogLevelNameA(JQVLogLevel level)
{
    return static_cast<uint32_t>(level) <= JQV_LOG_TRACE ? kLevelNamesA[level] : nullptr;
}

// Returns the handle location itself, even when allocation fails; *handle is null then. The
// location's address becomes the logger's identity, against which sinks are later checked.
JQVLogger** JQVLogCreate(JQVLogger** handle, JQVLogLevel level, const char16_t* name, bool compact)
{
    auto* logger = new (std::nothrow) JQVLogger {};
    *handle = logger;
    if (!logger)
        return handle;
    JQVInitCriticalSection(&logger->lock);
    logger->name = isEmpty(name) ? nullptr : JQVStrNewW(name, JQV_COUNT_ALL);
    logger->level = level;
    logger->compact = compact;
    logger->poolLimit = 100;
    logger->identity = handle;
    return handle;
}

// Takes no lock, so no other thread may still be using the logger. The attached sinks belong to
// the logger and are deleted here.
void JQVLogDestroy(JQVLogger** handle)
{
    JQVLogger* logger = *handle;
    if (!logger)
        return;
    for (uint64_t i = 0; i < logger->sinkCount; ++i) {
        // The returned record can be ignored, since all pending records are freed below whoever
        // holds them. Detaching comes first, while those records still exist.
        logger->sinks[i]->Detach();
        delete logger->sinks[i];
    }
    for (JQVLogRecord* r = logger->pool; r;) {
        JQVLogRecord* next = r->next;
        freeRecord(r);
        r = next;
    }
    for (JQVLogRecord* r = logger->pendingTail; r;) {
        JQVLogRecord* older = r->previous;
        freeRecord(r);
        r = older;
    }
    JQVStrReleaseW(&logger->name);
    JQVDeleteCriticalSection(&logger->lock);
    delete logger;
}

JQVLogLevel JQVLogGetLevel(JQVLogger** handle)
{
    return (*handle)->level;
}

bool JQVLogSetLevel(JQVLogger** handle, JQVLogLevel level)
{
    if (static_cast<uint32_t>(level) > JQV_LOG_TRACE)
        return false;
    (*handle)->level = level;
    return true;
}

bool JQVLogIsCompact(JQVLogger** handle)
{
    return (*handle)->compact;
}

// Overwrites *out without releasing what it held, unlike JQVLogCopyName, which hands the old
// string to the copy.
JQVStringW* JQVLogGetName(JQVLogger** handle, JQVStringW* out)
{
    *out = JQVStrCopyW(nullptr, (*handle)->name);
    return out;
}

JQVStringW JQVLogCopyName(JQVLogger** handle, JQVStringW* inout)
{
    *inout = JQVStrCopyW(*inout, (*handle)->name);
    return *inout;
}

// Does not trim the pool; the new limit counts from the next record that comes back.
void JQVLogSetPoolLimit(JQVLogger** handle, uint64_t limit)
{
    (*handle)->poolLimit = limit;
}

// Asks all sinks to flush, then polls them until each reports done. The state is checked before
// the time, so a time-out of 0 still gets one look, and a logger without sinks succeeds at once.
bool JQVLogFlush(JQVLogger** handle, uint32_t timeoutMs)
{
    JQVLogger* logger = *handle;
    // A monotonic clock: a wall-clock step must neither cut the wait short nor stretch it.
    const uint64_t start = monotonic100ns();
    JQVEnterCriticalSection(&logger->lock);
    for (uint64_t i = 0; i < logger->sinkCount; ++i)
        logger->sinks[i]->BeginFlush();
    JQVLeaveCriticalSection(&logger->lock);
    // Polls outside the lock, because sinks need that lock to give records back.
    while (true) {
        bool flushed = true;
        for (uint64_t i = 0; i < logger->sinkCount && flushed; ++i)
            flushed = logger->sinks[i]->IsFlushed();
        if (flushed)
            return true;
        // Milliseconds become 100 ns units, so 50 ms is 500000. The widening comes before the
        // multiplication, as a 32-bit product would overflow above 429496 ms.
        if (timeoutMs != JQV_INFINITE && monotonic100ns() - start > uint64_t(timeoutMs) * 10000)
            return false;
        sched_yield();
    }
}

// Refuses a null sink, one that is already attached to a logger, and an eleventh one. On success
// the logger owns the sink.
bool JQVLogAddSink(JQVLogger** handle, IJQVLogSink* sink)
{
    if (!sink || sink->LoggerIdentity())
        return false;
    JQVLogger* logger = *handle;
    JQVEnterCriticalSection(&logger->lock);
    if (logger->sinkCount >= JQV_LOG_MAX_SINKS) {
        JQVLeaveCriticalSection(&logger->lock);
        return false;
    }
    // Picks the lowest free bit: with bits 1 and 4 in use (5), the new sink gets 2.
    uint32_t bit = 1;
    while (logger->usedSinkBits & bit)
        bit <<= 1;
    logger->sinks[logger->sinkCount++] = sink;
    logger->wantedTextForms |= sink->WantedTextForms();
    // Stamped before the lock is left, since another thread's write may offer the sink a record at
    // once, even before Attached runs, and releasing it needs the identity and bit.
    JQVLoggerAccess::stamp(sink, logger->identity, bit);
    logger->usedSinkBits |= bit;
    JQVLeaveCriticalSection(&logger->lock);
    sink->Attached();
    return true;
}

// Stops new offers first, then takes back every record the sink holds. The sink is not deleted; it
// belongs to the caller again.
bool JQVLogRemoveSink(JQVLogger** handle, IJQVLogSink* sink)
{
    JQVLogger* logger = *handle;
    if (!sink || sink->LoggerIdentity() != logger->identity)
        return false;
    JQVEnterCriticalSection(&logger->lock);
    bool found = false;
    for (uint64_t i = 0; i < logger->sinkCount; ++i) {
        if (logger->sinks[i] == sink) {
            // The last sink fills the gap, so the order in which sinks are offered records can
            // change.
            logger->sinks[i] = logger->sinks[--logger->sinkCount];
            found = true;
            break;
        }
    }
    if (found) {
        // Rebuilt from the remaining sinks, because another one may want the same form as the
        // removed one.
        logger->wantedTextForms = 0;
        for (uint64_t i = 0; i < logger->sinkCount; ++i)
            logger->wantedTextForms |= logger->sinks[i]->WantedTextForms();
    }
    JQVLeaveCriticalSection(&logger->lock);
    if (!found)
        return false;

    const uint32_t bit = sink->SinkBit();
    // The identity is still set here, so releases the sink makes while detaching are accepted.
    JQVLogRecord* held = sink->Detach();
    JQVEnterCriticalSection(&logger->lock);
    while (held)
        held = releaseOne(logger, bit, held);
    // Records the sink kept without giving them back would otherwise stay pending for good, and
    // a later sink with the same bit would inherit them.
    for (JQVLogRecord* r = logger->pendingTail; r;) {
        // Read before the release, which may clear the links.
        JQVLogRecord* older = r->previous;
        if (r->pendingBits & bit)
            releaseOne(logger, bit, r);
        r = older;
    }
    // Freed only after no record carries the bit any more, so a new sink cannot be taken for a
    // holder of old records.
    logger->usedSinkBits &= ~bit;
    JQVLeaveCriticalSection(&logger->lock);
    JQVLoggerAccess::stamp(sink, nullptr, 0);
    return true;
}

// *record must be one the sink still holds. False means either a refused call or that the last
// held record was just given back.
bool JQVLogReleaseRecord(JQVLogger** handle, IJQVLogSink* sink, JQVLogRecord** record)
{
    JQVLogger* logger = *handle;
    if (!sink || !record || !*record || sink->LoggerIdentity() != logger->identity)
        return false;
    JQVEnterCriticalSection(&logger->lock);
    *record = releaseOne(logger, sink->SinkBit(), *record);
    JQVLeaveCriticalSection(&logger->lock);
    return *record != nullptr;
}

// Builds the wide line first and derives the UTF-8 one from it; JQVLogWriteA works the other way
// round.
void JQVLogWriteW(JQVLogger* logger, JQVLogLevel level, const char16_t* component, const char16_t* instance,
    const char16_t* format, va_list args)
{
    if (!passes(logger, level))
        return;
    JQVLogRecord* record = takeRecord(logger);
    if (!record)
        return;
    JQVEnterCriticalSection(&logger->lock);
    stampTime(record, level);
    const bool compact = logger->compact;
    const bool noName = !logger->name || logger->name->length == 0;
    const JQVDateTime& t = record->time;
    // In compact mode an empty part loses its separator too. With name "core", no component and
    // instance "x", the part after the level reads " - core - x - ", otherwise " - core -  - x -
    // ".
    JQVStrFormatW(&record->wideText, u"%04u-%02u-%02u %02u:%02u:%02u.%03u - %s%s%s%s%s%s%s - ", unsigned(t.year),
        unsigned(t.month), unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second),
        unsigned(t.milliseconds), kLevelNamesW[level], compact && noName ? u"" : kSeparatorW,
        noName ? u"" : logger->name->chars(), compact && isEmpty(component) ? u"" : kSeparatorW,
        component ? component : u"", compact && isEmpty(instance) ? u"" : kSeparatorW, instance ? instance : u"");
    record->wideText = JQVStrAppendVFormatW(record->wideText, format, args);
    record->wideText = JQVStrAppendW(record->wideText, u"\r\n", 2);
    // Converted once per record, and only if an attached sink asked for this form.
    if (logger->wantedTextForms & JQV_LOG_NARROW_TEXT)
        JQVStrSetWideUtf8A(&record->text, record->wideText ? record->wideText->chars() : nullptr,
            record->wideText ? record->wideText->length : 0);
    dispatch(logger, record);
    JQVLeaveCriticalSection(&logger->lock);
}

void JQVLogWriteA(
    JQVLogger* logger, JQVLogLevel level, const char* component, const char* instance, const char* format, va_list args)
{
    if (!passes(logger, level))
        return;
    JQVLogRecord* record = takeRecord(logger);
    if (!record)
        return;
    JQVEnterCriticalSection(&logger->lock);
    stampTime(record, level);
    const bool compact = logger->compact;
    const bool noName = !logger->name || logger->name->length == 0;
    const JQVDateTime& t = record->time;
    // The logger's name is stored as wide text even for 8-bit lines, hence the single %S among the
    // %s.
    JQVStrFormatA(&record->text, "%04u-%02u-%02u %02u:%02u:%02u.%03u - %s%s%S%s%s%s%s - ", unsigned(t.year),
        unsigned(t.month), unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second),
        unsigned(t.milliseconds), kLevelNamesA[level], compact && noName ? "" : kSeparatorA,
        noName ? u"" : logger->name->chars(), compact && isEmpty(component) ? "" : kSeparatorA,
        component ? component : "", compact && isEmpty(instance) ? "" : kSeparatorA, instance ? instance : "");
    record->text = JQVStrAppendVFormatA(record->text, format, args);
    record->text = JQVStrAppendA(record->text, "\r\n", 2);
    if (logger->wantedTextForms & JQV_LOG_WIDE_TEXT)
        JQVStrSetUtf8W(
            &record->wideText, record->text ? record->text->chars() : nullptr, record->text ? record->text->length : 0);
    dispatch(logger, record);
    JQVLeaveCriticalSection(&logger->lock);
}

void JQVLogWriteInfoW(
    JQVLogger* logger, const char16_t* component, const char16_t* instance, const char16_t* format, va_list args)
{
    JQVLogWriteW(logger, JQV_LOG_INFO, component, instance, format, args);
}

void JQVLogVW(JQVLogger** handle, JQVLogLevel level, const char16_t* component, const char16_t* instance,
    const char16_t* format, va_list args)
{
    if (handle && passes(*handle, level))
        JQVLogWriteW(*handle, level, component, instance, format, args);
}

void JQVLogW(JQVLogger** handle, JQVLogLevel level, const char16_t* component, const char16_t* instance,
    const char16_t* format, ...)
{
    // Tested before the argument list is opened, so a suppressed message costs no formatting.
    if (!handle || !passes(*handle, level))
        return;
    va_list args;
    va_start(args, format);
    JQVLogWriteW(*handle, level, component, instance, format, args);
    va_end(args);
}

void JQVLogInfoVW(
    JQVLogger** handle, const char16_t* component, const char16_t* instance, const char16_t* format, va_list args)
{
    // The level is fixed, so comparing it with the logger's threshold is enough here.
    if (handle && *handle && (*handle)->level >= JQV_LOG_INFO)
        JQVLogWriteInfoW(*handle, component, instance, format, args);
}

void JQVLogInfoW(JQVLogger** handle, const char16_t* component, const char16_t* instance, const char16_t* format, ...)
{
    if (!handle || !*handle || (*handle)->level < JQV_LOG_INFO)
        return;
    va_list args;
    va_start(args, format);
    JQVLogWriteInfoW(*handle, component, instance, format, args);
    va_end(args);
}

void JQVLogVA(JQVLogger** handle, JQVLogLevel level, const char* component, const char* instance, const char* format,
    va_list args)
{
    if (handle && passes(*handle, level))
        JQVLogWriteA(*handle, level, component, instance, format, args);
}

void JQVLogA(
    JQVLogger** handle, JQVLogLevel level, const char* component, const char* instance, const char* format, ...)
{
    if (!handle || !passes(*handle, level))
        return;
    va_list args;
    va_start(args, format);
    JQVLogWriteA(*handle, level, component, instance, format, args);
    va_end(args);
}

void JQVLogInfoVA(JQVLogger** handle, const char* component, const char* instance, const char* format, va_list args)
{
    if (handle && *handle && (*handle)->level >= JQV_LOG_INFO)
        JQVLogWriteA(*handle, JQV_LOG_INFO, component, instance, format, args);
}

void JQVLogInfoA(JQVLogger** handle, const char* component, const char* instance, const char* format, ...)
{
    if (!handle || !*handle || (*handle)->level < JQV_LOG_INFO)
        return;
    va_list args;
    va_start(args, format);
    JQVLogWriteA(*handle, JQV_LOG_INFO, component, instance, format, args);
    va_end(args);
}
