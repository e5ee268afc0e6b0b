// Proxy auto-configuration: the script is found (configured or detected), downloaded into a
// private temporary folder, evaluated for the URL, and its first usable answer cached per key.

#include "runtime/cjqvinetproxy.h"

#include "runtime/cjqvfile.h"
#include "runtime/cjqvipaddress.h"
#include "runtime/cjqvlock.h"
#include "runtime/cjqvplainhttpquery.h"
#include "runtime/jqvencoding.h"
#include "runtime/jqverror.h"
#include "runtime/jqvhttptext.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvsystemtable.h"
#include "runtime/jqvtime.h"

#include "platform/autoproxy.h"
#include "platform/internetsettings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

using jqvhttp::OwnedA;
using jqvhttp::OwnedW;

namespace {

constexpr uint32_t kInternetInternalError = 12004;
constexpr uint32_t kNameNotResolved = 12007;
// The script itself failed: it threw, has no FindProxyForURL or answered with no string.
constexpr uint32_t kBadProxyScript = 12166;
// Goes out together with the needed size, so that a caller can come back with a larger buffer.
constexpr uint32_t kInsufficientBuffer = 122;
// Bounds the host of a URL in keyAndHost and the name of a proxy in readProxyList; longer ones are
// refused, not cut.
constexpr size_t kMaxHost = 255;

// Null gives false. inet_pton takes just the full four-part form, so "10.1" is refused, and it
// leaves the address in network byte order.
bool dottedIPv4(const char* text, in_addr* out)
{
    return text && inet_pton(AF_INET, text, out) == 1;
}

// The host's first IPv4 address text, or its own text when it is one.
bool ipv4Text(const char* host, std::string* out)
{
    in_addr address;
    if (dottedIPv4(host, &address)) {
        *out = host;
        return true;
    }
    // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid; without it the
    // first result could be an IPv6 address.
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(list);
    *out = text;
    return true;
}

// Does a real lookup unless the host is already an IPv4 address, so a script that calls it may
// wait for the name server.
bool helperIsResolvable(const char* host)
{
    std::string text;
    return host && std::strlen(host) <= 254 && ipv4Text(host, &text);
}

uint32_t copyOut(const std::string& text, char* buffer, uint32_t* size)
{
    if (buffer && *size >= text.size() + 1) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return 0;
    }
    *size = uint32_t(text.size() + 1);
    return kInsufficientBuffer;
}

uint32_t helperResolveHostName(const char* host, char* buffer, uint32_t* size)
{
    std::string text;
    if (!host || !size || !ipv4Text(host, &text))
        return kNameNotResolved;
    return copyOut(text, buffer, size);
}

// Debian names the host 127.0.1.1: a loopback answer gives way to the address of the default route.
uint32_t helperGetIPAddress(char* buffer, uint32_t* size)
{
    // One byte more than gethostname is told of, so the name stays terminated even when it is cut.
    char name[255] = {};
    if (!size || gethostname(name, 254) != 0)
        return kInternetInternalError;
    std::string text;
    in_addr address {};
    if (ipv4Text(name, &text) && dottedIPv4(text.c_str(), &address) && (ntohl(address.s_addr) >> 24) == 127) {
        CJQVIPAddress outside;
        CJQVIPAddress local;
        // A documentation address: reaching it takes the default route, and no packet is sent.
        if (outside.LookupA("192.0.2.1", true) && outside.GetLocalAddressFor(&local) && !local.IsLoopback()) {
            // Reached just when a non-loopback local address was found; otherwise the loopback
            // text stays the answer.
            OwnedA localText { local.GetTextA() };
            text = localText.c();
        }
    } else if (text.empty()) {
        return kNameNotResolved;
    }
    return copyOut(text, buffer, size);
}

// Both sides masked, so that a network written with host bits still matches.
bool helperIsInNet(const char* address, const char* network, const char* mask)
{
    in_addr a;
    in_addr n;
    in_addr m;
    if (!dottedIPv4(address, &a) || !dottedIPv4(network, &n) || !dottedIPv4(mask, &m))
        return false;
    return (a.s_addr & m.s_addr) == (n.s_addr & m.s_addr);
}

bool unsupportedHostTest(const char*)
{
    return false;
}

// Reports success with an empty text and size 0, so the caller gets an empty answer instead of an
// error. The buffer is touched only when the size says it has room for the terminator.
uint32_t unsupportedAddress(char* buffer, uint32_t* size)
{
    if (buffer && size && *size > 0)
        buffer[0] = 0;
    if (size)
        *size = 0;
    return 0;
}

uint32_t unsupportedResolve(const char*, char* buffer, uint32_t* size)
{
    return unsupportedAddress(buffer, size);
}

bool unsupportedInNet(const char*, const char*)
{
    return false;
}

uint32_t unsupportedSort(const char*, char* buffer, uint32_t* size)
{
    return unsupportedAddress(buffer, size);
}

// Filled by position: the entries must keep the order of the slots in JQVAutoProxyHelperVtbl.
const JQVAutoProxyHelperVtbl kHelperVtbl = {
    helperIsResolvable,
    helperGetIPAddress,
    helperResolveHostName,
    helperIsInNet,
    unsupportedHostTest,
    unsupportedAddress,
    unsupportedResolve,
    unsupportedInNet,
    unsupportedSort,
};

// Not const, because the library's initialize takes a plain pointer to it; static, so it outlives
// each evaluation that hands it over.
JQVAutoProxyHelperFunctions AutoProxyHelperFunctions { &kHelperVtbl };

// A text shorter than the prefix differs at its terminator, so no length check is needed
// beforehand.
bool startsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// The cache key (scheme, "//", host and port, no path) and the host of a URL; false when the URL
// has no "//" or its host is longer than a host name can be.
bool keyAndHost(const char* url, std::string* key, std::string* host)
{
    const char* slashes = std::strstr(url, "//");
    if (!slashes)
        return false;
    const char* p = slashes + 2;
    const bool bracketed = *p == '[';
    if (bracketed)
        ++p;
    key->assign(url, size_t(p - url));
    host->clear();
    while (*p && *p != '/' && *p != ']' && !(*p == ':' && !bracketed)) {
        if (host->size() == kMaxHost)
            return false;
        *host += *p++;
    }
    *key += *host;
    // What follows the host up to the path: empty, ":port", or "]" with or without a port.
    const char* restStart = p;
    while (*p && *p != '/')
        ++p;
    const std::string rest(restStart, size_t(p - restStart));
    *key += rest;
    if (rest.find(':') == std::string::npos) {
        if (startsWithNoCase(key->c_str(), "http://"))
            *key += ":80";
        else if (startsWithNoCase(key->c_str(), "https://"))
            *key += ":443";
    }
    return true;
}

// The first answer of a proxy list: "PROXY host[:port]" wins wherever it stands, "DIRECT" gives an
// empty host. A host or port that is not one is skipped.
bool readProxyList(const char* list, std::string* host, uint16_t* port)
{
    host->clear();
    *port = 0;
    // Set by "DIRECT" while the scan goes on, so "DIRECT; PROXY p:3128" still gives p and 3128. At
    // the end it tells a direct answer from a list with nothing usable, as both leave the host
    // empty and the port 0.
    bool answered = false;
    const std::string text = list ? list : "";
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find(';', p);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = text.substr(p, end - p);
        // For the last entry this lands one past the end of the text, which ends both this skip
        // and the outer loop.
        p = end + 1;
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
            ++p;
        if (startsWithNoCase(entry.c_str(), "DIRECT")) {
            answered = true;
            continue;
        }
        // Entries of other kinds, such as "SOCKS", are passed over. The space is part of the
        // prefix, which is why the name starts at index 6.
        if (!startsWithNoCase(entry.c_str(), "PROXY "))
            continue;
        size_t h = 6;
        const size_t hostEnd = entry.find_first_of(": \t\r\n", h);
        const std::string name = entry.substr(h, hostEnd == std::string::npos ? std::string::npos : hostEnd - h);
        // Used when the entry names no port: "PROXY p" gives p and 8080.
        unsigned long number = 8080;
        // The character check that follows also keeps out bracketed IPv6 addresses, since "[" is
        // not among the accepted characters.
        bool valid = !name.empty() && name.size() <= kMaxHost;
        for (char c : name)
            valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_');
        if (valid && hostEnd != std::string::npos && entry[hostEnd] == ':') {
            h = hostEnd + 1;
            number = 0;
            size_t digits = 0;
            // Six digits are enough to see that a port is too large and keep the number below
            // 1000000, so it cannot overflow: "70000" is read whole and refused by the range check
            // below. Reading stops at the first character that is not a digit.
            while (h < entry.size() && std::isdigit(static_cast<unsigned char>(entry[h])) && digits < 6) {
                number = number * 10 + unsigned(entry[h++] - '0');
                ++digits;
            }
            valid = digits > 0 && number > 0 && number <= 65535;
        }
        if (!valid)
            continue;
        *host = name;
        *port = uint16_t(number);
        return true;
    }
    // No valid "PROXY" entry was found: true here means a direct connection, false that the list
    // holds no answer.
    return answered;
}

// Takes the response body into a file and refuses more than the limit.
class LimitedFileStream : public CJQVStream
{
public:
    // The file is borrowed: it must be open for writing and outlive the stream.
    LimitedFileStream(CJQVFile* file, uint64_t limit)
        : m_file(file)
        , m_limit(limit)
    {
    }
    bool Read(void*, size_t, size_t* transferred) override { return none(transferred); }
    bool Peek(void*, size_t, size_t* transferred) override { return none(transferred); }
    bool Write(const void* data, size_t size, size_t* transferred) override
    {
        if (transferred)
            *transferred = 0;
        // Compared by subtraction, which cannot wrap because m_written never passes m_limit. A
        // chunk that does not fit is refused whole: with a limit of 1048576 and 1048000 bytes
        // counted, 576 remain, so a chunk of 600 writes nothing.
        if (size > m_limit - m_written) {
            m_exceeded = true;
            SetError(JQV_E_TRUNCATED, nullptr, nullptr);
            return false;
        }
        // Counted before the file is written, so bytes count against the limit even when that
        // write fails.
        m_written += size;
        return m_file->Write(data, size, transferred);
    }
    bool Available() override { return false; }
    bool WaitAvailable(uint32_t) override { return false; }
    bool Shutdown() override { return true; }
    bool Close() override { return true; }
    bool Abort(const char16_t*) override { return true; }
    bool Exceeded() const { return m_exceeded; }

private:
    static bool none(size_t* transferred)
    {
        if (transferred)
            *transferred = 0;
        return false;
    }

    CJQVFile* m_file;
    uint64_t m_limit;
    uint64_t m_written = 0;
    // Lets DownloadURLToFile tell an oversized body from other failures, whatever status the query
    // returns.
    bool m_exceeded = false;
};

// A private folder (0700) with an empty file in it, both removed at the end of the scope.
struct TempScriptFile
{
    JQVStringW folder = nullptr;
    JQVStringW file = nullptr;
    JQVStringA path = nullptr;

    // On failure the object may be half filled; the destructor deals with whichever strings were
    // set.
    bool Make()
    {
        if (CJQVFile::MakeTempDirectory(&folder, u"pac") != 0)
            return false;
        // MakeTempFileName reads the folder from the same string in which it returns the file's
        // path, hence the copy.
        file = JQVStrCopyW(file, folder);
        if (CJQVFile::MakeTempFileName(&file, u"tmp") != 0)
            return false;
        // The script runner, the library and the profile reader take narrow paths, so the path is
        // also kept as UTF-8.
        JQVStrSetWideUtf8A(&path, JQVStrCStrW(&file), JQV_COUNT_ALL);
        return true;
    }
    ~TempScriptFile()
    {
        // The file goes before the folder that holds it, and both before the strings with their
        // paths are released.
        if (file)
            CJQVFile::Delete(JQVStrCStrW(&file), false, false);
        if (folder)
            CJQVFile::DeleteDirectory(JQVStrCStrW(&folder), false);
        JQVStrReleaseW(&folder);
        JQVStrReleaseW(&file);
        JQVStrReleaseA(&path);
    }
};

// The library's entry points; all null when one is missing.
struct LibraryEntries
{
    using Initialize
        = bool (*)(uint32_t, const char*, const char*, JQVAutoProxyHelperFunctions*, JQVAutoProxyScriptBuffer*);
    using DeInitialize = bool (*)(const char*, uint32_t);
    using GetProxyInfo = bool (*)(const char*, uint32_t, const char*, uint32_t, char**, uint32_t*);
    using ScriptError = uint32_t (*)(char*, uint32_t);
    Initialize initialize = nullptr;
    DeInitialize deInitialize = nullptr;
    GetProxyInfo getProxyInfo = nullptr;
    // May be missing.
    ScriptError scriptError = nullptr;
};

} // namespace

uint32_t CJQVINetProxy::DownloadURLToFile(const char* url, const char* path)
{
    if (!url || !path)
        return JQV_E_INVALIDARG;
    OwnedW target { nullptr };
    JQVStrSetUtf8W(&target.s, path, JQV_COUNT_ALL);
    if (std::strncmp(url, "file://", 7) == 0) {
        const char* rest = url + 7;
        const size_t length = std::strlen(rest);
        std::string decoded(JQVUrlDecodeA(nullptr, 0, rest, length) + 1, '\0');
        JQVUrlDecodeA(decoded.data(), decoded.size(), rest, length);
        OwnedW source { nullptr };
        // The length is taken again from the decoded text, as the buffer may be longer than what
        // it holds.
        JQVStrSetUtf8W(&source.s, decoded.c_str(), std::strlen(decoded.c_str()));
        return CJQVFile::Copy(source.c(), target.c(), true);
    }
    CJQVFile file;
    if (!file.Open(target.c(), 2, JQV_FILE_WRITE, 0x80)) {
        const JQVError error = JQVGetLastErrorCode();
        // Zero means success to the callers, so a failure that left no error code still has to
        // return something else.
        return error ? error : JQV_E_UNEXPECTED;
    }
    LimitedFileStream body(&file, kMaxScriptSize);
    CJQVPlainHTTPQuery query;
    // The script comes straight from its server, never through a proxy it may name itself.
    query.SetProxy(nullptr);
    query.SetResponseDeadline(m_downloadDeadlineMs);
    const int32_t status = query.Execute(url, nullptr, &body, 0, nullptr, 1);
    // Closed before any result is returned, because the caller opens the same path again to read
    // or run it.
    file.Close();
    // Checked ahead of the status, which may be 200 although the body was refused partway.
    if (body.Exceeded())
        return JQV_E_TRUNCATED;
    if (status == 200)
        return 0;
    // The last error is consulted only when there was no HTTP status; with a status such as 404 it
    // could stem from something earlier, so that case returns JQV_E_UNEXPECTED.
    const JQVError error = status == 0 ? JQVGetLastErrorCode() : 0;
    return error ? error : JQV_E_UNEXPECTED;
}

// Initializes the library with the downloaded script, asks it for the URL's proxies and
// deinitializes it again, all within one call. The caller loads and frees the module. On false,
// *list is unchanged and the last error is logged.
bool CJQVINetProxy::EvaluateWithLibrary(
    void* library, const char* scriptPath, const char* url, const char* host, JQVStringA* list)
{
    const JQVSystemProvider* system = JQVGetSystemProvider();
    LibraryEntries entries;
    entries.initialize = reinterpret_cast<LibraryEntries::Initialize>(
        system->getProcAddress(library, "InternetInitializeAutoProxyDll"));
    entries.deInitialize = reinterpret_cast<LibraryEntries::DeInitialize>(
        system->getProcAddress(library, "InternetDeInitializeAutoProxyDll"));
    entries.getProxyInfo
        = reinterpret_cast<LibraryEntries::GetProxyInfo>(system->getProcAddress(library, "InternetGetProxyInfo"));
    entries.scriptError
        = reinterpret_cast<LibraryEntries::ScriptError>(system->getProcAddress(library, "GetProxyScriptError"));
    // GetProxyScriptError is left out of this test: without it only the script's own error text is
    // lost.
    if (!entries.initialize || !entries.deInitialize || !entries.getProxyInfo) {
        Log(JQV_LOG_ERROR, u"GetProcAddress failed. %s", JQVGetLastErrorTextW());
        return false;
    }
    if (!entries.initialize(0, scriptPath, nullptr, &AutoProxyHelperFunctions, nullptr)) {
        JQVSetLastErrorFromErrno(errno);
        Log(JQV_LOG_ERROR, u"InternetInitializeAutoProxyDll failed. %s", JQVGetLastErrorTextW());
        return false;
    }
    // A first buffer on the stack. The library receives the address of the pointer and may replace
    // it with a buffer of its own, which is why the two are compared further down.
    char own[1024] = {};
    char* buffer = own;
    uint32_t size = sizeof own;
    const bool ok
        = entries.getProxyInfo(url, uint32_t(std::strlen(url) + 1), host, uint32_t(kMaxHost + 1), &buffer, &size);
    // Saved at once, since the calls that follow may change errno.
    const int error = errno;
    char scriptError[256] = {};
    // Asked for before the library is deinitialized, while the failed script is still loaded in
    // it.
    if (!ok && entries.scriptError)
        entries.scriptError(scriptError, sizeof scriptError);
    entries.deInitialize(nullptr, 0);
    if (!ok) {
        // A script that failed in itself is told as what it is, not as a failed device.
        if (error == ENOEXEC)
            JQVSetLastError(kBadProxyScript);
        else
            JQVSetLastErrorFromErrno(error);
        Log(JQV_LOG_ERROR, u"InternetGetProxyInfo failed. %s", JQVGetLastErrorTextW());
        // The script's own words, so that a broken script can be told what is wrong with it; they may
        // quote a URL with its tokens, masked like every line.
        if (scriptError[0])
            Log(JQV_LOG_ERROR, u"Proxy config script error: %S", jqvhttp::maskedInText(scriptError).c_str());
        return false;
    }
    *list = JQVStrAssignA(*list, buffer, JQV_COUNT_ALL);
    // A changed pointer means that the library allocated the list; it is released only after its
    // text has been taken over.
    if (buffer != own)
        JQVGlobalFree(buffer);
    Log(JQV_LOG_DEBUG, u"InternetGetProxyInfo returned proxy list: %S", JQVStrCStrA(list));
    return true;
}

// Bounded: a hostile script could otherwise fill the map with one key per host it is asked for.
constexpr size_t kMaxRememberedFailures = 256;

// Also clears out the entry once its time is over. A failure at tick 100000 with a delay of 30000
// blocks the key up to tick 129999; at 130000 the entry is erased and the script may run again.
bool CJQVINetProxy::FailedRecently(const std::string& key)
{
    CJQVLock lock(this);
    const auto found = m_failures.find(key);
    if (found == m_failures.end())
        return false;
    if (JQVGetTickCount64() < found->second)
        return true;
    m_failures.erase(found);
    return false;
}

void CJQVINetProxy::RememberFailure(const std::string& key)
{
    const uint64_t now = JQVGetTickCount64();
    CJQVLock lock(this);
    // Expired entries go first. If all are still running, the one with the smallest key goes,
    // which need not be the oldest; that key may then be tried again early.
    if (m_failures.size() >= kMaxRememberedFailures) {
        std::erase_if(m_failures, [now](const auto& entry) { return entry.second <= now; });
        if (m_failures.size() >= kMaxRememberedFailures)
            m_failures.erase(m_failures.begin());
    }
    // The end time is fixed here, so a later change of the delay does not affect keys already
    // remembered. With a delay of 0 the entry has expired at once and the next call tries again.
    m_failures[key] = now + m_retryDelayMs.load();
}

// Tries the cache, then the remembered failures, and only then fetches and runs the script. On
// false, *host and *port are not assigned after the cache lookup. Nothing makes a second thread
// wait for the first, so two threads asking for the same new key may both download.
bool CJQVINetProxy::GetProxyFromAutoConfig(const char* url, JQVStringA* host, uint16_t* port)
{
    std::string key;
    std::string urlHost;
    if (!url || !keyAndHost(url, &key, &urlHost)) {
        Log(JQV_LOG_ERROR, u"Invalid URL: \"%#S\".", jqvhttp::withoutUserInfo(url).c_str());
        return false;
    }
    if (LookupCache(key.c_str(), host, port))
        return true;
    if (FailedRecently(key)) {
        Log(JQV_LOG_DEBUG, u"Proxy config script failed recently; not tried again yet.");
        return false;
    }
    JQVStringA address = nullptr;
    {
        // Held just to take the configured address, which another thread may be replacing;
        // detection, download and evaluation are slow and run without this lock.
        CJQVLock lock(this);
        address = JQVStrCopyA(nullptr, m_autoConfigUrl);
    }
    OwnedA scriptUrl { address };
    const JQVSystemProvider* system = JQVGetSystemProvider();
    void* library = nullptr;
    OwnedA proxyList { nullptr };
    bool answered = false;
    // A download or evaluation that failed, as opposed to a list without a usable answer.
    bool failed = false;
    std::string foundHost;
    uint16_t foundPort = 0;
    // Declared outside the loop, so the script's file and folder last until the function returns,
    // after the library has been freed.
    TempScriptFile temp;
    // Runs once; break serves as the common way out to the cleanup below.
    do {
        // The library is needed only when the owner supplied no script runner.
        if (!m_scriptRunner) {
            library = system->loadModule("jsproxy.dll");
            if (!library) {
                Log(JQV_LOG_ERROR, u"LoadLibrary failed. %s", JQVGetLastErrorTextW());
                break;
            }
        }
        // No configured address: one is detected for this call through DHCP or DNS. It is not
        // stored in m_autoConfigUrl, so the next key that misses the cache detects again.
        if (!scriptUrl.size()) {
            char detected[1024] = {};
            if (!JQVDetectAutoProxyUrl(
                    detected, sizeof detected, JQV_PROXY_AUTO_DETECT_TYPE_DHCP | JQV_PROXY_AUTO_DETECT_TYPE_DNS_A)) {
                JQVSetLastErrorFromErrno(errno);
                Log(JQV_LOG_ERROR, u"Could not detect proxy config script location. %s", JQVGetLastErrorTextW());
                break;
            }
            scriptUrl.s = JQVStrAssignA(scriptUrl.s, detected, JQV_COUNT_ALL);
        }
        Log(JQV_LOG_DEBUG, u"Proxy config script location: %S", jqvhttp::withoutUserInfo(scriptUrl.c()).c_str());
        // Set from here on, so a missing library or a failed detection is not remembered and is
        // tried again on the next call.
        failed = true;
        if (!temp.Make()) {
            Log(JQV_LOG_ERROR, u"DownloadURLToFile failed. %s", JQVGetLastErrorTextW());
            break;
        }
        uint32_t code = DownloadURLToFile(scriptUrl.c(), JQVStrCStrA(&temp.path));
        if (code != 0) {
            Log(JQV_LOG_ERROR, u"DownloadURLToFile failed. %s", JQVGetErrorTextW(code));
            break;
        }
        // An address ending in ".INS", in any letter case, names a configuration file that may
        // point to the real script. Without an AutoConfigJSURL entry the downloaded file itself
        // goes on to evaluation.
        if (scriptUrl.size() > 4 && strcasecmp(scriptUrl.c() + scriptUrl.size() - 4, ".INS") == 0) {
            char next[1024] = {};
            if (JQVGetPrivateProfileStringA("URL", "AutoConfigJSURL", "", next, sizeof next, JQVStrCStrA(&temp.path))) {
                scriptUrl.s = JQVStrAssignA(scriptUrl.s, next, JQV_COUNT_ALL);
                Log(JQV_LOG_DEBUG, u"Proxy config script location: %S",
                    jqvhttp::withoutUserInfo(scriptUrl.c()).c_str());
                // A downloaded file may lead only to another download, never to a local file.
                code = std::strncmp(next, "http://", 7) == 0 ? DownloadURLToFile(next, JQVStrCStrA(&temp.path))
                                                             : uint32_t(JQV_E_ACCESSDENIED);
                if (code != 0) {
                    Log(JQV_LOG_ERROR, u"DownloadURLToFile failed. %s", JQVGetErrorTextW(code));
                    break;
                }
            }
        }
        if (m_scriptRunner) {
            if (!m_scriptRunner->RunAutoProxyScript(this, JQVStrCStrA(&temp.path), url, &proxyList.s)) {
                Log(JQV_LOG_ERROR, u"RunAutoProxyScript failed.");
                break;
            }
            Log(JQV_LOG_DEBUG, u"RunAutoProxyScript returned proxy list: %S", proxyList.c());
        } else if (!EvaluateWithLibrary(library, JQVStrCStrA(&temp.path), url, urlHost.c_str(), &proxyList.s)) {
            break;
        }
        // The script ran. Even if its list turns out to hold nothing usable, the key is not put on
        // hold.
        failed = false;
        answered = readProxyList(proxyList.c(), &foundHost, &foundPort);
    } while (false);
    // Also reached after a break, so the module is freed on each path once it was loaded.
    if (library)
        system->freeModule(library);
    if (failed)
        RememberFailure(key);
    if (!answered)
        return false;
    // "DIRECT" is cached too, as an empty host with port 0, so later calls for this key need not
    // run the script to learn that no proxy applies.
    AddToCache(key.c_str(), foundHost.c_str(), foundPort);
    *host = JQVStrAssignA(*host, foundHost.c_str(), JQV_COUNT_ALL);
    *port = foundPort;
    return true;
}
