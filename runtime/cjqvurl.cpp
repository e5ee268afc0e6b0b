/*
 * Splits a URL into fields, puts it back together as text and resolves references against a base.
 * Parsing works in two stages: the local parse functions cut the text into views held in Parts,
 * and CJQVURL::Parse turns these into owned strings once the whole text has been accepted. The
 * scheme also decides the default port, so SetScheme has to follow a change of scheme. An absent
 * part is an empty text or port 0, and both ToString and Merge decide by that what to write or
 * take over.
 */
#include "runtime/cjqvurl.h"

#include "runtime/cjqvipaddress.h"
#include "runtime/jqvstrfunc.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A null string reads as empty text, so callers can compare and format fields that were never set.
const char* text(const JQVStringA s)
{
    return s ? s->chars() : "";
}

size_t length(const JQVStringA s)
{
    return s ? size_t(s->length) : 0;
}

// The returned pointer has to be stored back in the field that was passed in.
JQVStringA assign(JQVStringA s, std::string_view value)
{
    return JQVStrAssignA(s, value.data(), value.size());
}

JQVStringA copyOf(const JQVStringA s)
{
    return JQVStrCopyA(nullptr, s);
}

bool hasControl(std::string_view t)
{
    // The bytes are read as unsigned: as signed values, those from 0x80 up would be negative, fall
    // below 0x20 and make UTF-8 text fail.
    for (unsigned char c : t) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool isSchemeName(std::string_view name)
{
    // The character functions accept only unsigned char values or EOF, hence the casts here and in
    // the loop.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Digits only, within 16 bits (an empty port is no port).
bool readPort(std::string_view digits, uint16_t* port)
{
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint32_t(c - '0');
        // Checking after each digit also keeps the sum from overflowing: value is at most 65535
        // before a step, so at most 655359 after it. For "65536" the last step makes 6553 * 10 +
        // 6, which is refused.
        if (value > 65535)
            return false;
    }
    *port = uint16_t(value);
    return true;
}

// The views point into the text given to parse and are valid only as long as that text. The
// authority flag tells "//" with an empty host from no authority, which decides whether an empty
// path becomes "/".
struct Parts
{
    std::string_view scheme, user, password, host, path, query, fragment;
    uint16_t port = 0;
    bool ipv6 = false;
    bool authority = false;
};

// Takes the text between "//" and the path. "u:p@h:81" gives user "u", password "p", host "h" and
// port 81; "[::1]:81" gives host "::1" with ipv6 set.
bool parseAuthority(std::string_view authority, Parts* p)
{
    const size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        const std::string_view info = authority.substr(0, at);
        // User information needs a colon. Only the first one divides it, so the password may
        // contain more.
        const size_t colon = info.find(':');
        if (colon == std::string_view::npos)
            return false;
        p->user = info.substr(0, colon);
        p->password = info.substr(colon + 1);
        authority = authority.substr(at + 1);
        // A second "@" would end up in the host, where peers split the authority differently.
        if (authority.find('@') != std::string_view::npos)
            return false;
    }
    std::string_view rest;
    // Brackets are handled first because the colons inside an IPv6 address would otherwise be
    // taken for the start of the port.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        p->host = authority.substr(1, close - 1);
        p->ipv6 = true;
        rest = authority.substr(close + 1);
    } else {
        const size_t colon = authority.find(':');
        p->host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (rest.empty())
        return true;
    // Whatever follows the host must be a port, so "[::1]x" is refused. A bare ":" leaves port 0.
    return rest[0] == ':' && readPort(rest.substr(1), &p->port);
}

bool parse(std::string_view t, Parts* p)
{
    if (hasControl(t))
        return false;
    const size_t mark = t.find("://");
    if (mark != std::string_view::npos && isSchemeName(t.substr(0, mark))) {
        p->scheme = t.substr(0, mark);
        t = t.substr(mark + 1);
    }
    if (t.substr(0, 2) == "//") {
        p->authority = true;
        t = t.substr(2);
        const size_t end = t.find_first_of("/?#");
        if (!parseAuthority(t.substr(0, end), p))
            return false;
        t = end == std::string_view::npos ? std::string_view() : t.substr(end);
    }
    // The fragment is cut off before the query because it may contain a "?": "/p#a?b" has the
    // fragment "a?b" and no query.
    const size_t hash = t.find('#');
    if (hash != std::string_view::npos) {
        p->fragment = t.substr(hash + 1);
        t = t.substr(0, hash);
    }
    const size_t question = t.find('?');
    if (question != std::string_view::npos) {
        p->query = t.substr(question + 1);
        t = t.substr(0, question);
    }
    p->path = t.empty() && p->authority ? std::string_view("/") : t;
    return true;
}

} // namespace

// Assignment hands the old field values to the string functions, so it depends on the null
// defaults of the members.
CJQVURL::CJQVURL(const CJQVURL& other)
{
    *this = other;
}

CJQVURL& CJQVURL::operator=(const CJQVURL& other)
{
    if (this == &other)
        return *this;
    m_scheme = JQVStrCopyA(m_scheme, other.m_scheme);
    m_host = JQVStrCopyA(m_host, other.m_host);
    m_path = JQVStrCopyA(m_path, other.m_path);
    m_query = JQVStrCopyA(m_query, other.m_query);
    m_fragment = JQVStrCopyA(m_fragment, other.m_fragment);
    m_user = JQVStrCopyA(m_user, other.m_user);
    m_password = JQVStrCopyA(m_password, other.m_password);
    m_port = other.m_port;
    m_defaultPort = other.m_defaultPort;
    m_ipv6 = other.m_ipv6;
    return *this;
}

CJQVURL::~CJQVURL()
{
    // A new string field has to be added here as well as in the assignment and in Parse.
    for (JQVStringA* s : { &m_scheme, &m_host, &m_path, &m_query, &m_fragment, &m_user, &m_password })
        JQVStrReleaseA(s);
}

bool CJQVURL::Parse(const char* t)
{
    Parts p;
    // The fields are touched only after parse has accepted everything, which is what leaves them
    // unchanged on failure.
    if (!t || !parse(t, &p))
        return false;
    m_scheme = assign(m_scheme, p.scheme);
    m_user = assign(m_user, p.user);
    m_password = assign(m_password, p.password);
    m_host = assign(m_host, p.host);
    m_path = assign(m_path, p.path);
    m_query = assign(m_query, p.query);
    m_fragment = assign(m_fragment, p.fragment);
    m_port = p.port;
    m_ipv6 = p.ipv6;
    // The scheme is already stored; this call just derives the default port from it.
    SetScheme(text(m_scheme));
    return true;
}

void CJQVURL::SetScheme(const char* scheme)
{
    // Compares pointers, not texts: Parse passes the field's own text, which must not be assigned
    // to itself.
    if (scheme != text(m_scheme))
        m_scheme = JQVStrAssignA(m_scheme, scheme ? scheme : "", JQV_COUNT_ALL);
    m_defaultPort = JQVStrEqualIA(text(m_scheme), "http") ? 80 : (JQVStrEqualIA(text(m_scheme), "https") ? 443 : 0);
}

void CJQVURL::Set(const char* scheme, const char* host, uint16_t port, const char* path, const char* query,
    const char* fragment, const char* user, const char* password)
{
    SetScheme(scheme);
    m_host = JQVStrAssignA(m_host, host ? host : "", JQV_COUNT_ALL);
    m_port = port;
    SetPath(path);
    SetQuery(query);
    SetFragment(fragment);
    SetUser(user);
    SetPassword(password);
    CJQVIPAddress address;
    // Here the flag comes from looking at the address itself, since the host is given without
    // brackets; Parse takes it from the brackets.
    m_ipv6 = length(m_host) > 0 && address.LookupA(text(m_host), true) && address.IsIPv6();
}

void CJQVURL::SetPath(const char* path)
{
    // A null or empty path becomes "/", unlike the other setters, which store an empty text.
    m_path = JQVStrAssignA(m_path, path && *path ? path : "/", JQV_COUNT_ALL);
}

void CJQVURL::SetQuery(const char* query)
{
    m_query = JQVStrAssignA(m_query, query ? query : "", JQV_COUNT_ALL);
}

void CJQVURL::SetFragment(const char* fragment)
{
    m_fragment = JQVStrAssignA(m_fragment, fragment ? fragment : "", JQV_COUNT_ALL);
}

void CJQVURL::SetUser(const char* user)
{
    m_user = JQVStrAssignA(m_user, user ? user : "", JQV_COUNT_ALL);
}

void CJQVURL::SetPassword(const char* password)
{
    m_password = JQVStrAssignA(m_password, password ? password : "", JQV_COUNT_ALL);
}

JQVStringA CJQVURL::GetScheme() const
{
    return copyOf(m_scheme);
}

JQVStringA CJQVURL::GetHost() const
{
    return copyOf(m_host);
}

JQVStringA CJQVURL::GetPath() const
{
    return copyOf(m_path);
}

JQVStringA CJQVURL::GetQuery() const
{
    return copyOf(m_query);
}

JQVStringA CJQVURL::GetFragment() const
{
    return copyOf(m_fragment);
}

JQVStringA CJQVURL::GetUser() const
{
    return copyOf(m_user);
}

JQVStringA CJQVURL::GetPassword() const
{
    return copyOf(m_password);
}

bool CJQVURL::HasUserInfo() const
{
    // Both parts must be present: a user with an empty password counts as none, and ToString then
    // leaves it out.
    return length(m_user) > 0 && length(m_password) > 0;
}

JQVStringA CJQVURL::ToString() const
{
    JQVStringA s = nullptr;
    if (length(m_scheme) > 0)
        JQVStrAppendFormatA(&s, "%s://", text(m_scheme));
    else if (length(m_host) > 0 || std::string_view(text(m_path)).substr(0, 2) == "//")
        s = JQVStrAppendA(s, "//", 2); // an empty authority keeps a path of "//..." from reading as one
    if (HasUserInfo())
        JQVStrAppendFormatA(&s, "%s:%s@", text(m_user), text(m_password));
    // The host is stored without brackets, so they are put back here; otherwise a port could not
    // be told from the address.
    JQVStrAppendFormatA(&s, m_ipv6 ? "[%s]" : "%s", text(m_host));
    if (m_port != 0)
        JQVStrAppendFormatA(&s, ":%u", unsigned(m_port));
    JQVStringA rest = GetPathQueryFragment();
    s = JQVStrAppendA(s, text(rest), length(rest));
    // GetPathQueryFragment hands its string to the caller, so it is released once its text has
    // been appended.
    JQVStrReleaseA(&rest);
    return s;
}

JQVStringA CJQVURL::GetPathQueryFragment() const
{
    JQVStringA s = JQVStrNewA(text(m_path), length(m_path));
    if (length(m_query) > 0)
        JQVStrAppendFormatA(&s, "?%s", text(m_query));
    if (length(m_fragment) > 0)
        JQVStrAppendFormatA(&s, "#%s", text(m_fragment));
    return s;
}

bool CJQVURL::Merge(const CJQVURL& r)
{
    if (length(r.m_scheme) == 0 && length(r.m_host) == 0 && length(r.m_path) == 0) {
        // Only a query or a fragment: the rest of the base stays.
        if (length(r.m_query) == 0 && length(r.m_fragment) == 0)
            return true;
        // "?q" replaces the query and clears the fragment, while "#f" keeps the base's query and
        // replaces only the fragment.
        if (length(r.m_query) > 0)
            m_query = JQVStrCopyA(m_query, r.m_query);
        m_fragment = JQVStrCopyA(m_fragment, r.m_fragment);
        return true;
    }
    if (length(r.m_scheme) > 0)
        SetScheme(text(r.m_scheme));
    // Host, port and user information move together, so the base's credentials and port do not
    // carry over to another host.
    if (length(r.m_scheme) > 0 || length(r.m_host) > 0) {
        m_host = JQVStrCopyA(m_host, r.m_host);
        m_ipv6 = r.m_ipv6;
        m_port = r.m_port;
        m_user = JQVStrCopyA(m_user, r.m_user);
        m_password = JQVStrCopyA(m_password, r.m_password);
    }
    if (text(r.m_path)[0] == '/') {
        m_path = JQVStrCopyA(m_path, r.m_path);
    } else {
        const std::string_view base(text(m_path), length(m_path));
        // A relative path replaces what follows the last slash of the base: "/a/b" with "c" gives
        // "/a/c".
        const size_t slash = base.rfind('/');
        std::string merged(slash == std::string_view::npos ? std::string_view() : base.substr(0, slash + 1));
        merged.append(text(r.m_path), length(r.m_path));
        m_path = assign(m_path, merged);
    }
    // Copied even when empty, because the base's query belongs to the path that was just replaced.
    m_query = JQVStrCopyA(m_query, r.m_query);
    m_fragment = JQVStrCopyA(m_fragment, r.m_fragment);
    return true;
}
