#pragma once

// Start-up, shut-down and identity of the runtime. The host starts the runtime once with its
// names and version and cleans it up once at the end; the identity is read by other parts of the
// runtime (the HTTP client's user agent, for example).

#include "runtime/jqvstring.h"

#include <cstdint>

// An application description that a host or library hands to the runtime; the runtime owns the
// object from InitRuntime on and deletes it at shut-down.
class JQVAppData
{
public:
    JQVAppData(const char16_t* longName, const char16_t* name, const char16_t* shortName, int32_t version1,
        int32_t version2, int32_t version3, int32_t version4);
    virtual ~JQVAppData();
    virtual bool OnInitialized();

    // Registers the object and starts the runtime with its names, version and flags 0; then the
    // object's OnInitialized decides. The object stays registered either way.
    bool InitRuntime();

    const char16_t* longName;
    const char16_t* name;
    const char16_t* shortName;
    int32_t version1;
    int32_t version2;
    int32_t version3;
    int32_t version4;
};

// True when every step succeeded. Flags 0 also sets the process error mode to keep system error
// boxes away. A start-up while the runtime is (partly) started is refused with
// JQV_E_ALREADYINITIALIZED; call JQVRuntimeShutdown first.
bool JQVRuntimeInit(const char16_t* longName, const char16_t* name, const char16_t* shortName, uint32_t version1,
    uint32_t version2, uint32_t version3, uint32_t version4, uint8_t flags);
bool JQVRuntimeInitInternal(const char16_t* longName, const char16_t* name, const char16_t* shortName,
    uint32_t version1, uint32_t version2, uint32_t version3, uint32_t version4, uint8_t flags);
// Undoes what the start-up did, also after a failed one; without a start-up it does nothing.
void JQVRuntimeShutdown();
// Sets the version once, when the start-up got four zeros.
bool JQVRuntimeSetVersion(uint32_t version1, uint32_t version2, uint32_t version3, uint32_t version4);
void JQVGetRuntimeVersion(uint32_t* major, uint32_t* minor, uint32_t* release, uint32_t* build);
inline constexpr const char* JQV_RUNTIME_VERSION_TEXT = "2.5.1.288";

// The identity, as the runtime's string variables; null before start-up and after shut-down.
JQVStringW* JQVGetAppLongNameW();
JQVStringA* JQVGetAppLongNameA();
JQVStringW* JQVGetAppNameW();
JQVStringA* JQVGetAppNameA();
JQVStringW* JQVGetAppShortNameW();
JQVStringA* JQVGetAppShortNameA();
JQVStringW* JQVGetAppVersionW();
JQVStringA* JQVGetAppVersionA();
JQVStringW* JQVGetAppShortVersionW();
JQVStringA* JQVGetAppShortVersionA();
uint32_t JQVGetAppVersion1();
uint32_t JQVGetAppVersion2();
uint32_t JQVGetAppVersion3();
uint32_t JQVGetAppVersion4();
JQVAppData* JQVGetAppData();

// The network start-up: the last step of the start-up and the first of the shut-down.
bool JQVWinsockInit();
void JQVWinsockShutdown();
bool JQVWinsockStarted();
// Whether IPv6 sockets can be created here, as found by the network start-up.
bool JQVIPv6Available();
