#pragma once

// Proxy discovery for the runtime's sockets and HTTP queries: per URL, whether to go through an
// HTTP proxy and which one. Manual proxies with a bypass list, or proxy auto-configuration by a
// script (a given address or one found by auto-detection) whose answers are cached per scheme,
// host and port. Holds the proxy credentials and opens CONNECT tunnels for sockets.

#include "runtime/cjqvcriticalsection.h"
#include "runtime/cjqvproxybypasslist.h"
#include "runtime/jqvlog.h"
#include "runtime/jqvproxycache.h"
#include "runtime/jqvstring.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class CJQVIPAddress;
class CJQVTCPSocket;
class CJQVINetProxy;

// Supplied by the owner: the credentials for a proxy that asks for them.
class IJQVINetProxyCredentials
{
public:
    virtual bool QueryCredentials(
        CJQVINetProxy* proxy, int32_t scheme, const char* host, uint16_t port, JQVStringW* user, JQVStringW* password)
        = 0;

protected:
    ~IJQVINetProxyCredentials() = default;
};

// Supplied by the owner: runs a downloaded configuration script for a URL and gives its proxy list.
class IJQVAutoProxyScriptRunner
{
public:
    virtual bool RunAutoProxyScript(CJQVINetProxy* proxy, const char* scriptPath, const char* url, JQVStringA* list)
        = 0;

protected:
    ~IJQVAutoProxyScriptRunner() = default;
};

struct CJQVINetProxy_TYPE
{
};

class CJQVINetProxy : public CJQVCriticalSection, public TJQVLogFacilityW<CJQVINetProxy>, public CJQVINetProxy_TYPE
{
public:
    static constexpr const char16_t* kJQVLogComponent = u"INetProxy";
    // Scripts and configuration files are refused beyond this size.
    static constexpr uint64_t kMaxScriptSize = 1024 * 1024;

    // Neither is owned; both may be null.
    explicit CJQVINetProxy(
        IJQVINetProxyCredentials* credentials = nullptr, IJQVAutoProxyScriptRunner* runner = nullptr);
    virtual ~CJQVINetProxy();
    CJQVINetProxy(const CJQVINetProxy&) = delete;
    CJQVINetProxy& operator=(const CJQVINetProxy&) = delete;

    bool LoadSystemSettings();
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    bool SetAutoConfig(bool autoConfig, const char* url);
    bool IsAutoConfig() const { return m_autoConfig; }
    const char* GetAutoConfigUrl() const { return JQVStrCStrA(&m_autoConfigUrl); }
    // Index 0 the proxy for "http" URLs, 1 for "https", -1 both.
    void SetManualProxy(int32_t index, const char* host, uint16_t port);
    bool GetManualProxy(int32_t index, JQVStringA* host, uint16_t* port);
    bool SetBypassList(const char* list, bool wildcard);
    bool AddBypass(const char* rule, bool wildcard);
    bool AddAutoConfigBypass(const char* rule, bool wildcard);
    bool IsBypassed(const char* host, uint16_t port, int32_t scheme);
    void GetBypassListText(JQVStringA* out);
    void ClearCache();
    void RemoveFromCache(const char* key);
    void Reset();

    // False: the URL is reached directly.
    bool GetProxyForUrl(const char* url, JQVStringA* host, uint16_t* port);
    // Credentials for the proxy at host and port in the authentication scheme (1 Basic, 2 NTLM);
    // credentials obtained for one proxy are not given to another, which asks the provider again.
    bool GetCredentials(int32_t scheme, const char* host, uint16_t port, JQVStringW* user, JQVStringW* password);
    // The owner's credentials, for whichever proxy asks first.
    void SetCredentials(const char16_t* user, const char16_t* password);
    // The proxy refused what GetCredentials gave: the provider is asked again next time.
    void RejectCredentials(int32_t scheme = 0, const char* host = nullptr, uint16_t port = 0);
    bool AreCredentialsRejected() const { return m_credentialsRejected; }
    // False when no proxy applies: the socket connects directly. True when a tunnel was tried;
    // the socket's error then says whether it stands (a failed tunnel never falls back to a
    // direct connection).
    bool ConnectThrough(CJQVTCPSocket* socket, const CJQVIPAddress& destination, uint16_t port);
    bool ConnectThrough(CJQVTCPSocket* socket, const char* host, uint16_t port);
    bool ConnectThrough(CJQVTCPSocket* socket, const char16_t* host, uint16_t port);

    // True when an answer was found, from the cache or a script; an empty host is "DIRECT".
    bool GetProxyFromAutoConfig(const char* url, JQVStringA* host, uint16_t* port);
    bool LookupCache(const char* key, JQVStringA* host, uint16_t* port);
    void AddToCache(const char* key, const char* host, uint16_t port);
    // 0 on success.
    uint32_t DownloadURLToFile(const char* url, const char* path);
    // How long a failed download or evaluation of the script is remembered for its key, so that a
    // script that fails (at its deadline, say) is not tried again on every connect.
    static constexpr uint32_t kAutoConfigRetryDelayMs = 30000;
    void SetAutoConfigRetryDelay(uint32_t milliseconds) { m_retryDelayMs = milliseconds; }
    // One deadline for the whole download of a script (status line, headers and body), so that a
    // server that sends a byte now and then cannot hold the connect that waits for it.
    static constexpr uint32_t kScriptDownloadDeadlineMs = 60000;
    void SetScriptDownloadDeadline(uint32_t milliseconds) { m_downloadDeadlineMs = milliseconds; }

private:
    struct ManualProxy
    {
        JQVStringA host = nullptr;
        uint16_t port = 0;
    };

    void SetDisabledState();
    bool TunnelTo(CJQVTCPSocket* socket, const char* host, uint16_t port);
    // The script's proxy list for the URL through the stand-in library; false on failure.
    bool EvaluateWithLibrary(
        void* library, const char* scriptPath, const char* url, const char* host, JQVStringA* list);
    bool FailedRecently(const std::string& key);
    void RememberFailure(const std::string& key);

    CJQVProxyBypassList m_bypassList;
    IJQVINetProxyCredentials* m_credentialsProvider;
    IJQVAutoProxyScriptRunner* m_scriptRunner;
    std::atomic<bool> m_enabled { true };
    std::atomic<bool> m_autoConfig { false };
    JQVStringA m_autoConfigUrl = nullptr;
    ManualProxy m_manual[2];
    JQVStringW m_user = nullptr;
    JQVStringW m_password = nullptr;
    std::atomic<bool> m_credentialsObtained { false };
    std::atomic<bool> m_credentialsRejected { false };
    // The proxy the credentials were obtained for; empty: the owner's, for any proxy.
    JQVStringA m_credentialsHost = nullptr;
    uint16_t m_credentialsPort = 0;
    JQVProxyCache m_cache;
    // Keys whose script failed, with the tick count (ms) until which it is not tried again.
    std::map<std::string, uint64_t> m_failures;
    std::atomic<uint32_t> m_retryDelayMs { kAutoConfigRetryDelayMs };
    std::atomic<uint32_t> m_downloadDeadlineMs { kScriptDownloadDeadlineMs };
    CJQVProxyBypassList m_autoConfigBypassList;
};

// The proxy object that new sockets and HTTP queries take; null unless the host program sets it.
extern CJQVINetProxy* JQVDefaultProxy;
