/*
 * Provides Unix domain sockets for talking to processes of the same user. localServerName() places
 * a service name in a private folder, listenLocalSocket() binds a non-blocking listener to such a
 * path, and acceptLocalConnection() takes connections from it one at a time. isPeerSameUser() then
 * tells whether the other end runs under this process's effective user. Descriptors are handed to
 * the caller, who has to close them.
 */
#include "platform/localipc.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLocalIpc, "LocalIpc")

namespace Platform {

namespace {

// A folder is only used when it is ours and nobody else can enter it.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

} // namespace

QString localSocketFolder()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty()) {
        if (isPrivateFolder(QFile::encodeName(runtimeDir)))
            return QDir::cleanPath(runtimeDir);
        qCWarning(lcLocalIpc) << "XDG_RUNTIME_DIR is not a private folder of this user, using a folder under /tmp";
    }
    // For effective user 1000 this gives /tmp/halvard-1000, so users do not share a folder.
    const QByteArray fallback = "/tmp/halvard-" + QByteArray::number(::geteuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) {
        qCCritical(lcLocalIpc) << "cannot create the socket folder:" << std::strerror(errno);
        return QString();
    }
    // EEXIST does not say what exists or who owns it. This check refuses a plain file, a symbolic
    // link, another user's folder, or a mode such as 0750, where 0750 & 0077 leaves 0050.
    if (!isPrivateFolder(fallback)) {
        qCCritical(lcLocalIpc) << "the socket folder" << fallback << "is not private to this user";
        return QString();
    }
    return QFile::decodeName(fallback);
}

QString localServerName(const QString& serviceName)
{
    const QString folder = localSocketFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + serviceName;
}

// The limit is in bytes of the encoded path, not in QString characters. One byte is kept for the
// terminating zero that the zeroed sun_path supplies in listenLocalSocket().
int maximumLocalServerNameLength()
{
    return int(sizeof(sockaddr_un::sun_path)) - 1;
}

bool isPeerSameUser(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        qCWarning(lcLocalIpc) << "cannot read the peer's credentials:" << std::strerror(errno);
        return false;
    }
    return credentials.uid == ::geteuid();
}

qintptr listenLocalSocket(const QString& path, QString* errorText)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= qsizetype(sizeof(address.sun_path))) {
        *errorText = QStringLiteral("invalid socket path");
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *errorText = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // The mode of the socket file comes from the socket's own mode at bind time.
    if (::fchmod(fd, 0600) != 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        *errorText = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

AcceptResult acceptLocalConnection(qintptr listener)
{
    AcceptResult result;
    int fd = -1;
    do {
        fd = ::accept4(int(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        result.status = AcceptStatus::Accepted;
        result.descriptor = fd;
        return result;
    }
    // Saved at once, because the string conversion below may change errno.
    const int error = errno;
    result.errorText = QString::fromLocal8Bit(std::strerror(error));
    // An empty queue is normal for a non-blocking listener, so it is kept apart from real
    // failures.
    if (error == EAGAIN || error == EWOULDBLOCK)
        result.status = AcceptStatus::NoneWaiting;
    else if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
        result.status = AcceptStatus::OutOfResources;
    else
        result.status = AcceptStatus::Failed;
    return result;
}

// Negative values are ignored, so the -1 of a failed listenLocalSocket() may be passed. The socket
// file stays on disk, and a later bind to that path fails while it exists.
void closeLocalSocket(qintptr descriptor)
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

} // namespace Platform
