#pragma once

// The system API table: system entry points that the runtime looks up at run time instead of
// calling them directly, so that a missing one is a null pointer that each caller checks. The
// entry points are the runtime's own implementations, found by module and name through a system
// provider; tests install a provider of their own to take entries or libraries away or to report
// other system facts.

#include "runtime/jqvcriticalsection.h"
#include "runtime/jqvfilesystem.h"
#include "runtime/jqvtypes.h"

#include <atomic>
#include <cstdint>

// The system's version record, field for field; size is 0 when it could not be read.
struct JQVOsVersionInfo
{
    uint32_t size;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    char16_t csdVersion[128];
    uint16_t servicePackMajor;
    uint16_t servicePackMinor;
    uint16_t suiteMask;
    uint8_t productType;
    uint8_t reserved;
};
inline constexpr uint32_t JQV_OSVERSIONINFOEX_SIZE = 284;
inline constexpr uint32_t JQV_OSVERSIONINFO_SIZE = 276;
static_assert(sizeof(JQVOsVersionInfo) == JQV_OSVERSIONINFOEX_SIZE);

// Where the system table's facts come from: modules and their entry points by name (the version
// record comes from the GetVersionExW entry) and the process identity.
struct JQVSystemProvider
{
    // Handle of a module or library by its file name (compared without case), null when absent.
    void* (*loadModule)(const char* name);
    void* (*getProcAddress)(void* module, const char* name);
    void (*freeModule)(void* module);
    bool (*isServiceProcess)();
    bool (*isServiceAccount)();
};

// Installs a provider (null: the built-in one). Call it while the table is not loaded.
void JQVSetSystemProvider(const JQVSystemProvider* provider);
const JQVSystemProvider* JQVGetSystemProvider();
const JQVSystemProvider* JQVBuiltinSystemProvider();

using JQVFnGetVersionExW = bool (*)(JQVOsVersionInfo* info);
using JQVFnLstrcmpiW = int (*)(const char16_t* a, const char16_t* b);
using JQVFnCompareStringA
    = int (*)(uint32_t locale, uint32_t flags, const char* a, int lengthA, const char* b, int lengthB);
using JQVFnCompareStringW
    = int (*)(uint32_t locale, uint32_t flags, const char16_t* a, int lengthA, const char16_t* b, int lengthB);
using JQVFnMultiByteToWideChar
    = int (*)(uint32_t codePage, uint32_t flags, const char* text, int count, char16_t* out, int size);
using JQVFnWideCharToMultiByte = int (*)(uint32_t codePage, uint32_t flags, const char16_t* text, int count, char* out,
    int size, const char* defaultChar, int* usedDefault);
using JQVFnCharBuffW = uint32_t (*)(char16_t* text, uint32_t count);
using JQVFnSetCriticalSectionSpinCount = uint32_t (*)(JQVCriticalSection* section, uint32_t count);
using JQVFnTryEnterCriticalSection = bool (*)(JQVCriticalSection* section);
using JQVFnSystemFunction036 = bool (*)(void* buffer, uint32_t size);

struct JQVOptionalLibrary
{
    void* handle;
    bool loaded;
};

struct JQVSystemTable
{
    JQVCriticalSection lock;
    std::atomic<int32_t> refCount;
    JQVOsVersionInfo versionInfo;

    void* kernel32;
    void* advapi32;
    void* user32;

    // kernel32
    JQVFnGetVersionExW GetVersionExW;
    JQVFnLstrcmpiW lstrcmpiW;
    JQVFnCompareStringA CompareStringA;
    JQVFnCompareStringW CompareStringW;
    JQVFnMultiByteToWideChar MultiByteToWideChar;
    JQVFnWideCharToMultiByte WideCharToMultiByte;
    JQVFnSetCriticalSectionSpinCount SetCriticalSectionSpinCount;
    JQVFnTryEnterCriticalSection TryEnterCriticalSection;
    JQVFnGetFileAttributesW GetFileAttributesW;
    JQVFnSetFileAttributesW SetFileAttributesW;
    JQVFnPathW RemoveDirectoryW;
    JQVFnPathW DeleteFileW;
    JQVFnPathW SetCurrentDirectoryW;
    JQVFnCreateDirectoryW CreateDirectoryW;
    JQVFnFindFirstFileW FindFirstFileW;
    JQVFnFindNextFileW FindNextFileW;
    JQVFnGetTempPathW GetTempPathW;
    JQVFnGetTempFileNameW GetTempFileNameW;
    JQVFnGetCurrentDirectoryW GetCurrentDirectoryW;
    JQVFnGetModuleFileNameW GetModuleFileNameW;
    JQVFnCreateFileW CreateFileW;
    JQVFnCopyFileW CopyFileW;
    JQVFnMoveFileW MoveFileW;
    JQVFnMoveFileExW MoveFileExW;
    // user32
    JQVFnCharBuffW CharLowerBuffW;
    JQVFnCharBuffW CharUpperBuffW;
    // advapi32, looked up only on systems before 6.2
    JQVFnSystemFunction036 SystemFunction036;

    // Optional libraries, loaded on first request; their entries are cast by their users.
    JQVOptionalLibrary crypt32;
    JQVOptionalLibrary dnsApi;
    JQVOptionalLibrary setupApi;
    JQVOptionalLibrary shell32;
    JQVOptionalLibrary ws2_32;
    JQVOptionalLibrary secur32;
    void* CryptProtectData;
    void* CryptUnprotectData;
    void* DnsQuery_UTF8;
    void* DnsFree;
    void* DnsRecordListFree;
    void* SetupIterateCabinetW;
    void* SHFileOperationW;
    void* GetNameInfoW;
    void* GetAddrInfoW;
    void* FreeAddrInfoW;
    // The security package calls (platform/securitypackage.h).
    void* QuerySecurityPackageInfoA;
    void* FreeContextBuffer;
    void* AcquireCredentialsHandleA;
    void* InitializeSecurityContextA;
    void* CompleteAuthToken;
    void* DeleteSecurityContext;
    void* FreeCredentialsHandle;
};

bool JQVLoadSystemTable();
void JQVReleaseSystemTable();
JQVSystemTable* JQVGetSystemTable();

bool JQVLoadCrypt32();
bool JQVLoadDnsApi();
bool JQVLoadSetupApi();
bool JQVLoadShell32();
bool JQVLoadWs2_32();
bool JQVLoadSecur32();

bool JQVIsServiceProcess();
bool JQVIsServiceAccount();

// An entry point as the runtime calls it: while the table is loaded, the table's entry (null when
// missing); before it is loaded, the runtime's own implementation, so that the plain functions
// work in programs that never start the runtime.
template <class Fn> Fn JQVSystemEntry(Fn JQVSystemTable::*entry, Fn builtin)
{
    JQVSystemTable* table = JQVGetSystemTable();
    if (table->refCount.load(std::memory_order_acquire) > 0)
        return table->*entry;
    return builtin;
}
