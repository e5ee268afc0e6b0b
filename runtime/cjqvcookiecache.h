#pragma once

// The cookies of one HTTP query, across its requests. Bounded: a cookie of more than 4096 bytes,
// more than 50 cookies for one domain or 3000 in all are not taken, and a domain that is a public
// suffix (one under which unrelated parties register names) is refused.

#include "runtime/jqvstring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct JQVCookieEntry
{
    JQVStringA name;
    JQVStringA value;
    JQVStringA domain;
    JQVStringA path;
    uint64_t expiry; // UTC file time; all bits set: does not expire
    bool secure;
};

inline constexpr uint64_t JQV_COOKIE_NO_EXPIRY = ~uint64_t(0);
inline constexpr size_t JQV_COOKIE_MAX_BYTES = 4096;
inline constexpr size_t JQV_COOKIE_MAX_PER_DOMAIN = 50;
inline constexpr size_t JQV_COOKIE_MAX_TOTAL = 3000;

class CJQVCookieCache
{
public:
    CJQVCookieCache() = default;
    virtual ~CJQVCookieCache();
    CJQVCookieCache(const CJQVCookieCache&) = delete;
    CJQVCookieCache& operator=(const CJQVCookieCache&) = delete;

    // Stores, replaces or (with an expiry in the past) deletes one cookie; true when taken.
    bool SetCookie(JQVStringA url, JQVStringA value);
    // The Cookie header value for the URL; expired entries are removed on the way.
    void GetCookieHeader(JQVStringA* out, JQVStringA url);
    void Clear();
    void CopyFrom(const CJQVCookieCache& other, bool keepOwn);
    size_t Count() const { return m_entries.size(); }

private:
    std::vector<JQVCookieEntry> m_entries;
};
