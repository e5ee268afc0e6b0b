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
    const QByteArray fallback = "/tmp/halvard-" + QByteArray::number(::geteuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) {
        qCCritical(lcLocalIpc) << "cannot create the socket folder:" << std::strerror(errno);
        return QString();
    }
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

} // namespace Platform
