// Cost of showing a large telemetry run in the browser, as a whole process (the window, "Load
// current events", the run picked, its summary and nine charts shown), against the sqlite3
// command-line program answering the browser's queries on the same file: the run list, the run's
// events in row order and the application events' metadata. Alternating rounds; wall time and peak
// resident size (from wait4) of each process; the ceiling is 1.5 times the peer in the same run.

#include "support/telemetryfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using Telemetry::ApplicationEventType;
using Telemetry::EventType;
using Telemetry::ProcessType;
using TestSupport::TelemetryRow;

namespace {

// Builds one synthetic run of a million events, writes it to a temporary database and times two
// programs reading it. largeRun makes the rows, the fixture stores them, and run starts each
// command through a small helper that reports time, memory and exit status on one line. main first
// measures the window without a run, then alternates browser and sqlite3, and compares the
// medians. A failed round ends the program before the RESULT line.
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
    // The total comes to exactly kSamples: 62 ticks add 62 * 16 + 1 = 993 rows, so 1007 such
    // groups and the first row make 999952, and three more ticks of 16 reach 1000000. The spare
    // room also covers the overshoot of a changed kSamples, so the list is allocated once.
    rows.reserve(kSamples + 1100);
    const qint64 start = 1'700'000'000;
    rows.push_back({ start, EventType::LogicalProcessorCount, 8, 1000, std::nullopt, {} });
    for (int tick = 0; int(rows.size()) < kSamples; ++tick) {
        // Ticks are five seconds apart; 62437 of them span 312180 seconds, about 3.6 days.
        const qint64 t = start + tick * 5;
        for (EventType type : global)
            rows.push_back({ t, type, (qint64(type) * 1000003 + tick * 7919) % (qint64(1) << 34), 1000, std::nullopt, {} });
        // The machine-wide rows above carry pid 1000 as well but no process type; only the rows
        // from here on say which kind of process they belong to.
        for (qint64 pid : { 1000, 2000 }) {
            const ProcessType kind = pid == 1000 ? ProcessType::Main : ProcessType::WebEngine;
            for (EventType type : perProcess)
                rows.push_back({ t, type, (pid * 104729 + tick * 15485863) % (qint64(1) << 31), pid, kind, {} });
        }
        // Holds for ticks 31, 93, 155 and so on. These are the only rows with metadata; the first
        // one gets the size 831x720.
        if (tick % 62 == 31) {
            rows.push_back({ t, EventType::ApplicationEvent, qint64(ApplicationEventType::MainWindow_Resized), 1000,
                ProcessType::Main, { { QStringLiteral("size"), QStringLiteral("%1x720").arg(800 + tick % 500) } } });
        }
    }
    return rows;
}

// Decides the time_ok and memory_ok fields only; the exit status does not depend on it.
constexpr double kCeiling = 1.5;
// Ties three places together: the run stored by the fixture, the run selected in the SQL and the
// run the browser is told to load.
const QString kGuid = QStringLiteral("0b5e7a2c-52d4-4c4e-9d8e-6a1f0c3b7e11");

// The status of -1 stays in place unless a full report was read, so main can treat anything but 0
// as a failed run.
struct Measure
{
    double ms = 0;
    double peakMib = 0;
    int status = -1;
};

// Runs program with arguments through the small measuring program, stdin from inputPath.
Measure run(const QStringList& arguments, const QString& inputPath = QStringLiteral("/dev/null"))
{
    QProcess process;
    // The helper takes the path for standard input first, then the command to measure with its
    // arguments.
    process.start(QStringLiteral(PEAK_RSS_PROGRAM), QStringList { inputPath } + arguments);
    Measure m;
    if (!process.waitForFinished(900'000))
        return m;
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    // A report such as "1234.5 204800 0" has three fields: 1234.5 ms, 204800 KiB (200 MiB) and
    // exit status 0. Anything else keeps the defaults.
    if (fields.size() != 3)
        return m;
    m.ms = fields[0].toDouble();
    m.peakMib = fields[1].toDouble() / 1024.0;
    m.status = fields[2].toInt();
    return m;
}

// Sorts its own copy, so the caller's order is kept. Needs at least one value; five values give
// the third, and an even count gives the upper of the middle two.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QTemporaryDir folder;
    QElapsedTimer timer;
    timer.start();
    {
        // The scope releases the fixture and the million rows before either program opens the
        // file.
        TestSupport::TelemetryFixture fixture(folder.path());
        const std::vector<TelemetryRow> rows = largeRun();
        if (!fixture.addRun(kGuid, rows)) {
            std::fprintf(stderr, "could not write the fixture\n");
            return 1;
        }
        // The time shown includes building the rows in memory, not just writing them.
        std::printf("fixture: %zu events written in %.0f ms, file %.1f MiB\n", rows.size(), double(timer.elapsed()),
            double(QFile(fixture.databasePath()).size()) / 1048576.0);
    }
    // Must name the file the fixture wrote, since sqlite3 is given this path while the browser
    // gets the folder.
    const QString database = folder.filePath(QStringLiteral("telemetry.db"));
    const QString queries = folder.filePath(QStringLiteral("queries.sql"));
    {
        // Leaving this scope closes the file, which flushes the queries before sqlite3 reads them
        // as its standard input.
        QFile sql(queries);
        sql.open(QIODevice::WriteOnly);
        sql.write(QStringLiteral("SELECT guid FROM correlations;\n"
                                 "SELECT id,timestamp,event_type,value,pid,process_type FROM events WHERE correlation_id "
                                 "IN (SELECT id FROM correlations WHERE guid = '%1') ORDER BY id;\n"
                                 "SELECT event_id,key,value FROM metadata WHERE event_id IN (SELECT id FROM events WHERE "
                                 "event_type = 7000) ORDER BY id;\n")
                      .arg(kGuid)
                      .toUtf8());
    }
    const QString browserProgram = QStringLiteral(TELEMETRY_BROWSER_LOAD);
    // Without a run to load, this is the cost of the window alone. It is measured once and
    // reported beside the ratios, not subtracted from them.
    const Measure floor = run({ browserProgram, folder.path() });
    std::vector<double> browserMs, sqliteMs, browserMib, sqliteMib;
    for (int round = 0; round < kRounds; ++round) {
        const Measure b = run({ browserProgram, folder.path(), kGuid });
        const Measure s = run({ QStringLiteral("/usr/bin/sqlite3"), QStringLiteral("-readonly"), database }, queries);
        if (b.status != 0 || s.status != 0) {
            std::fprintf(stderr, "round %d failed: browser %d, sqlite3 %d\n", round + 1, b.status, s.status);
            return 1;
        }
        std::printf("round %d: browser %.0f ms, peak %.1f MiB | sqlite3 %.0f ms, peak %.1f MiB\n", round + 1, b.ms,
            b.peakMib, s.ms, s.peakMib);
        browserMs.push_back(b.ms);
        sqliteMs.push_back(s.ms);
        browserMib.push_back(b.peakMib);
        sqliteMib.push_back(s.peakMib);
    }
    const double bm = median(browserMs), sm = median(sqliteMs);
    const double bp = median(browserMib), sp = median(sqliteMib);
    // A ratio equal to the ceiling still passes: 900 ms against 600 ms is 1.50 and prints
    // time_ok=1.
    std::printf("RESULT samples=%d browser_ms=%.0f sqlite3_ms=%.0f time_ratio=%.2f browser_peak_mib=%.1f "
                "sqlite3_peak_mib=%.1f memory_ratio=%.2f window_only_ms=%.0f window_only_peak_mib=%.1f ceiling=%.1f time_ok=%d "
                "memory_ok=%d\n",
        kSamples, bm, sm, bm / sm, bp, sp, bp / sp, floor.ms, floor.peakMib, kCeiling, int(bm / sm <= kCeiling),
        int(bp / sp <= kCeiling));
    return 0;
}
