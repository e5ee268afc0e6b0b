/*
 * Parses cookie texts into a flat list of entries and builds the Cookie header value for a URL
 * from that list. SetCookie checks the text, its attributes and its scope against the request URL
 * before it touches the list, so a refused cookie changes nothing. GetCookieHeader filters the
 * same list by expiry, secure flag, domain and path. An entry holds four strings and has no
 * destructor, so release() must run before it leaves the list. Times are file times in units of
 * 100 nanoseconds, and the list has no lock of its own.
 */
#include "runtime/cjqvcookiecache.h"

#include "runtime/cjqvurl.h"
#include "runtime/jqvstrfunc.h"
#include "runtime/jqvtime.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Space and the codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
bool isBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string_view trimmed(std::string_view t)
{
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

// A piece "name=value": both trimmed; without "=" the whole piece is the name.
void split(std::string_view piece, std::string_view* name, std::string_view* value)
{
    // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
    const size_t eq = piece.find('=');
    *name = trimmed(piece.substr(0, eq));
    *value = eq == std::string_view::npos ? std::string_view() : trimmed(piece.substr(eq + 1));
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return JQVStrEqualNIA(a.data(), a.size(), b.data(), b.size());
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

// A null string reads as empty. The view borrows the characters, so it must not be used after the
// string is released or reassigned.
std::string_view view(const JQVStringA s)
{
    return s ? std::string_view(s->chars(), size_t(s->length)) : std::string_view();
}

// A control character in a stored piece would come back inside the Cookie header of later requests
// (a CR LF there starts a header of the server's choosing). A tab is a blank, and blanks around a
// piece are trimmed; inside one it is refused like the others.
bool hasControl(std::string_view t, bool tabIsBlank)
{
    for (char c : t) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !(tabIsBlank && c == '\t')) || u == 0x7f)
            return true;
    }
    return false;
}

// An IPv6 literal, or a last label that begins with a digit (no top-level domain does): an address
// such as 192.0.2.1 or its short forms.
bool isAddress(std::string_view host)
{
    if (host.find(':') != std::string_view::npos) {
        // inet_pton needs a terminated string, which a view does not promise.
        const std::string text(host);
        in6_addr address;
        return inet_pton(AF_INET6, text.c_str(), &address) == 1;
    }
    // A final root dot is ignored, so "192.0.2.1." is still seen as an address by its last label
    // "1".
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    const size_t dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    return !last.empty() && last[0] >= '0' && last[0] <= '9';
}

bool domainMatches(std::string_view host, std::string_view domain)
{
    if (equalNoCase(host, domain))
        return true;
    // An address has no parent domain: 10.2.3.4 is no part of "3.4".
    if (isAddress(host))
        return false;
    // The host must be strictly longer, which also keeps the index of the character before the
    // suffix from going below zero.
    if (domain.empty() || host.size() <= domain.size() || !equalNoCase(host.substr(host.size() - domain.size()), domain))
        return false;
    // A leading dot is itself the label border, so only a second dot is asked for: ".example.com"
    // passes, ".com" does not.
    if (domain[0] == '.')
        return domain.find('.', 1) != std::string_view::npos;
    return host[host.size() - domain.size() - 1] == '.';
}

bool isPublicSuffix(std::string_view domain)
{
    while (!domain.empty() && domain[0] == '.')
        domain.remove_prefix(1);
    const std::string name(domain);
    // Without the star rule, a name under a top-level domain that the list does not know is not
    // taken for a public suffix.
    return psl_is_public_suffix2(psl_builtin(), name.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

uint64_t nowUtc()
{
    JQVFileTime now = 0;
    JQVGetSystemTime(&now, false);
    return now;
}

// Seconds from now, read signed: zero or less has expired, large values saturate.
bool maxAgeExpiry(std::string_view digits, uint64_t now, uint64_t* expiry)
{
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // An empty value or a lone sign is no number.
    if (digits.empty())
        return false;
    uint64_t seconds = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        // Past 100000000000000 the value stops growing, so no length of digits can overflow it;
        // the loop still goes on to refuse a later character that is no digit.
        seconds = seconds > 100000000000000ull ? seconds : seconds * 10 + uint64_t(c - '0');
    }
    if (negative || seconds == 0) {
        *expiry = 0;
        return true;
    }
    // The whole seconds left before the last finite expiry. A Max-Age of 60 adds 600000000 units;
    // one that reaches the room is set just below JQV_COOKIE_NO_EXPIRY, so the sum cannot wrap or
    // read as "does not expire".
    const uint64_t room = (JQV_COOKIE_NO_EXPIRY - 1 - now) / 10000000ull;
    *expiry = seconds >= room ? JQV_COOKIE_NO_EXPIRY - 1 : now + seconds * 10000000ull;
    return true;
}

void release(JQVCookieEntry& e)
{
    JQVStrReleaseA(&e.name);
    JQVStrReleaseA(&e.value);
    JQVStrReleaseA(&e.domain);
    JQVStrReleaseA(&e.path);
}

JQVStringA make(std::string_view t)
{
    return JQVStrNewA(t.data(), t.size());
}

} // namespace

CJQVCookieCache::~CJQVCookieCache()
{
    Clear();
}

// Domain and path stay views into the value or into the local copies of host and request path
// until the entry is made, so all of these must live to the end of the call.
bool CJQVCookieCache::SetCookie(JQVStringA url, JQVStringA value)
{
    CJQVURL request;
    const std::string_view text = view(value);
    if (!url || !request.Parse(url->chars()) || text.empty())
        return false;
    JQVStringA hostString = request.GetHost();
    JQVStringA pathString = request.GetPath();
    // Copies, so that the strings can be given back at once and the many early returns below need
    // no clean-up.
    const std::string host(view(hostString));
    const std::string requestPath(view(pathString));
    JQVStrReleaseA(&hostString);
    JQVStrReleaseA(&pathString);

    // Tabs pass here because they may surround a piece; the checks after trimming refuse those
    // left inside one.
    if (hasControl(text, true))
        return false;
    const size_t semicolon = text.find(';');
    std::string_view name;
    std::string_view cookieValue;
    split(text.substr(0, semicolon), &name, &cookieValue);
    if (name.empty() || name.size() + cookieValue.size() > JQV_COOKIE_MAX_BYTES || hasControl(name, false)
        || hasControl(cookieValue, false))
        return false;

    // The clock is read once, so that Max-Age and the later expiry tests use the same moment.
    const uint64_t now = nowUtc();
    std::string_view domain;
    std::string_view path;
    uint64_t expiry = JQV_COOKIE_NO_EXPIRY;
    bool secure = false;
    // "at" stands on the semicolon before the next attribute. For "a=1; Path=/x; Secure" the
    // rounds see "Path=/x" and then "Secure"; unknown attributes are passed over.
    for (size_t at = semicolon; at != std::string_view::npos;) {
        const size_t next = text.find(';', at + 1);
        std::string_view attribute;
        std::string_view attributeValue;
        split(text.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1), &attribute,
            &attributeValue);
        at = next;
        if (equalNoCase(attribute, "expires")) {
            const std::string date(attributeValue);
            JQVFileTime parsed = 0;
            // A date that cannot be read refuses the whole cookie, not just this attribute.
            if (!JQVParseHttpFileTimeA(&parsed, date.c_str(), nullptr))
                return false;
            expiry = parsed;
        } else if (equalNoCase(attribute, "max-age")) {
            if (!maxAgeExpiry(attributeValue, now, &expiry))
                return false;
        } else if (equalNoCase(attribute, "domain")) {
            domain = attributeValue;
        } else if (equalNoCase(attribute, "path")) {
            path = attributeValue;
        } else if (equalNoCase(attribute, "secure")) {
            secure = true;
        }
    }
    if (hasControl(domain, false) || hasControl(path, false))
        return false;
    if (domain.empty())
        domain = host;
    if (path.empty())
        path = requestPath;
    if (!startsWithNoCase(requestPath, path) || !domainMatches(host, domain))
        return false;
    // A cookie for a whole public suffix would reach every site under it.
    if (!equalNoCase(host, domain) && isPublicSuffix(domain))
        return false;

    // Counts the domain's entries while looking for the same cookie. The count is complete only
    // when none was found, which is the one case that uses it.
    size_t sameDomain = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        JQVCookieEntry& e = m_entries[i];
        if (view(e.name) == name && view(e.domain) == domain && view(e.path) == path) {
            // Replacing does not add an entry, so the limits on their number are not applied here.
            if (expiry > now) {
                e.value = JQVStrAssignA(e.value, cookieValue.data(), cookieValue.size());
                e.expiry = expiry;
                e.secure = secure;
            } else {
                release(e);
                m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
            }
            return true;
        }
        sameDomain += equalNoCase(view(e.domain), domain) ? 1 : 0;
    }
    // Also reached when a cookie to be deleted was never stored; the answer is then false.
    if (expiry <= now || sameDomain >= JQV_COOKIE_MAX_PER_DOMAIN || m_entries.size() >= JQV_COOKIE_MAX_TOTAL)
        return false;
    m_entries.push_back({ make(name), make(cookieValue), make(domain), make(path), expiry, secure });
    return true;
}

// Appends to out without clearing it, in the form "a=1; b=2". Out stays untouched when the URL
// cannot be parsed or no cookie fits.
void CJQVCookieCache::GetCookieHeader(JQVStringA* out, JQVStringA url)
{
    CJQVURL request;
    if (!url || !request.Parse(url->chars()))
        return;
    JQVStringA hostString = request.GetHost();
    JQVStringA pathString = request.GetPath();
    const std::string host(view(hostString));
    const std::string path(view(pathString));
    JQVStrReleaseA(&hostString);
    JQVStrReleaseA(&pathString);
    const bool https = startsWithNoCase(view(url), "https://");
    const uint64_t now = nowUtc();
    bool first = true;
    for (size_t i = 0; i < m_entries.size();) {
        JQVCookieEntry& e = m_entries[i];
        if (e.expiry < now) {
            release(e);
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
            // The index stays, because the erase moved the next entry into this place.
            continue;
        }
        // Advanced before the filter, so that its "continue" cannot visit the same entry again.
        ++i;
        if ((e.secure && !https) || !domainMatches(host, view(e.domain))
            || (!view(e.path).empty() && !startsWithNoCase(path, view(e.path))))
            continue;
        if (!first)
            *out = JQVStrAppendA(*out, "; ", 2);
        first = false;
        *out = JQVStrAppendA(*out, view(e.name).data(), view(e.name).size());
        *out = JQVStrAppendA(*out, "=", 1);
        *out = JQVStrAppendA(*out, view(e.value).data(), view(e.value).size());
    }
}

void CJQVCookieCache::Clear()
{
    // Clearing the vector alone would drop the strings without releasing them.
    for (JQVCookieEntry& e : m_entries)
        release(e);
    m_entries.clear();
}

// The other's entries go behind the own ones with keepOwn, and replace them without it. The other
// cache must not be this one: it would be emptied first, or grow while it is being walked.
void CJQVCookieCache::CopyFrom(const CJQVCookieCache& other, bool keepOwn)
{
    if (!keepOwn)
        Clear();
    for (const JQVCookieEntry& e : other.m_entries) {
        m_entries.push_back({ JQVStrCopyA(nullptr, e.name), JQVStrCopyA(nullptr, e.value),
            JQVStrCopyA(nullptr, e.domain), JQVStrCopyA(nullptr, e.path), e.expiry, e.secure });
    }
}
