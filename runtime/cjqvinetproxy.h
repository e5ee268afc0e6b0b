#pragma once

// Proxy discovery for the runtime's sockets and HTTP queries. For now no proxy applies: every
// answer is "connect directly", and a socket offered to the proxy connects on its own.

#include "runtime/cjqvcriticalsection.h"
#include "runtime/jqvstring.h"

#include <cstdint>

class CJQVIPAddress;
class CJQVTCPSocket;

class CJQVINetProxy : public CJQVCriticalSection
{
public:
    CJQVINetProxy() = default;
    virtual ~CJQVINetProxy() = default;

    // False: the URL is reached directly.
    bool GetProxyForUrl(const char* url, JQVStringA* host, uint16_t* port);
    // False: no tunnel was made and the socket connects directly.
    bool ConnectThrough(CJQVTCPSocket* socket, const CJQVIPAddress& destination, uint16_t port);
    bool ConnectThrough(CJQVTCPSocket* socket, const char* host, uint16_t port);
    bool ConnectThrough(CJQVTCPSocket* socket, const char16_t* host, uint16_t port);
    // Credentials for the proxy at host and port in the authentication scheme (1 Basic, 2 NTLM);
    // false when there are none.
    virtual bool GetCredentials(int32_t scheme, const char* host, uint16_t port, JQVStringW* user, JQVStringW* password);
    // The proxy refused what GetCredentials gave: they are not to be offered again.
    virtual void RejectCredentials(int32_t scheme, const char* host, uint16_t port);
};

// The proxy object that new sockets and HTTP queries take; null unless the host program sets it.
extern CJQVINetProxy* JQVDefaultProxy;
