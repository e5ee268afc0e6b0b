#include "core/logging.h"

#include "core/appsettings.h"
#include "core/logratelimiter.h"
#include "core/logtext.h"
#include "core/pagelog.h"
#include "core/platformutils.h"
#include "core/storagealert.h"
#include "core/utils.h"
#include "core/winutils.h"
#include "platform/debugoutput.h"
#include "platform/fileinuse.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QFontMetrics>
#include <QScreen>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLogging, "Logging")

namespace Logging {

namespace {

// The current log file's path; main thread only.
QString g_logFilePath;

// Read by the handler on every thread.
std::atomic<RemoteRecordSink*> g_remoteSink { nullptr };

void deliverRemoteRecord(const QJsonObject& record)
{
    if (RemoteRecordSink* sink = g_remoteSink.load(std::memory_order_acquire))
        sink->feed(record);
}

void appendDigits(char*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    out += width;
}

constexpr size_t kTimestampSize = 24; // "2024-05-06T07:08:09.123Z"

// Every line carries one, so no formatting machinery here; the date and time of the last second
// are kept per thread.
char* appendUtcTimestamp(char* out, qint64 msecsSinceEpoch)
{
    qint64 seconds = msecsSinceEpoch / 1000;
    int millis = int(msecsSinceEpoch % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local char cached[19];
    if (seconds != cachedSecond) {
        qint64 days = seconds / 86400;
        qint64 secondOfDay = seconds % 86400;
        if (secondOfDay < 0) {
            secondOfDay += 86400;
            --days;
        }
        // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
        const qint64 z = days + 719468;
        const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
        const qint64 dayOfEra = z - era * 146097;
        const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const qint64 mp = (5 * dayOfYear + 2) / 153;
        const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
        const int month = int(mp < 10 ? mp + 3 : mp - 9);
        const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
        char* p = cached;
        appendDigits(p, year, 4);
        *p++ = '-';
        appendDigits(p, month, 2);
        *p++ = '-';
        appendDigits(p, day, 2);
        *p++ = 'T';
        appendDigits(p, int(secondOfDay / 3600), 2);
        *p++ = ':';
        appendDigits(p, int(secondOfDay / 60 % 60), 2);
        *p++ = ':';
        appendDigits(p, int(secondOfDay % 60), 2);
        cachedSecond = seconds;
    }
    std::memcpy(out, cached, sizeof cached);
    out += sizeof cached;
    *out++ = '.';
    appendDigits(out, millis, 3);
    *out++ = 'Z';
    return out;
}

const char* severityLatin1(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "Debug";
    case QtWarningMsg: return "Warning";
    case QtCriticalMsg: return "Critical";
    case QtFatalMsg: return "Fatal";
    case QtInfoMsg: return "Info";
    }
    return "";
}

char* appendText(char* out, const char* text, size_t size)
{
    std::memcpy(out, text, size);
    return out + size;
}

// Latin-1 to UTF-8.
char* appendLatin1(char* out, const char* text)
{
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x80) {
            *out++ = char(byte);
        } else {
            *out++ = char(0xC0 | (byte >> 6));
            *out++ = char(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// Room that formatInto needs at most: a character written as \xHH, one UTF-16 unit, takes four bytes.
size_t maxLineSize(const char* category, qsizetype textSize)
{
    return kTimestampSize + 16 + 2 * std::strlen(category) + size_t(LogText::kEscapeSize) * size_t(textSize);
}

// The text in UTF-8 as the file shows it (LogText): no message starts a line of the file that reads as a
// record, since a record never starts with a tab, and no control character reaches a reader raw.
char* appendRecordText(char* out, QStringView text)
{
    struct Utf8Writer
    {
        char* out;
        QStringEncoder utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
        void text(QStringView run) { out = utf8.appendToBuffer(out, run); }
        void lineBreak() { out = appendText(out, "\r\n\t", 3); }
        void escape(char16_t c)
        {
            LogText::escapeOf(c, out);
            out += LogText::kEscapeSize;
        }
    } writer { out };
    LogText::write(text, writer);
    return writer.out;
}

// How many of the bytes before `end` are the start of a \xHH that a cut left incomplete.
int partialEscapeAtEnd(const char* end)
{
    for (int back = 1; back < LogText::kEscapeSize; ++back) {
        if (end[-back] != '\\')
            continue;
        bool started = back == 1 || end[1 - back] == 'x';
        for (int digit = 2; digit < back; ++digit)
            started = started && LogText::isHexDigit(char16_t(end[digit - back]));
        return started ? back : 0;
    }
    return 0;
}

// "[time][severity][category]: text", appended part by part rather than substituted, so that a
// "%1" inside the text stays as it is. Returns the end.
char* formatInto(char* out, qint64 msecsSinceEpoch, QtMsgType type, const char* category, QStringView text)
{
    *out++ = '[';
    out = appendUtcTimestamp(out, msecsSinceEpoch);
    out = appendText(out, "][", 2);
    const char* severity = severityLatin1(type);
    out = appendText(out, severity, std::strlen(severity));
    out = appendText(out, "][", 2);
    out = appendLatin1(out, category);
    out = appendText(out, "]: ", 3);
    return appendRecordText(out, text);
}

} // namespace

namespace {

// Lines wait in one ring of bytes until the writer thread writes them, a batch per system call.
// A record is a 32-bit header (the line's length, its top bit set once the line is complete, the
// next one for a line that may use the full file's reserve) followed by the line with its CR LF,
// padded to 8 bytes so that a header never wraps.
constexpr uint64_t kRingSize = uint64_t(4) << 20;
constexpr uint64_t kRingMask = kRingSize - 1;
constexpr size_t kMaxLine = kRingSize / 8;
constexpr uint32_t kComplete = 0x80000000u;
constexpr uint32_t kMayUseReserve = 0x40000000u;
constexpr uint32_t kLengthMask = ~(kComplete | kMayUseReserve);
constexpr auto kWriterPeriod = std::chrono::milliseconds(20);

struct LogRing
{
    alignas(64) std::atomic<uint64_t> reserved { 0 };
    // Moved on only by the one who holds drainBusy.
    alignas(64) std::atomic<uint64_t> consumed { 0 };
    alignas(64) std::atomic<bool> drainBusy { false };
    // The thread that holds drainBusy (its kernel thread id), 0 when none does.
    std::atomic<pid_t> drainHolder { 0 };
    std::atomic<int> fd { -1 };
    std::atomic<bool> mirror { false };
    std::atomic<bool> writerStopped { false };
    std::atomic<bool> wakeRequested { false };
    std::atomic<int> writeError { 0 };
    // What the current file holds, and what it may hold: past the limit it takes no more lines.
    std::atomic<uint64_t> fileBytes { 0 };
    std::atomic<uint64_t> fileLimit { uint64_t(kLogFolderCeiling) };
    std::atomic<bool> fileFull { false };
    // How far the drain holder has taken the lines to the file: those before `filed` are in it, or were
    // left out of a full one. While a run of lines is being written, where it starts in the ring and in
    // the file. A fatal signal that ends a drain on its own thread goes on from there, so that the
    // lines the file has already are not written again.
    std::atomic<uint64_t> filed { 0 };
    std::atomic<bool> runWriting { false };
    std::atomic<uint64_t> runFrom { 0 };
    std::atomic<int64_t> runFileStart { 0 };
    char* data = nullptr;
    char* batch = nullptr; // belongs to the drain holder
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::thread writer;
};

// Never destroyed: threads and the exit routine use it until the very end.
LogRing& ring()
{
    static LogRing* const instance = [] {
        auto* r = new LogRing;
        // Anonymous pages read as zero: every header starts out empty.
        void* pages = ::mmap(nullptr, 2 * kRingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            std::abort();
        r->data = static_cast<char*>(pages);
        r->batch = r->data + kRingSize;
        return r;
    }();
    return *instance;
}

std::atomic_ref<uint32_t> headerAt(LogRing& r, uint64_t position)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(r.data + (position & kRingMask)));
}

uint64_t recordSize(size_t lineSize)
{
    return (4 + lineSize + 7) & ~uint64_t(7);
}

void copyIn(LogRing& r, uint64_t position, const char* from, size_t size)
{
    const size_t offset = size_t(position & kRingMask);
    const size_t first = std::min<size_t>(size, kRingSize - offset);
    std::memcpy(r.data + offset, from, first);
    std::memcpy(r.data, from + first, size - first);
}

void copyOut(LogRing& r, uint64_t position, char* to, size_t size)
{
    const size_t offset = size_t(position & kRingMask);
    const size_t first = std::min<size_t>(size, kRingSize - offset);
    std::memcpy(to, r.data + offset, first);
    std::memcpy(to + first, r.data, size - first);
}

void zeroRange(LogRing& r, uint64_t from, uint64_t to)
{
    const size_t offset = size_t(from & kRingMask);
    const size_t size = size_t(to - from);
    const size_t first = std::min<size_t>(size, kRingSize - offset);
    std::memset(r.data + offset, 0, first);
    std::memset(r.data, 0, size - first);
}

// Async-signal-safe.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The debugger output shows each line ending in a line feed alone, continuation lines with their tab.
// Async-signal-safe.
void mirrorBatch(char* batch, size_t size)
{
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i) {
        if (batch[i] == '\r' && i + 1 < size && batch[i + 1] == '\n')
            continue;
        batch[kept++] = batch[i];
    }
    Platform::DebugOutput::writeBatch(batch, kept);
}

// Of a full file's limit, the part kept for the console's own warnings and errors: the reason a run
// went wrong is in its log, however much a page wrote before.
uint64_t reserveOf(uint64_t limit)
{
    return std::min<uint64_t>(limit / 8, uint64_t(1) << 20);
}

// The one line that says the file is full. Async-signal-safe.
size_t formatLimitLine(char* out, uint64_t limit)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char* p = out;
    *p++ = '[';
    p = appendUtcTimestamp(p, qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    static const char kText[] = "][Warning][Logging]: The log file has reached its size limit of ";
    p = appendText(p, kText, sizeof kText - 1);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + limit % 10);
        limit /= 10;
    } while (limit > 0);
    while (count > 0)
        *p++ = digits[--count];
    static const char kEnd[]
        = " bytes; only the console's own warnings and errors are written to it now, while its reserve lasts\r\n";
    p = appendText(p, kEnd, sizeof kEnd - 1);
    return size_t(p - out);
}

// Room for the line that says the file is full.
constexpr uint64_t kLimitLineRoom = 256;

// Takes the lines of one batch for the file, in order, as far as its limit allows: whole lines only;
// when the limit less the reserve is reached, the line that says so, and from then on the lines that
// may use the reserve, up to the limit itself. Runs of lines go to the file in one write each. The
// caller holds drainBusy. Async-signal-safe.
class FileBatch
{
public:
    FileBatch(LogRing& r, int fd)
        : m_r(r)
        , m_fd(fd)
        , m_bytes(r.fileBytes.load(std::memory_order_relaxed))
        , m_limit(r.fileLimit.load(std::memory_order_relaxed))
        , m_full(r.fileFull.load(std::memory_order_relaxed))
    {
    }

    // The line at `offset` of the batch, whose record starts at `position` in the ring.
    void offer(size_t offset, size_t size, bool mayUseReserve, uint64_t position)
    {
        if (m_fd < 0 || m_failed)
            return;
        const uint64_t ordinary = m_limit - std::min(m_limit, reserveOf(m_limit) + kLimitLineRoom);
        if (!m_full && m_bytes + size <= ordinary) {
            take(offset, size, position);
            return;
        }
        if (!m_full) {
            flush(offset, position);
            char line[256];
            const size_t lineSize = formatLimitLine(line, m_limit);
            m_full = true;
            m_r.fileFull.store(true, std::memory_order_relaxed);
            if (!writeAll(m_fd, line, lineSize)) {
                m_failed = true;
                return;
            }
            m_bytes += lineSize;
            m_r.fileBytes.store(m_bytes, std::memory_order_relaxed);
        }
        if (mayUseReserve && m_bytes + size <= m_limit)
            take(offset, size, position);
        else
            flush(offset, position);
    }

    // Writes what is left of the batch, which ends at `end` in the ring; false when a write failed.
    bool finish(size_t batchSize, uint64_t end)
    {
        flush(batchSize, end);
        if (m_fd >= 0) {
            m_r.fileBytes.store(m_bytes, std::memory_order_relaxed);
            m_r.fileFull.store(m_full, std::memory_order_relaxed);
        }
        m_r.filed.store(end, std::memory_order_relaxed);
        return !m_failed;
    }

private:
    void take(size_t offset, size_t size, uint64_t position)
    {
        if (m_runStart == SIZE_MAX) {
            m_runStart = offset;
            m_runPosition = position;
        }
        m_bytes += size;
    }

    // Writes the run of lines taken so far, up to `offset` of the batch and `position` of the ring.
    void flush(size_t offset, uint64_t position)
    {
        if (m_runStart == SIZE_MAX)
            return;
        // Where the run starts, told before the write: a signal may end this thread in the middle of it.
        m_r.runFrom.store(m_runPosition, std::memory_order_relaxed);
        m_r.runFileStart.store(::lseek(m_fd, 0, SEEK_CUR), std::memory_order_relaxed);
        m_r.runWriting.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!writeAll(m_fd, m_r.batch + m_runStart, offset - m_runStart))
            m_failed = true;
        m_r.filed.store(position, std::memory_order_relaxed);
        m_r.fileBytes.store(m_bytes, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_r.runWriting.store(false, std::memory_order_relaxed);
        m_runStart = SIZE_MAX;
    }

    LogRing& m_r;
    const int m_fd;
    uint64_t m_bytes;
    const uint64_t m_limit;
    bool m_full;
    bool m_failed = false;
    size_t m_runStart = SIZE_MAX;
    uint64_t m_runPosition = 0;
};

// Collects the lines from consumed on (from `from` on, where the file has the ones before) into one
// batch, writes it, and frees their space. The caller holds drainBusy. A signal handler also skips
// lines that another thread is still copying in, since nobody will come back for later ones.
// Async-signal-safe.
bool drainHeld(LogRing& r, bool skipIncomplete, std::optional<uint64_t> from = std::nullopt)
{
    const uint64_t consumed = r.consumed.load(std::memory_order_relaxed);
    const uint64_t start = std::max(consumed, from.value_or(consumed));
    const uint64_t end = std::min(r.reserved.load(std::memory_order_acquire), consumed + kRingSize);
    uint64_t position = start;
    size_t batchSize = 0;
    FileBatch file(r, r.fd.load(std::memory_order_acquire));
    while (position < end) {
        uint32_t header = headerAt(r, position).load(std::memory_order_acquire);
        // Another thread has reserved the place and is filling it in: a signal handler waits a
        // moment, or that line and the ones behind it would be lost.
        for (int attempt = 0; !(header & kComplete) && skipIncomplete && attempt < 1000; ++attempt) {
            const timespec pause { 0, 50000 };
            ::nanosleep(&pause, nullptr);
            header = headerAt(r, position).load(std::memory_order_acquire);
        }
        const size_t lineSize = header & kLengthMask;
        if (header == 0 || (!(header & kComplete) && !skipIncomplete))
            break;
        if (header & kComplete) {
            copyOut(r, position + 4, r.batch + batchSize, lineSize);
            file.offer(batchSize, lineSize, header & kMayUseReserve, position);
            batchSize += lineSize;
        }
        position += recordSize(lineSize);
    }
    if (position == start)
        return true;
    const bool written = file.finish(batchSize, position);
    if (!written)
        r.writeError.store(errno, std::memory_order_relaxed);
    if (r.mirror.load(std::memory_order_relaxed))
        mirrorBatch(r.batch, batchSize);
    zeroRange(r, consumed, position);
    r.consumed.store(position, std::memory_order_release);
    return written;
}

// Takes the drain, waiting for it no later than `deadline`; false when it did not come free by then.
bool lockDrainBy(LogRing& r, std::chrono::steady_clock::time_point deadline)
{
    while (r.drainBusy.exchange(true, std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    r.drainHolder.store(::gettid(), std::memory_order_relaxed);
    return true;
}

void lockDrain(LogRing& r)
{
    lockDrainBy(r, std::chrono::steady_clock::time_point::max());
}

void unlockDrain(LogRing& r)
{
    r.drainHolder.store(0, std::memory_order_relaxed);
    r.drainBusy.store(false, std::memory_order_release);
}

// False when a write failed; a drain that another thread holds past `deadline` is left to it.
bool drainNow(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max())
{
    LogRing& r = ring();
    if (!lockDrainBy(r, deadline))
        return true;
    const bool written = drainHeld(r, false);
    unlockDrain(r);
    // A full disk loses the lines: the user hears of it once.
    if (!written) {
        StorageAlert::report(
            StorageAlert::Storage::LogFile, QString(), qt_error_string(r.writeError.load(std::memory_order_relaxed)));
    }
    return written;
}

void wakeWriter(LogRing& r)
{
    r.wakeRequested.store(true, std::memory_order_release);
    r.wake.notify_one();
}

void writerLoop()
{
    LogRing& r = ring();
    // The callers' first pass through the ring would otherwise take a page fault every 4 KiB;
    // this touches nothing that a caller may be writing.
    ::madvise(r.data, kRingSize, MADV_POPULATE_WRITE);
    int periods = 0;
    while (!r.writerStopped.load(std::memory_order_acquire)) {
        // Someone may start reading (a debugger attaches) while the console runs.
        if (periods++ % 50 == 0)
            r.mirror.store(Platform::DebugOutput::hasReader(), std::memory_order_relaxed);
        drainNow();
        std::unique_lock lock(r.wakeMutex);
        r.wake.wait_for(lock, kWriterPeriod, [&] {
            return r.wakeRequested.exchange(false, std::memory_order_acquire)
                || r.writerStopped.load(std::memory_order_acquire);
        });
    }
}

bool drainAll();

void stopWriterAtExit()
{
    LogRing& r = ring();
    r.writerStopped.store(true, std::memory_order_release);
    r.wake.notify_one();
    if (r.writer.joinable())
        r.writer.join();
    drainAll();
    // The file ends here. A thread that logs later would write its lines while the process ends, and
    // the end cuts a write short: its lines are left out whole instead. A drain still under way ends
    // first, unless it never comes back.
    const bool held = lockDrainBy(r, std::chrono::steady_clock::now() + std::chrono::seconds(2));
    r.fd.store(-1, std::memory_order_release);
    if (held)
        unlockDrain(r);
}

void startWriterOnce(LogRing& r)
{
    static std::atomic<bool> started { false };
    if (started.load(std::memory_order_acquire) || started.exchange(true))
        return;
    r.mirror.store(Platform::DebugOutput::hasReader(), std::memory_order_relaxed);
    r.writer = std::thread(writerLoop);
    std::atexit(stopWriterAtExit);
}

// No lock and no system call, unless the ring is full: then the caller waits for the writer.
// Returns the end of the line's record.
uint64_t appendLine(const char* line, size_t size, bool mayUseReserve)
{
    LogRing& r = ring();
    startWriterOnce(r);
    const size_t lineSize = std::min(size, kMaxLine);
    const uint64_t recordBytes = recordSize(lineSize);
    const uint64_t start = r.reserved.fetch_add(recordBytes, std::memory_order_acq_rel);
    uint64_t consumed = r.consumed.load(std::memory_order_acquire);
    // Past half full the writer need not wait for its period.
    if (start - consumed <= kRingSize / 2 && start + recordBytes - consumed > kRingSize / 2)
        wakeWriter(r);
    // Full: wait rather than lose lines. After the exit routine nobody else makes room.
    while (start + recordBytes - consumed > kRingSize) {
        if (r.writerStopped.load(std::memory_order_acquire))
            drainNow();
        else
            wakeWriter(r);
        std::this_thread::yield();
        consumed = r.consumed.load(std::memory_order_acquire);
    }
    const uint32_t flags = mayUseReserve ? kMayUseReserve : 0;
    headerAt(r, start).store(uint32_t(lineSize) | flags, std::memory_order_relaxed);
    copyIn(r, start + 4, line, lineSize);
    headerAt(r, start).store(uint32_t(lineSize) | flags | kComplete, std::memory_order_release);
    // After the exit routine nobody else drains; once it has ended the file, this only makes room.
    if (r.writerStopped.load(std::memory_order_acquire))
        drainNow();
    return start + recordBytes;
}

// Until the line ending at recordEnd is written; lines of other threads still being copied in may
// hold it back for a moment.
// Drains until the record that ends at `recordEnd` is out of the ring, for no longer than `wait`, even
// where another thread holds the drain and never gives it back.
bool drainThrough(uint64_t recordEnd, std::chrono::milliseconds wait = std::chrono::seconds(2))
{
    LogRing& r = ring();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool written = drainNow(deadline);
    while (written && r.consumed.load(std::memory_order_acquire) < recordEnd
        && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        written = drainNow(deadline);
    }
    return written;
}

bool drainAll()
{
    return drainThrough(ring().reserved.load(std::memory_order_acquire));
}

// Fatal signals: what the writer has not written yet goes to the file before the process ends.
constexpr int kFatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
struct sigaction g_previousActions[std::size(kFatalSignals)];

std::atomic<bool> g_inFatalSignal { false };

// How long a fatal signal waits for a drain that another thread holds, as a guard against a writer
// that never comes back (a file on a server that stopped answering).
std::atomic<int64_t> g_fatalDrainWaitMs { 10000 };

// Where a drain that a fatal signal ended on this very thread leaves off: after the lines the file
// has already, the one that the signal cut short completed. Async-signal-safe.
uint64_t resumeInterruptedDrain(LogRing& r)
{
    const uint64_t filed
        = std::max(r.consumed.load(std::memory_order_relaxed), r.filed.load(std::memory_order_relaxed));
    const int fd = r.fd.load(std::memory_order_acquire);
    if (!r.runWriting.load(std::memory_order_relaxed) || fd < 0)
        return filed;
    const off_t fileEnd = ::lseek(fd, 0, SEEK_CUR);
    const int64_t runFileStart = r.runFileStart.load(std::memory_order_relaxed);
    uint64_t inFile = fileEnd > runFileStart ? uint64_t(fileEnd - runFileStart) : 0;
    uint64_t position = r.runFrom.load(std::memory_order_relaxed);
    while (inFile > 0) {
        const uint32_t header = headerAt(r, position).load(std::memory_order_acquire);
        const size_t lineSize = header & kLengthMask;
        if (header == 0)
            break;
        if ((header & kComplete) && inFile < lineSize) {
            copyOut(r, position + 4 + inFile, r.batch, lineSize - size_t(inFile));
            writeAll(fd, r.batch, lineSize - size_t(inFile));
            inFile = lineSize;
        }
        if (header & kComplete)
            inFile -= lineSize;
        position += recordSize(lineSize);
    }
    const off_t written = ::lseek(fd, 0, SEEK_CUR);
    if (written >= 0)
        r.fileBytes.store(uint64_t(written), std::memory_order_relaxed);
    return std::max(filed, position);
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    // A handler that chains back to us must not loop.
    if (g_inFatalSignal.exchange(true))
        return;
    const int savedErrno = errno;
    LogRing& r = ring();
    // The writer may be in the middle of a batch, however long a loaded machine keeps it there: its
    // lines reach the file once it goes on, and a drain beside it would write them again, or later
    // lines before them. So this waits for it, and only guards against a hang: past the guard the
    // lines still waiting stay out of the file rather than come twice or out of order. A crash
    // inside a drain on this very thread ends that drain: this one takes its place, after the lines
    // that drain has written.
    const pid_t self = ::gettid();
    bool held = false;
    bool interrupted = false;
    timespec started {};
    ::clock_gettime(CLOCK_MONOTONIC, &started);
    for (;;) {
        held = !r.drainBusy.exchange(true, std::memory_order_acquire);
        interrupted = !held && r.drainHolder.load(std::memory_order_relaxed) == self;
        if (held || interrupted)
            break;
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t waitedMs
            = int64_t(now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000;
        if (waitedMs > g_fatalDrainWaitMs.load(std::memory_order_relaxed))
            break;
        const timespec pause { 0, 100000 };
        ::nanosleep(&pause, nullptr);
    }
    if (held) {
        r.drainHolder.store(self, std::memory_order_relaxed);
        drainHeld(r, true);
    } else if (interrupted) {
        drainHeld(r, true, resumeInterruptedDrain(r));
    }
    // The file ends with the crash: lines that other threads log while a crash handler still
    // works would follow a gap.
    r.fd.store(-1, std::memory_order_release);
    if (held)
        unlockDrain(r);

    size_t index = 0;
    while (index < std::size(kFatalSignals) && kFatalSignals[index] != signal)
        ++index;
    struct sigaction previous {};
    if (index < std::size(kFatalSignals))
        previous = g_previousActions[index];
    errno = savedErrno;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction)
        previous.sa_sigaction(signal, info, context);
    else if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        previous.sa_handler(signal);
    // The process ends as it would have without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

} // namespace

void installFatalSignalHandlers()
{
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction current {};
        ::sigaction(kFatalSignals[i], nullptr, &current);
        // Installing again (after a crash handler arrived) keeps the chain without a loop.
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onFatalSignal)
            continue;
        g_previousActions[i] = current;
        ::sigaction(kFatalSignals[i], &action, nullptr);
    }
    // Until the program takes SIGTERM and SIGINT over for a clean exit, they end it at once:
    // the waiting lines go first then too.
    for (const int signal : { SIGTERM, SIGINT }) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
            && current.sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    }
}

void setFatalSignalWait(std::chrono::milliseconds wait)
{
    g_fatalDrainWaitMs.store(wait.count(), std::memory_order_relaxed);
}

bool flushLogFile()
{
    return drainAll();
}

void setLogFileSizeLimit(qint64 bytes)
{
    ring().fileLimit.store(uint64_t(std::max<qint64>(bytes, 0)), std::memory_order_relaxed);
}

QString severityText(QtMsgType type)
{
    return QString::fromLatin1(severityLatin1(type));
}

QString utcTimestamp(const QDateTime& time)
{
    char text[kTimestampSize];
    appendUtcTimestamp(text, time.toMSecsSinceEpoch());
    return QString::fromLatin1(text, kTimestampSize);
}

QByteArray formatLine(qint64 msecsSinceEpoch, QtMsgType type, const char* category, const QString& text)
{
    if (!category)
        category = "default";
    QByteArray line(qsizetype(maxLineSize(category, text.size())), Qt::Uninitialized);
    line.truncate(formatInto(line.data(), msecsSinceEpoch, type, category, text) - line.constData());
    return line;
}

QJsonObject buildRemoteRecord(const QString& severity, const QString& category, const QString& text,
    const Attributes& attributes, qint64 timestampMs)
{
    QJsonObject record;
    for (const auto& [key, value] : attributes)
        record.insert(key, value);
    // The record's own fields are set last: an attribute of the same name never stands for them.
    record.insert(QStringLiteral("Severity"), severity);
    record.insert(QStringLiteral("Category"), category);
    record.insert(QStringLiteral("Message"), text);
    record.insert(Attr::Timestamp, QString::number(timestampMs));
    return record;
}

namespace {

bool isPageCategory(const char* category)
{
    return category && std::strcmp(category, "js") == 0;
}

bool isOnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The pages' console messages pass a rate limit: a frame of another origin writes them at will.
// Each counted by the bytes the file stores for what it shows of the text.
bool admitPageMessage(const char* category, QStringView text)
{
    if (!isPageCategory(category) || !isOnMainThread())
        return true;
    return pageMessageLimiter()->admit(LogText::writtenSize(text.left(kPagePieceChars)));
}

// What the file cannot hold is not masked first: the cost of a line stays bounded. A page's console
// message is what the page makes it: masked whole and cut, as every piece a page controls.
thread_local quint64 t_linesMasked = 0;
thread_local MaskedTexts t_masked;

// An attribute is masked as the line that carries it reads, "name=value": a value after a credential's
// name is masked as in the message, and so is a name that is itself a secret.
void maskAttribute(std::pair<QString, QString>& attribute)
{
    auto& [key, value] = attribute;
    const QString pair = maskForLog(key + QLatin1Char('=') + value);
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    if (equals < 0) {
        // The masking took the "=" into what it hid.
        key = pair;
        value.clear();
        return;
    }
    key = pair.left(equals);
    value = pair.mid(equals + 1);
}

// How a line's text is bounded: the console's own line by the ring; a page's console message as one piece; any
// other line a page caused by what the log reads of a page's text, as a piece is cut.
enum class Bound
{
    Own,
    ConsoleMessage,
    PageLine,
};

void maskLine(QString& text, Attributes& attributes, Bound bound, qsizetype cutBefore)
{
    ++t_linesMasked;
    if (bound == Bound::ConsoleMessage) {
        text = PagePiece(text, text.size() + cutBefore).masked();
    } else if (bound == Bound::PageLine) {
        text = pageLineText(text, text.size() + cutBefore, true);
    } else {
        if (text.size() > qsizetype(kMaxLine))
            text.truncate(kMaxLine);
        // The engine and the pages log too (refused navigations quote the page's URL, a page may log
        // its own address): every line is masked as the console's own URLs are.
        text = maskForLog(text);
    }
    for (auto& attribute : attributes)
        maskAttribute(attribute);
}

// A message's text and attributes. A page's console message is the page's text: it carries no
// attributes, and its markers are written as text when it is masked. It is cut to what the log reads of
// it first: no reading of it costs more however long the page makes it.
struct ReadMessage
{
    QString text;
    Attributes attributes;
    qsizetype cutBefore = 0; // the characters of the message cut off
};
ReadMessage readMessage(const QString& message, bool pageText)
{
    if (!pageText) {
        // Only the segments that the console's own lists wrote into this message: a file's, a server's or
        // a page's text that carries markers sets nothing, whatever road it took.
        auto [text, attributes] = takeWrittenAttributes(message);
        return { std::move(text), std::move(attributes) };
    }
    const qsizetype read = pageTextRead(message);
    return { QStringView(message).left(read).trimmed().toString(), Attributes(), message.size() - read };
}

// The line that logPrepared hands to the handler on this thread, with the message and category it
// logs: the handler takes it for that message only.
struct PreparedHandOff
{
    const QString* message = nullptr;
    const char* category = nullptr;
    const PreparedLine* line = nullptr;
};
thread_local PreparedHandOff t_prepared;

} // namespace

RateLimiter* pageMessageLimiter()
{
    static QPointer<RateLimiter> limiter;
    if (!limiter && isOnMainThread()) {
        limiter = new RateLimiter(lcLogging(), QStringLiteral("page console messages"), QCoreApplication::instance());
        limiter->setBudget(kPageMessageLines, kPageMessageBytes);
    }
    return limiter;
}

quint64 linesMaskedOnThisThread()
{
    return t_linesMasked;
}

QString maskForLog(const QString& text)
{
    ++t_masked.texts;
    t_masked.characters += quint64(text.size());
    return Utils::sanitizeTextForLog(text);
}

MaskedTexts maskedOnThisThread()
{
    return t_masked;
}

PreparedLine prepareLine(const QString& message, const char* category)
{
    const bool pageText = isPageCategory(category);
    ReadMessage line = readMessage(message, pageText);
    maskLine(line.text, line.attributes, pageText ? Bound::ConsoleMessage : Bound::Own, line.cutBefore);
    return { std::move(line.text), std::move(line.attributes) };
}

PageLineRead readPageLine(const QString& text, Attributes attributes, const char* category)
{
    if (isPageCategory(category)) {
        ReadMessage message = readMessage(text, true);
        return { std::move(message.text), Attributes(), message.cutBefore, true };
    }
    // Trimmed as a message is once its attributes are out, then cut: however long a page made the line, the masking
    // reads no more of it than of a console message.
    const QStringView whole = QStringView(text).trimmed();
    const qsizetype read = pageTextRead(whole);
    QString kept = read == text.size() ? text : whole.left(read).toString();
    return { std::move(kept), std::move(attributes), whole.size() - read, false };
}

PreparedLine maskPageLine(PageLineRead line)
{
    maskLine(line.text, line.attributes, line.consoleMessage ? Bound::ConsoleMessage : Bound::PageLine, line.cutBefore);
    return { std::move(line.text), std::move(line.attributes) };
}

void logPrepared(QtMsgType type, const char* category, const PreparedLine& line)
{
    QString message = line.text;
    if (!line.attributes.isEmpty())
        QDebug(&message).nospace().noquote() << line.attributes;
    t_prepared = { &message, category, &line };
    const auto handedOver = qScopeGuard([&message] {
        t_prepared = {};
        forgetWrittenAttributes(&message);
    });
    // Handed to Qt's message output as it stands: no stream is made for a text that is complete.
    const QMessageLogContext context(nullptr, 0, nullptr, category);
    qt_message_output(type == QtFatalMsg ? QtCriticalMsg : type, context, message);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    try {
        // A line prepared for this very message is written as it was prepared, masked once; any other
        // message is prepared here.
        const PreparedHandOff handOff = std::exchange(t_prepared, PreparedHandOff());
        // Whatever reads this message's attributes, none are read from it after this.
        const auto forget = qScopeGuard([&message] { forgetWrittenAttributes(&message); });
        PreparedLine prepared;
        if (handOff.line && handOff.category == context.category && *handOff.message == message) {
            prepared = *handOff.line;
        } else {
            const bool pageText = isPageCategory(context.category);
            ReadMessage line = readMessage(message, pageText);
            if (!admitPageMessage(context.category, line.text))
                return;
            maskLine(line.text, line.attributes, pageText ? Bound::ConsoleMessage : Bound::Own, line.cutBefore);
            prepared = { std::move(line.text), std::move(line.attributes) };
        }
        const QString& text = prepared.text;
        const Attributes& attributes = prepared.attributes;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QCoreApplication* app = QCoreApplication::instance();

        if (!text.isEmpty()) {
            // Formatted on the stack, or on the heap when long, and copied into the ring.
            const char* category = context.category ? context.category : "default";
            const size_t needed = maxLineSize(category, text.size()) + 2;
            char stackBuffer[4096];
            std::unique_ptr<char[]> heapBuffer;
            char* line = stackBuffer;
            if (needed > sizeof stackBuffer) {
                heapBuffer.reset(new char[needed]);
                line = heapBuffer.get();
            }
            char* end = formatInto(line, now, type, category, text);
            // A line longer than the ring can take keeps its start and its line end, and no part of a
            // break's CR LF and tab that would leave a line neither a record nor a continuation, nor the
            // start of a \xHH that would read as other text.
            if (end > line + kMaxLine - 2) {
                end = line + kMaxLine - 2;
                while (end[-1] == '\r' || end[-1] == '\n')
                    --end;
                end -= partialEscapeAtEnd(end);
            }
            end = appendText(end, "\r\n", 2);
            // The reserve is for the console's own reasons, never for a page's doing.
            const bool mayUseReserve
                = type != QtDebugMsg && type != QtInfoMsg && !isPageCategory(category) && !PageCausedScope::active();
            const uint64_t recordEnd = appendLine(line, size_t(end - line), mayUseReserve);
            // Qt aborts when we return: the line that says why must be in the file first.
            // A writer in the middle of a batch is waited for as a fatal signal waits for it, no longer:
            // one that never comes back must not keep the process from ending.
            if (type == QtFatalMsg)
                drainThrough(recordEnd, std::chrono::milliseconds(g_fatalDrainWaitMs.load(std::memory_order_relaxed)));
        }
        if (app && g_remoteSink.load(std::memory_order_acquire)) {
            const QString category = QString::fromLatin1(context.category ? context.category : "default");
            QJsonObject record = buildRemoteRecord(severityText(type), category, text, attributes, now);
            QMetaObject::invokeMethod(app, [record = std::move(record)] { deliverRemoteRecord(record); });
        }
    } catch (...) {
        // A message that cannot be handled is dropped; logging never ends the program.
    }
}

QString logFileName(const QDateTime& utcStartTime)
{
    static const QRegularExpression separators(QStringLiteral("[:\\.]"));
    return QStringLiteral("hlvd-%1.log").arg(utcTimestamp(utcStartTime).replace(separators, QStringLiteral("-")));
}

bool deleteOldLogFiles(const QDir& folder)
{
    bool allDeleted = true;
    QDirIterator it(folder.absolutePath(), QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            continue;
        const Platform::RemoveResult removed = Platform::removeUnlessInUse(path);
        if (removed == Platform::RemoveResult::InUse)
            continue; // another console's live log
        if (removed != Platform::RemoveResult::Removed) {
            qDebug() << "Failed to delete:" << path;
            allDeleted = false;
        }
    }
    return allDeleted;
}

void pruneLogFiles(const QDir& folder, int keep, const QString& currentPath, qint64 maxBytes)
{
    // Our names sort by their start time.
    const QFileInfoList files
        = folder.entryInfoList({ QStringLiteral("hlvd-*.log") }, QDir::Files, QDir::Name | QDir::Reversed);
    const QString current = currentPath.isEmpty() ? QString() : QFileInfo(currentPath).absoluteFilePath();
    int kept = current.isEmpty() ? 0 : 1;
    qint64 keptBytes = current.isEmpty() ? 0 : QFileInfo(current).size();
    bool full = false;
    for (const QFileInfo& file : files) {
        if (file.absoluteFilePath() == current)
            continue;
        // Newest first: once the number or the folder's size is reached, every older file goes.
        full = full || kept >= keep || keptBytes + file.size() > maxBytes;
        if (!full) {
            ++kept;
            keptBytes += file.size();
            continue;
        }
        // A console that still runs keeps its log, however many have started since.
        const Platform::RemoveResult removed = Platform::removeUnlessInUse(file.absoluteFilePath());
        if (removed == Platform::RemoveResult::Failed)
            qDebug() << "Failed to delete:" << file.absoluteFilePath();
        else if (removed == Platform::RemoveResult::InUse)
            keptBytes += file.size();
    }
}

QString initLogFile(const QString& dataPath, AppSettings* settings)
{
    qDebug() << "Initializing log file";
    const QDir folder(dataPath + QStringLiteral("/Logs"));
    if (!folder.exists()) {
        qDebug() << "Log folder doesn't exist, creating it";
        if (dataPath.isEmpty() || !QDir().mkpath(folder.absolutePath())) {
            qWarning() << "Log folder cannot be created";
            return QString();
        }
    }

    if (settings && settings->cleanupStatus.value() != 2)
        settings->cleanupStatus.setValue(deleteOldLogFiles(folder) ? 2 : -1);

    const CompressionResult compression = WinUtils::compressFolder(folder.absolutePath());
    if (compression != CompressionResult::Ok && compression != CompressionResult::AlreadyCompressed) {
        qWarning().nospace().noquote() << "Can't enable file system compression for the log storage folder: result="
                                       << WinUtils::compressionResultName(compression);
    }

    const QString path = folder.absolutePath() + QLatin1Char('/') + logFileName(QDateTime::currentDateTimeUtc());
    qDebug() << "Opening log file:" << path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int openError = errno;
    // Lines so far belong to the earlier file (or to the debugger output alone).
    LogRing& r = ring();
    lockDrain(r);
    drainHeld(r, false);
    const int previous = r.fd.exchange(fd, std::memory_order_acq_rel);
    r.fileBytes.store(0, std::memory_order_relaxed);
    r.fileFull.store(false, std::memory_order_relaxed);
    unlockDrain(r);
    if (previous >= 0)
        ::close(previous);
    if (fd < 0) {
        g_logFilePath.clear();
        qWarning() << "Cannot open log file, error:" << qt_error_string(openError);
        return QString();
    }
    g_logFilePath = path;
    if (!Platform::markInUse(fd))
        qWarning() << "Cannot mark the log file in use";
    installFatalSignalHandlers();
    return path;
}

void pruneLogFolder()
{
    if (g_logFilePath.isEmpty())
        return;
    pruneLogFiles(QFileInfo(g_logFilePath).absoluteDir(), kKeptLogFiles, g_logFilePath, kLogFolderCeiling);
}

QString keepLogFileApart()
{
    if (g_logFilePath.isEmpty())
        return QString();
    const QFileInfo current(g_logFilePath);
    const QDir apart(current.absolutePath() + QLatin1Char('/') + QLatin1String(kHandOverLogFolder));
    if (!QDir().mkpath(apart.absolutePath())) {
        qWarning() << "Cannot create the folder of hand-over logs:" << apart.absolutePath();
        return g_logFilePath;
    }
    const QString target = apart.absoluteFilePath(current.fileName());
    // Renamed while open: the lines still to come follow it, and so does its in-use mark.
    if (::rename(QFile::encodeName(g_logFilePath).constData(), QFile::encodeName(target).constData()) != 0) {
        qWarning() << "Cannot move the log file of a hand-over start, error:" << qt_error_string(errno);
        return g_logFilePath;
    }
    g_logFilePath = target;
    qDebug() << "Log file of this hand-over start moved to:" << target;
    pruneLogFiles(apart, kKeptLogFiles, target, kHandOverLogCeiling);
    return target;
}

QString currentLogFilePath()
{
    return g_logFilePath;
}

namespace {

// Tells the outcome of an export with the file's path on a line of its own that never wraps (a
// path broken at a hyphen or a slash reads as two names), and the system's reason when there is one.
// A path as one line no wider than the box can show: the folder part is shortened in the middle so
// that the file name always shows whole. The whole path is the box's tool tip.
QString shownPath(const QString& path, const QFontMetrics& metrics, const QWidget* box)
{
    const QScreen* screen = box->screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 800;
    const int room = std::min(metrics.averageCharWidth() * 80, screenWidth * 2 / 3);
    if (metrics.horizontalAdvance(path) <= room)
        return path;
    const qsizetype cut = path.lastIndexOf(QDir::separator());
    if (cut < 0)
        return path;
    const QString name = path.mid(cut);
    const int folderRoom = std::max(0, room - metrics.horizontalAdvance(name));
    QString folder = metrics.elidedText(path.left(cut), Qt::ElideMiddle, folderRoom);
    if (folder.isEmpty())
        folder = QString(QChar(0x2026));
    return folder + name;
}

void tellExport(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text, const QString& path,
    const QString& reason = QString())
{
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    const QString shown = shownPath(path, box.fontMetrics(), &box);
    QString html = QStringLiteral("<p>%1</p><p style=\"white-space:pre\">%2</p>")
                       .arg(text.toHtmlEscaped(), shown.toHtmlEscaped());
    if (!reason.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(reason.toHtmlEscaped());
    box.setTextFormat(Qt::RichText);
    box.setText(html);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setToolTip(path);
    box.exec();
}

// Copies a file to a new one, never over an existing file; a copy that fails midway is removed. The
// system's reason for a failure (as "Read-only file system"), or nothing on success.
QString copyNewFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QFile copy(to);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return copy.errorString();
    // A write that takes part of a block (the disk filled up) is written on until it takes none: that
    // one says why.
    const auto writeAll = [&copy](const QByteArray& block) {
        for (qsizetype done = 0; done < block.size();) {
            const qint64 written = copy.write(block.constData() + done, block.size() - done);
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    };
    QByteArray block;
    bool complete = true;
    while (complete && !(block = source.read(64 * 1024)).isEmpty())
        complete = writeAll(block);
    QString reason;
    if (source.error() != QFileDevice::NoError)
        reason = source.errorString();
    else if (!complete || copy.error() != QFileDevice::NoError || !copy.flush())
        reason = copy.errorString();
    copy.close();
    if (reason.isEmpty() && copy.error() != QFileDevice::NoError)
        reason = copy.errorString();
    if (!reason.isEmpty())
        copy.remove();
    return reason;
}

} // namespace

QString exportLogFile(QWidget* parent, const QString& folder)
{
    qDebug() << "Log file export started";
    if (g_logFilePath.isEmpty()) {
        qWarning() << "Log file export failed: not initialized";
        return QString();
    }
    // The copy never writes over a file (QFile::copy does not), so the dialog does not offer to: a
    // name that is taken is said so and asked for again.
    QString proposed = QDir(folder).filePath(QFileInfo(g_logFilePath).fileName());
    QString target;
    for (;;) {
        target = QDir::toNativeSeparators(QFileDialog::getSaveFileName(
            parent, QString(), proposed, QString(), nullptr, QFileDialog::DontConfirmOverwrite));
        if (target.isEmpty()) {
            qWarning() << "Log file export canceled";
            return QString();
        }
        if (!QFileInfo::exists(target))
            break;
        qWarning() << "Log file export: the chosen file exists, asking for another name";
        // The export goes on with the next name: the box says so in its title.
        QMessageBox::warning(parent, QCoreApplication::translate("Logging", "Name already taken"),
            QCoreApplication::translate(
                "Logging", "A file named \"%1\" already exists in that folder. Please choose another name.")
                .arg(QFileInfo(target).fileName()));
        proposed = target;
    }
    qInfo().nospace().noquote() << "Exporting logs: saveFilePath=" << target;
    if (!flushLogFile())
        qWarning() << "Log file export: failed to flush logFile";

    // Copied by path: our descriptor, and with it the in-use mark, stays open.
    if (const QString reason = copyNewFile(g_logFilePath, target); !reason.isEmpty()) {
        qWarning().nospace().noquote() << "Log file export failed: can't copy to target path: " << reason;
        tellExport(parent, QMessageBox::Warning, QCoreApplication::translate("Logging", "Log not exported"),
            QCoreApplication::translate("Logging", "The log could not be saved as:"), target, reason);
        return target;
    }
    qDebug().nospace().noquote() << "Log file export succeeded, opening containing directory: saveFileDir="
                                 << QDir::toNativeSeparators(QFileInfo(target).absolutePath());
    Utils::Platform::revealFileInFileExplorer(target);
    tellExport(parent, QMessageBox::Information, QCoreApplication::translate("Logging", "Log exported"),
        QCoreApplication::translate("Logging", "The log was saved as:"), target);
    return target;
}

void setRemoteRecordSink(RemoteRecordSink* sink)
{
    g_remoteSink.store(sink, std::memory_order_release);
}

RemoteRecordSink* remoteRecordSink()
{
    return g_remoteSink.load(std::memory_order_acquire);
}

} // namespace Logging
