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

bool CJQVINetProxy::GetCredentials(int32_t, const char*, uint16_t, JQVStringW*, JQVStringW*)
{
    return false;
}

void CJQVINetProxy::RejectCredentials(int32_t, const char*, uint16_t) { }
