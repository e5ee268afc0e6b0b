/*
 * Reads, writes and positions an open file, and works on files and folders by path. Path
 * operations go through system table entries, while work on an open file uses POSIX calls on its
 * descriptor. A failing file operation ends in SetError, directly or through Failed, which records
 * and logs the error and closes the file; calls that first ask Succeeded() then do nothing. The
 * path helpers use no file state and return a JQVError, where JQV_E_REBOOTREQUIRED means that a
 * deletion is scheduled, not done.
 */
#include "runtime/cjqvfile.h"

#include "runtime/cjqvlock.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvsystemtable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Looks up a system call by its table entry, with the builtin at hand. The result may be null, so
// it is tested before each use.
template <class Fn> Fn sys(Fn JQVSystemTable::*entry, Fn builtin)
{
    return JQVSystemEntry(entry, builtin);
}

// The last error in the form the helpers return. Comparisons with JQV_ERROR_ numbers use
// JQVGetLastError instead.
JQVError mappedLastError()
{
    return JQVGetLastErrorCode();
}

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

const char16_t* skipLongPrefix(const char16_t* path)
{
    const bool prefixed = path[0] == u'\\' && path[1] == u'\\' && path[2] == u'?' && path[3] == u'\\';
    return prefixed ? path + 4 : path;
}

// The backslash is required: "C:" and "C:/" do not count.
bool isDriveRoot(const char16_t* p)
{
    const bool letter = (p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z');
    return letter && p[1] == u':' && p[2] == u'\\';
}

bool endsWithSeparator(const JQVStringW s)
{
    return s && s->length > 0 && isSeparator(s->chars()[s->length - 1]);
}

// Either kind of separator at the end is enough, so a path that ends in a backslash gets no slash
// added.
void appendSeparator(JQVStringW* s)
{
    if (!endsWithSeparator(*s))
        *s = JQVStrAppendW(*s, u"/", 1);
}

// Deletes a file or removes an empty folder; with the reboot fallback an entry that another
// holds is scheduled for deletion at the next start. The system works on the first path (which
// may name the entry through its open folder); the schedule names the entry by its real path.
JQVError removeEntry(bool folder, const char16_t* path, const char16_t* realPath, bool rebootFallback)
{
    const JQVFnPathW remove = folder ? sys(&JQVSystemTable::RemoveDirectoryW, &JQVSysRemoveDirectoryW)
                                     : sys(&JQVSystemTable::DeleteFileW, &JQVSysDeleteFileW);
    if (remove && remove(path))
        return 0;
    if (!remove)
        return JQV_E_NOTIMPL;
    // Only an entry in use is worth scheduling; other errors are returned as they are. The last
    // error has to be read before another system call replaces it.
    if (rebootFallback && JQVGetLastError() == JQV_ERROR_SHARING_VIOLATION) {
        const auto moveEx = sys(&JQVSystemTable::MoveFileExW, &JQVSysMoveFileExW);
        if (!moveEx)
            return JQV_E_NOTIMPL;
        // No target together with the delay flag asks for deletion at the next start.
        if (moveEx(realPath, nullptr, JQV_MOVEFILE_DELAY_UNTIL_REBOOT))
            return JQV_E_REBOOTREQUIRED;
    }
    return mappedLastError();
}

// Builds a path that leads through the open descriptor: folder 7 and "a.txt" give
// "/proc/self/fd/7/a.txt". It keeps reaching the same folder even if that is renamed or its old
// path is replaced.
std::u16string throughFolder(int folderFd, const char* name)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d/", folderFd);
    return JQVPathFromSystem(std::string(path) + name);
}

// Empties the open folder depth first. Entries are reached through the folder's descriptor and
// sub-folders are opened without following links, so a link (or one swapped in meanwhile) is
// removed itself and what it points to is never visited.
JQVError emptyFolder(int folderFd, const std::u16string& base, bool rebootFallback)
{
    // closedir() also closes the descriptor that the listing was made from, so the listing gets a
    // duplicate and the caller's stays open for openat.
    const int listFd = dup(folderFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            close(listFd);
        return JQVErrorFromWin32(JQVSetLastErrorFromErrno(errno));
    }
    JQVError result = 0;
    // Remembers that some entry waits for a restart, since result is reset to 0 for the next one.
    bool scheduled = false;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The real path is built alongside the one through the descriptor, because a scheduled
        // deletion must still find the entry after this process has ended.
        const std::u16string real = base + JQVPathFromSystem(name);
        const std::u16string reached = throughFolder(folderFd, name.c_str());
        const int childFd = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd >= 0) {
            // Each level keeps its folder's descriptor and a duplicate open, so a tree deeper than
            // the process's descriptor limit allows ends in an error.
            result = emptyFolder(childFd, real + u"/", rebootFallback);
            close(childFd);
            // A sub-folder is removed only after its contents are gone or scheduled; any other
            // result leaves it in place and ends the walk.
            if (result == 0 || result == JQV_E_REBOOTREQUIRED) {
                scheduled |= result == JQV_E_REBOOTREQUIRED;
                result = removeEntry(true, reached.c_str(), real.c_str(), rebootFallback);
            }
        } else if (errno == ENOTDIR || errno == ELOOP) {
            // The entry is no folder, or is a link that the open refused to follow, so it is
            // deleted as a file.
            result = removeEntry(false, reached.c_str(), real.c_str(), rebootFallback);
        } else {
            result = JQVErrorFromWin32(JQVSetLastErrorFromErrno(errno));
        }
        // A scheduled entry counts as done, so that the walk goes on with the others.
        if (result == JQV_E_REBOOTREQUIRED) {
            scheduled = true;
            result = 0;
        }
        // The first real error ends the walk; what was removed before it stays removed.
        if (result != 0)
            break;
    }
    closedir(dir);
    // An error outranks a scheduled deletion.
    return result ? result : (scheduled ? JQV_E_REBOOTREQUIRED : 0);
}

// Fills an empty directory string with the temporary folder and ends it with a separator.
JQVError prepareTempFolder(JQVStringW* directory)
{
    // A folder named by the caller is kept and only gets its separator.
    if (!*directory || (*directory)->length == 0) {
        const auto tempPath = sys(&JQVSystemTable::GetTempPathW, &JQVSysGetTempPathW);
        // With no buffer the call answers with the size it needs.
        const uint32_t size = tempPath ? tempPath(0, nullptr) : 0;
        if (size == 0) {
            const JQVError err = mappedLastError();
            // Zero without a recorded error must not pass for success.
            return err ? err : JQV_E_UNEXPECTED;
        }
        char16_t* buffer = JQVStrGetBufferW(directory, size);
        if (!buffer)
            return JQV_E_OUTOFMEMORY;
        const uint32_t length = tempPath(size, buffer);
        // A length above the size means the buffer was too small, for instance because the setting
        // changed between the two calls.
        if (length == 0 || length > size) {
            JQVStrReleaseBufferW(directory, 0);
            return JQV_E_UNEXPECTED;
        }
        JQVStrReleaseBufferW(directory, size - 1);
        JQVStrReleaseBufferW(directory, length);
    }
    appendSeparator(directory);
    return 0;
}

// A random number from 1 to 65535. Zero is drawn again, because GetTempFileNameW takes it as the
// order to choose a number and create the file itself. If getrandom delivers nothing, n stays 0
// and the loop asks again.
uint32_t randomUnique()
{
    uint16_t n = 0;
    while (n == 0)
        getrandom(&n, sizeof n, 0);
    return n;
}

} // namespace

// A constructor returns nothing, so the caller learns from the recorded error whether the file is
// open.
CJQVFile::CJQVFile(const char16_t* path, uint32_t disposition, uint32_t flags, uint32_t attributes)
{
    Open(path, disposition, flags, attributes);
}

CJQVFile::~CJQVFile()
{
    // Close still writes to the path, so the path is released after it.
    Close();
    JQVStrReleaseW(&m_path);
}

// Without an open file this is -1, on which the system calls fail; Read, Peek and Write rely on
// that and report it like any other failure.
int CJQVFile::Descriptor() const
{
    return m_handle ? m_handle->fd : -1;
}

// Must be called straight after the failing system call, while errno still holds its reason. The
// result is always false, so that callers can return it directly.
bool CJQVFile::Failed(const char16_t* operation)
{
    SetError(JQVSetLastErrorFromErrno(errno), nullptr, operation);
    return false;
}

bool CJQVFile::Open(const char16_t* path, uint32_t disposition, uint32_t flags, uint32_t attributes)
{
    // Closes a file that is still open and empties the path, so the new path can only be stored
    // after this.
    Abort(nullptr);
    ClearError();
    m_path = JQVStrAssignW(m_path, path ? path : u"", JQV_COUNT_ALL);
    if (disposition < 1 || disposition > 6) {
        SetError(JQV_E_INVALIDARG, u"Invalid disposition.", u"Open");
        return false;
    }
    // The quiet disposition opens like JQV_OPEN_EXISTING and differs only in how a missing file is
    // reported.
    const uint32_t system = disposition == JQV_FILE_OPEN_EXISTING_QUIET ? JQV_OPEN_EXISTING : disposition;
    const uint32_t access = ((flags & JQV_FILE_READ) ? JQV_GENERIC_READ : 0) | ((flags & JQV_FILE_WRITE) ? JQV_GENERIC_WRITE : 0);
    // The deny flags work by leaving a sharing right out. Sharing for deletion is always granted.
    const uint32_t share = JQV_FILE_SHARE_DELETE | ((flags & JQV_FILE_DENY_READ) ? 0 : JQV_FILE_SHARE_READ)
        | ((flags & JQV_FILE_DENY_WRITE) ? 0 : JQV_FILE_SHARE_WRITE);
    const uint32_t pattern
        = (flags & JQV_FILE_RANDOM_ACCESS) ? JQV_FILE_FLAG_RANDOM_ACCESS : JQV_FILE_FLAG_SEQUENTIAL_SCAN;
    const auto create = sys(&JQVSystemTable::CreateFileW, &JQVSysCreateFileW);
    JQVFileHandle handle = create ? create(path, access, share, nullptr, system, attributes | pattern, nullptr) : nullptr;
    if (!handle) {
        // Read at once, before another call can change it; a call that is not available sets no
        // error of its own.
        const JQVError err = create ? JQVGetLastError() : JQV_E_NOTIMPL;
        if (disposition == JQV_FILE_OPEN_EXISTING_QUIET
            && (err == JQV_ERROR_FILE_NOT_FOUND || err == JQV_ERROR_PATH_NOT_FOUND)) {
            // A missing file is an expected answer here: it is recorded as JQV_E_NOTFOUND but not
            // logged. SetError is bypassed, so Close has to be called by hand.
            RecordError(JQV_E_NOTFOUND);
            Close();
        } else {
            SetError(err, nullptr, u"CreateFile");
        }
        return false;
    }
    CJQVLock lock(this);
    m_handle = handle;
    return true;
}

bool CJQVFile::Read(void* buffer, size_t size, size_t* transferred)
{
    *transferred = 0;
    // One call asks for at most 4 GiB less one byte and may deliver less than that, so callers
    // must go by transferred. True with 0 transferred is the end of the file, or an empty request.
    const size_t want = size < 0xFFFFFFFFu ? size : 0xFFFFFFFFu;
    ssize_t n;
    // A signal that arrives before any data interrupts the call, which is then simply repeated.
    do
        n = read(Descriptor(), buffer, want);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return Failed(u"ReadFile");
    *transferred = size_t(n);
    return true;
}

// Reads and then steps back by what was read, so it needs a file that can seek. The position moves
// in between, so another thread must not use the file meanwhile.
bool CJQVFile::Peek(void* buffer, size_t size, size_t* transferred)
{
    *transferred = 0;
    const size_t want = size < 0x7FFFFFFFu ? size : 0x7FFFFFFFu;
    ssize_t n;
    do
        n = read(Descriptor(), buffer, want);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return Failed(u"ReadFile(Peek)");
    // At most 0x7FFFFFFF bytes were read, so stepping back cannot overflow.
    if (n > 0 && lseek(Descriptor(), -off_t(n), SEEK_CUR) < 0) {
        // The system's reason is set first, so that its text goes into the message while the
        // recorded code is JQV_E_UNEXPECTED.
        JQVSetLastErrorFromErrno(errno);
        SetError(JQV_E_UNEXPECTED, JQVGetLastErrorTextW(), u"SetFilePointer(Peek)");
        return false;
    }
    *transferred = size_t(n);
    return true;
}

bool CJQVFile::Write(const void* data, size_t size, size_t* transferred)
{
    *transferred = 0;
    // As in Read, a single call may take only part of the data and still return true; the caller
    // has to write the rest.
    const size_t want = size < 0xFFFFFFFFu ? size : 0xFFFFFFFFu;
    ssize_t n;
    do
        n = write(Descriptor(), data, want);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return Failed(u"WriteFile");
    *transferred = size_t(n);
    return true;
}

bool CJQVFile::Flush()
{
    // After an earlier error nothing is flushed, and the result stays false.
    if (Succeeded() && fsync(Descriptor()) != 0)
        Failed(u"FlushFileBuffers");
    return Succeeded();
}

bool CJQVFile::Close()
{
    CJQVLock lock(this);
    // Clearing the handle makes a second Close harmless; SetError, Open and the destructor may all
    // end up here.
    if (m_handle) {
        JQVCloseFile(m_handle);
        m_handle = nullptr;
    }
    // Also after a failed open: a closed file names no path.
    m_path = JQVStrTruncateW(m_path, 0);
    return true;
}

bool CJQVFile::Abort(const char16_t*)
{
    // Nothing is undone: data already written stays in the file.
    return Close();
}

void CJQVFile::SetError(JQVError code, const char16_t* text, const char16_t* operation)
{
    CJQVLock lock(this);
    // Callers pass both Win32 numbers and JQV_E_ codes. When RecordError declines the code, the
    // file is neither logged about nor closed here.
    if (!RecordError(JQVErrorFromWin32(code)))
        return;
    // Logged before Close, which empties the path that GetObjectName returns.
    LogFailure(code, text, operation);
    // Released first, because Close takes the same lock itself.
    lock.Unlock();
    Close();
}

const char16_t* CJQVFile::GetObjectName()
{
    // The pointer belongs to the path string and holds only until the next Open or Close.
    return m_path ? m_path->chars() : u"";
}

bool CJQVFile::Seek(int64_t distance, uint32_t origin)
{
    // The origin is 0 for the start, 1 for the current position and 2 for the end.
    if (origin > 2) {
        SetError(JQV_E_INVALIDARG, nullptr, u"Seek");
        return false;
    }
    const int whence = origin == 0 ? SEEK_SET : (origin == 1 ? SEEK_CUR : SEEK_END);
    if (Succeeded() && lseek(Descriptor(), off_t(distance), whence) < 0) {
        // The system refuses a position before the start (or past what a file may hold).
        if (errno == EINVAL) {
            JQVSetLastError(131);
            SetError(131, nullptr, u"SetFilePointer");
        } else {
            Failed(u"SetFilePointer");
        }
    }
    return Succeeded();
}

int64_t CJQVFile::GetPosition()
{
    if (!Succeeded())
        return -1;
    // Moving by 0 from the current position only reports it.
    const off_t position = lseek(Descriptor(), 0, SEEK_CUR);
    if (position < 0)
        Failed(u"SetFilePointer(GetPos)");
    return Succeeded() ? int64_t(position) : -1;
}

int64_t CJQVFile::GetSize()
{
    if (!Succeeded())
        return -1;
    struct stat st;
    // The size comes from the file's status, so the position is not moved.
    if (fstat(Descriptor(), &st) != 0)
        Failed(u"GetFileSize");
    return Succeeded() ? int64_t(st.st_size) : -1;
}

bool CJQVFile::GetLastWriteTime(JQVFileTime* time)
{
    struct stat st;
    // On failure the caller's time is left as it was.
    if (Succeeded() && fstat(Descriptor(), &st) != 0)
        Failed(u"GetFileTime");
    else if (Succeeded())
        *time = JQVFileTimeFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return Succeeded();
}

JQVFileTime CJQVFile::GetLastWriteTime()
{
    JQVFileTime time = 0;
    // Zero stands for a failure, which is also recorded on the object.
    return GetLastWriteTime(&time) ? time : 0;
}

bool CJQVFile::SetLastWriteTime(const JQVFileTime* time)
{
    if (!Succeeded())
        return false;
    // An earlier time would wrap in the unsigned subtraction below.
    if (!time || *time < JQV_FILETIME_UNIX_EPOCH) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        SetError(JQV_ERROR_INVALID_PARAMETER, nullptr, u"SetFileTime");
        return false;
    }
    const uint64_t since = *time - JQV_FILETIME_UNIX_EPOCH;
    // The access time is left alone. File time counts in 100 nanosecond units: 15000000 of them
    // since the Unix epoch give 1 second and 500000000 nanoseconds.
    const timespec times[2] = { { 0, UTIME_OMIT }, { time_t(since / 10000000ull), long(since % 10000000ull) * 100 } };
    if (futimens(Descriptor(), times) != 0)
        Failed(u"SetFileTime");
    return Succeeded();
}

bool CJQVFile::Truncate()
{
    if (!Succeeded())
        return false;
    // The file is cut at the current position, or extended with zeros when the position lies past
    // its end.
    const off_t position = lseek(Descriptor(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(Descriptor(), position) != 0)
        Failed(u"SetEndOfFile");
    return Succeeded();
}

bool CJQVFile::Exists(const char16_t* path)
{
    const auto attributes = sys(&JQVSystemTable::GetFileAttributesW, &JQVSysGetFileAttributesW);
    // Folders count as existing too. A null or empty path is refused before the system is asked.
    return path && *path && attributes && attributes(path) != JQV_INVALID_FILE_ATTRIBUTES;
}

bool CJQVFile::IsDirectory(const char16_t* path)
{
    const auto attributes = sys(&JQVSystemTable::GetFileAttributesW, &JQVSysGetFileAttributesW);
    if (!path || !*path || !attributes)
        return false;
    const uint32_t value = attributes(path);
    // The invalid value is tested first, since it may itself contain the folder bit.
    return value != JQV_INVALID_FILE_ATTRIBUTES && (value & JQV_FILE_ATTRIBUTE_DIRECTORY);
}

bool CJQVFile::IsAbsolutePath(const char16_t* path)
{
    if (!path || !*path)
        return false;
    if (path[0] == u'/')
        return true;
    const char16_t* p = skipLongPrefix(path);
    return isDriveRoot(p) || (p[0] == u'\\' && p[1] == u'\\' && p[2] != u'\\');
}

bool CJQVFile::IsRootPath(const char16_t* path)
{
    if (!path || !*path)
        return false;
    if (path[0] == u'/')
        return path[1] == 0;
    const char16_t* p = skipLongPrefix(path);
    if (isDriveRoot(p))
        return p[3] == 0;
    if (p[0] != u'\\' || p[1] != u'\\' || p[2] == u'\\')
        return false;
    // A share path is a root only while nothing follows the first part: "\\server" and "\\server\"
    // are roots, but in "\\server\share" a character follows the backslash.
    for (const char16_t* c = p + 2; *c; ++c) {
        if (*c == u'\\' && c[1] != 0)
            return false;
    }
    return true;
}

// Does its best and reports nothing: the callers repeat their operation afterwards, and that gives
// the error if the flag was still in the way.
void CJQVFile::ClearReadOnly(const char16_t* path)
{
    const auto getAttributes = sys(&JQVSystemTable::GetFileAttributesW, &JQVSysGetFileAttributesW);
    const auto setAttributes = sys(&JQVSystemTable::SetFileAttributesW, &JQVSysSetFileAttributesW);
    const uint32_t value = getAttributes ? getAttributes(path) : JQV_INVALID_FILE_ATTRIBUTES;
    if (value != JQV_INVALID_FILE_ATTRIBUTES && setAttributes)
        setAttributes(path, value & ~JQV_FILE_ATTRIBUTE_READONLY);
}

JQVError CJQVFile::Delete(const char16_t* path, bool rebootFallback, bool clearReadOnly)
{
    const JQVError result = removeEntry(false, path, path, rebootFallback);
    // The second try is made only without the reboot fallback. It follows any failure, not just
    // one caused by the read-only flag.
    if (result == 0 || rebootFallback || !clearReadOnly)
        return result;
    ClearReadOnly(path);
    return removeEntry(false, path, path, false);
}

JQVError CJQVFile::DeleteToTrash(const char16_t* path)
{
    // Comes before the look-up, so that the table is read after the shell library was loaded.
    JQVLoadShell32();
    const auto operation = reinterpret_cast<JQVFnSHFileOperationW>(JQVGetSystemTable()->SHFileOperationW);
    if (!operation)
        return JQV_E_NOTIMPL;
    // This also refuses a null path, from which the string below could not be built.
    if (!IsAbsolutePath(path))
        return JQV_E_UNEXPECTED;
    std::u16string list(path);
    list.push_back(u'\0'); // the list's own end; the string adds the name's
    JQVShFileOp op {};
    op.func = JQV_FO_DELETE;
    op.from = list.c_str();
    // JQV_FOF_ALLOWUNDO is what sends the file to the trash instead of deleting it; the others
    // keep dialogs away.
    op.flags = JQV_FOF_SILENT | JQV_FOF_NOCONFIRMATION | JQV_FOF_ALLOWUNDO | JQV_FOF_NOCONFIRMMKDIR | JQV_FOF_NOERRORUI;
    const int result = operation(&op);
    if (result != 0) {
        JQVLogW(JQVRuntimeLogger, JQV_LOG_ERROR, u"JQVRuntime", u"",
            u"CJQVFile::DeleteToTrash(): SHFileOperationW() failed with error code (%d)", result);
        return JQV_E_UNKNOWN;
    }
    // A result of 0 does not yet mean the file was moved, since the user may have stopped it.
    if (op.anyOperationsAborted) {
        JQVLogW(JQVRuntimeLogger, JQV_LOG_INFO, u"JQVRuntime", u"", u"CJQVFile::DeleteToTrash(): User aborted moving %s",
            path);
        return JQV_E_USERABORTED;
    }
    return 0;
}

JQVError CJQVFile::Copy(const char16_t* source, const char16_t* target, bool overwrite)
{
    if (!source || !target)
        return JQV_E_INVALIDARG;
    const auto copy = sys(&JQVSystemTable::CopyFileW, &JQVSysCopyFileW);
    if (!copy)
        return JQV_E_NOTIMPL;
    // The system call asks whether to fail on an existing target, the reverse of overwrite.
    return copy(source, target, !overwrite) ? 0 : mappedLastError();
}

JQVError CJQVFile::Move(const char16_t* source, const char16_t* target, bool clearReadOnly)
{
    if (!source || !target)
        return JQV_E_INVALIDARG;
    const auto moveEx = sys(&JQVSystemTable::MoveFileExW, &JQVSysMoveFileExW);
    if (!moveEx)
        return JQV_E_NOTIMPL;
    // An existing target is replaced, and a move to another volume may be done as copy and delete.
    constexpr uint32_t flags = JQV_MOVEFILE_REPLACE_EXISTING | JQV_MOVEFILE_COPY_ALLOWED | JQV_MOVEFILE_WRITE_THROUGH;
    if (moveEx(source, target, flags))
        return 0;
    // Either side can block the move: the source by its own flag, the target when it has to be
    // replaced.
    if (clearReadOnly) {
        ClearReadOnly(source);
        ClearReadOnly(target);
        if (moveEx(source, target, flags))
            return 0;
    }
    return mappedLastError();
}

JQVError CJQVFile::MakeDirectory(const char16_t* path)
{
    if (!path)
        return JQV_E_INVALIDARG;
    const auto create = sys(&JQVSystemTable::CreateDirectoryW, &JQVSysCreateDirectoryW);
    if (!create)
        return JQV_E_NOTIMPL;
    return create(path, nullptr) ? 0 : mappedLastError();
}

JQVError CJQVFile::DeleteDirectory(const char16_t* path, bool rebootFallback)
{
    return removeEntry(true, path, path, rebootFallback);
}

JQVError CJQVFile::DeleteDirectoryTree(const char16_t* path, bool rebootFallback)
{
    if (!path || !*path)
        return JQV_E_INVALIDARG;
    // emptyFolder puts entry names directly behind this base, so it must end in a separator.
    std::u16string base(path);
    if (!isSeparator(base.back()))
        base.push_back(u'/');
    // The folder is opened without following a link, so a link given as the path leads to an error
    // and its target is not emptied.
    const int folderFd
        = open(JQVPathToSystem(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return JQVErrorFromWin32(JQVSetLastErrorFromErrno(errno));
    const JQVError walked = emptyFolder(folderFd, base, rebootFallback);
    close(folderFd);
    // When the contents could not all be dealt with, the folder itself is not touched.
    if (walked != 0 && walked != JQV_E_REBOOTREQUIRED)
        return walked;
    const JQVError removed = DeleteDirectory(path, rebootFallback);
    if (removed != 0 && removed != JQV_E_REBOOTREQUIRED)
        return removed;
    // A restart is needed as soon as either the contents or the folder itself is scheduled.
    return walked == JQV_E_REBOOTREQUIRED || removed == JQV_E_REBOOTREQUIRED ? JQV_E_REBOOTREQUIRED : 0;
}

// The string goes in as the folder, empty for the temporary one, and comes back as the full path
// of the file.
JQVError CJQVFile::MakeTempFileName(JQVStringW* directory, const char16_t* prefix)
{
    if (const JQVError err = prepareTempFolder(directory))
        return err;
    const auto tempName = sys(&JQVSystemTable::GetTempFileNameW, &JQVSysGetTempFileNameW);
    char16_t name[JQV_MAX_PATH + 4];
    // The number 0 lets the call choose a free name and create the file, which the caller has to
    // delete later.
    if (!tempName || tempName((*directory)->chars(), prefix ? prefix : u"", 0, name) == 0)
        return tempName ? mappedLastError() : JQV_E_NOTIMPL;
    *directory = JQVStrAssignW(*directory, name, JQV_COUNT_ALL);
    return 0;
}

// The folder is created at once under a fresh name, private to the user: no file stands in for
// it meanwhile, so nobody can take the name between a delete and the creation.
JQVError CJQVFile::MakeTempDirectory(JQVStringW* directory, const char16_t* prefix)
{
    if (const JQVError err = prepareTempFolder(directory))
        return err;
    const auto tempName = sys(&JQVSystemTable::GetTempFileNameW, &JQVSysGetTempFileNameW);
    const auto create = sys(&JQVSystemTable::CreateDirectoryW, &JQVSysCreateDirectoryW);
    if (!tempName || !create)
        return JQV_E_NOTIMPL;
    const JQVSecurityAttributes privateFolder { 0700 };
    char16_t name[JQV_MAX_PATH + 4];
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // A number other than 0 only forms a name and creates nothing, so the folder creation
        // below decides whether it is free.
        if (tempName((*directory)->chars(), prefix ? prefix : u"", randomUnique(), name) == 0)
            return mappedLastError();
        if (create(name, &privateFolder)) {
            *directory = JQVStrAssignW(*directory, name, JQV_COUNT_ALL);
            appendSeparator(directory);
            return 0;
        }
        // Only a taken name is worth another random number; a missing parent, for example, would
        // fail each time.
        if (JQVGetLastError() != JQV_ERROR_ALREADY_EXISTS)
            return mappedLastError();
    }
    return JQV_E_EXISTS;
}

JQVError CJQVFile::GetWorkingDirectory(JQVStringW* out)
{
    const auto current = sys(&JQVSystemTable::GetCurrentDirectoryW, &JQVSysGetCurrentDirectoryW);
    if (!current)
        return JQV_E_NOTIMPL;
    uint32_t needed = current(0, nullptr);
    // The working folder can change between asking for the size and fetching the path, so the
    // fetch is repeated with the newly reported size, ten times at most.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (needed == 0)
            return mappedLastError();
        *out = JQVStrTruncateW(*out, 0);
        char16_t* buffer = JQVStrGetBufferW(out, size_t(needed) + 1);
        if (!buffer)
            return JQV_E_OUTOFMEMORY;
        // Uses what the buffer really offers, which may be more than was asked for, less the
        // terminator.
        const uint64_t room = (*out)->capacity - 1;
        const uint32_t size = room < 0xFFFFFFFFu ? uint32_t(room) : 0xFFFFFFFFu;
        const uint32_t length = current(size, buffer);
        if (length == 0) {
            JQVStrReleaseBufferW(out, 0);
            return mappedLastError();
        }
        // A shorter length is the path itself; otherwise the call has answered with the size it
        // needs.
        if (length < size) {
            JQVStrReleaseBufferW(out, length);
            appendSeparator(out);
            return 0;
        }
        JQVStrReleaseBufferW(out, 0);
        needed = length;
    }
    return JQV_E_UNEXPECTED;
}

JQVError CJQVFile::SetWorkingDirectory(const char16_t* path)
{
    const auto set = sys(&JQVSystemTable::SetCurrentDirectoryW, &JQVSysSetCurrentDirectoryW);
    if (!set)
        return JQV_E_NOTIMPL;
    return set(path) ? 0 : mappedLastError();
}

// A path that does not fit is asked for again with more room: a cut path is never a result.
JQVError CJQVFile::GetModulePath(JQVStringW* out)
{
    const auto moduleName = sys(&JQVSystemTable::GetModuleFileNameW, &JQVSysGetModuleFileNameW);
    if (!moduleName)
        return JQV_E_NOTIMPL;
    // The room doubles from JQV_MAX_PATH while it is at most 0x100000 characters; after that the
    // answer is JQV_E_TRUNCATED.
    for (size_t room = JQV_MAX_PATH; room <= 0x100000; room *= 2) {
        char16_t* buffer = JQVStrGetBufferW(out, room + 1);
        if (!buffer)
            return JQV_E_OUTOFMEMORY;
        const uint32_t size = uint32_t(room);
        const uint32_t length = moduleName(nullptr, buffer, size);
        if (length == 0) {
            JQVStrReleaseBufferW(out, 0);
            const JQVError err = mappedLastError();
            return err ? err : JQV_E_UNEXPECTED;
        }
        // A cut path fills the whole buffer or leaves the insufficient-buffer error behind; both
        // lead to another round.
        if (length < size && JQVGetLastError() != JQV_ERROR_INSUFFICIENT_BUFFER) {
            JQVStrReleaseBufferW(out, length);
            return 0;
        }
        JQVStrReleaseBufferW(out, 0);
    }
    return JQV_E_TRUNCATED;
}

JQVError CJQVFile::GetModuleDirectory(JQVStringW* out)
{
    if (const JQVError err = GetModulePath(out))
        return err;
    size_t cut = (*out)->length;
    // The last separator is kept: "/opt/app/tool" gives "/opt/app/". Without any separator the
    // result is empty.
    while (cut > 0 && !isSeparator((*out)->chars()[cut - 1]))
        --cut;
    *out = JQVStrTruncateW(*out, cut);
    return 0;
}

JQVError CJQVFile::GetFileInfo(const char16_t* path, JQVFileInfo* info)
{
    const auto getAttributes = sys(&JQVSystemTable::GetFileAttributesW, &JQVSysGetFileAttributesW);
    const auto create = sys(&JQVSystemTable::CreateFileW, &JQVSysCreateFileW);
    if (!getAttributes || !create)
        return JQV_E_NOTIMPL;
    const uint32_t attributes = getAttributes(path);
    if (attributes == JQV_INVALID_FILE_ATTRIBUTES)
        return mappedLastError();
    const bool folder = attributes & JQV_FILE_ATTRIBUTE_DIRECTORY;
    // Windows rules open a folder only with the backup flag.
    JQVFileHandle handle = create(path, JQV_GENERIC_READ, JQV_FILE_SHARE_READ, nullptr, JQV_OPEN_EXISTING,
        folder ? JQV_FILE_FLAG_BACKUP_SEMANTICS : JQV_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!handle)
        return mappedLastError();
    struct stat st;
    if (fstat(handle->fd, &st) != 0) {
        // The reason is taken before closing the handle can change errno.
        const JQVError err = JQVSetLastErrorFromErrno(errno);
        JQVCloseFile(handle);
        return folder ? JQVErrorFromWin32(err) : err;
    }
    JQVCloseFile(handle);
    // The record is filled only after everything has succeeded, so a failure leaves it as it was.
    // Its path must be a valid string or null on entry, since it is assigned over.
    info->attributes = attributes;
    info->lastWriteTime = JQVFileTimeFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info->path = JQVStrAssignW(info->path, path, JQV_COUNT_ALL);
    info->size = folder ? 0 : uint64_t(st.st_size);
    return 0;
}
