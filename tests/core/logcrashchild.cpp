// Started by test_logging: logs from several threads into a log file in the folder it is given,
// then ends the way its second argument says, so that the test can read what reached the file.
// A third argument "crash-handler" sets up crash reporting as the console does, with the log file
// attached to the dump. The others make standard error a terminal that nobody reads for a while: the
// writer, which shows every line there too, stops in the middle of a batch that it has written to the
// file; once it is seen stopped there, more lines are logged, which wait for it, and the end comes:
// - "writer-held-up": the terminal is read a while after the end began;
// - "drain-interrupted": the same, and the signal is raised on the writer's own thread, inside its drain;
// - "writer-stuck-past-guard": the terminal is never read, and the end waits for the writer only a
//   moment.
// No thread is still logging then: with the writer held up they would fill the ring and hold the end back.

#include "app/crashhandlersetup.h"
#include "core/appsettings.h"
#include "core/logging.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kFinishedThreads = 4;
constexpr int kRunningThreads = 2;
constexpr int kLinesPerThread = 3000;
// Far longer than a moment: the end must not give up on the writer and write its lines again.
constexpr auto kWriterHeldUp = std::chrono::seconds(3);

// Standard error as a terminal whose other side is returned; -1 when none could be had.
int takeTerminalForStandardError()
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
        return -1;
    const char* name = ::ptsname(terminal);
    const int side = name ? ::open(name, O_WRONLY | O_NOCTTY) : -1;
    if (side < 0 || ::dup2(side, STDERR_FILENO) < 0)
        return -1;
    ::close(side);
    return terminal;
}

// The thread that is held up writing to standard error: the writer, in the middle of a batch. 0 when
// none is, yet.
pid_t threadWritingStandardError()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return 0;
    pid_t found = 0;
    const std::string writing = std::to_string(SYS_write) + " 0x2 ";
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/syscall";
        char text[256] = {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t size = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (size > 0 && std::strncmp(text, writing.c_str(), writing.size()) == 0)
            found = pid_t(std::atoi(task->d_name));
    }
    ::closedir(tasks);
    return found;
}

const std::pair<const char*, int> kSignals[] = {
    { "SIGSEGV", SIGSEGV }, { "SIGBUS", SIGBUS }, { "SIGILL", SIGILL }, { "SIGFPE", SIGFPE }, { "SIGABRT", SIGABRT },
    { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGKILL", SIGKILL },
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const char* option = argc == 4 ? argv[3] : "";
    const bool drainInterrupted = std::strcmp(option, "drain-interrupted") == 0;
    const bool stuckPastGuard = std::strcmp(option, "writer-stuck-past-guard") == 0;
    const bool writerHeldUp = drainInterrupted || stuckPastGuard || std::strcmp(option, "writer-held-up") == 0;
    // Before the first line: the writer looks for a reader of standard error when it starts.
    const int terminal = writerHeldUp ? takeTerminalForStandardError() : -1;
    if (writerHeldUp && terminal < 0)
        return 6;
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
    if (stuckPastGuard)
        Logging::setFatalSignalWait(std::chrono::milliseconds(300));

    std::vector<std::thread> finished;
    for (int t = 0; t < kFinishedThreads; ++t)
        finished.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                qInfo("finished thread=%d line=%d", t, i);
        });
    for (std::thread& thread : finished)
        thread.join();

    // These are still logging when the process ends.
    const int runningThreads = writerHeldUp ? 0 : kRunningThreads;
    std::atomic<int> started { 0 };
    for (int t = 0; t < runningThreads; ++t)
        std::thread([t, &started] {
            started.fetch_add(1);
            for (int i = 0;; ++i)
                qInfo("running thread=%d line=%d", t, i);
        }).detach();
    while (started.load() < runningThreads)
        std::this_thread::yield();
    pid_t writer = 0;
    if (writerHeldUp) {
        // Far more than a terminal holds went to it: the writer stops there.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while ((writer = threadWritingStandardError()) == 0) {
            if (std::chrono::steady_clock::now() > giveUp)
                return 7;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < kLinesPerThread; ++i)
            qInfo("waiting thread=0 line=%d", i);
    }
    qInfo("last line before the end");
    if (writerHeldUp && !stuckPastGuard) {
        // The terminal is read from now on, after a while: the end comes in between.
        std::thread([terminal] {
            std::this_thread::sleep_for(kWriterHeldUp);
            char buffer[4096];
            while (::read(terminal, buffer, sizeof buffer) > 0 || errno == EINTR) { }
        }).detach();
    }

    const char* mode = argv[2];
    if (std::strcmp(mode, "fatal") == 0)
        qFatal("fatal message from the child");
    if (std::strcmp(mode, "exit") == 0)
        std::exit(0);
    for (const auto& [name, signal] : kSignals) {
        if (std::strcmp(mode, name) != 0)
            continue;
        if (drainInterrupted) {
            ::syscall(SYS_tgkill, ::getpid(), writer, signal);
            // The process ends on the writer's thread.
            for (;;)
                ::pause();
        }
        ::raise(signal);
    }
    return 4;
}
