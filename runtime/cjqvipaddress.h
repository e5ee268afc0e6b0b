#pragma once

// An IPv4 or IPv6 address value with its IPv6 scope id; ports travel beside it in host order.
// Operations report failure by their results only (look-ups leave the system code in the thread's
// last error).

#include "runtime/jqvstring.h"

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

class CJQVIPAddress
{
public:
    CJQVIPAddress() = default;

    bool IsIPv6() const { return m_ipv6; }
    const uint8_t* Bytes() const { return m_bytes; }
    uint32_t ScopeId() const { return m_scopeId; }

    void Clear();
    // 4 bytes: IPv4 (the other fields keep their values); 16 bytes: IPv6 with scope id 0.
    bool SetBytes(const void* bytes, size_t length);
    bool Equals(const CJQVIPAddress& other) const;
    bool MakeMask(bool ipv6, uint16_t prefixLength);
    bool Matches(const CJQVIPAddress& network, const CJQVIPAddress& mask) const;
    bool ApplyMask(const CJQVIPAddress& mask);
    static bool ApplyMask(const CJQVIPAddress& address, const CJQVIPAddress& mask, CJQVIPAddress* out);
    uint16_t GetPrefixLength() const;
    bool IsLoopback() const;
    bool IsLinkLocal() const;
    bool IsPrivate() const;
    bool IsLocal() const;

    // IPv6 sockets take IPv6 only ("::" does not take IPv4 connections).
    int CreateSocket(int type, int protocol) const;
    void ToSockAddr(sockaddr_storage* out, uint16_t port) const;
    bool FromSockAddr(const sockaddr* address, uint16_t* port);
    bool FromSocket(int socket, bool peer, uint16_t* port);
    // The local address the system would use to reach this one (no packet is sent).
    bool GetLocalAddressFor(CJQVIPAddress* out) const;

    // Buffer size 0 asks for the size needed (16 or 57 for numeric text, 1025 for a host name).
    size_t ToTextA(char* buffer, size_t size) const;
    size_t ToTextW(char16_t* buffer, size_t size) const;
    size_t ToHostNameA(char* buffer, size_t size) const;
    size_t ToHostNameW(char16_t* buffer, size_t size) const;
    JQVStringA* GetTextA(JQVStringA* out) const;
    JQVStringA GetTextA() const;
    JQVStringW* GetTextW(JQVStringW* out) const;
    JQVStringW GetTextW() const;
    JQVStringA* GetHostNameA(JQVStringA* out) const;
    JQVStringA GetHostNameA() const;
    JQVStringW* GetHostNameW(JQVStringW* out) const;
    JQVStringW GetHostNameW() const;

    // "*" is 0.0.0.0; otherwise the system's first IPv4 or IPv6 result. Unchanged on failure.
    bool LookupA(const char* host, bool numericOnly);
    bool LookupW(const char16_t* host, bool numericOnly);

private:
    size_t NameA(char* buffer, size_t size, int flags) const;
    size_t NameW(char16_t* buffer, size_t size, int flags) const;

    bool m_ipv6 = false;
    uint8_t m_bytes[16] = {};
    uint32_t m_scopeId = 0;
};

// Every IPv4 and IPv6 address of the name, in the system's order, each once; the caller frees the
// array with delete[]. Null and a count of 0 when nothing is found.
CJQVIPAddress* JQVLookupAllA(const char* host, size_t* count);
CJQVIPAddress* JQVLookupAllW(const char16_t* host, size_t* count);
CJQVIPAddress* JQVGetLocalHostAddresses(size_t* count);
// The numeric text of an IPv4 value in network order.
JQVStringA JQVIPv4ToTextA(const uint32_t* address);
JQVStringW JQVIPv4ToTextW(const uint32_t* address);
