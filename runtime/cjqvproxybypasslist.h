#pragma once

// The hosts that a proxy object reaches directly: "<local>" (single-label names), host patterns
// with "*" and "?", and IPv4 or IPv6 addresses and networks, each optionally for one scheme and
// one port.

#include "runtime/cjqvcriticalsection.h"
#include "runtime/cjqvipaddress.h"
#include "runtime/jqvstring.h"

#include <cstdint>
#include <vector>

struct JQVProxyBypassEntry
{
    JQVProxyBypassEntry() = default;
    JQVProxyBypassEntry(const JQVProxyBypassEntry& other);
    JQVProxyBypassEntry& operator=(const JQVProxyBypassEntry& other);
    ~JQVProxyBypassEntry();

    bool local = false;
    bool addressRule = false;
    // -1 any scheme, 0 "http", 1 "https".
    int32_t scheme = -1;
    JQVStringA pattern = nullptr;
    CJQVIPAddress address;
    CJQVIPAddress mask;
    // 0: any port.
    uint16_t port = 0;
};

class CJQVProxyBypassList
{
public:
    CJQVProxyBypassList() = default;
    ~CJQVProxyBypassList();
    CJQVProxyBypassList(const CJQVProxyBypassList&) = delete;
    CJQVProxyBypassList& operator=(const CJQVProxyBypassList&) = delete;

    // With wildcard set a pattern without "*" gets one in front, and one with a "*" elsewhere than
    // at its start is refused (false).
    bool Add(const char* rule, bool wildcard);
    // Replaces the rules with those of a list separated by ";", "," or blanks.
    bool Set(const char* list, bool wildcard);
    bool IsBypassed(const char* host, uint16_t port, int32_t scheme);
    // Each rule followed by "; ".
    void ToText(JQVStringA* out);
    void Clear();

private:
    CJQVCriticalSection m_lock;
    std::vector<JQVProxyBypassEntry> m_entries;
};
