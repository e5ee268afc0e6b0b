/*
 * Starts a program that outlives and is independent of the caller, by forking twice. The first
 * child opens a new session, forks the program's process, reports its id and exits; the caller
 * reaps that child, and the grandchild is adopted by init or a subreaper. Both write to one
 * close-on-exec pipe, which also carries the errno of a failed exec back to the caller.
 */
#include "detachedspawn.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Platform::Detail {

namespace {

struct CStrings
{
    explicit CStrings(const QStringList& texts)
    {
        for (const QString& text : texts) {
            storage.push_back(text.toLocal8Bit());
        }
        // Pointers are taken once storage has stopped growing. They point into its byte arrays, so
        // this object must live until execve has used them.
        for (QByteArray& bytes : storage) {
            pointers.push_back(bytes.data());
        }
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;
};

bool readFully(int fd, void* buffer, size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Only async-signal-safe calls from here on: the caller may have other threads.
[[noreturn]] void runGrandchild(const SpawnRequest& request, char* const* argv, char* const* envp, int reportFd)
{
    // Blocked and ignored signals are inherited across exec, so both are reset; otherwise the
    // program would start with the caller's choices.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);

    const int nullFd = open("/dev/null", O_RDWR);
    if (nullFd >= 0) {
        dup2(nullFd, 0);
        if (request.silent) {
            dup2(nullFd, 1);
            dup2(nullFd, 2);
        }
    }
    if (request.channelFd >= 0) {
        // dup2 from 3 to 3 does nothing and would leave a close-on-exec flag set, so the flag is
        // cleared by hand.
        if (request.channelFd == 3) {
            fcntl(3, F_SETFD, 0);
        } else {
            dup2(request.channelFd, 3);
        }
    }
    int error = 0;
    if (request.uid) {
        // The user is switched last, because after giving up root the process may no longer change
        // its groups.
        if (setgroups(0, nullptr) != 0 || setgid(request.gid) != 0 || setuid(*request.uid) != 0) {
            error = errno;
        }
    }
    if (error == 0) {
        execve(argv[0], argv, envp);
        error = errno;
    }
    (void)!write(reportFd, &error, sizeof error);
    // _exit skips exit handlers and does not flush stdio buffers copied from the caller.
    _exit(127);
}

} // namespace

int spawnDetached(const SpawnRequest& request, pid_t* processId)
{
    // execve does not search PATH, so a bare program name is turned down before forking.
    if (request.arguments.isEmpty() || !request.arguments.first().startsWith(QLatin1Char('/'))) {
        return ENOENT;
    }
    // Both vectors are built before fork, since allocating memory in the child could deadlock on a
    // lock held by another thread.
    const CStrings argv(request.arguments);
    const CStrings env(request.environment.value_or(QStringList()));
    char* const* envp = request.environment ? env.pointers.data() : environ;

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            _exit(1);
        }
        if (grandchild == 0) {
            runGrandchild(request, argv.pointers.data(), envp, report[1]);
        }
        const qint64 id = grandchild;
        (void)!write(report[1], &id, sizeof id);
        _exit(0);
    }
    // The caller's own write end must go, or the reads below would never see end of file.
    close(report[1]);
    qint64 id = 0;
    int result = 0;
    if (!readFully(report[0], &id, sizeof id)) {
        result = ECHILD;
    } else {
        int execError = 0;
        // A successful exec closes the last write end, so this read comes back short and result
        // stays 0.
        if (readFully(report[0], &execError, sizeof execError)) {
            result = execError;
        }
    }
    close(report[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    if (result == 0 && processId) {
        *processId = pid_t(id);
    }
    return result;
}

} // namespace Platform::Detail
