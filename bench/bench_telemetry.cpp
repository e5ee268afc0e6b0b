// Cost of the telemetry collector: one collection run on this machine's /proc and /sys with
// several web-engine child processes, and the recording of application events.

#include "app/environment.h"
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
#include <vector>

using namespace std::chrono_literals;

namespace {

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs of the collector, timed through its clock: each run reads it once at its start, twice
// around each method and once at its end (8 methods in the first run, 7 afterwards).
void benchCollectionRuns(const QString& folder, int children)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    const QString child = folder + QStringLiteral("/QtWebEngineProcess");
    QFile::copy(sleep, child);
    QFile::setPermissions(child, QFile::ReadOwner | QFile::ExeOwner);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < children; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(child, { QStringLiteral("30") });
        processes.back()->waitForStarted();
    }

    QElapsedTimer wall;
    wall.start();
    std::vector<qint64> ticks;
    ticks.reserve(20000);
    const int runsWanted = 41;
    {
        Telemetry::Collector collector(folder, true, Telemetry::Collector::Timing { 20ms, [&] {
                                                                                       ticks.push_back(
                                                                                           wall.nsecsElapsed());
                                                                                       return wall.elapsed();
                                                                                   } });
        QEventLoop loop;
        QTimer::singleShot(runsWanted * 20 + 10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (auto& process : processes)
        process->kill();
    for (auto& process : processes)
        process->waitForFinished();

    std::vector<double> runs;
    std::size_t at = 0;
    for (int run = 0; at < ticks.size(); ++run) {
        const std::size_t calls = run == 0 ? 18 : 16;
        if (at + calls > ticks.size())
            break;
        runs.push_back(double(ticks[at + calls - 1] - ticks[at]) / 1e6);
        at += calls;
    }
    if (runs.size() < 2) {
        std::printf("collection run: too few runs measured\n");
        return;
    }
    Telemetry::Database reader(folder, 1);
    const auto stored = reader.getEventsByCorrelationId(correlationId());
    std::vector<double> later(runs.begin() + 1, runs.end());
    const double mean = std::accumulate(later.begin(), later.end(), 0.0) / double(later.size());
    const int events = 21 + 5 * children + (children + 1);
    std::printf("collection run with %d web-engine children (%d events per run; %.1f stored per run):\n", children,
                events, double(stored.size()) / double(runs.size()));
    std::printf("  first run (builds the counter queries): %.2f ms\n", runs.front());
    std::printf("  later runs: median %.2f ms, mean %.2f ms, max %.2f ms over %zu runs\n", median(later), mean,
        *std::max_element(later.begin(), later.end()), later.size());
}

void benchTracking(const QString& folder, int count)
{
    const Telemetry::Metadata metadata = { { QStringLiteral("url"), QStringLiteral("https://console.example/home") },
        { QStringLiteral("id"), QStringLiteral("42") } };
    QElapsedTimer total;
    total.start();
    qint64 postingNs = 0;
    {
        Telemetry::Collector collector(folder, false);
        QElapsedTimer posting;
        posting.start();
        for (int i = 0; i < count; ++i)
            collector.track(Telemetry::ApplicationEventType::WebView_LoadStarted, metadata);
        postingNs = posting.nsecsElapsed();
        total.restart();
    } // waits until every event is stored
    const double storingMs = double(total.nsecsElapsed()) / 1e6;
    std::printf("recording %d application events with 2 metadata entries:\n", count);
    std::printf("  track() on the calling thread: %.4f ms per call\n", double(postingNs) / 1e6 / count);
    std::printf("  stored by the worker: %.3f ms per event, %.0f events per second\n", storingMs / count,
        count / (storingMs / 1000.0));
}

void benchMetricInserts(const QString& folder, int count)
{
    Telemetry::Database database(folder, 0);
    const auto run = database.addCorrelation(QStringLiteral("00000000-0000-4000-8000-000000000001")).second;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        database.addEvent(run, Telemetry::EventType::ProcessWorkingSetBytes, i, 1, Telemetry::ProcessType::Main, {});
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("metric event inserts (no metadata): %.3f ms per event, %.0f events per second\n", ms / count,
        count / (ms / 1000.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir runs;
    QTemporaryDir tracking;
    QTemporaryDir inserts;
    benchCollectionRuns(runs.path(), 4);
    benchTracking(tracking.path(), 2000);
    benchMetricInserts(inserts.path(), 2000);
    return 0;
}
