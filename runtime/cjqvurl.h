#pragma once

// A URL as the HTTP query uses it: scheme, user information, host (without brackets), port, path,
// query (without "?") and fragment (without "#"). Texts with control characters are refused, so
// that nothing taken from a URL can end a request line or a header early.

#include "runtime/jqvstring.h"

#include <cstdint>

class CJQVURL
{
public:
    CJQVURL() = default;
    CJQVURL(const CJQVURL& other);
    CJQVURL& operator=(const CJQVURL& other);
    ~CJQVURL();

    // Replaces every field on success; leaves the record unchanged on failure.
    bool Parse(const char* text);
    void Set(const char* scheme, const char* host, uint16_t port, const char* path, const char* query,
        const char* fragment, const char* user, const char* password);
    void SetPath(const char* path);
    void SetQuery(const char* query);
    void SetFragment(const char* fragment);
    void SetUser(const char* user);
    void SetPassword(const char* password);

    JQVStringA GetScheme() const;
    JQVStringA GetHost() const;
    JQVStringA GetPath() const;
    JQVStringA GetQuery() const;
    JQVStringA GetFragment() const;
    JQVStringA GetUser() const;
    JQVStringA GetPassword() const;
    uint16_t GetPort() const { return m_port; }
    uint16_t GetDefaultPort() const { return m_defaultPort; }
    uint16_t GetPortOrDefault() const { return m_port ? m_port : m_defaultPort; }
    bool IsIPv6Literal() const { return m_ipv6; }
    bool HasUserInfo() const;
    bool HasNoUserInfo() const { return !HasUserInfo(); }

    JQVStringA ToString() const;
    JQVStringA GetPathQueryFragment() const;
    // Resolves a parsed reference against this URL as the base and stores the result here.
    bool Merge(const CJQVURL& reference);

private:
    void SetScheme(const char* scheme);

    JQVStringA m_scheme = nullptr;
    JQVStringA m_host = nullptr;
    JQVStringA m_path = nullptr;
    JQVStringA m_query = nullptr;
    JQVStringA m_fragment = nullptr;
    JQVStringA m_user = nullptr;
    JQVStringA m_password = nullptr;
    uint16_t m_port = 0;
    uint16_t m_defaultPort = 0;
    bool m_ipv6 = false;
};
