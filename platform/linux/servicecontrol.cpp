/*
 * Registers, starts and controls services without a central manager, through three files per
 * service in one directory: a .service registration, a .control socket and a .status log. The
 * starter spawns the registered command, sends the arguments over a socket pair and waits for a
 * ready byte. In the spawned process runDispatcher takes up that channel, opens the control
 * socket, runs the service body on a second thread and serves control requests on the calling one.
 * A mutex guards the state these two threads share.
 */
#include "platform/servicecontrol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "detachedspawn.h"

#ifndef HALVARD_SERVICE_DIR
#define HALVARD_SERVICE_DIR "/etc/halvard/services"
#endif

namespace Platform::ServiceControl {

namespace {

// Must agree with the literal 3 in HLVD_SERVICE_CHANNEL_FD, which startService sets and
// runDispatcher checks.
constexpr int ChannelFd = 3;
constexpr int StartTimeoutMs = 10000;
constexpr int ControlTimeoutMs = 5000;
constexpr char ReadyByte = 'R';
// Both limits are enforced by the receiver, before it allocates anything for the value.
constexpr quint32 MaximumArguments = 1024;
constexpr quint32 MaximumArgumentBytes = 65536;

struct Registration
{
    QStringList commandLine;
    QStringList environment;
};

// The name becomes part of a file name, so the slash is not an allowed character, and a leading
// dot, and with it "..", is refused.
bool isValidName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,200}$"));
    return pattern.match(name).hasMatch() && !name.startsWith(QLatin1Char('.'));
}

QString pathOf(const QString& name, const char* suffix)
{
    return QDir(serviceDirectory()).filePath(name + QLatin1String(suffix));
}

// Broken JSON needs no check of its own: it parses to an empty object, which gives an empty
// command line and so no registration.
std::optional<Registration> readRegistration(const QString& name)
{
    if (!isValidName(name) || serviceDirectory().isEmpty()) {
        return std::nullopt;
    }
    QFile file(pathOf(name, ".service"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    Registration registration;
    for (const QJsonValue& value : root.value(QStringLiteral("commandLine")).toArray()) {
        registration.commandLine.append(value.toString());
    }
    const QJsonObject environment = root.value(QStringLiteral("environment")).toObject();
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        registration.environment.append(it.key() + QLatin1Char('=') + it.value().toString());
    }
    if (registration.commandLine.isEmpty() || !QFileInfo(registration.commandLine.first()).isAbsolute()) {
        return std::nullopt;
    }
    return registration;
}

// Also true on hang-up or error, which poll reports unasked; the read that follows finds out
// which. An interrupted poll starts again with the full timeout.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd entry { fd, events, 0 };
    int result;
    do {
        result = poll(&entry, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer into a
// false result instead of a SIGPIPE. Because of send, fd must be a socket.
bool writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// The timeout covers each wait for data, not the whole read. End of stream before size bytes
// counts as failure.
bool readAll(int fd, void* data, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        if (!waitFor(fd, POLLIN, timeoutMs)) {
            return false;
        }
        const ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Returns a descriptor the caller must close, or -1. startService takes a successful connection as
// the sign that the service already runs.
int connectControl(const QString& name)
{
    const QByteArray path = QFile::encodeName(pathOf(name, ".control"));
    sockaddr_un address {};
    // Strictly shorter, so that the zeroed address keeps a terminator: with Linux's 108-byte
    // sun_path the longest path is 107 bytes.
    if (size_t(path.size()) >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The running service of this process (one at most).
struct RunningService
{
    // Guards the other three fields. It is not recursive, so it must not be held while the handler
    // runs.
    std::mutex mutex;
    QString name;
    QString statusPath;
    ControlHandler handler;
};

RunningService& runningService()
{
    static RunningService service;
    return service;
}

// Writes five numbers in the order reportedStatuses reads them. Appending keeps earlier states, so
// a reader gets the whole sequence.
bool appendStatus(const QString& path, const Status& status)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    const QByteArray line = QByteArray::number(status.state) + ' ' + QByteArray::number(status.controlsAccepted) + ' '
        + QByteArray::number(status.win32ExitCode) + ' ' + QByteArray::number(status.checkPoint) + ' '
        + QByteArray::number(status.waitHint) + '\n';
    return file.write(line) == line.size();
}

// Mirrors what startService writes: a count, then a size and UTF-8 bytes for each argument, with
// numbers in native byte order as both ends share one machine. For { "a", "bc" } that is 4 + (4 +
// 1) + (4 + 2) = 15 bytes.
std::optional<QStringList> readStartArguments(int fd)
{
    quint32 count = 0;
    if (!readAll(fd, &count, sizeof count, StartTimeoutMs) || count > MaximumArguments) {
        return std::nullopt;
    }
    QStringList arguments;
    for (quint32 i = 0; i < count; ++i) {
        quint32 size = 0;
        if (!readAll(fd, &size, sizeof size, StartTimeoutMs) || size > MaximumArgumentBytes) {
            return std::nullopt;
        }
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (size > 0 && !readAll(fd, bytes.data(), size, StartTimeoutMs)) {
            return std::nullopt;
        }
        arguments.append(QString::fromUtf8(bytes));
    }
    return arguments;
}

int listenControl(const QString& name)
{
    const QString path = pathOf(name, ".control");
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address {};
    if (size_t(encoded.size()) >= sizeof address.sun_path) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // A socket file left by an earlier run would make bind fail.
    unlink(encoded.constData());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // The umask narrows the new socket file to its owner. It applies to the whole process, so it
    // is put back right after bind.
    const mode_t previous = umask(0077);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(previous);
    if (!bound || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Handles one connection on the dispatcher thread while others wait in the backlog. The probe in
// startService closes without sending, so it fails in readAll and reaches no handler.
void serveControl(int listener)
{
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        return;
    }
    ucred peer {};
    socklen_t length = sizeof peer;
    quint32 control = 0;
    // Admits root and the user this service runs as; the kernel supplies the peer's id, not the
    // peer itself.
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && (peer.uid == 0 || peer.uid == geteuid())
        && readAll(connection, &control, sizeof control, ControlTimeoutMs)) {
        ControlHandler handler;
        {
            // The handler is copied so that it can run unlocked: if it calls setServiceStatus,
            // that takes the same mutex and would otherwise deadlock.
            std::lock_guard lock(runningService().mutex);
            handler = runningService().handler;
        }
        if (handler) {
            handler(control);
        }
        // Sent after the handler returns, so controlService waits for the handler too.
        const quint32 result = 0;
        writeAll(connection, &result, sizeof result);
    }
    close(connection);
}

} // namespace

// Returns an empty string unless the path is absolute and an existing directory; callers test for
// that. The environment variable wins over the built-in path.
QString serviceDirectory()
{
    QString path = qEnvironmentVariable("HLVD_SERVICE_DIR");
    if (path.isEmpty()) {
        path = QStringLiteral(HALVARD_SERVICE_DIR);
    }
    const QFileInfo info(path);
    return info.isAbsolute() && info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}

bool registerService(const QString& name, const QStringList& commandLine, const QMap<QString, QString>& environment)
{
    if (!isValidName(name) || serviceDirectory().isEmpty() || commandLine.isEmpty()) {
        return false;
    }
    QJsonObject env;
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        env.insert(it.key(), it.value());
    }
    const QJsonObject root { { QStringLiteral("commandLine"), QJsonArray::fromStringList(commandLine) },
        { QStringLiteral("environment"), env } };
    // QSaveFile replaces the target only on commit, so a reader does not meet a half-written
    // registration.
    QSaveFile file(pathOf(name, ".service"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson()) >= 0 && file.commit();
}

quint32 openManager()
{
    return serviceDirectory().isEmpty() ? ErrorAccessDenied : 0;
}

quint32 openService(const QString& name)
{
    return readRegistration(name) ? 0 : ErrorServiceDoesNotExist;
}

// Returns 0 only after the child's ready byte, which it sends once its control socket is
// listening.
quint32 startService(const QString& name, const QStringList& arguments)
{
    const auto registration = readRegistration(name);
    if (!registration) {
        return ErrorServiceDoesNotExist;
    }
    if (const int fd = connectControl(name); fd >= 0) {
        close(fd);
        return ErrorServiceAlreadyRunning;
    }
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        return ErrorServiceRequestTimeout;
    }
    Detail::SpawnRequest request;
    request.arguments = registration->commandLine;
    request.environment = registration->environment + QStringList { QStringLiteral("HLVD_SERVICE_CHANNEL_FD=3") };
    request.channelFd = channel[1];
    request.silent = true;
    pid_t id = 0;
    const int error = Detail::spawnDetached(request, &id);
    // With the parent's copy closed, a child that exits ends the stream, and the wait for the
    // ready byte fails at once instead of lasting ten seconds.
    close(channel[1]);
    if (error != 0) {
        close(channel[0]);
        return error == EACCES || error == EPERM ? ErrorAccessDenied : ErrorServiceRequestTimeout;
    }

    bool sent = true;
    const quint32 count = quint32(arguments.size());
    sent = writeAll(channel[0], &count, sizeof count);
    for (const QString& argument : arguments) {
        const QByteArray bytes = argument.toUtf8();
        const quint32 size = quint32(bytes.size());
        // After one failed write sent stays false, and the short circuit skips the remaining
        // writes.
        sent = sent && writeAll(channel[0], &size, sizeof size) && writeAll(channel[0], bytes.constData(), size);
    }
    char ready = 0;
    const bool started = sent && readAll(channel[0], &ready, 1, StartTimeoutMs) && ready == ReadyByte;
    close(channel[0]);
    return started ? 0 : ErrorServiceRequestTimeout;
}

// A handler that runs longer than ControlTimeoutMs gives the caller a timeout even though the
// control was delivered.
quint32 controlService(const QString& name, quint32 control)
{
    if (!readRegistration(name)) {
        return ErrorServiceDoesNotExist;
    }
    const int fd = connectControl(name);
    if (fd < 0) {
        return ErrorServiceNotActive;
    }
    quint32 result = 0;
    const bool answered
        = writeAll(fd, &control, sizeof control) && readAll(fd, &result, sizeof result, ControlTimeoutMs);
    close(fd);
    return answered ? result : ErrorServiceRequestTimeout;
}

QList<Status> reportedStatuses(const QString& name)
{
    QList<Status> statuses;
    if (!isValidName(name)) {
        return statuses;
    }
    QFile file(pathOf(name, ".status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return statuses;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The final newline leaves an empty last piece, which counts as one field and is dropped
        // here.
        if (fields.size() != 5) {
            continue;
        }
        Status status;
        status.state = fields.at(0).toUInt();
        status.controlsAccepted = fields.at(1).toUInt();
        status.win32ExitCode = fields.at(2).toInt();
        status.checkPoint = fields.at(3).toUInt();
        status.waitHint = fields.at(4).toUInt();
        statuses.append(status);
    }
    return statuses;
}

// Blocks until serviceMain returns. It needs the channel from startService, and returns false
// without reading from descriptor 3 if the variable is not set or the descriptor is no socket.
bool runDispatcher(const QString& name, const ServiceMain& serviceMain)
{
    struct stat info
    {
    };
    if (qEnvironmentVariable("HLVD_SERVICE_CHANNEL_FD") != QLatin1String("3") || fstat(ChannelFd, &info) != 0
        || !S_ISSOCK(info.st_mode) || !isValidName(name) || serviceDirectory().isEmpty()) {
        return false;
    }
    const auto startArguments = readStartArguments(ChannelFd);
    if (!startArguments) {
        close(ChannelFd);
        return false;
    }
    const int listener = listenControl(name);
    if (listener < 0) {
        close(ChannelFd);
        return false;
    }
    const QString statusPath = pathOf(name, ".status");
    // Removed before the ready byte, so that the starter does not read states of the previous run.
    QFile::remove(statusPath);
    {
        std::lock_guard lock(runningService().mutex);
        runningService().name = name;
        runningService().statusPath = statusPath;
        runningService().handler = nullptr;
    }
    // The listener and shared state must be in place first, because the starter may send a control
    // as soon as it has this byte.
    const char ready = ReadyByte;
    writeAll(ChannelFd, &ready, 1);
    close(ChannelFd);

    // The poll below has no timeout, so the service thread writes to this pipe to wake it when
    // serviceMain ends.
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        close(listener);
        return false;
    }
    const QStringList arguments = QStringList { name } + *startArguments;
    // The captured references stay valid because the thread is joined before these locals go away.
    std::thread mainThread([&serviceMain, &arguments, &wake] {
        serviceMain(arguments);
        const char done = 1;
        (void)!write(wake[1], &done, 1);
    });
    while (true) {
        pollfd entries[2] = { { listener, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Checked before the listener: once the service body has returned, a waiting control is no
        // longer handed on.
        if (entries[1].revents) {
            break;
        }
        if (entries[0].revents & POLLIN) {
            serveControl(listener);
        }
    }
    mainThread.join();
    close(wake[0]);
    close(wake[1]);
    close(listener);
    unlink(QFile::encodeName(pathOf(name, ".control")).constData());
    // An empty name makes registerControlHandler and setServiceStatus refuse later calls.
    std::lock_guard lock(runningService().mutex);
    runningService().name.clear();
    runningService().handler = nullptr;
    return true;
}

// Returns the handle 1, or 0 if name is not the service running here. One service per process
// makes a constant enough. Registering again replaces the handler.
quint32 registerControlHandler(const QString& name, const ControlHandler& handler)
{
    std::lock_guard lock(runningService().mutex);
    if (runningService().name.isEmpty() || runningService().name != name) {
        return 0;
    }
    runningService().handler = handler;
    return 1;
}

bool setServiceStatus(quint32 handle, const Status& status)
{
    QString path;
    {
        std::lock_guard lock(runningService().mutex);
        if (handle != 1 || runningService().name.isEmpty()) {
            return false;
        }
        // Copied under the lock so that the file is written outside it and does not hold up a
        // control.
        path = runningService().statusPath;
    }
    return appendStatus(path, status);
}

} // namespace Platform::ServiceControl
