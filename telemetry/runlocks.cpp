#include "telemetry/runlocks.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTelemetryRunLocks, "TelemetryRunLocks")

namespace Telemetry {

namespace {

// Locks of the open file description, not of the process: another instance in the same process
// sees them, and closing some other descriptor of the file does not drop them.
flock runByte(qint64 runId, short type)
{
    flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(runId);
    lock.l_len = 1;
    lock.l_pid = 0;
    return lock;
}

} // namespace

RunLocks::RunLocks(const QString& directory)
{
    const QByteArray path = QFile::encodeName(directory + QLatin1Char('/') + fileName());
    do {
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        qCWarning(lcTelemetryRunLocks).nospace() << "open: failed, error=" << ::strerror(errno);
        return;
    }
    flock shared = runByte(0, F_RDLCK);
    while (::fcntl(m_fd, F_OFD_SETLK, &shared) != 0 && errno == EINTR) {
    }
}

RunLocks::~RunLocks()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RunLocks::fileName()
{
    return QStringLiteral("telemetry.runs");
}

bool RunLocks::hold(qint64 runId)
{
    if (m_fd < 0 || runId <= 0)
        return false;
    flock lock = runByte(runId, F_WRLCK);
    int result = -1;
    do {
        result = ::fcntl(m_fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        qCWarning(lcTelemetryRunLocks).nospace() << "hold: failed, run=" << runId << ", error=" << ::strerror(errno);
    return result == 0;
}

bool RunLocks::isRunning(qint64 runId) const
{
    if (m_fd < 0)
        return true;
    flock lock = runByte(runId, F_WRLCK);
    if (::fcntl(m_fd, F_OFD_GETLK, &lock) != 0)
        return true;
    return lock.l_type != F_UNLCK;
}

bool RunLocks::isAlone() const
{
    if (m_fd < 0)
        return false;
    // The whole file: any lock of another holder conflicts with this one.
    flock lock = runByte(0, F_WRLCK);
    lock.l_len = 0;
    if (::fcntl(m_fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type == F_UNLCK;
}

} // namespace Telemetry
