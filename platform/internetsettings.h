#pragma once

// The per-connection Internet options of the default connection (flags, proxy server, bypass list,
// auto-configuration script address) and auto-detection of a configuration script. Plain C++ (the
// runtime uses it, no Qt). Live, the options come from the environment's http_proxy, https_proxy
// and no_proxy (either case); tests inject a settings record instead. Auto-detection is off unless
// the settings turn it on, and then asks DNS only: "http://wpad.<first search domain>/wpad.dat".

#include <cstdint>
#include <string>

inline constexpr uint32_t JQV_PROXY_TYPE_DIRECT = 0x1;
inline constexpr uint32_t JQV_PROXY_TYPE_PROXY = 0x2;
inline constexpr uint32_t JQV_PROXY_TYPE_AUTO_PROXY_URL = 0x4;
inline constexpr uint32_t JQV_PROXY_TYPE_AUTO_DETECT = 0x8;

inline constexpr uint32_t JQV_INTERNET_OPTION_PER_CONNECTION_OPTION = 75;
inline constexpr uint32_t JQV_INTERNET_PER_CONN_FLAGS = 1;
inline constexpr uint32_t JQV_INTERNET_PER_CONN_PROXY_SERVER = 2;
inline constexpr uint32_t JQV_INTERNET_PER_CONN_PROXY_BYPASS = 3;
inline constexpr uint32_t JQV_INTERNET_PER_CONN_AUTOCONFIG_URL = 4;
inline constexpr uint32_t JQV_INTERNET_PER_CONN_AUTODISCOVERY_FLAGS = 5;

inline constexpr uint32_t JQV_PROXY_AUTO_DETECT_TYPE_DHCP = 1;
inline constexpr uint32_t JQV_PROXY_AUTO_DETECT_TYPE_DNS_A = 2;

// One option: a number for the flag options, a text (freed with JQVGlobalFree, null when empty)
// for the others.
struct JQVPerConnOption
{
    uint32_t option;
    union {
        uint32_t number;
        char* text;
    } value;
};

struct JQVPerConnOptionList
{
    uint32_t size;
    const char* connection; // null: the default connection
    uint32_t optionCount;
    uint32_t optionError; // index of the option that failed
    JQVPerConnOption* options;
};

// What the settings source gives.
struct JQVInternetSettings
{
    uint32_t flags = JQV_PROXY_TYPE_DIRECT;
    std::string proxyServer;
    std::string proxyBypass;
    std::string autoConfigUrl;
    // The switch for auto-detection, off by default.
    bool autoDetect = false;
    // Empty: the resolver's first search domain.
    std::string searchDomain;
};

// Replaces the live settings with a copy of the record; null goes back to the environment.
void JQVSetInternetSettings(const JQVInternetSettings* settings);
// The settings in force now.
JQVInternetSettings JQVGetInternetSettings();
// The environment's proxy variables as settings: "http=h:p;https=h:p" and a bypass list; user
// information in a variable is dropped. getValue returns null for an unset variable.
JQVInternetSettings JQVInternetSettingsFromEnvironment(const char* (*getValue)(const char* name));

// Only JQV_INTERNET_OPTION_PER_CONNECTION_OPTION with no connection handle and a list as buffer.
// False with errno set on failure (an unknown option: optionError is its index).
bool JQVInternetQueryOptionA(void* internet, uint32_t option, void* buffer, uint32_t* length);
void JQVGlobalFree(void* memory);

// The script address found by auto-detection; false with errno set when detection is off, the
// DNS type is not asked for, no search domain is known or the address does not fit.
bool JQVDetectAutoProxyUrl(char* url, uint32_t size, uint32_t detectFlags);

// The value of key in [section] of an INI file (names without regard to case, blanks around the
// value and enclosing quotation marks removed), truncated to size - 1 characters; the default
// when the file, section or key is missing. The length copied.
uint32_t JQVGetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
    uint32_t size, const char* path);
