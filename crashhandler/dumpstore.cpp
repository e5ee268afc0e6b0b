#include "crashhandler/dumpstore.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QHash>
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

// A file with another name elsewhere (a hard link) may be someone else's: it is neither read, sent
// nor removed.
bool isOwnRegularWithinBound(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_size >= 0
        && info.st_size <= DumpStore::kMaximumFileSize;
}

qint64 modifiedNs(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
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
    : DumpStore(folder, Limits {})
{
}

DumpStore::DumpStore(const QString& folder, const Limits& limits)
    : folder(folder)
    , m_limits(limits)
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

DumpStore::Listing DumpStore::list() const
{
    Listing listing;
    if (m_fd < 0)
        return listing;
    // A description of its own, so that the listing starts at the folder's first entry.
    const int listFd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return listing;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const DumpFileName kind = DumpFileName::classify(name);
        if (kind.kind == DumpFileName::Kind::Foreign)
            continue;
        // What is never used (links, other kinds of file, files over the bound) stays in the folder
        // for good: it does not count towards the cut, or enough of it would hold every dump back.
        // The folder's own record tells most of it without a look at the file.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) {
            ++listing.skipped;
            continue;
        }
        struct stat info;
        if (::fstatat(m_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!isOwnRegularWithinBound(info)) {
            ++listing.skipped;
            continue;
        }
        if (listing.entries.size() == m_limits.listedEntries) {
            listing.cut = true;
            break;
        }
        listing.entries.append({QFile::decodeName(name), kind, modifiedNs(info), qint64(info.st_size)});
    }
    ::closedir(dir);
    return listing;
}

QList<DumpStore::Dump> DumpStore::tidy()
{
    const Listing listing = list();
    QList<Dump> whole;
    QHash<QByteArray, qsizetype> byId;
    for (const Entry& entry : listing.entries) {
        if (entry.name.kind != DumpFileName::Kind::Dump)
            continue;
        byId.insert(entry.name.id, whole.size());
        whole.append({entry.fileName, entry.name.id, entry.modifiedNs, entry.size, {}});
    }
    for (const Entry& entry : listing.entries) {
        const auto owner = byId.constFind(entry.name.id);
        if (entry.name.kind != DumpFileName::Kind::Attachment || owner == byId.cend())
            continue;
        Dump& dump = whole[*owner];
        dump.attachments.append({entry.fileName, QFile::decodeName(entry.name.attachmentName)});
        dump.totalBytes += entry.size;
    }
    std::sort(whole.begin(), whole.end(), [](const Dump& a, const Dump& b) {
        return a.modifiedNs != b.modifiedNs ? a.modifiedNs < b.modifiedNs : a.fileName < b.fileName;
    });
    for (Dump& dump : whole)
        std::sort(dump.attachments.begin(), dump.attachments.end(),
                  [](const Attachment& a, const Attachment& b) { return a.fileName < b.fileName; });

    // The oldest dumps beyond the kept ones go, then whatever belongs to no kept dump (what an
    // interrupted crash left); each file counts against the start's removals.
    int removed = 0;
    int left = 0;
    const auto removeOne = [&](const QString& fileName) {
        if (removed < m_limits.removals && removeFile(fileName))
            ++removed;
        else
            ++left;
    };
    const qsizetype surplus = std::max<qsizetype>(0, whole.size() - kMaximumDumps);
    QSet<QByteArray> kept;
    for (qsizetype i = surplus; i < whole.size(); ++i)
        kept.insert(whole[i].id);
    for (const Entry& entry : listing.entries) {
        if (kept.contains(entry.name.id))
            continue;
        // After a cut listing, an attachment whose dump was not seen may belong to one further on: it
        // stays while that dump is there. One that belongs to no dump goes, as it would after a whole
        // listing, so that such files cannot keep every listing cut.
        if (listing.cut && entry.name.kind == DumpFileName::Kind::Attachment && !byId.contains(entry.name.id)
            && hasDump(entry.name.id))
            continue;
        removeOne(entry.fileName);
    }
    whole.remove(0, surplus);

    // After a cut listing a dump's attachments may not all have been seen: nothing is sent until a
    // start sees the whole folder.
    QList<Dump> toSend;
    int tooLarge = 0;
    for (const Dump& dump : whole) {
        if (dump.totalBytes > m_limits.dumpBytes)
            ++tooLarge;
        else if (!listing.cut && toSend.size() < m_limits.uploads)
            toSend.append(dump);
    }
    qCInfo(lcDumpStore).nospace() << "crash folder: dumps=" << whole.size() << ", skipped=" << listing.skipped
                                  << ", too large=" << tooLarge << ", removed=" << removed << ", left=" << left
                                  << (listing.cut ? ", listing cut, the rest waits for the next start" : "");
    return toSend;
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
    if (::fstat(fd, &info) == 0 && isOwnRegularWithinBound(info)) {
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

bool DumpStore::hasDump(const QByteArray& id) const
{
    struct stat info;
    return ::fstatat(m_fd, (id + ".dmp").constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && isOwnRegularWithinBound(info);
}

bool DumpStore::removeFile(const QString& fileName) const
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat info;
    // Listed as the writer's own, but checked again: a name swapped for a link since is left alone.
    if (::fstatat(m_fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !isOwnRegularWithinBound(info))
        return false;
    return ::unlinkat(m_fd, name.constData(), 0) == 0;
}

void DumpStore::remove(const Dump& dump) const
{
    for (const Attachment& attachment : dump.attachments)
        removeFile(attachment.fileName);
    removeFile(dump.fileName);
}

} // namespace CrashHandler
