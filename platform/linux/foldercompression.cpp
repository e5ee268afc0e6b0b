/*
 * Turns on a folder's compression through its inode flags: it reads them, changes one bit, writes
 * them back and checks the result.
 */
#include "platform/foldercompression.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Platform {

FolderCompressionResult setFolderCompression(const QString& path, bool compress)
{
    // O_DIRECTORY makes a path to a regular file end in OpenFailed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FolderCompressionResult::OpenFailed;

    int flags = 0;
    // File systems without inode flags fail here, and the result is then CompressFailed.
    const bool flagsRead = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (flagsRead && (flags & FS_COMPR_FL)) {
        ::close(fd);
        return FolderCompressionResult::AlreadyCompressed;
    }
    bool applied = false;
    if (flagsRead) {
        // The other flags are carried over, because the set request replaces the whole word.
        const int wanted = compress ? (flags | FS_COMPR_FL) : (flags & ~FS_COMPR_FL);
        applied = wanted == flags || ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
        // Some file systems accept the request without keeping the flag.
        if (applied && compress) {
            int now = 0;
            applied = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0 && (now & FS_COMPR_FL);
        }
    }
    ::close(fd);
    return applied ? FolderCompressionResult::Ok : FolderCompressionResult::CompressFailed;
}

} // namespace Platform
