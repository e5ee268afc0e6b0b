/*
 * Writes to a file under an exclusive advisory lock that lasts as long as the file is open. A
 * second opener that also uses flock gets SharingViolation instead of waiting.
 */
#include "platform/filesharing.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

SharedWriteFile::~SharedWriteFile()
{
    close();
}

SharedWriteFile::OpenResult SharedWriteFile::open(const QString& path)
{
    close();
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        // There is no O_TRUNC, since the file may belong to a writer that holds the lock. Existing
        // content stays, and writing starts at offset 0 unless seekToEnd is called.
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return OpenResult::Failed;
    }
    int locked = -1;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? OpenResult::SharingViolation : OpenResult::Failed;
    }
    m_fd = fd;
    return OpenResult::Opened;
}

bool SharedWriteFile::seekToEnd()
{
    return m_fd >= 0 && lseek(m_fd, 0, SEEK_END) >= 0;
}

qint64 SharedWriteFile::write(const QByteArray& data)
{
    if (m_fd < 0) {
        return -1;
    }
    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(m_fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // After a partial write the count so far is returned: with 40 of 100 bytes written
            // before an error the result is 40, and -1 only if none were.
            return written > 0 ? written : -1;
        }
        written += n;
    }
    return written;
}

void SharedWriteFile::close()
{
    if (m_fd >= 0) {
        // Closing the descriptor releases the lock.
        ::close(m_fd);
        // Reset so that a repeated close, as from the destructor, cannot close a reused descriptor
        // number.
        m_fd = -1;
    }
}

} // namespace Platform
