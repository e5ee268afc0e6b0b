#pragma once

// Windows version detection: the running system classified into a packed OS code (family, version
// index, edition index, word size) and an English display name for a code. The classification
// works on a record of OS facts; a live run on this platform reports a fixed Windows 10 Pro
// workstation, since the keyboard packets and the user agent expect a Windows OS class.

#include "runtime/jqvstring.h"
#include "runtime/jqvsystemtable.h"

#include <cstdint>

inline constexpr uint32_t JQV_OS_FAMILY_WINDOWS = 0;
inline constexpr uint32_t JQV_OS_FAMILY_WINDOWS_PE = 7;
inline constexpr uint32_t JQV_OS_VERSION_NEWER = 255;

inline constexpr uint8_t JQV_VER_NT_WORKSTATION = 1;
inline constexpr uint8_t JQV_VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr uint8_t JQV_VER_NT_SERVER = 3;
inline constexpr uint16_t JQV_VER_SUITE_SMALLBUSINESS = 0x0001;
inline constexpr uint16_t JQV_VER_SUITE_ENTERPRISE = 0x0002;
inline constexpr uint16_t JQV_VER_SUITE_DATACENTER = 0x0080;
inline constexpr uint16_t JQV_VER_SUITE_PERSONAL = 0x0200;
inline constexpr uint16_t JQV_VER_SUITE_BLADE = 0x0400;
inline constexpr uint16_t JQV_VER_SUITE_STORAGE_SERVER = 0x2000;
inline constexpr uint16_t JQV_VER_SUITE_COMPUTE_SERVER = 0x4000;
inline constexpr uint16_t JQV_VER_SUITE_WH_SERVER = 0x8000;

// What the classification reads of the system.
struct JQVOsFacts
{
    uint32_t rawVersion; // GetVersion(): major, minor, build; high bit set on the 9x platform
    JQVOsVersionInfo versionInfo; // the system table's record; completed by the classification
    bool miniNT; // the Preinstallation Environment's registry key exists
    const char* productTypeText; // "ProductType" of the product options; null when unreadable
    bool serverR2; // system metrics
    bool starter;
    bool mediaCenter;
    bool tabletPC;
    bool hasProductInfo; // GetProductInfo exists ...
    uint32_t productType; // ... and answers this
    bool hasVersionTests; // VerSetConditionMask and VerifyVersionInfoW exist
};

// Completes facts->versionInfo as the live detection completes the system table's, then packs the
// code. Always true.
bool JQVClassifyOS(JQVOsFacts* facts, uint32_t* code);
// The running system's code and raw version; the system table must be loaded.
bool JQVGetOSVersion(uint32_t* code, uint32_t* rawVersion);
// Sets the variable to the display name; a family other than 0 and 7 gives a null string.
void JQVGetOSDisplayName(JQVStringW* name, uint32_t code);
bool JQVIsServerOS();
bool JQVIsOSVersionOrGreater(uint32_t major, uint32_t minor, uint32_t servicePackMajor);
// The facts a live run reports here.
JQVOsFacts JQVLiveOsFacts();
