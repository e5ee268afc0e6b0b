#include "runtime/jqvuseragent.h"

namespace {
JQVStringA g_userAgentA = nullptr;
JQVStringW g_userAgentW = nullptr;
} // namespace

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
}
