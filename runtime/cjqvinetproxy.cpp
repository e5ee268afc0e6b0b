#include "runtime/cjqvinetproxy.h"

CJQVINetProxy* JQVDefaultProxy = nullptr;

bool CJQVINetProxy::GetProxyForUrl(const char*, JQVStringA*, uint16_t*)
{
    return false;
}

bool CJQVINetProxy::ConnectThrough(CJQVTCPSocket*, const CJQVIPAddress&, uint16_t)
{
    return false;
}

bool CJQVINetProxy::ConnectThrough(CJQVTCPSocket*, const char*, uint16_t)
{
    return false;
}

bool CJQVINetProxy::ConnectThrough(CJQVTCPSocket*, const char16_t*, uint16_t)
{
    return false;
}
