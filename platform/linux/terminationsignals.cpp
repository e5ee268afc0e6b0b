/*
 * Turns SIGTERM and SIGINT into an ordinary callback on the Qt event loop. The signal handler only
 * writes the signal number to a socket pair, and a notifier on the other end reads it and makes
 * the call.
 */
#include "platform/terminationsignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTerminationSignals, "TerminationSignals")

namespace Platform {

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    // The interrupted code may be about to read errno, and write can change it.
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

void installTerminationHandler(std::function<void()> onTermination)
{
    // A second call returns here, so the first callback stays in place.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onTermination = std::move(onTermination)] {
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1) {
            qCInfo(lcTerminationSignals) << "termination signal received:" << int(byte);
            onTermination();
        }
    });
    // Installed last, because onSignal needs the open socket pair.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace Platform
