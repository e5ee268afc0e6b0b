/*
 * Carries out Win32-style file and folder operations with Linux calls. UTF-16 paths become UTF-8
 * bytes on the way in and are converted back on the way out, and fail or failPath turn an errno
 * into the thread's last-error value. JQVSysCreateFileW emulates share modes with advisory locks
 * that last as long as the handle, so handles must go back through JQVCloseFile. Copies and moves
 * between file systems share copyReplacing, a search keeps its position in a JQVFindState until
 * JQVFindClose, and deletion with undo goes through moveToTrash.
 */
#include "runtime/jqvfilesystem.h"

#include "runtime/jqvencoding.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvtime.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// State behind a find handle: JQVSysFindFirstFileW allocates it, JQVFindClose closes the directory
// and deletes it.
struct JQVFindState
{
    DIR* dir;
    std::string folder;
    std::string pattern;
};

namespace {

// Four bytes far past any data carry the sharing state of the runtime's own opens: a shared lock
// on a byte says "someone reads", "writes", "denies reading", "denies writing".
constexpr off_t kShareBase = 0x7FFFFFFFFFFFFF00;
// The values serve both as offsets from kShareBase and as indexes into the arrays of applySharing,
// so the order here and there must agree.
enum ShareByte { kReads = 0, kWrites = 1, kDeniesReading = 2, kDeniesWriting = 3 };

JQVError fail(int err)
{
    return JQVSetLastErrorFromErrno(err);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and "a" gives "." so that the result
// can be opened as a folder.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing entry whose folder is missing too is a missing path (3), not a missing file (2).
JQVError failPath(int err, const std::string& path)
{
    // The parent is looked at just for ENOENT. The error comes in as a parameter because this stat
    // may overwrite errno.
    struct stat st;
    const bool folderMissing = err == ENOENT && stat(parentOf(path).c_str(), &st) != 0;
    return JQVSetLastErrorFromErrnoPath(err, folderMissing);
}

bool lockByte(int fd, short type, int byte, int cmd)
{
    // The zero initialisation matters: open-file-description locks require l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShareBase + byte;
    lock.l_len = 1;
    return fcntl(fd, cmd, &lock) == 0;
}

// True when another open holds the byte.
bool heldElsewhere(int fd, int byte)
{
    // A write lock conflicts with a shared lock of another open, so probing with F_WRLCK finds any
    // holder. F_OFD_GETLK places no lock; it sets l_type to F_UNLCK when nothing conflicts, and
    // this open's own locks do not count. If the query itself fails, the byte is taken as free.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShareBase + byte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

// Takes this open's sharing bytes first and then looks for an opposite one, so that of two opens
// racing each other at least one sees the other.
bool applySharing(int lockFd, bool reads, bool writes, uint32_t share)
{
    // A share flag that is absent is a denial, so a share value of 0 denies both reading and
    // writing to others.
    const bool deniesReading = !(share & JQV_FILE_SHARE_READ);
    const bool deniesWriting = !(share & JQV_FILE_SHARE_WRITE);
    const bool mine[4] = { reads, writes, deniesReading, deniesWriting };
    // These locks belong to the open file description, not to the process, so two opens within one
    // process see each other too. They are shared locks, so many opens can hold the same byte.
    for (int b = 0; b < 4; ++b) {
        if (mine[b])
            lockByte(lockFd, F_RDLCK, b, F_OFD_SETLK);
    }
    // Each role is checked against the byte that contradicts it. If one open reads and shares only
    // reading, it holds bytes 0 and 3; a second open that writes and shares everything holds byte
    // 1, finds byte 3 held and is refused. A refusal leaves the bytes locked until the caller
    // closes the descriptor.
    const int opposite[4] = { kDeniesReading, kDeniesWriting, kReads, kWrites };
    for (int b = 0; b < 4; ++b) {
        if (mine[b] && heldElsewhere(lockFd, opposite[b]))
            return false;
    }
    return true;
}

// Without either access bit the file is opened for reading, as open has to be given one of the
// three modes.
int openMode(uint32_t access)
{
    const bool r = access & JQV_GENERIC_READ;
    const bool w = access & JQV_GENERIC_WRITE;
    return w ? (r ? O_RDWR : O_WRONLY) : O_RDONLY;
}

// A link is described as a link, with the folder attribute added when it leads to a folder. The
// read-only attribute comes from the owner's write bit alone, so mode 0464 counts as read-only;
// links are exempt because their own mode bits say nothing about the target.
uint32_t attributesOf(const struct stat& st, bool link, bool linkToFolder)
{
    uint32_t attributes = 0;
    if (link)
        attributes |= JQV_FILE_ATTRIBUTE_REPARSE_POINT | (linkToFolder ? JQV_FILE_ATTRIBUTE_DIRECTORY : 0);
    else if (S_ISDIR(st.st_mode))
        attributes |= JQV_FILE_ATTRIBUTE_DIRECTORY;
    else
        attributes |= JQV_FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR) && !link)
        attributes |= JQV_FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// Advances the directory to the next entry that matches and can be described. The data is left
// untouched when there is none.
bool fillFind(JQVFindState* find, JQVFindData* data)
{
    while (dirent* entry = readdir(find->dir)) {
        // FNM_PERIOD keeps wildcards from matching a leading dot, so "*.txt" skips ".a.txt". The
        // bare pattern "*" is the exception and lists dot names as well, "." and ".." included.
        if (fnmatch(find->pattern.c_str(), entry->d_name, FNM_PERIOD) != 0
            && !(find->pattern == "*" && entry->d_name[0] == '.'))
            continue;
        struct stat st;
        // An entry may vanish between readdir and this call; it is then passed over instead of
        // ending the search.
        if (fstatat(dirfd(find->dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool link = S_ISLNK(st.st_mode);
        struct stat target;
        // This second query follows the link. It fails for a dangling link, which is still listed,
        // but without the folder attribute.
        const bool linkToFolder
            = link && fstatat(dirfd(find->dir), entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        const std::u16string name = JQVPathFromSystem(entry->d_name);
        // The copy below includes the terminator, so a name of exactly JQV_MAX_PATH units is
        // already too long and is skipped.
        if (name.size() >= JQV_MAX_PATH)
            continue;
        *data = {};
        data->attributes = attributesOf(st, link, linkToFolder);
        data->lastWriteTime = JQVFileTimeFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        data->size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
        std::memcpy(data->name, name.c_str(), (name.size() + 1) * sizeof(char16_t));
        return true;
    }
    return false;
}

// Gives 1 to 65535. Zero is drawn again because JQVSysGetTempFileNameW returns the number and uses
// 0 for failure. Should getrandom not deliver, std::rand fills in.
uint16_t randomNumber()
{
    uint16_t n = 0;
    while (n == 0) {
        if (getrandom(&n, sizeof n, 0) != sizeof n)
            n = static_cast<uint16_t>(std::rand());
    }
    return n;
}

// Writes all of the bytes, across short writes and interruptions.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write just the rest is offered again: with 100 bytes and 60 written, the
        // next round writes 40.
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Creates an empty file of a new name beside the target, never through a link.
int createBeside(const std::string& target, mode_t mode, std::string* name)
{
    const std::string folder = parentOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%04x%04x", randomNumber(), randomNumber());
        *name = folder + "/." + nameOf(target) + suffix;
        const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies the source into a temporary file beside the target and renames it into place, so that
// the target is either the old file or the whole new one.
bool copyReplacing(const std::string& source, const std::string& target, bool replace, bool sync)
{
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failPath(errno, source), false;
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EACCES : errno;
        close(in);
        return fail(err), false;
    }
    std::string temp;
    // Just the nine permission bits are carried over, so set-user-id and similar bits are not
    // copied; the process umask applies as well.
    const int out = createBeside(target, st.st_mode & 0777, &temp);
    if (out < 0) {
        // Saved before close, which may change errno.
        const int err = errno;
        close(in);
        return failPath(err, target), false;
    }
    std::vector<char> buffer(1 << 16);
    int err = 0;
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, buffer.data(), size_t(n)))) {
            err = errno;
            break;
        }
        if (n == 0)
            break;
    }
    // The times are set after the last write, since writing would move the modification time
    // again, and before fsync so that they are flushed with the data. Failing to set them does not
    // fail the copy.
    const timespec times[2] = { st.st_atim, st.st_mtim };
    if (!err)
        futimens(out, times);
    if (!err && sync && fsync(out) != 0)
        err = errno;
    // Some file systems report a write error only at close, so its result decides whether the
    // rename may happen.
    if (close(out) != 0 && !err)
        err = errno;
    close(in);
    if (!err) {
        // RENAME_NOREPLACE makes the check for an existing target and the rename one step, so a
        // target that appears during the copy is not overwritten.
        const int rc = replace ? rename(temp.c_str(), target.c_str())
                               : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0)
            err = errno;
    }
    // The temporary file is removed on each failure after its creation, so no partial copy stays
    // behind.
    if (err) {
        unlink(temp.c_str());
        if (err == EEXIST) {
            JQVSetLastError(JQV_ERROR_FILE_EXISTS);
            return false;
        }
        return failPath(err, target), false;
    }
    // The rename is a change to the folder, so the folder needs its own fsync to make the new name
    // durable. The file is already in place, so a failure here is not reported.
    if (sync) {
        const int folder = open(parentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    }
    return true;
}

// Works byte by byte on the UTF-8 path and keeps slashes: "/a b" becomes "/a%20b". The unsigned
// type is needed because isalnum must not get a negative value and the shifts form table indexes.
std::string percentEncodedPath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Creates each level from the top: "/a/b" makes "/a" and then "/a/b". Starting at index 1 skips
// the leading slash. A level that exists is accepted; on another error errno is left for the
// caller.
bool makeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (mkdir(path.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

// The home trash of the freedesktop convention: the information file is created exclusively
// first, then the file is renamed into the trash; nothing is copied across file systems.
int moveToTrash(const std::string& path)
{
    std::string base;
    // Relative values in either variable are ignored, since the trash would then depend on the
    // current folder.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.local/share";
    else
        return JQV_ERROR_PATH_NOT_FOUND;
    const std::string trash = base + "/Trash";
    if (!makeFolders(trash + "/files") || !makeFolders(trash + "/info"))
        return int(JQVSetLastErrorFromErrno(errno));
    struct stat st;
    // Checked before an information file exists, so a missing source leaves nothing to undo. As
    // lstat does not follow links, a link is trashed itself and not its target.
    if (lstat(path.c_str(), &st) != 0)
        return int(failPath(errno, path));

    const std::string name = nameOf(path);
    for (int n = 1; n < 10000; ++n) {
        // Repeated names get a number: "a.txt", then "a.txt.2", "a.txt.3" and so on up to 9999.
        const std::string trashName = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = trash + "/info/" + trashName + ".trashinfo";
        const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return int(JQVSetLastErrorFromErrno(errno));
        char date[32];
        const time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
        const std::string text
            = "[Trash Info]\nPath=" + percentEncodedPath(path) + "\nDeletionDate=" + date + "\n";
        const bool written = writeAll(fd, text.data(), text.size());
        close(fd);
        const std::string target = trash + "/files/" + trashName;
        // The name may be free among the information files yet taken under files; NOREPLACE then
        // fails with EEXIST and the next number is tried.
        if (!written || renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            // After a failed write errno may have been changed by close, so EIO is reported
            // instead.
            const int err = written ? errno : EIO;
            // Without the trashed file its information file would be an orphan, so it goes before
            // a retry or an error.
            unlink(info.c_str());
            if (err == EEXIST)
                continue;
            return int(JQVSetLastErrorFromErrno(err));
        }
        return 0;
    }
    return JQV_ERROR_ALREADY_EXISTS;
}

} // namespace

// A null path gives an empty string, which the system calls then reject as a missing entry.
std::string JQVPathToSystem(const char16_t* path)
{
    if (!path)
        return {};
    const size_t need = JQVWideToUtf8(nullptr, 0, path, JQV_COUNT_ALL);
    std::string out(need, '\0');
    const size_t n = JQVWideToUtf8(out.data(), need, path, JQV_COUNT_ALL);
    // Keeps at most need - 1 bytes, so the place reserved for the terminator does not become part
    // of the string.
    out.resize(n < need ? n : need - 1);
    return out;
}

std::u16string JQVPathFromSystem(const std::string& path)
{
    const size_t need = JQVUtf8ToWide(nullptr, 0, path.c_str(), path.size());
    std::u16string out(need, u'\0');
    const size_t n = JQVUtf8ToWide(out.data(), need, path.c_str(), path.size());
    out.resize(n < need ? n : need - 1);
    return out;
}

// Counts in steps of 100 nanoseconds: 1 second and 250 nanoseconds add 10000002 to the epoch
// offset. Negative seconds, before 1970, work through unsigned wrap-around: -1 subtracts 10000000.
uint64_t JQVFileTimeFromTimespec(int64_t seconds, long nanoseconds)
{
    return JQV_FILETIME_UNIX_EPOCH + uint64_t(seconds) * 10000000ull + uint64_t(nanoseconds / 100);
}

uint32_t JQVSysGetFileAttributesW(const char16_t* path)
{
    const std::string p = JQVPathToSystem(path);
    struct stat st;
    if (p.empty() || lstat(p.c_str(), &st) != 0) {
        failPath(p.empty() ? ENOENT : errno, p);
        return JQV_INVALID_FILE_ATTRIBUTES;
    }
    struct stat target;
    const bool link = S_ISLNK(st.st_mode);
    return attributesOf(st, link, link && stat(p.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
}

// Just the read-only attribute has an effect. Setting it clears all three write bits; clearing it
// gives back the owner's alone, so 0666 becomes 0444 and then 0644. A mode that would not change
// is not written, so no chmod rights are needed for it. Links are followed, unlike in
// JQVSysGetFileAttributesW.
bool JQVSysSetFileAttributesW(const char16_t* path, uint32_t attributes)
{
    const std::string p = JQVPathToSystem(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0)
        return failPath(errno, p), false;
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    mode_t mode = st.st_mode & 07777;
    if (attributes & JQV_FILE_ATTRIBUTE_READONLY)
        mode &= ~writable;
    else if (!(mode & S_IWUSR))
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && chmod(p.c_str(), mode) != 0)
        return fail(errno), false;
    return true;
}

bool JQVSysRemoveDirectoryW(const char16_t* path)
{
    const std::string p = JQVPathToSystem(path);
    if (rmdir(p.c_str()) != 0)
        return failPath(errno, p), false;
    return true;
}

bool JQVSysDeleteFileW(const char16_t* path)
{
    const std::string p = JQVPathToSystem(path);
    struct stat st;
    // A folder is refused with the same access error that JQVSysCreateFileW gives. A link to a
    // folder passes, because lstat sees the link, and just the link is removed.
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail(EACCES), false;
    if (unlink(p.c_str()) != 0)
        return failPath(errno, p), false;
    return true;
}

// The current folder belongs to the whole process, so relative paths change their meaning on other
// threads too.
bool JQVSysSetCurrentDirectoryW(const char16_t* path)
{
    const std::string p = JQVPathToSystem(path);
    if (chdir(p.c_str()) != 0)
        return failPath(errno, p), false;
    return true;
}

// Creates one level; a missing parent is an error. The mode, given or default, is still reduced by
// the process umask.
bool JQVSysCreateDirectoryW(const char16_t* path, const JQVSecurityAttributes* security)
{
    const std::string p = JQVPathToSystem(path);
    if (mkdir(p.c_str(), security ? mode_t(security->mode) : 0777) != 0) {
        if (errno == EEXIST) {
            JQVSetLastError(JQV_ERROR_ALREADY_EXISTS);
            return false;
        }
        return failPath(errno, p), false;
    }
    return true;
}

// Follows a link at the source. The data is not forced to disk, unlike a write-through move
// between file systems.
bool JQVSysCopyFileW(const char16_t* source, const char16_t* target, bool failIfExists)
{
    return copyReplacing(JQVPathToSystem(source), JQVPathToSystem(target), !failIfExists, false);
}

// Does not replace an existing target, but may fall back to copying when the target is on another
// file system.
bool JQVSysMoveFileW(const char16_t* source, const char16_t* target)
{
    return JQVSysMoveFileExW(source, target, JQV_MOVEFILE_COPY_ALLOWED);
}

bool JQVSysMoveFileExW(const char16_t* source, const char16_t* target, uint32_t flags)
{
    // Nothing here runs deletions or renames at the next start of the system.
    if (flags & JQV_MOVEFILE_DELAY_UNTIL_REBOOT) {
        JQVSetLastError(JQV_ERROR_NOT_SUPPORTED);
        return false;
    }
    if (!source || !target) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string from = JQVPathToSystem(source);
    const std::string to = JQVPathToSystem(target);
    const bool replace = flags & JQV_MOVEFILE_REPLACE_EXISTING;
    // Both calls move the entry in one step; the second refuses an existing target without a
    // separate check that could race.
    const int rc = replace ? rename(from.c_str(), to.c_str())
                           : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc == 0)
        return true;
    if (errno == EEXIST || (errno == ENOTEMPTY && !replace)) {
        JQVSetLastError(JQV_ERROR_ALREADY_EXISTS);
        return false;
    }
    // EXDEV means the two paths are on different file systems, where a rename is impossible and
    // the copy takes over if allowed. For ENOENT the source's folder is examined, otherwise the
    // target's.
    if (errno != EXDEV || !(flags & JQV_MOVEFILE_COPY_ALLOWED))
        return failPath(errno, errno == ENOENT ? from : to), false;
    // The source is removed only after the whole copy is in place, so a failed copy loses nothing.
    // If the removal fails, both files exist and the move reports failure. Folders cannot take
    // this way, as copyReplacing refuses them.
    if (!copyReplacing(from, to, replace, flags & JQV_MOVEFILE_WRITE_THROUGH))
        return false;
    if (unlink(from.c_str()) != 0)
        return fail(errno), false;
    return true;
}

JQVFindHandle JQVSysFindFirstFileW(const char16_t* pattern, JQVFindData* data)
{
    const std::string p = JQVPathToSystem(pattern);
    auto* find = new JQVFindState { nullptr, parentOf(p), nameOf(p) };
    if (p.find('/') == std::string::npos)
        find->folder = ".";
    find->dir = opendir(find->folder.c_str());
    if (!find->dir) {
        JQVSetLastErrorFromErrnoPath(errno, errno == ENOENT);
        delete find;
        return nullptr;
    }
    if (!fillFind(find, data)) {
        closedir(find->dir);
        delete find;
        // Set after the cleanup, so that closing the directory cannot disturb the reported error.
        JQVSetLastError(JQV_ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return find;
}

bool JQVSysFindNextFileW(JQVFindHandle find, JQVFindData* data)
{
    if (!find) {
        JQVSetLastError(JQV_ERROR_INVALID_HANDLE);
        return false;
    }
    // The end of the search is reported as a failure with its own code. The handle stays open then
    // and still has to be closed.
    if (fillFind(find, data))
        return true;
    JQVSetLastError(JQV_ERROR_NO_MORE_FILES);
    return false;
}

bool JQVFindClose(JQVFindHandle find)
{
    if (!find)
        return false;
    closedir(find->dir);
    delete find;
    return true;
}

// Returns the length without the terminator on success, but the size including it when the buffer
// is too small: for "/tmp/" a size of 6 copies and returns 5, a size of 5 returns 6. Whether the
// folder exists is not checked.
uint32_t JQVSysGetTempPathW(uint32_t size, char16_t* buffer)
{
    std::string folder = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/')
        folder = tmp;
    if (folder.back() != '/')
        folder += '/';
    const std::u16string text = JQVPathFromSystem(folder);
    if (!buffer || size <= text.size())
        return uint32_t(text.size() + 1);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return uint32_t(text.size());
}

// Unique number 0: the system picks a free number and creates the empty file, exclusively and
// never through a link planted under the name.
uint32_t JQVSysGetTempFileNameW(const char16_t* directory, const char16_t* prefix, uint32_t unique, char16_t* buffer)
{
    std::string folder = JQVPathToSystem(directory);
    if (folder.empty() || !buffer) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (folder.back() != '/')
        folder += '/';
    const std::string start = JQVPathToSystem(prefix).substr(0, 3);
    for (uint32_t attempt = 0; attempt < 0x10000; ++attempt) {
        // A number from the caller yields a name without creating or checking a file, in the first
        // round. With 0x1F, prefix "abc" and folder "/tmp" the name is "/tmp/abc1F.tmp".
        const uint32_t number = unique ? (unique & 0xFFFF) : randomNumber();
        char name[16];
        std::snprintf(name, sizeof name, "%X.tmp", number);
        const std::string path = folder + start + name;
        const std::u16string wide = JQVPathFromSystem(path);
        // The longest accepted path is JQV_MAX_PATH + 3 units plus the terminator, so the caller's
        // buffer must hold JQV_MAX_PATH + 4.
        if (wide.size() >= JQV_MAX_PATH + 4) {
            JQVSetLastError(JQV_ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        if (!unique) {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return failPath(errno, path), 0;
            // The empty file stays behind to keep the name taken; removing it is up to the caller.
            close(fd);
        }
        std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        return number;
    }
    JQVSetLastError(JQV_ERROR_FILE_EXISTS);
    return 0;
}

uint32_t JQVSysGetCurrentDirectoryW(uint32_t size, char16_t* buffer)
{
    std::vector<char> cwd(PATH_MAX);
    // ERANGE says the buffer is too small for the path, so it is doubled and the call repeated.
    // The return values follow JQVSysGetTempPathW.
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE)
            return fail(errno), 0;
        cwd.resize(cwd.size() * 2);
    }
    const std::u16string text = JQVPathFromSystem(cwd.data());
    if (!buffer || size <= text.size())
        return uint32_t(text.size() + 1);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return uint32_t(text.size());
}

// As the system does: a path that does not fit is cut, ended, and reported with error 122.
uint32_t JQVSysGetModuleFileNameW(void*, char16_t* buffer, uint32_t size)
{
    std::vector<char> path(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return fail(errno), 0;
        // readlink neither terminates its result nor reports a cut one. A completely filled buffer
        // may therefore hold a shortened path and is doubled, from 256 to 512 and on.
        if (size_t(n) < path.size()) {
            path.resize(size_t(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::u16string text = JQVPathFromSystem(std::string(path.begin(), path.end()));
    if (!buffer || size == 0) {
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        // Cleared so that a caller can tell a full path from a cut one by the last error alone.
        JQVSetLastError(0);
        return uint32_t(text.size());
    }
    // With a size of 10 and a path of 10 units, 9 are copied and ended, and 10 is returned.
    std::memcpy(buffer, text.c_str(), (size - 1) * sizeof(char16_t));
    buffer[size - 1] = 0;
    JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// Opens the file first, then checks its kind, then claims the sharing, and only then empties it.
// Each failure after the open closes the descriptors and returns null with the last error set.
JQVFileHandle JQVSysCreateFileW(const char16_t* path, uint32_t access, uint32_t share,
    const JQVSecurityAttributes* security, uint32_t disposition, uint32_t flagsAndAttributes, void*)
{
    const std::string p = JQVPathToSystem(path);
    int flags = openMode(access) | O_CLOEXEC;
    switch (disposition) {
    case JQV_CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case JQV_CREATE_ALWAYS:
    case JQV_OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case JQV_OPEN_EXISTING:
    case JQV_TRUNCATE_EXISTING:
        break;
    default:
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flagsAndAttributes & JQV_FILE_FLAG_WRITE_THROUGH)
        flags |= O_DSYNC;
    // The mode matters just when the file is created. The read-only attribute turns 0666 into
    // 0444, yet the creating handle itself can still write.
    mode_t mode = security ? mode_t(security->mode) : 0666;
    if (flagsAndAttributes & JQV_FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(0222);
    const int fd = p.empty() ? -1 : open(p.c_str(), flags, mode);
    if (fd < 0) {
        if (errno == EEXIST) {
            JQVSetLastError(JQV_ERROR_FILE_EXISTS);
            return nullptr;
        }
        failPath(p.empty() ? ENOENT : errno, p);
        return nullptr;
    }
    struct stat st;
    fstat(fd, &st);
    // Folders can be opened for reading, but are handed out just to callers that ask with the
    // backup flag.
    if (S_ISDIR(st.st_mode) && !(flagsAndAttributes & JQV_FILE_FLAG_BACKUP_SEMANTICS)) {
        close(fd);
        fail(EACCES);
        return nullptr;
    }
    int lockFd = -1;
    if (!S_ISDIR(st.st_mode)) {
        // Read locks need a descriptor open for reading.
        if ((flags & O_ACCMODE) != O_WRONLY) {
            lockFd = fd;
        } else {
            // A write-only descriptor gets a second one for the locks. Opening it through
            // /proc/self/fd reaches the very same file even if its name has been moved or replaced
            // meanwhile.
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            lockFd = open(self, O_RDONLY | O_CLOEXEC);
        }
        if (lockFd >= 0
            && !applySharing(lockFd, access & JQV_GENERIC_READ, access & JQV_GENERIC_WRITE, share)) {
            // Closing the descriptors also drops the sharing bytes that applySharing had already
            // taken.
            if (lockFd != fd)
                close(lockFd);
            close(fd);
            JQVSetLastError(JQV_ERROR_SHARING_VIOLATION);
            return nullptr;
        }
    }
    // Truncated only once the sharing allows it.
    if ((disposition == JQV_CREATE_ALWAYS || disposition == JQV_TRUNCATE_EXISTING) && S_ISREG(st.st_mode)
        && st.st_size > 0 && ftruncate(fd, 0) != 0) {
        const int err = errno;
        if (lockFd >= 0 && lockFd != fd)
            close(lockFd);
        close(fd);
        // ftruncate answers EBADF or EINVAL for a descriptor that is not open for writing, which
        // the caller should see as denied access.
        fail(err == EBADF || err == EINVAL ? EACCES : err);
        return nullptr;
    }
    posix_fadvise(fd, 0, 0,
        (flagsAndAttributes & JQV_FILE_FLAG_RANDOM_ACCESS) ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    JQVSetLastError(0);
    // The object owns both descriptors; lockFd equals fd unless the file is write-only, and is -1
    // for folders.
    return new JQVFileObject { fd, lockFd };
}

bool JQVCloseFile(JQVFileHandle file)
{
    if (!file) {
        JQVSetLastError(JQV_ERROR_INVALID_HANDLE);
        return false;
    }
    // With a shared descriptor a second close could hit a number already reused by another thread.
    // Closing the lock descriptor ends this open's sharing claims.
    if (file->lockFd >= 0 && file->lockFd != file->fd)
        close(file->lockFd);
    const bool closed = close(file->fd) == 0;
    // The object is gone even when close reports an error, so the handle must not be used or
    // closed again.
    delete file;
    return closed;
}

// Supports just deletion with undo and returns its result as a code, 0 for success. The names form
// one list, each ended by a zero and the list by an empty name, as in "/a", "/b", "". The first
// failure stops the run, and names handled before it stay in the trash.
int JQVSysSHFileOperationW(JQVShFileOp* operation)
{
    if (!operation || operation->func != JQV_FO_DELETE || !(operation->flags & JQV_FOF_ALLOWUNDO) || !operation->from)
        return int(JQV_ERROR_INVALID_PARAMETER);
    operation->anyOperationsAborted = false;
    for (const char16_t* name = operation->from; *name;) {
        const std::string path = JQVPathToSystem(name);
        // The trash record stores the path for a later restore, so a relative one is refused.
        if (path.empty() || path[0] != '/')
            return int(JQV_ERROR_INVALID_PARAMETER);
        if (const int rc = moveToTrash(path))
            return rc;
        while (*name)
            ++name;
        // Steps over the terminator to the next name, or to the extra zero that ends the loop.
        ++name;
    }
    return 0;
}
