#pragma once

// The runtime's file: a stream over an open file, and the file-system operations on paths. Any
// recorded failure is logged once and closes the file. Paths are UTF-16 with "/" as separator.

#include "runtime/cjqvstream.h"
#include "runtime/jqvfilesystem.h"
#include "runtime/jqvstring.h"
#include "runtime/jqvtime.h"

// Open flags.
inline constexpr uint32_t JQV_FILE_READ = 0x1;
inline constexpr uint32_t JQV_FILE_WRITE = 0x2;
inline constexpr uint32_t JQV_FILE_DENY_READ = 0x10;
inline constexpr uint32_t JQV_FILE_DENY_WRITE = 0x20;
inline constexpr uint32_t JQV_FILE_RANDOM_ACCESS = 0x10000;
// Open dispositions 1 to 5 are the system's; 6 opens an existing file and fails silently when it
// or its folder is missing.
inline constexpr uint32_t JQV_FILE_OPEN_EXISTING_QUIET = 6;

inline constexpr JQVError JQV_E_USERABORTED = JQV_E_CANCELLED_BY_USER;

struct JQVFileInfo
{
    JQVStringW path;
    JQVFileTime lastWriteTime;
    uint64_t size;
    uint32_t attributes;
};

class CJQVFile : public CJQVStream
{
public:
    CJQVFile() = default;
    CJQVFile(const char16_t* path, uint32_t disposition, uint32_t flags, uint32_t attributes);
    ~CJQVFile() override;

    bool Open(const char16_t* path, uint32_t disposition, uint32_t flags, uint32_t attributes);

    bool Read(void* buffer, size_t size, size_t* transferred) override;
    bool Peek(void* buffer, size_t size, size_t* transferred) override;
    bool Write(const void* data, size_t size, size_t* transferred) override;
    bool Flush() override;
    bool Available() override { return true; }
    bool WaitAvailable(uint32_t) override { return true; }
    bool Shutdown() override { return true; }
    bool Close() override;
    bool Abort(const char16_t* reason) override;
    void SetError(JQVError code, const char16_t* text, const char16_t* operation) override;
    const char16_t* GetClassName() override { return u"File"; }
    const char16_t* GetObjectName() override;

    // Origins: 0 from the start, 1 from the current position, 2 from the end.
    bool Seek(int64_t distance, uint32_t origin);
    int64_t GetPosition();
    int64_t GetSize();
    bool GetLastWriteTime(JQVFileTime* time);
    JQVFileTime GetLastWriteTime();
    bool SetLastWriteTime(const JQVFileTime* time);
    bool Truncate();

    static bool Exists(const char16_t* path);
    static bool IsDirectory(const char16_t* path);
    static bool IsAbsolutePath(const char16_t* path);
    static bool IsRootPath(const char16_t* path);
    static void ClearReadOnly(const char16_t* path);
    static JQVError Delete(const char16_t* path, bool rebootFallback, bool clearReadOnly);
    static JQVError DeleteToTrash(const char16_t* path);
    static JQVError Copy(const char16_t* source, const char16_t* target, bool overwrite);
    static JQVError Move(const char16_t* source, const char16_t* target, bool clearReadOnly);
    static JQVError MakeDirectory(const char16_t* path);
    static JQVError DeleteDirectory(const char16_t* path, bool rebootFallback);
    static JQVError DeleteDirectoryTree(const char16_t* path, bool rebootFallback);
    // An empty directory string is filled with the system's temporary folder first.
    static JQVError MakeTempFileName(JQVStringW* directory, const char16_t* prefix);
    static JQVError MakeTempDirectory(JQVStringW* directory, const char16_t* prefix);
    static JQVError GetWorkingDirectory(JQVStringW* out);
    static JQVError SetWorkingDirectory(const char16_t* path);
    static JQVError GetModulePath(JQVStringW* out);
    static JQVError GetModuleDirectory(JQVStringW* out);
    static JQVError GetFileInfo(const char16_t* path, JQVFileInfo* info);

private:
    bool Failed(const char16_t* operation);
    bool Succeeded() { return GetError() == 0; }
    int Descriptor() const;

    JQVFileHandle m_handle = nullptr;
    JQVStringW m_path = nullptr;
};
