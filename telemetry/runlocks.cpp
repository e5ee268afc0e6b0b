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

bool setLock(int fd, flock lock)
{
    int result = -1;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

RunLocks::RunLocks(const QString& directory)
    : m_directory(directory)
{
    openFile();
}

RunLocks::~RunLocks()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RunLocks::openFile()
{
    const QByteArray path = QFile::encodeName(m_directory + QLatin1Char('/') + fileName());
    do {
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        // Said once; the file is asked for again later.
        if (!m_openFailed)
            qCWarning(lcTelemetryRunLocks).nospace() << "open: failed, error=" << ::strerror(errno);
        m_openFailed = true;
        return;
    }
    m_shared = setLock(m_fd, runByte(0, F_RDLCK));
}

QString RunLocks::fileName()
{
    return QStringLiteral("telemetry.runs");
}

bool RunLocks::hold(qint64 runId)
{
    if (runId <= 0)
        return false;
    m_run = runId;
    m_runHeld = m_fd >= 0 && setLock(m_fd, runByte(runId, F_WRLCK));
    if (!m_runHeld)
        qCWarning(lcTelemetryRunLocks).nospace() << "hold: failed, run=" << runId << ", error=" << ::strerror(errno);
    return m_runHeld;
}

void RunLocks::release(qint64 runId)
{
    if (m_fd >= 0 && runId > 0)
        setLock(m_fd, runByte(runId, F_UNLCK));
    if (runId == m_run) {
        m_run = 0;
        m_runHeld = false;
    }
}

bool RunLocks::retake()
{
    if (m_fd < 0)
        openFile();
    else if (!m_shared)
        m_shared = setLock(m_fd, runByte(0, F_RDLCK));
    if (m_fd >= 0 && m_run > 0 && !m_runHeld)
        m_runHeld = setLock(m_fd, runByte(m_run, F_WRLCK));
    return isRegistered();
}

RunLocks::RunState RunLocks::runState(qint64 runId) const
{
    if (m_fd < 0)
        return RunState::Unknown;
    flock lock = runByte(runId, F_WRLCK);
    if (::fcntl(m_fd, F_OFD_GETLK, &lock) != 0)
        return RunState::Unknown;
    if (lock.l_type == F_UNLCK)
        return RunState::Ended;
    // A console marks its run with a write lock on that one byte and nothing else: no other holder
    // can have a lock on the byte beside it.
    const bool mark = lock.l_type == F_WRLCK && lock.l_start == off_t(runId) && lock.l_len == 1;
    return mark ? RunState::Running : RunState::Unknown;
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
