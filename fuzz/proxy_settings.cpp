// The proxy settings from outside: the environment's proxy variables, and a proxy-server text and
// bypass list as the settings give them, read by the proxy object and used for a URL. Input lines:
// http_proxy, https_proxy, no_proxy, proxy-server text, bypass text, URL.
#include "platform/internetsettings.h"
#include "runtime/cjqvinetproxy.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;

const char* variable(const char* name)
{
    const std::string key = name;
    const size_t index = key == "http_proxy" ? 0 : key == "https_proxy" ? 1 : key == "no_proxy" ? 2 : 99;
    return index < g_lines.size() ? g_lines[index].c_str() : nullptr;
}

void use(const JQVInternetSettings& settings, const char* url)
{
    JQVSetInternetSettings(&settings);
    CJQVINetProxy proxy;
    proxy.LoadSystemSettings();
    JQVStringA host = nullptr;
    uint16_t port = 0;
    if (!proxy.IsAutoConfig()) {
        proxy.GetProxyForUrl(url, &host, &port);
        proxy.GetProxyForUrl("http://a.example/", &host, &port);
        proxy.GetProxyForUrl("https://[fd00::1]:8443/", &host, &port);
    }
    proxy.IsBypassed("intranet", 80, 0);
    proxy.IsBypassed("10.1.2.3", 443, 1);
    JQVStringA text = nullptr;
    proxy.GetBypassListText(&text);
    proxy.AddBypass(url, true);
    JQVStrReleaseA(&text);
    JQVStrReleaseA(&host);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_lines.clear();
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            g_lines.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    g_lines.push_back(current);
    while (g_lines.size() < 6)
        g_lines.emplace_back();

    use(JQVInternetSettingsFromEnvironment(&variable), g_lines[5].c_str());
    JQVInternetSettings raw;
    raw.flags = JQV_PROXY_TYPE_DIRECT | JQV_PROXY_TYPE_PROXY;
    raw.proxyServer = g_lines[3];
    raw.proxyBypass = g_lines[4];
    use(raw, g_lines[5].c_str());
    JQVSetInternetSettings(nullptr);
    return 0;
}
