#pragma once

// The runtime's TCP connection as a stream: bind, connect (directly or through the proxy object),
// listen and accept, with log lines for every change of state. One thread uses a socket at a
// time, except that Abort may come from another thread and ends a blocked call at once.

#include "runtime/cjqvipaddress.h"
#include "runtime/cjqvstream.h"

#include <atomic>

class CJQVINetProxy;

inline constexpr uint32_t JQV_STREAMOPT_RECEIVE_TIMEOUT = 0;
inline constexpr uint32_t JQV_STREAMOPT_SEND_TIMEOUT = 1;
inline constexpr uint32_t JQV_STREAMOPT_RECEIVE_BUFFER = 2;
inline constexpr uint32_t JQV_STREAMOPT_SEND_BUFFER = 3;
inline constexpr uint32_t JQV_STREAMOPT_NODELAY = 4;
inline constexpr uint32_t JQV_STREAMOPT_LINGER = 5;
inline constexpr uint32_t JQV_STREAMOPT_LINGER_TIME = 6;
inline constexpr uint32_t JQV_STREAMOPT_KEEPALIVE = 7;
// SetOption with this number asks whether the option given as the value exists.
inline constexpr uint32_t JQV_STREAMOPT_PROBE = 0xFFFFFFFFu;

class CJQVTCPSocket : public CJQVStream
{
public:
    CJQVTCPSocket();
    ~CJQVTCPSocket() override;

    bool Read(void* buffer, size_t size, size_t* transferred) override;
    bool Peek(void* buffer, size_t size, size_t* transferred) override;
    bool Write(const void* data, size_t size, size_t* transferred) override;
    bool Available() override;
    bool WaitAvailable(uint32_t timeoutMs) override;
    bool Shutdown() override;
    bool Close() override;
    bool Abort(const char16_t* reason) override;
    bool GetOption(uint32_t option, uint32_t* value) override;
    bool SetOption(uint32_t option, uint32_t value) override;
    const char16_t* GetClassName() override;
    const char16_t* GetObjectName() override;

    bool Bind(const CJQVIPAddress& address, uint16_t port);
    bool Bind(const char* host, uint16_t port);
    bool Bind(const char16_t* host, uint16_t port);
    bool Connect(const CJQVIPAddress& address, uint16_t port);
    bool Connect(const char* host, uint16_t port);
    bool Connect(const char16_t* host, uint16_t port);
    bool Listen(const CJQVIPAddress& address, uint16_t port);
    bool Listen(const char* host, uint16_t port);
    bool Listen(const char16_t* host, uint16_t port);
    // The caller owns the new socket; null on failure.
    CJQVTCPSocket* Accept();
    bool Attach(int handle, bool listening);

    CJQVIPAddress GetLocalAddress(uint16_t* port) const;
    CJQVIPAddress GetRemoteAddress(uint16_t* port) const;
    void SetLocalAddress(const CJQVIPAddress& address, uint16_t port);
    void SetRemoteAddress(const CJQVIPAddress& address, uint16_t port);
    void SetProxy(CJQVINetProxy* proxy);
    // How long a connection attempt may take (JQV_INFINITE: as long as the system tries).
    void SetConnectTimeout(uint32_t timeoutMs);

private:
    class Call;
    bool Failed(int err, const char16_t* operation);
    bool Healthy();
    bool CreateHandle(const CJQVIPAddress& address);
    void ReleaseHandle();
    void BuildName(bool fromLocal);
    void EndDirections(bool receive, bool send);
    bool Receive(void* buffer, size_t size, size_t* transferred, int flags, const char16_t* operation);
    bool ConnectHandle(int fd, const CJQVIPAddress& address, uint16_t port);
    template <class C> bool BindText(const C* host, uint16_t port);
    template <class C> bool ConnectText(const C* host, uint16_t port);
    template <class C> bool ListenText(const C* host, uint16_t port);

    int m_handle = -1;
    CJQVIPAddress m_localAddress;
    uint16_t m_localPort = 0;
    CJQVIPAddress m_remoteAddress;
    uint16_t m_remotePort = 0;
    JQVStringW m_objectName = nullptr;
    CJQVINetProxy* m_proxy;
    bool m_listening = false;
    std::atomic<bool> m_receiveOpen { false };
    std::atomic<bool> m_sendOpen { false };
    uint32_t m_connectTimeout = 0xFFFFFFFFu;
    // Calls that use the handle right now; the handle is closed only when none is inside, so that
    // its number cannot be reused under them.
    int m_inside = 0;
    int m_pendingClose = -1;
};
