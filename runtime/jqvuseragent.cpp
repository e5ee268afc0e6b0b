/*
 * Builds one process-wide user-agent text in a narrow and a wide form. The caller that moves the
 * state from 0 to 1 formats it, while others yield until the state reads 2. The plain accessors
 * hand out the cached slots without building anything, and a release puts the state back to 0, so
 * that a later request builds again.
 */
#include "runtime/jqvuseragent.h"

#include "runtime/jqvosversion.h"
#include "runtime/jqvruntime.h"

#include <atomic>
#include <thread>

namespace {
JQVStringA g_userAgentA = nullptr;
JQVStringW g_userAgentW = nullptr;
// 0 not built, 1 being built, 2 built.
std::atomic<int> g_state { 0 };

void build()
{
    uint32_t code = 0;
    uint32_t raw = 0;
    JQVGetOSVersion(&code, &raw);
    const JQVStringA* name = JQVGetAppShortNameA();
    const JQVStringA* version = JQVGetAppVersionA();
    // Both numbers print in hexadecimal without a prefix: a code of 10 appears as "a".
    JQVStrFormatA(&g_userAgentA, "%s/%s (%x-%x)", name ? JQVStrCStrA(name) : "", version ? JQVStrCStrA(version) : "",
        unsigned(code), unsigned(raw));
    JQVStrSetUtf8StringW(&g_userAgentW, &g_userAgentA);
}
} // namespace

JQVStringA* JQVGetDefaultUserAgent()
{
    int expected = 0;
    if (g_state.compare_exchange_strong(expected, 1)) {
        build();
        g_state.store(2);
    } else {
        while (g_state.load() != 2)
            std::this_thread::yield();
    }
    return &g_userAgentA;
}

JQVStringA* JQVDefaultUserAgentA()
{
    return &g_userAgentA;
}

JQVStringW* JQVDefaultUserAgentW()
{
    return &g_userAgentW;
}

void JQVReleaseDefaultUserAgent()
{
    JQVStrReleaseA(&g_userAgentA);
    g_userAgentA = nullptr;
    JQVStrReleaseW(&g_userAgentW);
    g_userAgentW = nullptr;
    g_state.store(0);
}
