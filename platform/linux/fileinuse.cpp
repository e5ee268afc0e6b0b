/*
 * Uses advisory flock locks to tell whether a file is in use: users hold a shared lock, and
 * removal needs the exclusive one.
 */
#include "platform/fileinuse.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

namespace {

int lockNonBlocking(int fd, int operation)
{
    int locked = -1;
    do {
        locked = ::flock(fd, operation | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    return locked;
}

} // namespace

bool markInUse(int descriptor)
{
    // The lock belongs to the open file, so the mark lasts until this descriptor and its
    // duplicates are closed.
    return descriptor >= 0 && lockNonBlocking(descriptor, LOCK_SH) == 0;
}

RemoveResult removeUnlessInUse(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return ::unlink(native.constData()) == 0 ? RemoveResult::Removed : RemoveResult::Failed;
    // Held while unlinking, so that nobody can mark it in use in between.
    if (lockNonBlocking(fd, LOCK_EX) != 0) {
        // errno is evaluated before close, which may overwrite it.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? RemoveResult::InUse : RemoveResult::Failed;
    }
    const bool removed = ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed ? RemoveResult::Removed : RemoveResult::Failed;
}

} // namespace Platform
