/*
 * Decides which proxy, if any, a URL goes through, and opens tunnels through it. Settings come
 * from the system or the setters and lead either to two manual entries, HTTP and HTTPS, or to
 * auto-configuration; GetProxyForUrl chooses between these and applies the bypass list that
 * belongs to each. TunnelTo asks it for a proxy and hands this object to a plain HTTP query, whose
 * authentication loop gets proxy credentials here and reports refused ones. Some methods call
 * others with the lock held, so the lock must allow the same thread to enter again.
 */
#include "runtime/cjqvinetproxy.h"

#include "runtime/cjqvipaddress.h"
#include "runtime/cjqvlock.h"
#include "runtime/cjqvplainhttpquery.h"
#include "runtime/cjqvtcpsocket.h"
#include "runtime/cjqvurl.h"
#include "runtime/jqverror.h"
#include "runtime/jqvhttptext.h"
#include "runtime/jqvoslayer.h"

#include "platform/internetsettings.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

using jqvhttp::drop;
using jqvhttp::OwnedA;
using jqvhttp::wipe;

CJQVINetProxy* JQVDefaultProxy = nullptr;

namespace {

// An empty host means that the entry has not been found yet.
struct ProxyEntry
{
    std::string host;
    uint16_t port = 0;
    bool set() const { return !host.empty(); }
};

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ';';
}

// The entries of a proxy-server text: [name=][scheme://]host[:port] separated by tabs, blanks or
// semicolons. Fills the HTTP and HTTPS proxies not set yet; oneEntry tells whether a single
// entry gave both.
void readProxyServerText(const char* text, ProxyEntry* http, ProxyEntry* https, bool* oneEntry)
{
    *oneEntry = false;
    const std::string s = text;
    size_t p = 0;
    // The first usable entry for each kind wins; once both are set, the rest of the text is not
    // read.
    while (p < s.size() && !(http->set() && https->set())) {
        while (p < s.size() && isSeparator(s[p]))
            ++p;
        if (p >= s.size())
            break;
        const size_t start = p;
        size_t q = p;
        while (q < s.size() && s[q] != '=' && s[q] != '[' && s[q] != ':' && !isSeparator(s[q]))
            ++q;
        std::string name;
        // Only a "=" met before a colon, bracket or separator ends a name, so https=box:3128 has
        // the name https while box:3128 has none.
        if (q < s.size() && s[q] == '=') {
            name = s.substr(p, q - p);
            p = q + 1;
        }
        std::string scheme;
        const size_t schemeEnd = s.find("://", p);
        if (schemeEnd != std::string::npos) {
            bool plain = true;
            for (size_t i = p; i < schemeEnd; ++i)
                plain = plain && !isSeparator(s[i]) && s[i] != '[' && s[i] != ':' && s[i] != '/';
            if (plain) {
                scheme = s.substr(p, schemeEnd - p);
                p = schemeEnd + 3;
            }
        }
        std::string host;
        bool valid = true;
        // Brackets let an IPv6 address contain colons and are not kept: [::1]:3128 gives the host
        // ::1 and the port 3128.
        if (p < s.size() && s[p] == '[') {
            const size_t close = s.find(']', p);
            valid = close != std::string::npos;
            if (valid) {
                host = s.substr(p + 1, close - p - 1);
                p = close + 1;
            }
        } else {
            while (p < s.size() && s[p] != ':' && !isSeparator(s[p]))
                host += s[p++];
        }
        // This port holds for an entry that names none; a colon without digits after it makes the
        // entry invalid instead.
        unsigned long port = 8080;
        if (valid && p < s.size() && s[p] == ':') {
            ++p;
            port = 0;
            size_t digits = 0;
            // Six digits cannot overflow the number, and the range check then refuses 99999. A
            // seventh digit is left standing and fails the entry as a stray character.
            while (p < s.size() && s[p] >= '0' && s[p] <= '9' && digits < 6) {
                port = port * 10 + unsigned(s[p++] - '0');
                ++digits;
            }
            valid = digits > 0 && port <= 65535;
        }
        if (!valid || (p < s.size() && !isSeparator(s[p]))) {
            // Skipped up to the next separator.
            p = std::max(p, start + 1);
            while (p < s.size() && !isSeparator(s[p]))
                ++p;
            continue;
        }
        // Entries without a host, with port 0 or with a scheme other than http are passed over; p
        // already stands behind them.
        if (host.empty() || port == 0 || !(scheme.empty() || strcasecmp(scheme.c_str(), "http") == 0))
            continue;
        const ProxyEntry entry { host, uint16_t(port) };
        const bool isHttp = strcasecmp(name.c_str(), "http") == 0;
        const bool isHttps = strcasecmp(name.c_str(), "https") == 0;
        // An unnamed entry fills whichever kinds are still open. "box:3128" serves both and sets
        // oneEntry; in "https=a:1 b:2" the second entry serves HTTP only, and oneEntry stays
        // false.
        if (name.empty()) {
            const bool both = !http->set() && !https->set();
            if (!http->set())
                *http = entry;
            if (!https->set())
                *https = entry;
            *oneEntry = both;
        } else if (isHttp && !http->set()) {
            *http = entry;
        } else if (isHttps && !https->set()) {
            *https = entry;
        }
    }
}

} // namespace

CJQVINetProxy::CJQVINetProxy(IJQVINetProxyCredentials* credentials, IJQVAutoProxyScriptRunner* runner)
    : m_credentialsProvider(credentials)
    , m_scriptRunner(runner)
{
}

CJQVINetProxy::~CJQVINetProxy()
{
    for (ManualProxy& proxy : m_manual)
        JQVStrReleaseA(&proxy.host);
    // The password is wiped while its string still exists, before the release below.
    wipe(&m_password);
    JQVStrReleaseW(&m_user);
    JQVStrReleaseW(&m_password);
    JQVStrReleaseA(&m_credentialsHost);
    JQVStrReleaseA(&m_autoConfigUrl);
}

void CJQVINetProxy::SetDisabledState()
{
    CJQVLock lock(this);
    m_enabled = false;
    m_autoConfig = false;
    drop(&m_autoConfigUrl);
    SetManualProxy(-1, nullptr, 0);
    m_bypassList.Set(nullptr, false);
}

bool CJQVINetProxy::LoadSystemSettings()
{
    // The later code relies on this order: 0 holds the flags, 1 the proxy text, 2 the bypass text
    // and 3 the configuration URL.
    JQVPerConnOption options[5] = {};
    const uint32_t names[5]
        = { JQV_INTERNET_PER_CONN_FLAGS, JQV_INTERNET_PER_CONN_PROXY_SERVER, JQV_INTERNET_PER_CONN_PROXY_BYPASS,
              JQV_INTERNET_PER_CONN_AUTOCONFIG_URL, JQV_INTERNET_PER_CONN_AUTODISCOVERY_FLAGS };
    for (int i = 0; i < 5; ++i)
        options[i].option = names[i];
    JQVPerConnOptionList list { sizeof(JQVPerConnOptionList), nullptr, 5, 0, options };
    uint32_t length = sizeof list;
    if (!JQVInternetQueryOptionA(nullptr, JQV_INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &length)) {
        JQVSetLastErrorFromErrno(errno);
        Log(JQV_LOG_ERROR, u"InternetQueryOption(INTERNET_OPTION_PER_CONNETION_OPTION) failed at %u. %s",
            unsigned(list.optionError), JQVGetLastErrorTextW());
        // Settings from an earlier call are dropped as well, so a failed query leaves no proxy in
        // use.
        SetDisabledState();
        return false;
    }
    const uint32_t flags = options[0].value.number;
    const char* server = options[1].value.text ? options[1].value.text : "";
    const char* bypass = options[2].value.text ? options[2].value.text : "";
    const char* configUrl = options[3].value.text ? options[3].value.text : "";
    Log(JQV_LOG_TRACE,
        u"InternetQueryOptionA returned flags: 0x%08X; proxy: \"%S\"; bypass: \"%S\"; config URL: \"%S\".",
        unsigned(flags), server, bypass, jqvhttp::withoutUserInfo(configUrl).c_str());

    ProxyEntry http;
    ProxyEntry https;
    bool oneEntry = false;
    // Manual proxies come first, then a configuration URL, then detection. If the manual flag is
    // set but the text yields no usable entry, the choice moves on to the next kind.
    if ((flags & JQV_PROXY_TYPE_PROXY) && *server)
        readProxyServerText(server, &http, &https, &oneEntry);
    // An HTTP proxy alone still serves the http URLs.
    if (https.set() || http.set()) {
        m_enabled = true;
        {
            CJQVLock lock(this);
            m_autoConfig = false;
            drop(&m_autoConfigUrl);
        }
        // A kind without an entry is stored with an empty host, which GetProxyForUrl reads as no
        // proxy for it.
        SetManualProxy(0, http.host.c_str(), http.port);
        SetManualProxy(1, https.host.c_str(), https.port);
        SetBypassList(bypass, false);
        if (oneEntry)
            Log(JQV_LOG_DEBUG, u"Manual - %S:%u", http.host.c_str(), unsigned(http.port));
        else
            Log(JQV_LOG_DEBUG, u"Manual - HTTP %S:%u; HTTPS %S:%u", http.host.c_str(), unsigned(http.port),
                https.host.c_str(), unsigned(https.port));
    } else if ((flags & JQV_PROXY_TYPE_AUTO_PROXY_URL) && *configUrl) {
        m_enabled = true;
        SetAutoConfig(true, configUrl);
        SetManualProxy(-1, nullptr, 0);
        m_bypassList.Set(nullptr, false);
        Log(JQV_LOG_DEBUG, u"Auto-config: %S", jqvhttp::withoutUserInfo(configUrl).c_str());
    } else if (flags & JQV_PROXY_TYPE_AUTO_DETECT) {
        m_enabled = true;
        // Without a URL the stored text is empty, which is how detection differs from a given
        // script.
        SetAutoConfig(true, nullptr);
        SetManualProxy(-1, nullptr, 0);
        m_bypassList.Set(nullptr, false);
        Log(JQV_LOG_DEBUG, u"Auto-detect.");
    } else {
        SetDisabledState();
        if (flags & JQV_PROXY_TYPE_DIRECT)
            Log(JQV_LOG_DEBUG, u"Disabled.");
        else
            Log(JQV_LOG_ERROR, u"Invalid settings, disabled.");
    }
    // The texts used above point into these blocks, so they are freed only after the last use,
    // logging included.
    for (int i = 1; i <= 3; ++i)
        JQVGlobalFree(options[i].value.text);
    return true;
}

bool CJQVINetProxy::SetAutoConfig(bool autoConfig, const char* url)
{
    CJQVLock lock(this);
    // Another script may well work where the last one failed.
    m_failures.clear();
    m_autoConfig = autoConfig;
    m_autoConfigUrl = JQVStrAssignA(m_autoConfigUrl, url ? url : "", JQV_COUNT_ALL);
    return true;
}

// Index 0 is the HTTP entry, 1 the HTTPS entry and -1 both; other values change nothing. A null
// host is stored as empty and so clears the entry.
void CJQVINetProxy::SetManualProxy(int32_t index, const char* host, uint16_t port)
{
    if (index < -1 || index > 1)
        return;
    CJQVLock lock(this);
    for (int32_t i = 0; i < 2; ++i) {
        if (index == -1 || index == i) {
            m_manual[i].host = JQVStrAssignA(m_manual[i].host, host ? host : "", JQV_COUNT_ALL);
            m_manual[i].port = port;
        }
    }
}

bool CJQVINetProxy::GetManualProxy(int32_t index, JQVStringA* host, uint16_t* port)
{
    if (index < 0 || index > 1)
        return false;
    CJQVLock lock(this);
    if (jqvhttp::lengthOf(m_manual[index].host) == 0)
        return false;
    *host = JQVStrCopyA(*host, m_manual[index].host);
    *port = m_manual[index].port;
    return true;
}

bool CJQVINetProxy::SetBypassList(const char* list, bool wildcard)
{
    return m_bypassList.Set(list, wildcard);
}

bool CJQVINetProxy::AddBypass(const char* rule, bool wildcard)
{
    return m_bypassList.Add(rule, wildcard);
}

// This list is consulted only under auto-configuration; the one behind AddBypass applies only to
// manual proxies.
bool CJQVINetProxy::AddAutoConfigBypass(const char* rule, bool wildcard)
{
    return m_autoConfigBypassList.Add(rule, wildcard);
}

bool CJQVINetProxy::IsBypassed(const char* host, uint16_t port, int32_t scheme)
{
    return m_bypassList.IsBypassed(host, port, scheme);
}

void CJQVINetProxy::GetBypassListText(JQVStringA* out)
{
    m_bypassList.ToText(out);
}

void CJQVINetProxy::ClearCache()
{
    CJQVLock lock(this);
    m_cache.Clear();
    m_failures.clear();
}

// The remembered failure goes together with the cached answer, so that neither outlives the other
// for this key.
void CJQVINetProxy::RemoveFromCache(const char* key)
{
    CJQVLock lock(this);
    m_cache.Remove(key);
    if (key)
        m_failures.erase(key);
}

bool CJQVINetProxy::LookupCache(const char* key, JQVStringA* host, uint16_t* port)
{
    CJQVLock lock(this);
    return m_cache.Lookup(key, host, port);
}

void CJQVINetProxy::AddToCache(const char* key, const char* host, uint16_t port)
{
    CJQVLock lock(this);
    m_cache.Add(key, host, port);
}

// Clears the caches, manual entries, credentials, configuration URL and both bypass lists.
// m_enabled and m_autoConfig keep their values, as do the credential provider and script runner.
void CJQVINetProxy::Reset()
{
    CJQVLock lock(this);
    m_cache.Clear();
    m_failures.clear();
    SetManualProxy(-1, nullptr, 0);
    wipe(&m_password);
    drop(&m_user);
    drop(&m_password);
    drop(&m_credentialsHost);
    m_credentialsPort = 0;
    m_credentialsObtained = false;
    m_credentialsRejected = false;
    drop(&m_autoConfigUrl);
    m_bypassList.Set(nullptr, false);
    m_autoConfigBypassList.Set(nullptr, false);
}

// False means that no proxy applies, whether through disabled settings, an unusable URL, a bypass
// rule or an empty answer; host and port are then left untouched.
bool CJQVINetProxy::GetProxyForUrl(const char* url, JQVStringA* host, uint16_t* port)
{
    CJQVURL parsed;
    if (!m_enabled || !url || !parsed.Parse(url))
        return false;
    OwnedA scheme { parsed.GetScheme() };
    OwnedA urlHost { parsed.GetHost() };
    if (!scheme.size() || !urlHost.size())
        return false;
    const int32_t index = JQVProxySchemeIndex(scheme.c());
    const uint16_t urlPort = parsed.GetPortOrDefault();
    if (!m_autoConfig) {
        if (index < 0)
            return false;
        JQVStringA proxyHost = nullptr;
        uint16_t proxyPort = 0;
        {
            // Host and port are taken together under the lock, so a change from another thread
            // cannot pair an old host with a new port. The bypass check then runs without this
            // lock.
            CJQVLock lock(this);
            proxyHost = JQVStrCopyA(nullptr, m_manual[index].host);
            proxyPort = m_manual[index].port;
        }
        OwnedA held { proxyHost };
        if (!held.size() || m_bypassList.IsBypassed(urlHost.c(), urlPort, index))
            return false;
        *host = JQVStrCopyA(*host, held.s);
        *port = proxyPort;
        return true;
    }
    if (m_autoConfigBypassList.IsBypassed(urlHost.c(), urlPort, index))
        return false;
    JQVStringA found = nullptr;
    uint16_t foundPort = 0;
    const bool answered = GetProxyFromAutoConfig(url, &found, &foundPort);
    // The string is handed to its owner before the result is tested, so it is released on the
    // failing path as well.
    OwnedA held { found };
    if (!answered || !held.size())
        return false;
    *host = JQVStrCopyA(*host, held.s);
    *port = foundPort;
    return true;
}

// Returns the stored credentials if they fit this proxy and otherwise asks the provider. The
// provider is called with the lock held, so it must not wait for a thread that needs this object.
bool CJQVINetProxy::GetCredentials(
    int32_t scheme, const char* host, uint16_t port, JQVStringW* user, JQVStringW* password)
{
    CJQVLock lock(this);
    // An empty host, as SetCredentials leaves it, fits any proxy. Credentials obtained for
    // box:3128 do not fit box:8080: they are wiped and the provider is asked.
    const char* bound = JQVStrCStrA(&m_credentialsHost);
    // Credentials obtained for one proxy stay with it.
    const bool forThisProxy = !*bound || (host && std::strcmp(bound, host) == 0 && m_credentialsPort == port);
    // RejectCredentials clears the flag, so the request after a refusal comes through here.
    // Without a provider it then fails, which ends the authentication loop.
    if (!m_credentialsObtained || !forThisProxy) {
        m_credentialsObtained = false;
        wipe(&m_password);
        drop(&m_user);
        drop(&m_password);
        if (m_credentialsProvider)
            m_credentialsObtained
                = m_credentialsProvider->QueryCredentials(this, scheme, host, port, &m_user, &m_password);
        m_credentialsHost = JQVStrAssignA(m_credentialsHost, host ? host : "", JQV_COUNT_ALL);
        m_credentialsPort = port;
    }
    if (!m_credentialsObtained)
        return false;
    *user = JQVStrCopyW(*user, m_user);
    *password = JQVStrCopyW(*password, m_password);
    return true;
}

void CJQVINetProxy::SetCredentials(const char16_t* user, const char16_t* password)
{
    CJQVLock lock(this);
    wipe(&m_password);
    m_user = JQVStrAssignW(m_user, user ? user : u"", JQV_COUNT_ALL);
    m_password = JQVStrAssignW(m_password, password ? password : u"", JQV_COUNT_ALL);
    drop(&m_credentialsHost);
    m_credentialsPort = 0;
    m_credentialsObtained = true;
}

void CJQVINetProxy::RejectCredentials(int32_t, const char*, uint16_t)
{
    m_credentialsObtained = false;
    m_credentialsRejected = true;
}

// True means that a proxy was responsible for the connection, not that the tunnel stands: the
// caller has to look at the socket's error. False means that no proxy applies and nothing was
// tried.
bool CJQVINetProxy::TunnelTo(CJQVTCPSocket* socket, const char* host, uint16_t port)
{
    CJQVURL target;
    // The target is put as an https URL, so the choice of proxy and the bypass rules follow the
    // HTTPS settings.
    target.Set("https", host, port, "/", nullptr, nullptr, nullptr, nullptr);
    OwnedA text { target.ToString() };
    JQVStringA proxyHost = nullptr;
    uint16_t proxyPort = 0;
    if (!GetProxyForUrl(text.c(), &proxyHost, &proxyPort))
        return false;
    OwnedA proxy { proxyHost };
    OwnedA targetHost { target.GetHost() };
    CJQVPlainHTTPQuery query;
    query.SetProxy(this);
    socket->SetError(JQV_E_STREAMCLOSED, nullptr, nullptr);
    const int32_t status = query.OpenTunnel(socket, proxy.c(), proxyPort, targetHost.c(), port);
    // A proxy that refuses the credentials may close the connection as well: the caller hears the
    // refusal, not the end of the stream.
    const bool refused = status == 407 || status == 401;
    if (refused)
        socket->ClearError();
    // An error the socket already has is kept. After a 407 it was cleared above, so access denied
    // is set; after a 503 without a socket error, the query's own error is used, or connection
    // refused if it has none.
    if (status != 200 && socket->GetError() == 0) {
        // The proxy answered but made no tunnel: the connect fails rather than going out directly.
        socket->SetError(refused   ? JQV_E_ACCESSDENIED
                : query.GetError() ? query.GetError()
                                   : JQV_E_CONNECTIONREFUSED,
            nullptr, u"Connect");
    }
    return true;
}

bool CJQVINetProxy::ConnectThrough(CJQVTCPSocket* socket, const CJQVIPAddress& destination, uint16_t port)
{
    OwnedA host { destination.GetTextA() };
    // A null socket or an address without text gives false, the same answer as when no proxy
    // applies.
    return socket && host.size() && TunnelTo(socket, host.c(), port);
}

bool CJQVINetProxy::ConnectThrough(CJQVTCPSocket* socket, const char* host, uint16_t port)
{
    return socket && host && *host && TunnelTo(socket, host, port);
}

bool CJQVINetProxy::ConnectThrough(CJQVTCPSocket* socket, const char16_t* host, uint16_t port)
{
    if (!socket || !host || !*host)
        return false;
    JQVStringA narrow = nullptr;
    JQVStrFormatA(&narrow, "%#S", host);
    // Owns the narrow copy until TunnelTo has returned, as the pointer passed on refers to it.
    OwnedA held { narrow };
    return TunnelTo(socket, held.c(), port);
}
