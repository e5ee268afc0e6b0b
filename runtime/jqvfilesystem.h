#pragma once

// The file-system entry points of the system table and their POSIX implementations. Paths are
// UTF-16 and reach the system as UTF-8; "/" is the separator. Failures leave a system code in
// the thread's last error, with the meanings the runtime's callers expect (2 missing file,
// 3 missing folder, 5 access denied, 32 in use by another opener, 80/183 exists, ...).

#include <cstdint>
#include <string>

inline constexpr uint32_t JQV_INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr uint32_t JQV_FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr uint32_t JQV_FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t JQV_FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr uint32_t JQV_FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t JQV_FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

inline constexpr uint32_t JQV_GENERIC_READ = 0x80000000u;
inline constexpr uint32_t JQV_GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t JQV_FILE_SHARE_READ = 0x1;
inline constexpr uint32_t JQV_FILE_SHARE_WRITE = 0x2;
inline constexpr uint32_t JQV_FILE_SHARE_DELETE = 0x4;
inline constexpr uint32_t JQV_CREATE_NEW = 1;
inline constexpr uint32_t JQV_CREATE_ALWAYS = 2;
inline constexpr uint32_t JQV_OPEN_EXISTING = 3;
inline constexpr uint32_t JQV_OPEN_ALWAYS = 4;
inline constexpr uint32_t JQV_TRUNCATE_EXISTING = 5;
inline constexpr uint32_t JQV_FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr uint32_t JQV_FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
inline constexpr uint32_t JQV_FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
inline constexpr uint32_t JQV_FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

inline constexpr uint32_t JQV_MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr uint32_t JQV_MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr uint32_t JQV_MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
inline constexpr uint32_t JQV_MOVEFILE_WRITE_THROUGH = 0x8;

inline constexpr uint32_t JQV_ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t JQV_ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t JQV_ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t JQV_ERROR_NO_MORE_FILES = 18;
inline constexpr uint32_t JQV_ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t JQV_ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t JQV_ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t JQV_ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t JQV_ERROR_FILENAME_EXCED_RANGE = 206;

inline constexpr uint32_t JQV_MAX_PATH = 260;

// An open file: the descriptor, and the descriptor that carries the sharing locks (-1: none).
struct JQVFileObject
{
    int fd;
    int lockFd;
};
using JQVFileHandle = JQVFileObject*;

// Security attributes as far as they matter here: the mode of a new folder or file.
struct JQVSecurityAttributes
{
    uint32_t mode;
};

struct JQVFindData
{
    uint32_t attributes;
    uint64_t lastWriteTime;
    uint64_t size;
    char16_t name[JQV_MAX_PATH];
};
struct JQVFindState;
using JQVFindHandle = JQVFindState*;

// Shell file operation: only the delete to the user's trash (FO_DELETE with FOF_ALLOWUNDO).
inline constexpr uint32_t JQV_FO_DELETE = 3;
inline constexpr uint16_t JQV_FOF_SILENT = 0x0004;
inline constexpr uint16_t JQV_FOF_NOCONFIRMATION = 0x0010;
inline constexpr uint16_t JQV_FOF_ALLOWUNDO = 0x0040;
inline constexpr uint16_t JQV_FOF_NOCONFIRMMKDIR = 0x0200;
inline constexpr uint16_t JQV_FOF_NOERRORUI = 0x0400;
struct JQVShFileOp
{
    void* window;
    uint32_t func;
    const char16_t* from; // a list of names, each ended by a NUL, the list by a second NUL
    const char16_t* to;
    uint16_t flags;
    bool anyOperationsAborted;
    void* nameMappings;
    const char16_t* progressTitle;
};

using JQVFnGetFileAttributesW = uint32_t (*)(const char16_t* path);
using JQVFnSetFileAttributesW = bool (*)(const char16_t* path, uint32_t attributes);
using JQVFnPathW = bool (*)(const char16_t* path);
using JQVFnCreateDirectoryW = bool (*)(const char16_t* path, const JQVSecurityAttributes* security);
using JQVFnCopyFileW = bool (*)(const char16_t* source, const char16_t* target, bool failIfExists);
using JQVFnMoveFileW = bool (*)(const char16_t* source, const char16_t* target);
using JQVFnMoveFileExW = bool (*)(const char16_t* source, const char16_t* target, uint32_t flags);
using JQVFnFindFirstFileW = JQVFindHandle (*)(const char16_t* pattern, JQVFindData* data);
using JQVFnFindNextFileW = bool (*)(JQVFindHandle find, JQVFindData* data);
using JQVFnGetTempPathW = uint32_t (*)(uint32_t size, char16_t* buffer);
using JQVFnGetTempFileNameW
    = uint32_t (*)(const char16_t* directory, const char16_t* prefix, uint32_t unique, char16_t* buffer);
using JQVFnGetCurrentDirectoryW = uint32_t (*)(uint32_t size, char16_t* buffer);
using JQVFnGetModuleFileNameW = uint32_t (*)(void* module, char16_t* buffer, uint32_t size);
using JQVFnCreateFileW = JQVFileHandle (*)(const char16_t* path, uint32_t access, uint32_t share,
    const JQVSecurityAttributes* security, uint32_t disposition, uint32_t flagsAndAttributes, void* templateFile);
using JQVFnSHFileOperationW = int (*)(JQVShFileOp* operation);

uint32_t JQVSysGetFileAttributesW(const char16_t* path);
bool JQVSysSetFileAttributesW(const char16_t* path, uint32_t attributes);
bool JQVSysRemoveDirectoryW(const char16_t* path);
bool JQVSysDeleteFileW(const char16_t* path);
bool JQVSysSetCurrentDirectoryW(const char16_t* path);
bool JQVSysCreateDirectoryW(const char16_t* path, const JQVSecurityAttributes* security);
bool JQVSysCopyFileW(const char16_t* source, const char16_t* target, bool failIfExists);
bool JQVSysMoveFileW(const char16_t* source, const char16_t* target);
bool JQVSysMoveFileExW(const char16_t* source, const char16_t* target, uint32_t flags);
JQVFindHandle JQVSysFindFirstFileW(const char16_t* pattern, JQVFindData* data);
bool JQVSysFindNextFileW(JQVFindHandle find, JQVFindData* data);
bool JQVFindClose(JQVFindHandle find);
uint32_t JQVSysGetTempPathW(uint32_t size, char16_t* buffer);
uint32_t JQVSysGetTempFileNameW(const char16_t* directory, const char16_t* prefix, uint32_t unique, char16_t* buffer);
uint32_t JQVSysGetCurrentDirectoryW(uint32_t size, char16_t* buffer);
uint32_t JQVSysGetModuleFileNameW(void* module, char16_t* buffer, uint32_t size);
JQVFileHandle JQVSysCreateFileW(const char16_t* path, uint32_t access, uint32_t share,
    const JQVSecurityAttributes* security, uint32_t disposition, uint32_t flagsAndAttributes, void* templateFile);
bool JQVCloseFile(JQVFileHandle file);
int JQVSysSHFileOperationW(JQVShFileOp* operation);

// UTF-16 path to the system's UTF-8 and back.
std::string JQVPathToSystem(const char16_t* path);
std::u16string JQVPathFromSystem(const std::string& path);
// Windows file time of a POSIX time.
uint64_t JQVFileTimeFromTimespec(int64_t seconds, long nanoseconds);
