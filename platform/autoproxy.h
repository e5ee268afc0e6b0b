#pragma once

// The auto-proxy script library: runs a proxy auto-configuration script's FindProxyForURL for a
// URL, with the standard script functions built in and the name and address look-ups answered
// through the caller's helper table. Plain C++ (the runtime finds these calls through its system
// table, module "jsproxy.dll"). Each evaluation runs in a fresh script heap bounded in time and
// memory, with no module loader and no I/O, on a thread of its own; a script that exceeds a bound
// fails the call, which returns at the deadline at the latest.

#include <cstddef>
#include <cstdint>

// The look-ups the library asks its caller for, in this order. Sizes are in and out: the buffer's
// size, then the text's length with its NUL.
struct JQVAutoProxyHelperVtbl
{
    bool (*IsResolvable)(const char* host);
    uint32_t (*GetIPAddress)(char* buffer, uint32_t* size);
    uint32_t (*ResolveHostName)(const char* host, char* buffer, uint32_t* size);
    bool (*IsInNet)(const char* address, const char* network, const char* mask);
    bool (*IsResolvableEx)(const char* host);
    uint32_t (*GetIPAddressEx)(char* buffer, uint32_t* size);
    uint32_t (*ResolveHostNameEx)(const char* host, char* buffer, uint32_t* size);
    bool (*IsInNetEx)(const char* address, const char* network);
    uint32_t (*SortIpList)(const char* list, char* buffer, uint32_t* size);
};

struct JQVAutoProxyHelperFunctions
{
    const JQVAutoProxyHelperVtbl* lpVtbl;
};

// A script given in memory instead of a file.
struct JQVAutoProxyScriptBuffer
{
    uint32_t size;
    const char* script;
    uint32_t length;
};

// Takes the script (from the file, or from the buffer when one is given) and the helper table for
// the calling thread. False with errno set when the script cannot be read or is larger than 1 MB.
bool JQVInternetInitializeAutoProxyDll(uint32_t version, const char* file, const char* mimeType,
    JQVAutoProxyHelperFunctions* helpers, JQVAutoProxyScriptBuffer* buffer);
bool JQVInternetDeInitializeAutoProxyDll(const char* mimeType, uint32_t reserved);
// The script's answer for the URL and host. The answer goes into *list when it fits *listLength
// (NUL included); else *list is replaced by a buffer of the library's own, freed with
// JQVGlobalFree. False with errno set when the script fails, exceeds a bound (ETIMEDOUT at the
// deadline), has no FindProxyForURL or answers with anything but a string, or when too many
// evaluations given up at their deadline are still running (EBUSY); evaluations that run side by
// side within their deadlines are not limited.
bool JQVInternetGetProxyInfo(
    const char* url, uint32_t urlLength, const char* host, uint32_t hostLength, char** list, uint32_t* listLength);

// Why the script itself failed in the calling thread's last JQVInternetGetProxyInfo, on one line:
// its error's text and line ("Error: no (line 3)"), or that it has no FindProxyForURL or answers
// with no string; empty when the call did not fail in the script. The text goes into the buffer,
// cut to its size; returns the text's whole length.
uint32_t JQVGetProxyScriptError(char* buffer, uint32_t size);

// Seams for tests: the clock of the date and time functions (seconds since 1970, UTC; null: the
// system's) and the bounds of one evaluation (0: the defaults, 2 s and 32 MB).
void JQVAutoProxySetClock(int64_t (*now)());
void JQVAutoProxySetLimits(uint32_t timeoutMs, size_t memoryBytes);
// Evaluations whose threads have not ended yet, those given up at their deadline included.
int JQVAutoProxyRunningEvaluations();
