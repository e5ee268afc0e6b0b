#include "crashhandler/dumpstore.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDumpStore, "DumpStore")

namespace CrashHandler {

namespace {

constexpr qsizetype kIdLength = 36;

bool isDumpId(QByteArrayView id)
{
    if (id.size() != kIdLength)
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool isRegularWithinBound(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_size >= 0 && info.st_size <= DumpStore::kMaximumFileSize;
}

} // namespace

DumpFileName DumpFileName::classify(const QByteArray& fileName)
{
    DumpFileName result;
    if (fileName.size() <= kIdLength + 1 || fileName[kIdLength] != '.' || !isDumpId(fileName.first(kIdLength)))
        return result;
    const QByteArray rest = fileName.mid(kIdLength + 1);
    if (rest.contains('/') || rest.contains('\0'))
        return result;
    result.id = fileName.first(kIdLength);
    if (rest == "dmp") {
        result.kind = Kind::Dump;
    } else if (rest == "dmp.partial") {
        result.kind = Kind::Partial;
    } else {
        result.kind = Kind::Attachment;
        result.attachmentName = rest;
    }
    return result;
}

DumpStore::DumpStore(const QString& folder)
    : folder(folder)
{
}

DumpStore::~DumpStore()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DumpStore::open()
{
    const QFileInfo info(folder);
    if (!QDir().mkpath(info.path()))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    // mkdir never follows a link in the last component, and the open below refuses one.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcDumpStore) << "the dump folder cannot be created:" << folder << ::strerror(errno);
        return false;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcDumpStore) << "the dump folder is a link or no folder, not used:" << folder;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        qCWarning(lcDumpStore) << "the dump folder is not the user's own, not used:" << folder;
        ::close(fd);
        return false;
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ::close(fd);
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return true;
}

QList<DumpStore::Entry> DumpStore::entries() const
{
    QList<Entry> result;
    if (m_fd < 0)
        return result;
    // A description of its own, so that each listing starts at the folder's first entry.
    const int listFd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return result;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const DumpFileName kind = DumpFileName::classify(name);
        if (kind.kind == DumpFileName::Kind::Foreign)
            continue;
        struct stat info;
        if (::fstatat(m_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!isRegularWithinBound(info)) {
            qCWarning(lcDumpStore) << "skipped, not a regular file or too large:" << QFile::decodeName(name);
            continue;
        }
        result.append({QFile::decodeName(name), kind, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    return result;
}

QList<DumpStore::Dump> DumpStore::dumps() const
{
    QList<Dump> list;
    for (const Entry& entry : entries()) {
        if (entry.name.kind == DumpFileName::Kind::Dump)
            list.append({entry.fileName, entry.name.id, entry.modifiedNs});
    }
    std::sort(list.begin(), list.end(), [](const Dump& a, const Dump& b) {
        return a.modifiedNs != b.modifiedNs ? a.modifiedNs < b.modifiedNs : a.fileName < b.fileName;
    });
    return list;
}

QList<QPair<QString, QString>> DumpStore::attachments(const Dump& dump) const
{
    QList<QPair<QString, QString>> result;
    for (const Entry& entry : entries()) {
        if (entry.name.kind == DumpFileName::Kind::Attachment && entry.name.id == dump.id)
            result.append({entry.fileName, QFile::decodeName(entry.name.attachmentName)});
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<QByteArray> DumpStore::read(const QString& fileName) const
{
    if (m_fd < 0)
        return std::nullopt;
    // Not blocking: a pipe put in a file's place between the listing and here must not stall the start.
    const int fd = ::openat(m_fd, QFile::encodeName(fileName).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<QByteArray> content;
    if (::fstat(fd, &info) == 0 && isRegularWithinBound(info)) {
        QByteArray buffer(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype done = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data() + done, size_t(buffer.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
            if (done == buffer.size())
                break;
        }
        // A file that grew past its size since the check is left alone.
        if (done <= info.st_size) {
            buffer.truncate(done);
            content = buffer;
        }
    }
    ::close(fd);
    return content;
}

void DumpStore::removeFile(const QString& fileName) const
{
    ::unlinkat(m_fd, QFile::encodeName(fileName).constData(), 0);
}

void DumpStore::remove(const Dump& dump) const
{
    for (const auto& attachment : attachments(dump))
        removeFile(attachment.first);
    removeFile(dump.fileName);
}

void DumpStore::tidy() const
{
    QList<Dump> whole = dumps();
    while (whole.size() > kMaximumDumps)
        remove(whole.takeFirst());
    QSet<QByteArray> kept;
    for (const Dump& dump : whole)
        kept.insert(dump.id);
    for (const Entry& entry : entries()) {
        if (!kept.contains(entry.name.id))
            removeFile(entry.fileName);
    }
}

} // namespace CrashHandler
