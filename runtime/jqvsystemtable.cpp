/*
 * Fills one process-wide table of function pointers by looking up modules and entry points by name
 * through a replaceable provider; the built-in provider answers from static arrays of the
 * runtime's own functions. The first JQVLoadSystemTable creates the lock, looks up the fixed
 * entries and reads the version, and the last JQVReleaseSystemTable clears the table again.
 * Optional libraries are looked up under that lock on first request, so their loaders need a
 * loaded table. The service identity is worked out apart from the table and needs no load.
 */
#include "runtime/jqvsystemtable.h"

#include "runtime/jqvoslayer.h"
#include "runtime/jqvdns.h"
#include "runtime/jqvnetfunctions.h"
#include "runtime/jqvsystemfunctions.h"

#include "platform/autoproxy.h"
#include "platform/securitypackage.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// One row of a module's export list. A row with a null name must end each list, because
// builtinGetProcAddress has no count to stop at.
struct BuiltinEntry
{
    const char* name;
    void* function;
};

// Drops the function's type so that different signatures fit one array. lookUp casts the address
// back to the type of the table field, so the signature listed must match that field: the compiler
// cannot check it.
template <class Fn> void* asEntry(Fn function)
{
    return reinterpret_cast<void*>(function);
}

// Names are matched with case and must equal the strings that JQVLoadSystemTable asks for. An
// entry left out here becomes a null table field; without GetVersionExW the load also returns
// false.
const BuiltinEntry kKernel32[] = {
    { "GetVersionExW", asEntry(&JQVSysGetVersionExW) },
    { "lstrcmpiW", asEntry(&JQVSysLstrcmpiW) },
    { "CompareStringA", asEntry(&JQVSysCompareStringA) },
    { "CompareStringW", asEntry(&JQVSysCompareStringW) },
    { "MultiByteToWideChar", asEntry(&JQVSysMultiByteToWideChar) },
    { "WideCharToMultiByte", asEntry(&JQVSysWideCharToMultiByte) },
    { "SetCriticalSectionSpinCount", asEntry(&JQVSysSetCriticalSectionSpinCount) },
    { "TryEnterCriticalSection", asEntry(&JQVSysTryEnterCriticalSection) },
    { "GetFileAttributesW", asEntry(&JQVSysGetFileAttributesW) },
    { "SetFileAttributesW", asEntry(&JQVSysSetFileAttributesW) },
    { "RemoveDirectoryW", asEntry(&JQVSysRemoveDirectoryW) },
    { "DeleteFileW", asEntry(&JQVSysDeleteFileW) },
    { "SetCurrentDirectoryW", asEntry(&JQVSysSetCurrentDirectoryW) },
    { "CreateDirectoryW", asEntry(&JQVSysCreateDirectoryW) },
    { "FindFirstFileW", asEntry(&JQVSysFindFirstFileW) },
    { "FindNextFileW", asEntry(&JQVSysFindNextFileW) },
    { "GetTempPathW", asEntry(&JQVSysGetTempPathW) },
    { "GetTempFileNameW", asEntry(&JQVSysGetTempFileNameW) },
    { "GetCurrentDirectoryW", asEntry(&JQVSysGetCurrentDirectoryW) },
    { "GetModuleFileNameW", asEntry(&JQVSysGetModuleFileNameW) },
    { "CreateFileW", asEntry(&JQVSysCreateFileW) },
    { "CopyFileW", asEntry(&JQVSysCopyFileW) },
    { "MoveFileW", asEntry(&JQVSysMoveFileW) },
    { "MoveFileExW", asEntry(&JQVSysMoveFileExW) },
    { nullptr, nullptr },
};

const BuiltinEntry kUser32[] = {
    { "CharLowerBuffW", asEntry(&JQVSysCharLowerBuffW) },
    { "CharUpperBuffW", asEntry(&JQVSysCharUpperBuffW) },
    { nullptr, nullptr },
};

const BuiltinEntry kAdvapi32[] = {
    { "SystemFunction036", asEntry(&JQVSysSystemFunction036) },
    { nullptr, nullptr },
};

// The address of a row in kModules serves as the module's handle. It points at static data, so it
// stays valid for the whole run and builtinFreeModule has nothing to do.
struct BuiltinModule
{
    const char* name;
    const BuiltinEntry* entries;
};

// Of the optional libraries, crypt32 and setupapi have no implementation here: loading them fails
// and their users take their failure paths.
const BuiltinEntry kShell32[] = {
    { "SHFileOperationW", asEntry(&JQVSysSHFileOperationW) },
    { nullptr, nullptr },
};

const BuiltinEntry kDnsApi[] = {
    { "DnsQuery_UTF8", asEntry(&JQVSysDnsQueryUtf8) },
    { "DnsFree", asEntry(&JQVSysDnsFree) },
    { "DnsRecordListFree", asEntry(&JQVSysDnsRecordListFree) },
    { nullptr, nullptr },
};

const BuiltinEntry kWs2_32[] = {
    { "GetNameInfoW", asEntry(&JQVSysGetNameInfoW) },
    { "GetAddrInfoW", asEntry(&JQVSysGetAddrInfoW) },
    { "FreeAddrInfoW", asEntry(&JQVSysFreeAddrInfoW) },
    { nullptr, nullptr },
};

const BuiltinEntry kSecur32[] = {
    { "QuerySecurityPackageInfoA", asEntry(&JQVSecQuerySecurityPackageInfoA) },
    { "FreeContextBuffer", asEntry(&JQVSecFreeContextBuffer) },
    { "AcquireCredentialsHandleA", asEntry(&JQVSecAcquireCredentialsHandleA) },
    { "InitializeSecurityContextA", asEntry(&JQVSecInitializeSecurityContextA) },
    { "CompleteAuthToken", asEntry(&JQVSecCompleteAuthToken) },
    { "DeleteSecurityContext", asEntry(&JQVSecDeleteSecurityContext) },
    { "FreeCredentialsHandle", asEntry(&JQVSecFreeCredentialsHandle) },
    { nullptr, nullptr },
};

// The auto-proxy script library, loaded and freed around each script evaluation.
const BuiltinEntry kJsProxy[] = {
    { "InternetInitializeAutoProxyDll", asEntry(&JQVInternetInitializeAutoProxyDll) },
    { "InternetDeInitializeAutoProxyDll", asEntry(&JQVInternetDeInitializeAutoProxyDll) },
    { "InternetGetProxyInfo", asEntry(&JQVInternetGetProxyInfo) },
    // Ours alone: why the script failed. A library without it tells nothing more.
    { "GetProxyScriptError", asEntry(&JQVGetProxyScriptError) },
    { nullptr, nullptr },
};

const BuiltinModule kModules[] = {
    { "kernel32.dll", kKernel32 },
    { "user32.dll", kUser32 },
    { "advapi32.dll", kAdvapi32 },
    { "shell32.dll", kShell32 },
    { "dnsapi.dll", kDnsApi },
    { "ws2_32.dll", kWs2_32 },
    { "secur32.dll", kSecur32 },
    { "jsproxy.dll", kJsProxy },
};

void* builtinLoadModule(const char* name)
{
    for (const auto& module : kModules) {
        if (name && strcasecmp(module.name, name) == 0)
            return const_cast<BuiltinModule*>(&module);
    }
    JQVSetLastError(JQV_ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// Expects a handle from builtinLoadModule and casts it back without a check, so handles of another
// provider must not come here. A null handle or name is answered like an unknown entry.
void* builtinGetProcAddress(void* handle, const char* name)
{
    if (handle && name) {
        for (const BuiltinEntry* e = static_cast<const BuiltinModule*>(handle)->entries; e->name; ++e) {
            if (std::strcmp(e->name, name) == 0)
                return e->function;
        }
    }
    JQVSetLastError(JQV_ERROR_PROC_NOT_FOUND);
    return nullptr;
}

void builtinFreeModule(void*) { }

// A process started by the service manager: its parent is the init process and the manager
// gave it an invocation id.
bool builtinIsServiceProcess()
{
    // Both tests are needed: a process whose parent has exited can also end up under process 1,
    // and children of a service inherit its environment.
    return getppid() == 1 && std::getenv("INVOCATION_ID") != nullptr;
}

// The system account and the system's own service users (below the first login user id).
bool builtinIsServiceAccount()
{
    // The effective user id decides, so 0 and 999 count as service accounts and 1000 does not.
    return geteuid() < 1000;
}

const JQVSystemProvider kBuiltinProvider = {
    &builtinLoadModule,
    &builtinGetProcAddress,
    &builtinFreeModule,
    &builtinIsServiceProcess,
    &builtinIsServiceAccount,
};

// Never null. A provider must supply its three module callbacks, which are called unchecked; only
// the two identity callbacks may be null.
const JQVSystemProvider* g_provider = &kBuiltinProvider;
JQVSystemTable g_table {};

// Fn is deduced from the table field, which gives the untyped address its signature back. The
// field is written in either case, so a missing module or entry leaves null and not an older
// value.
template <class Fn> void lookUp(Fn& entry, void* module, const char* name)
{
    entry = module ? reinterpret_cast<Fn>(g_provider->getProcAddress(module, name)) : nullptr;
}

// Runs after the last release. Resetting the loaded flags lets the optional libraries be tried
// again after the next load. The reference count, already 0, and the deleted lock are left alone.
// A field added to the table must be cleared here too.
void clearTable()
{
    JQVSystemTable& t = g_table;
    t.versionInfo = {};
    t.kernel32 = t.advapi32 = t.user32 = nullptr;
    t.GetVersionExW = nullptr;
    t.lstrcmpiW = nullptr;
    t.CompareStringA = nullptr;
    t.CompareStringW = nullptr;
    t.MultiByteToWideChar = nullptr;
    t.WideCharToMultiByte = nullptr;
    t.SetCriticalSectionSpinCount = nullptr;
    t.TryEnterCriticalSection = nullptr;
    t.GetFileAttributesW = nullptr;
    t.SetFileAttributesW = nullptr;
    t.RemoveDirectoryW = nullptr;
    t.DeleteFileW = nullptr;
    t.SetCurrentDirectoryW = nullptr;
    t.CreateDirectoryW = nullptr;
    t.FindFirstFileW = nullptr;
    t.FindNextFileW = nullptr;
    t.GetTempPathW = nullptr;
    t.GetTempFileNameW = nullptr;
    t.GetCurrentDirectoryW = nullptr;
    t.GetModuleFileNameW = nullptr;
    t.CreateFileW = nullptr;
    t.CopyFileW = nullptr;
    t.MoveFileW = nullptr;
    t.MoveFileExW = nullptr;
    t.CharLowerBuffW = t.CharUpperBuffW = nullptr;
    t.SystemFunction036 = nullptr;
    t.crypt32 = t.dnsApi = t.setupApi = t.shell32 = t.ws2_32 = t.secur32 = {};
    t.CryptProtectData = t.CryptUnprotectData = nullptr;
    t.DnsQuery_UTF8 = t.DnsFree = t.DnsRecordListFree = nullptr;
    t.SetupIterateCabinetW = nullptr;
    t.SHFileOperationW = nullptr;
    t.GetNameInfoW = t.GetAddrInfoW = t.FreeAddrInfoW = nullptr;
    t.QuerySecurityPackageInfoA = t.FreeContextBuffer = t.AcquireCredentialsHandleA = nullptr;
    t.InitializeSecurityContextA = t.CompleteAuthToken = t.DeleteSecurityContext = t.FreeCredentialsHandle = nullptr;
}

// Asks for the 284-byte record first and falls back to the 276-byte one, which lacks the last 8
// bytes, from servicePackMajor on. A size of 0 afterwards marks the version as unread.
void readVersion()
{
    JQVOsVersionInfo& info = g_table.versionInfo;
    info = {};
    if (!g_table.GetVersionExW)
        return;
    info.size = JQV_OSVERSIONINFOEX_SIZE;
    if (g_table.GetVersionExW(&info))
        return;
    info = {};
    info.size = JQV_OSVERSIONINFO_SIZE;
    if (!g_table.GetVersionExW(&info))
        info.size = 0;
}

// Loads an optional library once; a library that failed to load is not tried again.
template <class Take> bool loadOptional(JQVOptionalLibrary& library, const char* name, Take takeEntries)
{
    // Fast path without the lock: the acquire load pairs with the release store below, so a thread
    // that sees the flag set also sees the handle and the entries.
    if (__atomic_load_n(&library.loaded, __ATOMIC_ACQUIRE))
        return library.handle != nullptr;
    // The lock exists only while the table is loaded.
    if (g_table.refCount.load(std::memory_order_acquire) <= 0)
        return false;
    JQVEnterCriticalSection(&g_table.lock);
    if (!library.loaded) {
        library.handle = g_provider->loadModule(name);
        if (library.handle)
            takeEntries(library.handle);
        // Must stay the last write: set earlier, it would let the fast path return before the
        // entries are filled in.
        __atomic_store_n(&library.loaded, true, __ATOMIC_RELEASE);
    }
    const bool present = library.handle != nullptr;
    JQVLeaveCriticalSection(&g_table.lock);
    return present;
}

// 0 means not computed, 1 that a thread is computing, 2 that both flags below are ready to read.
std::atomic<int> g_identityState { 0 };
bool g_isServiceProcess = false;
bool g_isServiceAccount = false;

// The thread that moves the state from 0 to 1 asks the provider, and the others yield until it
// reaches 2. A missing callback counts as false.
void computeIdentity()
{
    int expected = 0;
    if (g_identityState.compare_exchange_strong(expected, 1)) {
        g_isServiceProcess = g_provider->isServiceProcess && g_provider->isServiceProcess();
        g_isServiceAccount = g_provider->isServiceAccount && g_provider->isServiceAccount();
        g_identityState.store(2);
        return;
    }
    while (g_identityState.load() != 2)
        std::this_thread::yield();
}

} // namespace

// Resetting the state sends the next identity question to the new provider. Entries already in the
// table are not looked up again, and handles of the old provider would be freed through the new
// one, hence the rule to call this while nothing is loaded.
void JQVSetSystemProvider(const JQVSystemProvider* provider)
{
    g_provider = provider ? provider : &kBuiltinProvider;
    g_identityState.store(0);
}

const JQVSystemProvider* JQVGetSystemProvider()
{
    return g_provider;
}

const JQVSystemProvider* JQVBuiltinSystemProvider()
{
    return &kBuiltinProvider;
}

// Each call adds a reference, even when it returns false, so each needs its own
// JQVReleaseSystemTable. The result tells only whether the version was read; other missing modules
// or entries show as null fields.
bool JQVLoadSystemTable()
{
    JQVSystemTable& t = g_table;
    if (t.refCount.fetch_add(1) != 0)
        return t.versionInfo.size != 0;

    // Created before SetCriticalSectionSpinCount is looked up: this lock keeps the default spin.
    JQVInitCriticalSection(&t.lock);

    t.kernel32 = g_provider->loadModule("kernel32.dll");
    t.advapi32 = g_provider->loadModule("advapi32.dll");
    t.user32 = g_provider->loadModule("user32.dll");

    lookUp(t.GetVersionExW, t.kernel32, "GetVersionExW");
    lookUp(t.lstrcmpiW, t.kernel32, "lstrcmpiW");
    lookUp(t.CompareStringA, t.kernel32, "CompareStringA");
    lookUp(t.CompareStringW, t.kernel32, "CompareStringW");
    lookUp(t.MultiByteToWideChar, t.kernel32, "MultiByteToWideChar");
    lookUp(t.WideCharToMultiByte, t.kernel32, "WideCharToMultiByte");
    lookUp(t.SetCriticalSectionSpinCount, t.kernel32, "SetCriticalSectionSpinCount");
    lookUp(t.TryEnterCriticalSection, t.kernel32, "TryEnterCriticalSection");
    lookUp(t.GetFileAttributesW, t.kernel32, "GetFileAttributesW");
    lookUp(t.SetFileAttributesW, t.kernel32, "SetFileAttributesW");
    lookUp(t.RemoveDirectoryW, t.kernel32, "RemoveDirectoryW");
    lookUp(t.DeleteFileW, t.kernel32, "DeleteFileW");
    lookUp(t.SetCurrentDirectoryW, t.kernel32, "SetCurrentDirectoryW");
    lookUp(t.CreateDirectoryW, t.kernel32, "CreateDirectoryW");
    lookUp(t.FindFirstFileW, t.kernel32, "FindFirstFileW");
    lookUp(t.FindNextFileW, t.kernel32, "FindNextFileW");
    lookUp(t.GetTempPathW, t.kernel32, "GetTempPathW");
    lookUp(t.GetTempFileNameW, t.kernel32, "GetTempFileNameW");
    lookUp(t.GetCurrentDirectoryW, t.kernel32, "GetCurrentDirectoryW");
    lookUp(t.GetModuleFileNameW, t.kernel32, "GetModuleFileNameW");
    lookUp(t.CreateFileW, t.kernel32, "CreateFileW");
    lookUp(t.CopyFileW, t.kernel32, "CopyFileW");
    lookUp(t.MoveFileW, t.kernel32, "MoveFileW");
    lookUp(t.MoveFileExW, t.kernel32, "MoveFileExW");
    lookUp(t.CharLowerBuffW, t.user32, "CharLowerBuffW");
    lookUp(t.CharUpperBuffW, t.user32, "CharUpperBuffW");

    readVersion();

    const JQVOsVersionInfo& v = t.versionInfo;
    // Versions 5.1 and 6.1 take this lookup, while 6.2 and 10.0 leave the entry null, as does a
    // version that could not be read.
    if (v.size != 0 && (v.majorVersion < 6 || (v.majorVersion == 6 && v.minorVersion <= 1)))
        lookUp(t.SystemFunction036, t.advapi32, "SystemFunction036");

    return v.size != 0;
}

// After two loads, the first release takes the count from 2 to 1 and returns; the second takes it
// to 0 and tears the table down. A release at count 0 returns without changing it.
void JQVReleaseSystemTable()
{
    JQVSystemTable& t = g_table;
    if (t.refCount.load() <= 0 || t.refCount.fetch_sub(1) != 1)
        return;
    if (t.crypt32.handle)
        g_provider->freeModule(t.crypt32.handle);
    JQVDeleteCriticalSection(&t.lock);
    clearTable();
}

JQVSystemTable* JQVGetSystemTable()
{
    return &g_table;
}

bool JQVLoadCrypt32()
{
    return loadOptional(g_table.crypt32, "crypt32.dll", [](void* m) {
        lookUp(g_table.CryptProtectData, m, "CryptProtectData");
        lookUp(g_table.CryptUnprotectData, m, "CryptUnprotectData");
    });
}

// True means only that the library was loaded; a single entry can still be null, so callers must
// check each one before casting it.
bool JQVLoadDnsApi()
{
    return loadOptional(g_table.dnsApi, "dnsapi.dll", [](void* m) {
        lookUp(g_table.DnsQuery_UTF8, m, "DnsQuery_UTF8");
        lookUp(g_table.DnsFree, m, "DnsFree");
        lookUp(g_table.DnsRecordListFree, m, "DnsRecordListFree");
    });
}

bool JQVLoadSetupApi()
{
    return loadOptional(g_table.setupApi, "setupapi.dll",
        [](void* m) { lookUp(g_table.SetupIterateCabinetW, m, "SetupIterateCabinetW"); });
}

bool JQVLoadShell32()
{
    return loadOptional(
        g_table.shell32, "shell32.dll", [](void* m) { lookUp(g_table.SHFileOperationW, m, "SHFileOperationW"); });
}

bool JQVLoadWs2_32()
{
    return loadOptional(g_table.ws2_32, "ws2_32.dll", [](void* m) {
        lookUp(g_table.GetNameInfoW, m, "GetNameInfoW");
        lookUp(g_table.GetAddrInfoW, m, "GetAddrInfoW");
        lookUp(g_table.FreeAddrInfoW, m, "FreeAddrInfoW");
    });
}

bool JQVLoadSecur32()
{
    return loadOptional(g_table.secur32, "secur32.dll", [](void* m) {
        lookUp(g_table.QuerySecurityPackageInfoA, m, "QuerySecurityPackageInfoA");
        lookUp(g_table.FreeContextBuffer, m, "FreeContextBuffer");
        lookUp(g_table.AcquireCredentialsHandleA, m, "AcquireCredentialsHandleA");
        lookUp(g_table.InitializeSecurityContextA, m, "InitializeSecurityContextA");
        lookUp(g_table.CompleteAuthToken, m, "CompleteAuthToken");
        lookUp(g_table.DeleteSecurityContext, m, "DeleteSecurityContext");
        lookUp(g_table.FreeCredentialsHandle, m, "FreeCredentialsHandle");
    });
}

// Works without a loaded table, and the answer stays the same until a provider is installed.
bool JQVIsServiceProcess()
{
    computeIdentity();
    return g_isServiceProcess;
}

// Shares one computation with JQVIsServiceProcess: whichever is asked first settles both answers.
bool JQVIsServiceAccount()
{
    computeIdentity();
    return g_isServiceAccount;
}
