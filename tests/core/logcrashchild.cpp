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
// "file-write-held" holds the writer inside its write to the log file instead, with part of the line it
// was writing in the file; more lines are logged, and the signal is raised on the writer's thread there.
// No thread is still logging then: with the writer held up they would fill the ring and hold the end back.
// At a normal exit the threads still logging log on after the log's exit routine, and the child exits
// with 9 if any of that reached the file, where the end could cut it.
// "line-breaks", with a message as third argument, logs the message once and exits.

#include "app/crashhandlersetup.h"
#include "core/appsettings.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QFile>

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
#include <sys/stat.h>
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

// The log file's descriptor once it is open, -1 before.
std::atomic<int> g_logFile { -1 };
// Whether its next write is held, and the thread held in it (0 until one is).
std::atomic<bool> g_holdNextWrite { false };
std::atomic<pid_t> g_heldWriter { 0 };
// Once the log's exit routine has run: how many writes the file had since.
std::atomic<bool> g_logEnded { false };
std::atomic<int> g_lateWrites { 0 };
// Lines that each of the threads still logging has logged.
std::atomic<int> g_runningLines[kRunningThreads] {};

// The descriptor that this process has the file open with, -1 when none.
int descriptorOf(const QString& path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return -1;
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat open {};
        if (::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
            return fd;
    }
    return -1;
}

} // namespace

// Every write of this process comes here before the C library's: of the log file's, the one to hold
// writes the first half of what it was given, a line cut in two, and stays there. Async-signal-safe.
extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    if (fd < 0 || fd != g_logFile.load())
        return ::syscall(SYS_write, fd, data, size);
    if (g_logEnded.load())
        g_lateWrites.fetch_add(1);
    bool hold = true;
    if (size > 1 && g_holdNextWrite.compare_exchange_strong(hold, false)) {
        const auto* bytes = static_cast<const char*>(data);
        size_t cut = size / 2;
        if (bytes[cut - 1] == '\n')
            --cut;
        if (::syscall(SYS_write, fd, data, cut) == ssize_t(cut)) {
            g_heldWriter.store(pid_t(::syscall(SYS_gettid)));
            for (;;)
                ::pause();
        }
        return -1;
    }
    return ::syscall(SYS_write, fd, data, size);
}

namespace {

// Registered before the log's own exit routine, so that it runs after it. A thread held up in the
// middle of a line holds the other's lines in the ring: each thread logs on a while.
void logOnPastTheEnd()
{
    g_logEnded.store(true);
    for (std::atomic<int>& lines : g_runningLines) {
        const int from = lines.load();
        while (lines.load() < from + 100)
            std::this_thread::yield();
    }
    if (g_lateWrites.load() > 0)
        ::_exit(9);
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
    const bool fileWriteHeld = std::strcmp(option, "file-write-held") == 0;
    // Before the first line: the writer looks for a reader of standard error when it starts.
    const int terminal = writerHeldUp ? takeTerminalForStandardError() : -1;
    if (writerHeldUp && terminal < 0)
        return 6;
    if (std::strcmp(argv[2], "exit") == 0)
        std::atexit(logOnPastTheEnd);
    const rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    qInstallMessageHandler(Logging::messageHandler);
    QCoreApplication app(argc, argv);
    const QString dataPath = QString::fromLocal8Bit(argv[1]);
    const QString logFilePath = Logging::initLogFile(dataPath, nullptr);
    if (logFilePath.isEmpty())
        return 3;
    // "line-breaks <message>": the message is logged once, and the child ends.
    if (argc == 4 && std::strcmp(argv[2], "line-breaks") == 0) {
        qInfo().noquote() << QString::fromUtf8(argv[3]);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[3], "crash-handler") == 0) {
        AppSettings settings(dataPath + QStringLiteral("/settings.ini"));
        if (!setUpCrashHandler(dataPath, { { "halvard.log", logFilePath.toStdString() } }, settings))
            return 5;
        Logging::installFatalSignalHandlers();
    }
    if (stuckPastGuard)
        Logging::setFatalSignalWait(std::chrono::milliseconds(300));
    g_logFile.store(descriptorOf(logFilePath));
    if (g_logFile.load() < 0)
        return 8;
    g_holdNextWrite.store(fileWriteHeld);

    std::vector<std::thread> finished;
    for (int t = 0; t < kFinishedThreads; ++t)
        finished.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                qInfo("finished thread=%d line=%d", t, i);
        });
    for (std::thread& thread : finished)
        thread.join();

    // These are still logging when the process ends.
    const int runningThreads = writerHeldUp || fileWriteHeld ? 0 : kRunningThreads;
    std::atomic<int> started { 0 };
    for (int t = 0; t < runningThreads; ++t)
        std::thread([t, &started] {
            started.fetch_add(1);
            for (int i = 0;; ++i) {
                qInfo("running thread=%d line=%d", t, i);
                g_runningLines[t].fetch_add(1);
            }
        }).detach();
    while (started.load() < runningThreads)
        std::this_thread::yield();
    pid_t writer = 0;
    if (writerHeldUp || fileWriteHeld) {
        // Far more than a terminal holds went to it: the writer stops there (or in its file's write).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while ((writer = fileWriteHeld ? g_heldWriter.load() : threadWritingStandardError()) == 0) {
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
        if (drainInterrupted || fileWriteHeld) {
            ::syscall(SYS_tgkill, ::getpid(), writer, signal);
            // The process ends on the writer's thread.
            for (;;)
                ::pause();
        }
        ::raise(signal);
    }
    return 4;
}
