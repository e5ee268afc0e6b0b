// A proxy auto-configuration script from outside, evaluated as the proxy object evaluates a
// downloaded one (copied from a file, run in the bounded script heap, its answer read), with look-ups
// answered locally so that no input reaches the network.
#include "platform/autoproxy.h"
#include "runtime/cjqvinetproxy.h"
#include "runtime/jqvsystemtable.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A copy of the built-in provider answers one symbol lookup differently, so the script engine is
// initialised with this file's helper table in place of the one its caller passes. That wiring
// happens on the first input only; each input then overwrites the same script file, and a new
// proxy object resolves two URLs through it.
bool isResolvable(const char* host)
{
    return host && std::strcmp(host, "known.test") == 0;
}

uint32_t fill(const char* text, char* buffer, uint32_t* size)
{
    const uint32_t needed = uint32_t(std::strlen(text) + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return 122;
    }
    std::memcpy(buffer, text, needed);
    return 0;
}

uint32_t myAddress(char* buffer, uint32_t* size)
{
    return fill("192.0.2.10", buffer, size);
}

uint32_t resolve(const char* host, char* buffer, uint32_t* size)
{
    return isResolvable(host) ? fill("10.1.2.3", buffer, size) : 12007;
}

// The mask is ignored: only an address textually equal to the network matches, and a null in
// either gives false.
bool inNet(const char* address, const char* network, const char*)
{
    return address && network && std::strcmp(address, network) == 0;
}

const JQVAutoProxyHelperVtbl kLocalVtbl
    = { isResolvable, myAddress, resolve, inNet, nullptr, nullptr, nullptr, nullptr, nullptr };
JQVAutoProxyHelperFunctions g_localHelpers { &kLocalVtbl };

bool initializeLocally(uint32_t version, const char* file, const char* mimeType, JQVAutoProxyHelperFunctions*,
    JQVAutoProxyScriptBuffer* buffer)
{
    return JQVInternetInitializeAutoProxyDll(version, file, mimeType, &g_localHelpers, buffer);
}

void* getProcAddress(void* module, const char* name)
{
    if (std::strcmp(name, "InternetInitializeAutoProxyDll") == 0)
        return reinterpret_cast<void*>(&initializeLocally);
    return JQVBuiltinSystemProvider()->getProcAddress(module, name);
}

JQVSystemProvider makeProvider()
{
    JQVSystemProvider provider = *JQVBuiltinSystemProvider();
    provider.getProcAddress = &getProcAddress;
    return provider;
}

std::string g_scriptPath;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the pointer given to JQVSetSystemProvider stays valid for later inputs.
    static const JQVSystemProvider provider = makeProvider();
    if (g_scriptPath.empty()) {
        JQVSetSystemProvider(&provider);
        JQVAutoProxySetLimits(300, 8 * 1024 * 1024);
        char folder[] = "/tmp/pacfuzzXXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        g_scriptPath = std::string(folder) + "/proxy.pac";
    }
    FILE* f = std::fopen(g_scriptPath.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0) // an empty input comes without a buffer
        std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes; evaluated before that, the script could be cut short or
    // empty.
    std::fclose(f);

    CJQVINetProxy proxy;
    proxy.SetAutoConfig(true, ("file://" + g_scriptPath).c_str());
    JQVStringA host = nullptr;
    uint16_t port = 0;
    if (proxy.GetProxyForUrl("http://known.test:8080/path?q=1", &host, &port) && (!host || host->length == 0))
        __builtin_trap(); // a proxy is named only with its host
    proxy.GetProxyForUrl("https://[fd00::1]/", &host, &port);
    JQVStrReleaseA(&host);
    return 0;
}
