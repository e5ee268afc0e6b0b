/*
 * Supplies proxy settings, taken from an injected structure or else from the usual proxy
 * environment variables. JQVInternetQueryOptionA hands them out option by option as heap strings
 * that the caller releases with JQVGlobalFree, and JQVDetectAutoProxyUrl builds a configuration
 * URL from the search domain. Both start from JQVGetInternetSettings, so an injected structure
 * overrides the environment for either. A separate function reads single values from INI files.
 */
#include "platform/internetsettings.h"

#include <netinet/in.h>
#include <resolv.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Guards the injected flag and the settings together, so a reader never sees one without the
// other.
std::mutex g_mutex;
bool g_injected = false;
JQVInternetSettings g_settings;

const char* environmentValue(const char* name)
{
    return std::getenv(name);
}

// The lower-case variable wins, as most programs read them.
const char* eitherCase(const char* (*getValue)(const char*), const char* lower, const char* upper)
{
    const char* value = getValue(lower);
    // A lower-case variable that is set but empty counts as unset, and the upper-case one is
    // tried.
    if (!value || !*value)
        value = getValue(upper);
    return value && *value ? value : nullptr;
}

std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast is needed because isspace is undefined for negative char values, as bytes of UTF-8
    // text can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool isHostChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool isAddressChar(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '%';
}

// "host:port" (or "[v6]:port") of a proxy variable; empty when it names no usable HTTP proxy.
// User information is dropped here and goes nowhere else.
std::string proxyEndpoint(const char* value)
{
    std::string text = trimmed(value);
    bool schemeGiven = false;
    const size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos) {
        // The comparison covers only the characters before "://", so a mere prefix like "ht" would
        // match; the length test rules that out. "HTTP" passes, "https" and "socks5" do not.
        if (strncasecmp(text.c_str(), "http", schemeEnd) != 0 || schemeEnd != 4)
            return {};
        text.erase(0, schemeEnd + 3);
        schemeGiven = true;
    }
    // The path is cut before the search for '@', so an '@' in it is not taken for the end of user
    // information.
    text = text.substr(0, text.find_first_of("/?#"));
    // The last '@' counts, since a password may contain one: "user:p@ss@proxy:3128" leaves
    // "proxy:3128".
    const size_t at = text.rfind('@');
    if (at != std::string::npos)
        text.erase(0, at + 1);
    std::string host;
    size_t rest = 0;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close == 1)
            return {};
        for (size_t i = 1; i < close; ++i) {
            if (!isAddressChar(text[i]))
                return {};
        }
        // The brackets stay in the host, so the colons of an IPv6 address remain distinct from the
        // one before the port.
        host = text.substr(0, close + 1);
        rest = close + 1;
    } else {
        rest = text.find(':');
        if (rest == std::string::npos)
            rest = text.size();
        host = text.substr(0, rest);
        if (host.empty())
            return {};
        for (char c : host) {
            if (!isHostChar(c))
                return {};
        }
    }
    std::string port = schemeGiven ? "80" : "";
    if (rest < text.size()) {
        // Refuses text after the host that is not a port, a colon with nothing behind it, and more
        // than five digits, which also keeps strtol within range.
        if (text[rest] != ':' || rest + 1 == text.size() || text.size() - rest - 1 > 5)
            return {};
        port = text.substr(rest + 1);
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return {};
        }
        const long number = std::strtol(port.c_str(), nullptr, 10);
        if (number < 1 || number > 65535)
            return {};
    }
    return port.empty() ? host : host + ":" + port;
}

bool isBypassChar(char c)
{
    return isHostChar(c) || c == '*' || c == ':' || c == '/' || c == '[' || c == ']' || c == '%';
}

bool looksNumeric(const std::string& rule)
{
    // Reads the first character unchecked, so the rule must not be empty; bypassList skips empty
    // tokens beforehand.
    if (rule[0] == '[')
        return true;
    for (char c : rule) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '/' && c != ':')
            return false;
    }
    return true;
}

// no_proxy in the bypass syntax: "a.com" covers the host and its subdomains, ".a.com" only the
// subdomains, "*" every host; addresses and networks stay as they are.
std::string bypassList(const char* value)
{
    std::string out;
    const std::string text = value;
    size_t position = 0;
    // The condition includes the end position, and the loop stops because position then moves one
    // past it. "a.com, .b.org" splits into "a.com", an empty token and ".b.org", and gives
    // "a.com;*.a.com;*.b.org".
    while (position <= text.size()) {
        size_t end = text.find_first_of(", \t;", position);
        if (end == std::string::npos)
            end = text.size();
        const std::string token = text.substr(position, end - position);
        position = end + 1;
        if (token.empty())
            continue;
        bool usable = true;
        for (char c : token)
            usable = usable && isBypassChar(c);
        // One unsuitable character drops the whole token, but the rest of the list still counts.
        if (!usable)
            continue;
        std::string rule;
        if (token == "*" || token.compare(0, 2, "*.") == 0 || looksNumeric(token))
            rule = token;
        else if (token[0] == '.')
            rule = "*" + token;
        else
            rule = token + ";*." + token;
        out += out.empty() ? rule : ";" + rule;
    }
    return out;
}

char* duplicate(const std::string& text)
{
    if (text.empty())
        return nullptr;
    // Allocated with strdup to match the free in JQVGlobalFree. Empty text becomes a null pointer.
    return strdup(text.c_str());
}

std::string firstSearchDomain()
{
    // A local resolver state leaves the process-wide one alone.
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return {};
    // Copied into a string before the state is closed, because the search list points into that
    // state.
    std::string domain = state.dnsrch[0] ? state.dnsrch[0] : "";
    res_nclose(&state);
    return domain;
}

bool isDomainName(const std::string& domain)
{
    // Refuses a leading, trailing or doubled dot, so the name has no empty labels when it is put
    // into a URL.
    if (domain.empty() || domain.size() > 240 || domain.front() == '.' || domain.back() == '.'
        || domain.find("..") != std::string::npos)
        return false;
    for (char c : domain) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

// Passing null removes the injected settings, and later calls read the environment again.
void JQVSetInternetSettings(const JQVInternetSettings* settings)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_injected = settings != nullptr;
    g_settings = settings ? *settings : JQVInternetSettings {};
}

// Variables are read through getValue, so the values may come from a source other than the process
// environment. A proxy value that cannot be used is left out without an error.
JQVInternetSettings JQVInternetSettingsFromEnvironment(const char* (*getValue)(const char* name))
{
    JQVInternetSettings settings;
    std::string server;
    if (const char* http = eitherCase(getValue, "http_proxy", "HTTP_PROXY")) {
        const std::string endpoint = proxyEndpoint(http);
        if (!endpoint.empty())
            server = "http=" + endpoint;
    }
    if (const char* https = eitherCase(getValue, "https_proxy", "HTTPS_PROXY")) {
        const std::string endpoint = proxyEndpoint(https);
        // With "proxy:3128" in both variables the result is "http=proxy:3128;https=proxy:3128".
        if (!endpoint.empty())
            server += (server.empty() ? "https=" : ";https=") + endpoint;
    }
    settings.proxyServer = server;
    if (!server.empty())
        settings.flags |= JQV_PROXY_TYPE_PROXY;
    if (const char* noProxy = eitherCase(getValue, "no_proxy", "NO_PROXY"))
        settings.proxyBypass = bypassList(noProxy);
    // Only the exact value "1" turns detection on; any other value turns it off.
    if (const char* detect = getValue("HALVARD_PROXY_AUTODETECT"))
        settings.autoDetect = std::strcmp(detect, "1") == 0;
    if (settings.autoDetect)
        settings.flags |= JQV_PROXY_TYPE_AUTO_DETECT;
    return settings;
}

JQVInternetSettings JQVGetInternetSettings()
{
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        if (g_injected)
            return g_settings;
    }
    // Read anew on each call and outside the lock, so changes to the environment show up at once.
    return JQVInternetSettingsFromEnvironment(&environmentValue);
}

bool JQVInternetQueryOptionA(void* internet, uint32_t option, void* buffer, uint32_t* length)
{
    auto* list = static_cast<JQVPerConnOptionList*>(buffer);
    // The handle must be null, as only the general settings are offered. A null option array is
    // accepted only with a count of 0.
    if (internet || option != JQV_INTERNET_OPTION_PER_CONNECTION_OPTION || !list || !length
        || *length < sizeof(JQVPerConnOptionList) || (list->optionCount && !list->options)) {
        errno = EINVAL;
        return false;
    }
    // One snapshot serves all entries, so flags and texts fit together even if settings are
    // injected meanwhile.
    const JQVInternetSettings settings = JQVGetInternetSettings();
    for (uint32_t i = 0; i < list->optionCount; ++i) {
        JQVPerConnOption& entry = list->options[i];
        switch (entry.option) {
        case JQV_INTERNET_PER_CONN_FLAGS:
            entry.value.number = settings.flags;
            break;
        case JQV_INTERNET_PER_CONN_AUTODISCOVERY_FLAGS:
            entry.value.number = 0;
            break;
        case JQV_INTERNET_PER_CONN_PROXY_SERVER:
            entry.value.text = duplicate(settings.proxyServer);
            break;
        case JQV_INTERNET_PER_CONN_PROXY_BYPASS:
            entry.value.text = duplicate(settings.proxyBypass);
            break;
        case JQV_INTERNET_PER_CONN_AUTOCONFIG_URL:
            entry.value.text = duplicate(settings.autoConfigUrl);
            break;
        default:
            // Nothing half-done: the texts given so far go back.
            for (uint32_t j = 0; j < i; ++j) {
                const uint32_t given = list->options[j].option;
                // Only entries that hold text may be freed, since the others keep a number in the
                // same union. The range test relies on the text options being numbered without a
                // gap or a number option between them.
                if (given >= JQV_INTERNET_PER_CONN_PROXY_SERVER && given <= JQV_INTERNET_PER_CONN_AUTOCONFIG_URL) {
                    std::free(list->options[j].value.text);
                    list->options[j].value.text = nullptr;
                }
            }
            // Tells the caller the index of the option that was refused.
            list->optionError = i;
            errno = EINVAL;
            return false;
        }
    }
    return true;
}

void JQVGlobalFree(void* memory)
{
    std::free(memory);
}

// Builds the URL without contacting any host, so success does not mean that a configuration file
// exists. A search domain in the settings is preferred to the resolver's.
bool JQVDetectAutoProxyUrl(char* url, uint32_t size, uint32_t detectFlags)
{
    const JQVInternetSettings settings = JQVGetInternetSettings();
    if (!settings.autoDetect || !(detectFlags & JQV_PROXY_AUTO_DETECT_TYPE_DNS_A) || !url) {
        errno = ENOENT;
        return false;
    }
    const std::string domain = settings.searchDomain.empty() ? firstSearchDomain() : settings.searchDomain;
    if (!isDomainName(domain)) {
        errno = ENOENT;
        return false;
    }
    const std::string found = "http://wpad." + domain + "/wpad.dat";
    // The terminating null needs room too: the domain "lan" gives 24 characters, so size must be
    // at least 25.
    if (found.size() + 1 > size) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(url, found.c_str(), found.size() + 1);
    return true;
}

// Section and key are compared without regard to case, and the first match ends the search. A
// missing file, a missing key or a null argument yields the default value.
uint32_t JQVGetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
    uint32_t size, const char* path)
{
    if (!out || size == 0)
        return 0;
    std::string value = defaultValue ? defaultValue : "";
    if (FILE* f = path && section && key ? std::fopen(path, "rb") : nullptr) {
        std::string current;
        char line[4096];
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) {
            const std::string text = trimmed(line);
            if (text.size() >= 2 && text.front() == '[') {
                const size_t close = text.find(']');
                // A header without a closing bracket clears the section name, so the lines below
                // it are not counted towards the previous section.
                current = close == std::string::npos ? std::string() : trimmed(text.substr(1, close - 1));
                continue;
            }
            const size_t equals = text.find('=');
            if (equals == std::string::npos || strcasecmp(current.c_str(), section) != 0
                || strcasecmp(trimmed(text.substr(0, equals)).c_str(), key) != 0)
                continue;
            value = trimmed(text.substr(equals + 1));
            // One pair of enclosing quotes is removed. The length test keeps a lone quote from
            // being taken for both ends.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            found = true;
        }
        std::fclose(f);
    }
    // Longer values are cut to leave room for the terminator: "proxy" with size 4 is stored as
    // "pro", and 3 is returned.
    const size_t length = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), length);
    out[length] = 0;
    return uint32_t(length);
}
