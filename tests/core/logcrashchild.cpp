// Started by test_logging: logs from several threads into a log file in the folder it is given,
// then ends the way its second argument says, so that the test can read what reached the file.
// A third argument "crash-handler" sets up crash reporting as the console does, with the log file
// attached to the dump.

#include "app/crashhandlersetup.h"
#include "core/appsettings.h"
#include "core/logging.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kFinishedThreads = 4;
constexpr int kRunningThreads = 2;
constexpr int kLinesPerThread = 3000;

const std::pair<const char*, int> kSignals[] = {
    { "SIGSEGV", SIGSEGV }, { "SIGBUS", SIGBUS }, { "SIGILL", SIGILL }, { "SIGFPE", SIGFPE }, { "SIGABRT", SIGABRT },
    { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGKILL", SIGKILL },
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    qInstallMessageHandler(Logging::messageHandler);
    QCoreApplication app(argc, argv);
    const QString dataPath = QString::fromLocal8Bit(argv[1]);
    const QString logFilePath = Logging::initLogFile(dataPath, nullptr);
    if (logFilePath.isEmpty())
        return 3;
    if (argc == 4 && std::strcmp(argv[3], "crash-handler") == 0) {
        AppSettings settings(dataPath + QStringLiteral("/settings.ini"));
        if (!setUpCrashHandler(dataPath, { { "halvard.log", logFilePath.toStdString() } }, settings))
            return 5;
        Logging::installFatalSignalHandlers();
    }

    std::vector<std::thread> finished;
    for (int t = 0; t < kFinishedThreads; ++t)
        finished.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                qInfo("finished thread=%d line=%d", t, i);
        });
    for (std::thread& thread : finished)
        thread.join();

    // These are still logging when the process ends.
    std::atomic<int> started { 0 };
    for (int t = 0; t < kRunningThreads; ++t)
        std::thread([t, &started] {
            started.fetch_add(1);
            for (int i = 0;; ++i)
                qInfo("running thread=%d line=%d", t, i);
        }).detach();
    while (started.load() < kRunningThreads)
        std::this_thread::yield();
    qInfo("last line before the end");

    const char* mode = argv[2];
    if (std::strcmp(mode, "fatal") == 0)
        qFatal("fatal message from the child");
    if (std::strcmp(mode, "exit") == 0)
        std::exit(0);
    for (const auto& [name, signal] : kSignals) {
        if (std::strcmp(mode, name) == 0)
            ::raise(signal);
    }
    return 4;
}
