// Cost of showing a large telemetry run in the browser: opening the database, the summary and all
// nine charts, against a plain SQLite C API read of the same rows, alternating in one process.
// Time and peak memory (VmHWM after a reset through /proc/self/clear_refs) of each.

#include "core/environment.h"
#include "telemetry/telemetrybrowser.h"

#include "support/telemetryfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using Telemetry::ApplicationEventType;
using Telemetry::EventType;
using Telemetry::ProcessType;
using TestSupport::TelemetryRow;

namespace {

constexpr int kSamples = 1'000'000;
constexpr int kRounds = 5;

// One collection tick: ten machine figures and three per process, for two processes.
std::vector<TelemetryRow> largeRun()
{
    const EventType global[] = { EventType::GlobalPhysicalMemoryTotalBytes,
        EventType::GlobalPhysicalMemoryAvailableBytes, EventType::GlobalPageFileTotalBytes,
        EventType::GlobalPageFileAvailableBytes, EventType::GlobalCpuProcessorFrequency, EventType::GlobalGpuTime,
        EventType::GlobalGpuMemoryBytes, EventType::ProcessGpuTime, EventType::ProcessGpuMemoryBytes,
        EventType::ProcessGpuVramBytes };
    const EventType perProcess[] = { EventType::ProcessWorkingSetBytes, EventType::ProcessPeakWorkingSetBytes,
        EventType::ProcessCpuTime };
    std::vector<TelemetryRow> rows;
    rows.reserve(kSamples + 1100);
    const qint64 start = 1'700'000'000;
    rows.push_back({ start, EventType::LogicalProcessorCount, 8, 1000, std::nullopt, {} });
    for (int tick = 0; int(rows.size()) < kSamples; ++tick) {
        const qint64 t = start + tick * 5;
        for (EventType type : global)
            rows.push_back({ t, type, (qint64(type) * 1000003 + tick * 7919) % (qint64(1) << 34), 1000, std::nullopt, {} });
        for (qint64 pid : { 1000, 2000 }) {
            const ProcessType kind = pid == 1000 ? ProcessType::Main : ProcessType::WebEngine;
            for (EventType type : perProcess)
                rows.push_back({ t, type, (pid * 104729 + tick * 15485863) % (qint64(1) << 31), pid, kind, {} });
        }
        if (tick % 62 == 31) {
            rows.push_back({ t, EventType::ApplicationEvent, qint64(ApplicationEventType::MainWindow_Resized), 1000,
                ProcessType::Main, { { QStringLiteral("size"), QStringLiteral("%1x720").arg(800 + tick % 500) } } });
        }
    }
    return rows;
}

qint64 statusKib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Measure
{
    double ms = 0;
    double peakMib = 0; // growth of the peak resident size over the size before
    qint64 rows = 0;
};

template <typename F>
Measure measure(F&& work)
{
    // Heap kept from the previous round would hide this round's growth.
    malloc_trim(0);
    resetPeak();
    const qint64 before = statusKib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const qint64 rows = work();
    Measure m;
    m.ms = double(timer.nsecsElapsed()) / 1e6;
    m.peakMib = double(statusKib("VmHWM:") - before) / 1024.0;
    m.rows = rows;
    return m;
}

qint64 showInBrowser(const QString& folder)
{
    {
        TelemetryBrowser browser(folder);
        browser.findChild<QPushButton*>(QStringLiteral("loadCurrentEventButton"))->click();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return kSamples;
}

struct Row
{
    qint64 id, timestamp, eventType;
    std::optional<qint64> value, pid, processType;
};

std::optional<qint64> column(sqlite3_stmt* statement, int index)
{
    if (sqlite3_column_type(statement, index) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(statement, index);
}

// The same rows the browser reads, materialised, through the C API.
qint64 selectWithSqlite(const QString& path, const QByteArray& guid)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<Row> rows;
    sqlite3_stmt* events = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT id,timestamp,event_type,value,pid,process_type FROM events WHERE correlation_id IN (SELECT id FROM "
        "correlations WHERE guid = ?) ORDER BY id;",
        -1, &events, nullptr);
    sqlite3_bind_text(events, 1, guid.constData(), int(guid.size()), SQLITE_STATIC);
    while (sqlite3_step(events) == SQLITE_ROW) {
        rows.push_back({ sqlite3_column_int64(events, 0), sqlite3_column_int64(events, 1),
            sqlite3_column_int64(events, 2), column(events, 3), column(events, 4), column(events, 5) });
    }
    sqlite3_finalize(events);
    std::vector<std::pair<qint64, std::string>> metadata;
    sqlite3_stmt* meta = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT event_id,key,value FROM metadata WHERE event_id IN (SELECT id FROM events WHERE event_type = 7000) "
        "ORDER BY id;",
        -1, &meta, nullptr);
    while (sqlite3_step(meta) == SQLITE_ROW)
        metadata.emplace_back(sqlite3_column_int64(meta, 0), reinterpret_cast<const char*>(sqlite3_column_text(meta, 2)));
    sqlite3_finalize(meta);
    sqlite3_close(db);
    return qint64(rows.size());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QTemporaryDir folder;
    TestSupport::TelemetryFixture fixture(folder.path());
    QElapsedTimer timer;
    timer.start();
    const std::vector<TelemetryRow> rows = largeRun();
    if (!fixture.addRun(correlationId(), rows)) {
        std::fprintf(stderr, "could not write the fixture\n");
        return 1;
    }
    std::printf("fixture: %zu events written in %.0f ms, file %.1f MiB\n", rows.size(), double(timer.elapsed()),
        double(QFile(fixture.databasePath()).size()) / 1048576.0);

    std::vector<double> browserMs, sqliteMs, browserMib, sqliteMib;
    const QByteArray guid = correlationId().toUtf8();
    for (int round = 0; round < kRounds; ++round) {
        const Measure b = measure([&] { return showInBrowser(folder.path()); });
        const Measure s = measure([&] { return selectWithSqlite(fixture.databasePath(), guid); });
        std::printf("round %d: browser %.0f ms, peak +%.1f MiB | sqlite select %.0f ms (%lld rows), peak +%.1f MiB\n",
            round + 1, b.ms, b.peakMib, s.ms, static_cast<long long>(s.rows), s.peakMib);
        browserMs.push_back(b.ms);
        sqliteMs.push_back(s.ms);
        browserMib.push_back(b.peakMib);
        sqliteMib.push_back(s.peakMib);
    }
    const double bm = median(browserMs), sm = median(sqliteMs);
    std::printf("RESULT samples=%d browser_ms=%.0f sqlite_ms=%.0f time_ratio=%.1f browser_peak_mib=%.1f "
                "sqlite_peak_mib=%.1f memory_ratio=%.1f\n",
        kSamples, bm, sm, bm / sm, median(browserMib), median(sqliteMib), median(browserMib) / median(sqliteMib));
    return 0;
}
