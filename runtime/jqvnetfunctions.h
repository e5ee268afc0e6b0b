#pragma once

// The wide name look-up entries of the system table (ws2_32) over the system's resolver. Results
// are system codes: 0, or the look-up codes 11001 to 11004 and the socket codes.

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>

using JQVFnGetAddrInfoW
    = int (*)(const char16_t* node, const char16_t* service, const addrinfo* hints, addrinfo** result);
using JQVFnFreeAddrInfoW = void (*)(addrinfo* result);
using JQVFnGetNameInfoW = int (*)(const sockaddr* address, socklen_t length, char16_t* host, uint32_t hostSize,
    char16_t* service, uint32_t serviceSize, int flags);

int JQVSysGetAddrInfoW(const char16_t* node, const char16_t* service, const addrinfo* hints, addrinfo** result);
void JQVSysFreeAddrInfoW(addrinfo* result);
// A host buffer that is too small gives 122 (and the last error 122).
int JQVSysGetNameInfoW(const sockaddr* address, socklen_t length, char16_t* host, uint32_t hostSize,
    char16_t* service, uint32_t serviceSize, int flags);
