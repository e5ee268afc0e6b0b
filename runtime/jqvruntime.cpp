/*
 * Starts and stops the runtime and holds the application's names, version and data object for the
 * rest of the program. Start-up loads the system tables, builds the identity, then initialises
 * errors, time, random numbers and the network layer in turn. It is refused until a previous
 * start, even a failed one, has been undone by JQVRuntimeShutdown. The state is plain globals
 * without a lock, so start-up and shutdown must not overlap with readers.
 */
#include "runtime/jqvruntime.h"

#include "runtime/jqverror.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvrandom.h"
#include "runtime/jqvsystemtable.h"
#include "runtime/jqvtime.h"
#include "runtime/jqvuseragent.h"

#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include <initializer_list>
#include <new>

namespace {

struct Identity
{
    JQVStringW longNameW = nullptr;
    JQVStringW nameW = nullptr;
    JQVStringW shortNameW = nullptr;
    JQVStringW versionW = nullptr;
    JQVStringW shortVersionW = nullptr;
    JQVStringA longNameA = nullptr;
    JQVStringA nameA = nullptr;
    JQVStringA shortNameA = nullptr;
    JQVStringA versionA = nullptr;
    JQVStringA shortVersionA = nullptr;
};

enum class State
{
    NotStarted,
    Started
};

State g_state = State::NotStarted;
bool g_systemTableLoaded = false;
Identity* g_identity = nullptr;
// Four zeros mean that no version has been set.
uint32_t g_version[4] = {};
JQVAppData* g_appData = nullptr;
uint16_t g_winsockVersion = 0;
bool g_ipv6 = false;

// A null or empty text leaves both strings null; the narrow one is converted from the wide one.
void setName(JQVStringW* wide, JQVStringA* narrow, const char16_t* text)
{
    *wide = text && *text ? JQVStrNewW(text, JQV_COUNT_ALL) : nullptr;
    *narrow = nullptr;
    if (*wide)
        JQVStrSetFromStringA(narrow, wide);
}

// Without an identity there is nowhere to put the texts. The wide forms come first because the
// narrow ones are converted from them: 7, 1, 4, 2300 gives "7.1.4.2300" and "7.1.2300".
void formatVersionTexts()
{
    if (!g_identity)
        return;
    Identity& id = *g_identity;
    JQVStrFormatW(&id.versionW, u"%u.%u.%u.%u", g_version[0], g_version[1], g_version[2], g_version[3]);
    // The short form leaves the third number out.
    JQVStrFormatW(&id.shortVersionW, u"%u.%u.%u", g_version[0], g_version[1], g_version[3]);
    JQVStrSetFromStringA(&id.versionA, &id.versionW);
    JQVStrSetFromStringA(&id.shortVersionA, &id.shortVersionW);
}

// Pointers handed out earlier by the name and version text getters dangle after this.
void freeIdentity()
{
    if (!g_identity)
        return;
    Identity& id = *g_identity;
    for (JQVStringW* s : { &id.longNameW, &id.nameW, &id.shortNameW, &id.versionW, &id.shortVersionW })
        JQVStrReleaseW(s);
    for (JQVStringA* s : { &id.longNameA, &id.nameA, &id.shortNameA, &id.versionA, &id.shortVersionA })
        JQVStrReleaseA(s);
    delete g_identity;
    g_identity = nullptr;
}

} // namespace

JQVAppData::JQVAppData(const char16_t* longName, const char16_t* name, const char16_t* shortName, int32_t version1,
    int32_t version2, int32_t version3, int32_t version4)
    : longName(longName)
    , name(name)
    , shortName(shortName)
    , version1(version1)
    , version2(version2)
    , version3(version3)
    , version4(version4)
{
}

JQVAppData::~JQVAppData() = default;

bool JQVAppData::OnInitialized()
{
    return true;
}

// The runtime takes ownership of this object, which must therefore come from new. It is registered
// before start-up, so it stays registered if start-up fails and JQVRuntimeShutdown deletes it.
// OnInitialized runs only after every step succeeded, and a false from it leaves the runtime
// started.
bool JQVAppData::InitRuntime()
{
    if (g_appData != this) {
        delete g_appData;
        g_appData = this;
    }
    if (!JQVRuntimeInitInternal(longName, name, shortName, static_cast<uint32_t>(version1),
            static_cast<uint32_t>(version2), static_cast<uint32_t>(version3), static_cast<uint32_t>(version4), 0))
        return false;
    return OnInitialized();
}

bool JQVRuntimeInit(const char16_t* longName, const char16_t* name, const char16_t* shortName, uint32_t version1,
    uint32_t version2, uint32_t version3, uint32_t version4, uint8_t flags)
{
    return JQVRuntimeInitInternal(longName, name, shortName, version1, version2, version3, version4, flags);
}

bool JQVRuntimeInitInternal(const char16_t* longName, const char16_t* name, const char16_t* shortName,
    uint32_t version1, uint32_t version2, uint32_t version3, uint32_t version4, uint8_t flags)
{
    // A second start-up would load the tables twice and replace the identity under its readers.
    if (g_state != State::NotStarted) {
        JQVSetLastError(JQV_E_ALREADYINITIALIZED);
        return false;
    }
    // Set before the first step that can fail, so that JQVRuntimeShutdown also cleans up after a
    // partial start.
    g_state = State::Started;

    // Nonzero flags leave the process error mode alone; otherwise the two bits are added to those
    // already set.
    if (flags == 0)
        JQVSetErrorMode(JQVGetErrorMode() | JQV_SEM_FAILCRITICALERRORS | JQV_SEM_NOOPENFILEERRORBOX);

    // Records the attempt and not its success, so shutdown releases the table even after a failed
    // load.
    g_systemTableLoaded = true;
    if (!JQVLoadSystemTable())
        return false;
    JQVLoadShell32();

    g_identity = new (std::nothrow) Identity;
    if (!g_identity) {
        JQVSetLastError(JQV_E_OUTOFMEMORY);
        return false;
    }
    setName(&g_identity->longNameW, &g_identity->longNameA, longName);
    setName(&g_identity->nameW, &g_identity->nameA, name);
    setName(&g_identity->shortNameW, &g_identity->shortNameA, shortName);
    // With four zeros the version texts stay null.
    if (version1 || version2 || version3 || version4) {
        g_version[0] = version1;
        g_version[1] = version2;
        g_version[2] = version3;
        g_version[3] = version4;
        formatVersionTexts();
    }

    // The first failure skips the steps after it, yet shutdown calls its counterparts regardless;
    // JQVRandomShutdown, for one, returns at once if its lock was never created.
    return JQVCurrentThreadSlotInit() && JQVErrorInit() && JQVTimeInit() && JQVRandomInit() && JQVWinsockInit();
}

void JQVRuntimeShutdown()
{
    if (g_state == State::NotStarted)
        return;
    JQVWinsockShutdown();
    JQVRandomShutdown();
    JQVTimeShutdown();
    JQVErrorShutdown();
    freeIdentity();
    // The identity is already gone, so a destructor that asks for the application's names gets
    // null.
    delete g_appData;
    g_appData = nullptr;
    JQVReleaseDefaultUserAgent();
    if (g_systemTableLoaded)
        JQVReleaseSystemTable();
    g_systemTableLoaded = false;
    g_state = State::NotStarted;
}

// Works only while all four numbers are zero. Passing four zeros succeeds but still leaves the
// version open to a later call.
bool JQVRuntimeSetVersion(uint32_t version1, uint32_t version2, uint32_t version3, uint32_t version4)
{
    if (g_version[0] || g_version[1] || g_version[2] || g_version[3])
        return false;
    g_version[0] = version1;
    g_version[1] = version2;
    g_version[2] = version3;
    g_version[3] = version4;
    formatVersionTexts();
    return true;
}

void JQVGetRuntimeVersion(uint32_t* major, uint32_t* minor, uint32_t* release, uint32_t* build)
{
    *major = 2;
    *minor = 5;
    *release = 1;
    *build = 288;
}

// The text getters return null outside the identity's life. Otherwise the pointer leads into the
// identity, and the string behind it may itself be null when no text was given.
JQVStringW* JQVGetAppLongNameW()
{
    return g_identity ? &g_identity->longNameW : nullptr;
}
JQVStringA* JQVGetAppLongNameA()
{
    return g_identity ? &g_identity->longNameA : nullptr;
}
JQVStringW* JQVGetAppNameW()
{
    return g_identity ? &g_identity->nameW : nullptr;
}
JQVStringA* JQVGetAppNameA()
{
    return g_identity ? &g_identity->nameA : nullptr;
}
JQVStringW* JQVGetAppShortNameW()
{
    return g_identity ? &g_identity->shortNameW : nullptr;
}
JQVStringA* JQVGetAppShortNameA()
{
    return g_identity ? &g_identity->shortNameA : nullptr;
}
JQVStringW* JQVGetAppVersionW()
{
    return g_identity ? &g_identity->versionW : nullptr;
}
JQVStringA* JQVGetAppVersionA()
{
    return g_identity ? &g_identity->versionA : nullptr;
}
JQVStringW* JQVGetAppShortVersionW()
{
    return g_identity ? &g_identity->shortVersionW : nullptr;
}
JQVStringA* JQVGetAppShortVersionA()
{
    return g_identity ? &g_identity->shortVersionA : nullptr;
}
// The numbers live outside the identity, so these getters work without it.
uint32_t JQVGetAppVersion1()
{
    return g_version[0];
}
uint32_t JQVGetAppVersion2()
{
    return g_version[1];
}
uint32_t JQVGetAppVersion3()
{
    return g_version[2];
}
uint32_t JQVGetAppVersion4()
{
    return g_version[3];
}
JQVAppData* JQVGetAppData()
{
    return g_appData;
}

bool JQVWinsockInit()
{
    // POSIX sockets need no start-up; the version marks the network layer as started.
    g_winsockVersion = 0x0002;
    // Creating the socket shows only that the system supports the address family, not that an IPv6
    // route exists.
    const int probe = socket(AF_INET6, SOCK_STREAM, 0);
    g_ipv6 = probe >= 0;
    if (probe >= 0)
        close(probe);
    JQVLoadWs2_32();
    return true;
}

// Only the started mark is cleared; JQVIPv6Available keeps its last answer.
void JQVWinsockShutdown()
{
    g_winsockVersion = 0;
}

bool JQVWinsockStarted()
{
    return g_winsockVersion != 0;
}

bool JQVIPv6Available()
{
    return g_ipv6;
}
