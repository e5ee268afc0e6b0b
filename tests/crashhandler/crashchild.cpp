// A console-like process for the crash tests: sets up crash reporting as the console does, then
// ends the way its first argument names. Arguments: <mode> <data folder> <log file>.
#include "app/crashhandlersetup.h"
#include "core/appsettings.h"
#include "core/environment.h"
#include "core/utils.h"

#include "support/dialoganswerer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <time.h>

namespace {

std::atomic<bool> g_stop{false};

[[gnu::noinline]] void abortHere()
{
    std::abort();
}

volatile bool g_deeper = true;

[[gnu::noinline]] int overflowStack(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    return (g_deeper ? overflowStack(depth + 1) : 0) + frame[0];
}

// Its own frame at every optimisation level: not inlined, and the barrier after the call keeps the
// call from becoming a jump that leaves this frame off the stack.
[[gnu::noinline]] void faultInWorker()
{
    Utils::crashTest();
    asm volatile("" ::: "memory");
}

void churnMemory()
{
    while (!g_stop.load()) {
        void* p = std::malloc(64 + std::rand() % 4096);
        std::free(p);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("crashchild"));
    QApplication::setApplicationDisplayName(QStringLiteral("crashchild"));
    QApplication::setApplicationVersion(QStringLiteral("9.8.7.6"));
    if (argc < 4)
        return 2;
    QString mode = QString::fromLocal8Bit(argv[1]);
    // "bare-<mode>": the same end without crash reporting, for comparison.
    const bool bare = mode.startsWith(QLatin1String("bare-"));
    if (bare)
        mode = mode.mid(5);
    const QString dataPath = QString::fromLocal8Bit(argv[2]);
    const std::string logFile = argv[3];
    QTextStream out(stdout);
    out << "correlation=" << correlationId() << Qt::endl;

    AppSettings settings(dataPath + QStringLiteral("/settings.ini"));
    TestSupport::DialogAnswerer answerer;
    answerer.setAnswer([&out](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            out << "box=" << box->text() << Qt::endl;
        dialog->close();
    });
    if (!bare) {
        QElapsedTimer timer;
        timer.start();
        const bool accepted = setUpCrashHandler(dataPath, {{"halvard.log", logFile}}, settings);
        out << "setup_ns=" << timer.nsecsElapsed() << Qt::endl;
        out << "setup=" << (accepted ? 1 : 0) << Qt::endl;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    out << "fault_ns=" << qint64(now.tv_sec) * 1000000000 + now.tv_nsec << Qt::endl;

    if (mode == QLatin1String("crashTest")) {
        Utils::crashTest();
    } else if (mode == QLatin1String("abort")) {
        abortHere();
    } else if (mode == QLatin1String("overflow")) {
        return overflowStack(0);
    } else if (mode == QLatin1String("worker")) {
        std::thread worker(faultInWorker);
        worker.join();
    } else if (mode == QLatin1String("malloc")) {
        std::thread churn(churnMemory);
        std::thread churn2(churnMemory);
        QThread::msleep(20);
        Utils::crashTest();
        g_stop = true;
        churn.join();
        churn2.join();
    }
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int result = QApplication::exec();
    out << "continued" << Qt::endl;
    return result;
}
