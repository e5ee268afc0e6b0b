/*
 * Decides which hosts are reached without the proxy, by keeping a list of rules parsed from text.
 * A rule becomes the local-name rule, an address with a mask, or a host pattern; the last two can
 * be narrowed by scheme and port. A whole list is split into tokens that go one by one through the
 * same parser as a single rule, and a lookup stops at the first entry that matches. Entries are
 * shared under one lock, which is taken again while already held when a list is loaded, so it has
 * to be re-entrant.
 */
#include "runtime/cjqvproxybypasslist.h"

#include "runtime/cjqvlock.h"
#include "runtime/cjqvurl.h"
#include "runtime/jqvhttptext.h"
#include "runtime/jqvstrfunc.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

using jqvhttp::OwnedA;

namespace {

// The port after a colon: digits only, at most 65535; false for anything else.
bool readPort(const char* text, size_t length, uint16_t* port)
{
    // Five digits bound the value to 99999 before the range check, so the sum cannot overflow.
    if (length == 0 || length > 5)
        return false;
    unsigned long value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + unsigned(text[i] - '0');
    }
    if (value > 65535)
        return false;
    *port = uint16_t(value);
    return true;
}

// The position of the last of the characters, or npos.
size_t lastOf(const std::string& text, const char* set)
{
    return text.find_last_of(set);
}

// The numbers are those stored in an entry's scheme. There -1 stands for every scheme, while a
// lookup passing -1 matches only entries that name none.
int32_t schemeIndex(const char* scheme)
{
    if (strcasecmp(scheme, "http") == 0)
        return 0;
    if (strcasecmp(scheme, "https") == 0)
        return 1;
    return -1;
}

} // namespace

// Each entry releases its own pattern in the destructor, so a copy needs its own hold on the
// string; Add's push_back relies on this.
JQVProxyBypassEntry::JQVProxyBypassEntry(const JQVProxyBypassEntry& other)
    : local(other.local)
    , addressRule(other.addressRule)
    , scheme(other.scheme)
    , pattern(JQVStrCopyA(nullptr, other.pattern))
    , address(other.address)
    , mask(other.mask)
    , port(other.port)
{
}

JQVProxyBypassEntry& JQVProxyBypassEntry::operator=(const JQVProxyBypassEntry& other)
{
    local = other.local;
    addressRule = other.addressRule;
    scheme = other.scheme;
    pattern = JQVStrCopyA(pattern, other.pattern);
    address = other.address;
    mask = other.mask;
    port = other.port;
    return *this;
}

JQVProxyBypassEntry::~JQVProxyBypassEntry()
{
    JQVStrReleaseA(&pattern);
}

CJQVProxyBypassList::~CJQVProxyBypassList() = default;

// False means the rule was malformed. True does not prove that an entry was added: a URL whose
// host, port and scheme are already bypassed is left out.
bool CJQVProxyBypassList::Add(const char* rule, bool wildcard)
{
    if (!rule || !*rule)
        return false;
    CJQVURL url;
    if (url.Parse(rule)) {
        OwnedA scheme { url.GetScheme() };
        OwnedA host { url.GetHost() };
        if (scheme.size() && host.size() && IsBypassed(host.c(), url.GetPortOrDefault(), schemeIndex(scheme.c())))
            return true;
    }
    JQVProxyBypassEntry entry;
    std::string rest = rule;
    if (rest == "<local>") {
        entry.local = true;
    } else {
        if (rest.compare(0, 7, "http://") == 0)
            entry.scheme = 0;
        else if (rest.compare(0, 8, "https://") == 0)
            entry.scheme = 1;
        // Any other scheme prefix is cut off as well, but leaves the entry's scheme unset.
        const size_t prefix = rest.find("://");
        if (prefix != std::string::npos)
            rest.erase(0, prefix + 3);

        const size_t found = lastOf(rest, "/:]");
        std::string hostPart = rest.substr(0, found);
        hostPart = hostPart.substr(0, hostPart.find_first_of("]/"));
        const size_t bracket = hostPart.find('[');
        if (bracket != std::string::npos)
            hostPart.erase(0, bracket + 1);

        // "*" would read as the address 0.0.0.0 and match nothing; as a pattern it covers every host.
        if (hostPart != "*" && entry.address.LookupA(hostPart.c_str(), true)) {
            entry.addressRule = true;
            // Without a prefix length the rule covers exactly one address.
            entry.mask.MakeMask(entry.address.IsIPv6(), entry.address.IsIPv6() ? 128 : 32);
            if (found != std::string::npos && rest[found] == ':'
                && !readPort(rest.c_str() + found + 1, rest.size() - found - 1, &entry.port))
                return false;
            const size_t slash = found == std::string::npos ? std::string::npos : rest.rfind('/', found);
            if (slash != std::string::npos) {
                const size_t end = rest.find_first_not_of("0123456789", slash + 1);
                const long length = std::strtol(rest.substr(slash + 1, end - slash - 1).c_str(), nullptr, 10);
                CJQVIPAddress mask;
                // The range check comes before the narrowing cast, which would turn 65544 into 8.
                // A length that is refused leaves the single-address mask in place.
                if (length >= 0 && length <= 128 && mask.MakeMask(entry.address.IsIPv6(), uint16_t(length)))
                    entry.mask = mask;
            }
        } else {
            // A failed lookup may have touched the address, so a pattern entry starts again from
            // an empty one.
            entry.address = CJQVIPAddress();
            std::string pattern = rest;
            const size_t last = lastOf(rest, ":/]");
            if (last != std::string::npos && rest[last] == ':') {
                pattern = rest.substr(0, last);
                if (!readPort(rest.c_str() + last + 1, rest.size() - last - 1, &entry.port))
                    return false;
            }
            // A rule such as ":8080" has a port but no host.
            if (pattern.empty())
                return false;
            if (wildcard) {
                if (pattern.find('*', 1) != std::string::npos)
                    return false;
                if (pattern[0] != '*')
                    pattern = std::string(1, '*').append(pattern);
            }
            entry.pattern = JQVStrAssignA(entry.pattern, pattern.data(), pattern.size());
        }
    }
    CJQVLock lock(m_lock);
    m_entries.push_back(entry);
    return true;
}

// Replaces the whole list; null empties it. Malformed tokens are dropped without changing the
// result. The lock is held throughout, so a lookup sees the old list or the complete new one.
bool CJQVProxyBypassList::Set(const char* list, bool wildcard)
{
    CJQVLock lock(m_lock);
    Clear();
    const char* cursor = list ? list : "";
    size_t length = JQV_COUNT_ALL;
    while (JQVStrNextTokenA(&cursor, &length, ";, ")) {
        if (length == 0)
            continue;
        // The token is a slice of the list with no terminator of its own, which Add needs.
        const std::string token(cursor, length);
        Add(token.c_str(), wildcard);
    }
    return true;
}

bool CJQVProxyBypassList::IsBypassed(const char* host, uint16_t port, int32_t scheme)
{
    if (!host)
        return false;
    const size_t hostLength = std::strlen(host);
    CJQVIPAddress hostAddress;
    // "*" reads as an address, so it is excluded here just as in Add.
    const bool numeric = hostAddress.LookupA(host, true) && std::strcmp(host, "*") != 0;
    CJQVLock lock(m_lock);
    for (const JQVProxyBypassEntry& entry : m_entries) {
        if (entry.local) {
            // A name without dots is local, such as "intranet". An IPv6 address has no dots
            // either, hence the exception.
            if (!std::strchr(host, '.') && !(numeric && hostAddress.IsIPv6()))
                return true;
            continue;
        }
        // Port 0 in an entry means every port.
        if ((entry.scheme != -1 && entry.scheme != scheme) || (entry.port != 0 && entry.port != port))
            continue;
        if (!entry.addressRule) {
            const char* pattern = JQVStrCStrA(&entry.pattern);
            if (JQVStrMatchA(host, hostLength, pattern, std::strlen(pattern)))
                return true;
            continue;
        }
        if (!numeric || hostAddress.IsIPv6() != entry.address.IsIPv6())
            continue;
        CJQVIPAddress left;
        CJQVIPAddress right;
        if (CJQVIPAddress::ApplyMask(hostAddress, entry.mask, &left)
            && CJQVIPAddress::ApplyMask(entry.address, entry.mask, &right) && left.Equals(right))
            return true;
    }
    return false;
}

// Writes the rules in the syntax Add parses, each followed by "; ", which Set splits on. The
// caller's previous string is released, so it must be valid or null on entry.
void CJQVProxyBypassList::ToText(JQVStringA* out)
{
    CJQVLock lock(m_lock);
    JQVStringA text = JQVStrNewEmptyA();
    for (const JQVProxyBypassEntry& entry : m_entries) {
        if (entry.local) {
            text = JQVStrAppendA(text, "<local>; ", 9);
            continue;
        }
        if (entry.scheme == 0)
            text = JQVStrAppendA(text, "http://", 7);
        else if (entry.scheme == 1)
            text = JQVStrAppendA(text, "https://", 8);
        if (entry.addressRule) {
            OwnedA address { entry.address.GetTextA() };
            const uint16_t prefix = entry.mask.GetPrefixLength();
            // A full-length prefix is omitted, since Add assumes it when none is given.
            const bool full = prefix == (entry.address.IsIPv6() ? 128 : 32);
            if (full)
                JQVStrAppendFormatA(&text, entry.address.IsIPv6() ? "[%s]" : "%s", address.c());
            else
                JQVStrAppendFormatA(&text, entry.address.IsIPv6() ? "[%s]/%u" : "%s/%u", address.c(), unsigned(prefix));
        } else {
            text = JQVStrAppendA(text, JQVStrCStrA(&entry.pattern), JQV_COUNT_ALL);
        }
        // The port goes after any prefix length, because Add takes it from the last colon.
        if (entry.port != 0)
            JQVStrAppendFormatA(&text, ":%u", unsigned(entry.port));
        text = JQVStrAppendA(text, "; ", 2);
    }
    JQVStrReleaseA(out);
    *out = text;
}

// Takes no lock itself; Set calls it with the lock already held.
void CJQVProxyBypassList::Clear()
{
    m_entries.clear();
}
