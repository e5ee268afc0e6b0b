// Cost of the telemetry collector: one collection run on this machine's /proc and /sys with
// several web-engine child processes (processor time of the worker thread, and wall time), with the
// database on disk, and the recording of application events. The last line is "RESULT key=value ...".

#include "benchstats.h"

#include "core/environment.h"
#include "telemetry/collector.h"
#include "telemetry/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <time.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Times three paths into the telemetry database: periodic collection, tracked application events
// and direct inserts. main gives each its own temporary folder, so none of them meets rows left by
// another. The collection figures come from a clock callback that notes wall and processor time
// whenever the collector asks for the time; the list of notes is cut into runs only after the
// collector is gone. The other two use a plain timer around a known number of events. This handler
// drops Qt's messages so that they stay out of the output.
void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

// Counts only the calling thread's processor time, so it has to be called on the thread being
// measured, and a figure is the difference between two readings from that same thread.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Both lists grow together, so an index means the same run in each; the first run has no entry.
struct RunFigures
{
    std::vector<double> cpuMs;
    std::vector<double> wallMs;
};

// Runs of the collector, timed through its clock, which it reads on its worker thread: once at the
// start of a run, twice around each method and once at its end (8 methods in the first run, 7
// afterwards).
RunFigures benchCollectionRuns(const QString& folder, int children)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    // Linux names a process after the file it executes, so a copy of sleep under this name shows
    // up in /proc as a web-engine process without starting an engine.
    const QString child = folder + QStringLiteral("/QtWebEngineProcess");
    QFile::copy(sleep, child);
    QFile::setPermissions(child, QFile::ReadOwner | QFile::ExeOwner);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < children; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(child, { QStringLiteral("30") });
        // The children must exist before the collector starts, or early runs would see fewer of
        // them. Their 30 seconds outlast the measurement of about two.
        processes.back()->waitForStarted();
    }

    QElapsedTimer wall;
    wall.start();
    std::vector<std::pair<qint64, qint64>> ticks; // wall, worker processor time
    // 41 runs need 18 + 40 * 16 = 658 entries, so the list does not reallocate inside a timed
    // callback.
    ticks.reserve(20000);
    const int runsWanted = 41;
    {
        // The inner scope destroys the collector before ticks is read below, so the callback and
        // this thread do not use the list at the same time.
        Telemetry::Collector collector(folder, true, Telemetry::Collector::Timing { 50ms, [&] {
                                                                                       ticks.emplace_back(
                                                                                           wall.nsecsElapsed(),
                                                                                           threadCpuNs());
                                                                                       return wall.elapsed();
                                                                                   } });
        QEventLoop loop;
        // 41 * 50 + 25 = 2075 ms: the extra half interval keeps the stop away from the moment when
        // another run would be due.
        QTimer::singleShot(runsWanted * 50 + 25, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (auto& process : processes)
        process->kill();
    for (auto& process : processes)
        process->waitForFinished();

    RunFigures figures;
    std::size_t at = 0;
    for (int run = 0; at < ticks.size(); ++run) {
        // Run 0 takes entries 0 to 17, run 1 takes 18 to 33, run 2 takes 34 to 49. The count must
        // match the number of times the collector reads its clock, or the later runs are cut in
        // the wrong places.
        const std::size_t calls = run == 0 ? 18 : 16;
        // A run cut short by the shutdown has too few entries and is dropped.
        if (at + calls > ticks.size())
            break;
        // The first run builds the counter queries; it is left out.
        if (run > 0) {
            // Last reading minus first, in nanoseconds, divided by 1e6 for milliseconds.
            figures.wallMs.push_back(double(ticks[at + calls - 1].first - ticks[at].first) / 1e6);
            figures.cpuMs.push_back(double(ticks[at + calls - 1].second - ticks[at].second) / 1e6);
        }
        at += calls;
    }
    // main makes the same test before it takes the minimum and maximum, which need at least one
    // value.
    if (figures.cpuMs.size() < 2) {
        std::printf("collection run: too few runs measured\n");
        return figures;
    }
    Telemetry::Database reader(folder, 1);
    const auto stored = reader.getEventsByCorrelationId(correlationId());
    // The skipped first run stored events too, hence the + 1: 40 figures mean dividing by 41 runs.
    std::printf("collection runs with %d web-engine children, database on disk (%.1f events stored per run):\n",
        children, double(stored.size()) / double(figures.cpuMs.size() + 1));
    BenchStats::print("  processor time of the worker per run (ms)", figures.cpuMs, "ms");
    BenchStats::print("  wall time per run (ms)", figures.wallMs, "ms");
    return figures;
}

// Milliseconds per stored event, over several batches.
std::vector<double> benchTracking(const QString& folder, int batches, int perBatch)
{
    const Telemetry::Metadata metadata = { { QStringLiteral("url"), QStringLiteral("https://console.example/home") },
        { QStringLiteral("id"), QStringLiteral("42") } };
    std::vector<double> perEvent;
    for (int batch = 0; batch < batches; ++batch) {
        // Built before the timer starts, so opening the collector is not charged to the events,
        // while the final storing and closing are.
        auto collector = std::make_unique<Telemetry::Collector>(folder, false);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < perBatch; ++i)
            collector->track(Telemetry::ApplicationEventType::WebView_LoadStarted, metadata);
        collector.reset(); // returns once every event is stored and the file closed
        perEvent.push_back(double(timer.nsecsElapsed()) / 1e6 / perBatch);
    }
    std::printf("application events with 2 metadata entries, %d batches of %d:\n", batches, perBatch);
    BenchStats::print("  stored per event (ms)", perEvent, "ms");
    return perEvent;
}

void benchMetricInserts(const QString& folder, int count)
{
    Telemetry::Database database(folder, 0);
    // The second part of the result is the run's id, which the inserts below refer to.
    const auto run = database.addCorrelation(QStringLiteral("00000000-0000-4000-8000-000000000001")).second;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        database.addEvent(run, Telemetry::EventType::ProcessWorkingSetBytes, i, 1, Telemetry::ProcessType::Main, {});
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // For example, 2000 inserts in 100 ms give 0.050 ms per event and 2000 / 0.1 = 20000 events
    // per second.
    std::printf("metric event inserts (no metadata): %.3f ms per event, %.0f events per second\n", ms / count,
        count / (ms / 1000.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    // On disk, where the console keeps it: the build folder, not a memory file system.
    const QString base = QCoreApplication::applicationDirPath();
    QTemporaryDir runs(base + QStringLiteral("/telemetry-runs-XXXXXX"));
    QTemporaryDir tracking(base + QStringLiteral("/telemetry-events-XXXXXX"));
    QTemporaryDir inserts(base + QStringLiteral("/telemetry-inserts-XXXXXX"));
    const RunFigures runFigures = benchCollectionRuns(runs.path(), 4);
    const std::vector<double> events = benchTracking(tracking.path(), 7, 300);
    benchMetricInserts(inserts.path(), 2000);
    // Leaves without a RESULT line when the collection gave too few figures.
    if (runFigures.cpuMs.size() < 2)
        return 1;
    // Returns minimum and maximum as one text with a space between them, so each split below
    // yields exactly two parts: 1.2, 0.9 and 1.5 become "0.900 1.500".
    const auto range = [](const std::vector<double>& values) {
        return QStringLiteral("%1 %2").arg(*std::min_element(values.begin(), values.end()), 0, 'f', 3).arg(
            *std::max_element(values.begin(), values.end()), 0, 'f', 3);
    };
    const QStringList cpuRange = range(runFigures.cpuMs).split(QLatin1Char(' '));
    const QStringList wallRange = range(runFigures.wallMs).split(QLatin1Char(' '));
    const QStringList eventRange = range(events).split(QLatin1Char(' '));
    // The two aim values are printed for the reader of the line; nothing here compares the figures
    // with them.
    std::printf("RESULT run_cpu_ms=%.3f run_cpu_ms_min=%s run_cpu_ms_max=%s run_wall_ms=%.3f run_wall_ms_min=%s "
                "run_wall_ms_max=%s runs=%zu event_store_ms=%.4f event_store_ms_min=%s event_store_ms_max=%s "
                "aim_run_cpu_ms=5 aim_event_store_ms=0.2\n",
        BenchStats::median(runFigures.cpuMs), qPrintable(cpuRange[0]), qPrintable(cpuRange[1]),
        BenchStats::median(runFigures.wallMs), qPrintable(wallRange[0]), qPrintable(wallRange[1]),
        runFigures.cpuMs.size(), BenchStats::median(events), qPrintable(eventRange[0]), qPrintable(eventRange[1]));
    return 0;
}
