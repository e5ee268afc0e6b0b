// Crash reporting and the diagnostic application:
// - fault to exit of a child that crashes with the crash handler set up, against the same child
//   without it, alternating in one run;
// - the crash handler's set-up with 10 dumps pending against an empty dump folder, alternating;
// - DiagApplication against QApplication delivering 1 million posted events, alternating.
#include "benchstats.h"

#include "app/diagapplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <time.h>
#include <vector>

namespace {

using BenchStats::median;
using BenchStats::print;

// Collects three paired comparisons and reduces each to medians for the RESULT line. Event
// delivery is timed inside this process by deliverPostedEvents; the crash and set-up figures come
// from child processes that runChild starts and whose printed nanosecond values it parses. A
// child's fault time is subtracted from this process's own monotonic reading, so both must count
// on the same clock. Pairs with a missing figure are dropped together, and the run fails if either
// child comparison has no pair left.
qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct ChildRun
{
    // -1 means that the child did not print the figure or did not finish; main keeps only values
    // of zero or more.
    double faultToExitMs = -1;
    double setupMs = -1;
};

ChildRun runChild(const QString& mode, const QString& dataPath)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("HLVD_DEVELOPER_MODE"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(HALVARD_CRASH_CHILD), {mode, dataPath, dataPath + QStringLiteral("/halvard.log")});
    // False on a time-out of 120 s and also when the child could not be started. The killed child
    // is waited for before its QProcess goes away, and the default ChildRun returned holds -1
    // twice.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(10000);
        return {};
    }
    // Read before the output is parsed, so that parsing is not counted. With fault_ns=5000000000
    // and an end of 5012500000 the result is 12.5 ms, which includes the time this process takes
    // to notice the exit.
    const qint64 end = monotonicNs();
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ChildRun run;
    const auto fault = QRegularExpression(QStringLiteral("fault_ns=(\\d+)")).match(out);
    if (fault.hasMatch())
        run.faultToExitMs = double(end - fault.captured(1).toLongLong()) / 1e6;
    const auto setup = QRegularExpression(QStringLiteral("setup_ns=(\\d+)")).match(out);
    if (setup.hasMatch())
        run.setupMs = double(setup.captured(1).toLongLong()) / 1e6;
    return run;
}

void writePendingDumps(const QString& dataPath, int count)
{
    QDir().mkpath(dataPath + QStringLiteral("/crashes"));
    // A short text header padded with 64 KiB; with the 256 KiB log beside each dump, 10 pending
    // dumps come to about 3.2 MB.
    const QByteArray dump = "HLVD-DUMP 1\nversion=1.0.0.1\n\nsignal=11\n" + QByteArray(64 * 1024, 'x');
    for (int i = 0; i < count; ++i) {
        QFile file(dataPath + QStringLiteral("/crashes/pending-%1.dmp").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(dump);
        QFile log(dataPath + QStringLiteral("/crashes/pending-%1.halvard.log").arg(i));
        log.open(QIODevice::WriteOnly);
        log.write(QByteArray(256 * 1024, 'l'));
    }
}

double deliverPostedEvents(int argc, char** argv, bool diagnostic, int events)
{
    // Started before the application object exists and read after the inner scope closes, so
    // construction and destruction count as well as posting and delivery.
    QElapsedTimer timer;
    timer.start();
    {
        // Only one application object may exist at a time; the scope destroys this one before the
        // next call creates its own.
        std::unique_ptr<QApplication> app(diagnostic ? new DiagApplication(argc, argv) : new QApplication(argc, argv));
        QObject receiver;
        const QEvent::Type type = QEvent::Type(QEvent::User + 1);
        for (int i = 0; i < events; ++i)
            QCoreApplication::postEvent(&receiver, new QEvent(type));
        // Delivers straight from the queue without an event loop. Every event is queued by then,
        // and Qt deletes each after delivery.
        QCoreApplication::sendPostedEvents(&receiver, type);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path()); // DiagApplication writes events.csv here

    constexpr int kEventCount = 1000000;
    std::vector<double> plainEvents, diagEvents;
    for (int round = 0; round < 3; ++round) {
        plainEvents.push_back(deliverPostedEvents(argc, argv, false, kEventCount));
        diagEvents.push_back(deliverPostedEvents(argc, argv, true, kEventCount));
    }

    constexpr int kRuns = 12;
    std::vector<double> withHandler, without, setupPending, setupEmpty;
    for (int i = 0; i < kRuns; ++i) {
        // New folders in each round, so that no run finds files left by an earlier one.
        QTemporaryDir a, b, c, d;
        const ChildRun handled = runChild(QStringLiteral("crashTest"), a.path());
        const ChildRun bare = runChild(QStringLiteral("bare-crashTest"), b.path());
        // Both or neither: the two vectors keep equal lengths and cover the same rounds.
        if (handled.faultToExitMs >= 0 && bare.faultToExitMs >= 0) {
            withHandler.push_back(handled.faultToExitMs);
            without.push_back(bare.faultToExitMs);
        }
        writePendingDumps(c.path(), 10);
        const ChildRun pending = runChild(QStringLiteral("none"), c.path());
        const ChildRun empty = runChild(QStringLiteral("none"), d.path());
        if (pending.setupMs >= 0 && empty.setupMs >= 0) {
            setupPending.push_back(pending.setupMs);
            setupEmpty.push_back(empty.setupMs);
        }
    }
    QDir::setCurrent(previous);
    // Checking one vector of each pair is enough, as both are filled together.
    if (withHandler.empty() || setupPending.empty()) {
        std::printf("RESULT error=child_runs_failed\n");
        return 1;
    }

    print("fault to exit, crash handler set up", withHandler, "ms");
    print("fault to exit, no crash handler", without, "ms");
    print("setUpCrashHandler, 10 dumps pending", setupPending, "ms");
    print("setUpCrashHandler, no dumps", setupEmpty, "ms");
    print("QApplication, 1M posted events", plainEvents, "ms");
    print("DiagApplication, 1M posted events", diagEvents, "ms");
    std::printf("RESULT fault_exit_handler_ms=%.1f fault_exit_bare_ms=%.1f setup_10_pending_ms=%.2f setup_empty_ms=%.2f "
                "qapplication_1m_events_ms=%.0f diagapplication_1m_events_ms=%.0f diag_overhead_ratio=%.2f\n",
                median(withHandler), median(without), median(setupPending), median(setupEmpty), median(plainEvents),
                median(diagEvents), median(diagEvents) / median(plainEvents));
    return 0;
}
