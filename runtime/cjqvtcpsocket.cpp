/*
 * Carries a byte stream over POSIX sockets, from creating the handle to closing it, for
 * connecting, listening and accepted ends. Operations report through the sticky error code: Failed
 * translates errno, SetError records it and aborts, and later steps look at GetError. Blocking
 * calls borrow the handle through Call, which keeps it open until the last borrower has left, even
 * when Abort has already detached it. Two flags track the directions, and when both are down
 * EndDirections records the normal end. Reusing a socket takes Abort and then ClearError, because
 * an abort leaves its own code behind.
 */
#include "runtime/cjqvtcpsocket.h"

#include "runtime/cjqvinetproxy.h"
#include "runtime/cjqvlock.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvtypes.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace {

constexpr size_t kMaxTransfer = 2147483647;

// The recorded code of a failing socket call.
JQVError recordedCode(JQVError systemCode)
{
    // Numbers outside the table pass through unchanged, so GetError may return a system code as it
    // is.
    switch (systemCode) {
    case 10022:
        return JQV_E_INVALIDARG;
    case 10048:
        return JQV_E_ADDRESSINUSE;
    case 10053:
        return JQV_E_STREAMABORTED;
    case 10054:
        return JQV_E_STREAMABORTEDBYPEER;
    case 10060:
        return JQV_E_TIMEOUT;
    case 10061:
        return JQV_E_CONNECTIONREFUSED;
    default:
        return systemCode;
    }
}

uint64_t monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

// Waits for the events, at most the time-out (JQV_INFINITE: without limit), across interruptions
// and in steps that poll can take: 1 ready, 0 time-out, -1 failure (errno).
int waitFor(int fd, short events, uint32_t timeoutMs)
{
    // A fixed deadline keeps interruptions from stretching the wait. With JQV_INFINITE it is not
    // used, as step stays -1.
    const uint64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        int step = -1;
        if (timeoutMs != JQV_INFINITE) {
            const uint64_t now = monotonicMs();
            const uint64_t left = now < deadline ? deadline - now : 0;
            // 3000000000 ms is more than poll takes: the first step is 2147483647 ms and the next
            // one the remaining 852516353 ms.
            step = left > uint64_t(INT_MAX) ? INT_MAX : int(left);
        }
        pollfd p { fd, events, 0 };
        const int rc = poll(&p, 1, step);
        if (rc > 0)
            return 1;
        if (rc < 0 && errno != EINTR)
            return -1;
        // Running out of a capped step is not the time-out yet; the next round measures what is
        // left.
        if (rc == 0 && step != INT_MAX)
            return 0;
    }
}

// The options that are one integer of the system.
struct PlainOption
{
    int level;
    int name;
};

PlainOption plainOption(uint32_t option)
{
    switch (option) {
    case JQV_STREAMOPT_RECEIVE_BUFFER:
        return { SOL_SOCKET, SO_RCVBUF };
    case JQV_STREAMOPT_SEND_BUFFER:
        return { SOL_SOCKET, SO_SNDBUF };
    case JQV_STREAMOPT_NODELAY:
        return { IPPROTO_TCP, TCP_NODELAY };
    // Only keep-alive is left here, since both callers refuse larger numbers and handle time-outs
    // and linger themselves.
    default:
        return { SOL_SOCKET, SO_KEEPALIVE };
    }
}

template <class C> bool lookUp(const C* host, CJQVIPAddress* address)
{
    if constexpr (sizeof(C) == 1)
        return address->LookupA(host, false);
    else
        return address->LookupW(host, false);
}

timeval toTimeval(uint32_t ms)
{
    return timeval { time_t(ms / 1000), suseconds_t(ms % 1000) * 1000 };
}

} // namespace

// Marks a call that uses the handle, so that an Abort from another thread wakes it and leaves the
// closing of the handle to the last call that leaves.
class CJQVTCPSocket::Call
{
public:
    explicit Call(CJQVTCPSocket* socket)
        : m_socket(socket)
    {
        // Reading the handle and counting the call happen under one lock, so an Abort sees either
        // no call or one that it must leave the closing to. Without a handle fd is -1 and nothing
        // is counted.
        CJQVLock lock(socket);
        fd = socket->m_handle;
        if (fd >= 0)
            ++socket->m_inside;
    }
    ~Call()
    {
        if (fd < 0)
            return;
        CJQVLock lock(m_socket);
        // Only the last call out closes, and only a handle that ReleaseHandle has put aside;
        // otherwise the socket stays open.
        if (--m_socket->m_inside == 0 && m_socket->m_pendingClose >= 0) {
            close(m_socket->m_pendingClose);
            m_socket->m_pendingClose = -1;
        }
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    int fd;

private:
    CJQVTCPSocket* m_socket;
};

CJQVTCPSocket::CJQVTCPSocket()
    : m_proxy(JQVDefaultProxy)
{
}

CJQVTCPSocket::~CJQVTCPSocket()
{
    Abort(u"Deleted.");
    JQVStrReleaseW(&m_objectName);
}

bool CJQVTCPSocket::Failed(int err, const char16_t* operation)
{
    // The log shows the text of the system code, while the stream keeps the translated one. An err
    // of 0 becomes JQV_E_UNEXPECTED, because SetError ignores a code of 0.
    const JQVError systemCode = err ? JQVSetLastSocketErrorFromErrno(err) : JQV_E_UNEXPECTED;
    SetError(recordedCode(systemCode), JQVGetErrorTextW(systemCode), operation);
    return false;
}

bool CJQVTCPSocket::Healthy()
{
    // The regular end counts as success for reading, Shutdown and Close. Write tests for 0
    // instead, as nothing can be sent after the end.
    const JQVError error = GetError();
    return error == 0 || error == JQV_E_STREAMCLOSED;
}

bool CJQVTCPSocket::CreateHandle(const CJQVIPAddress& address)
{
    const int fd = address.CreateSocket(SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0)
        return Failed(errno, u"socket");
    {
        // Stored before the option is set, because SetOption takes the handle from the member. If
        // the option fails, the abort in SetError closes the new handle.
        CJQVLock lock(this);
        m_handle = fd;
    }
    return SetOption(JQV_STREAMOPT_NODELAY, 1);
}

// Under the lock: forgets the handle. A call still inside is woken and closes it on leaving.
void CJQVTCPSocket::ReleaseHandle()
{
    if (m_handle < 0)
        return;
    if (m_inside > 0) {
        // shutdown makes a blocked call return at once, which close alone does not promise.
        shutdown(m_handle, SHUT_RDWR);
        m_pendingClose = m_handle;
    } else {
        close(m_handle);
    }
    m_handle = -1;
}

void CJQVTCPSocket::BuildName(bool fromLocal)
{
    const CJQVIPAddress& address = fromLocal ? m_localAddress : m_remoteAddress;
    JQVStringW text = address.GetTextW();
    JQVStrFormatW(&m_objectName, u"%s:%u", text ? text->chars() : u"", unsigned(fromLocal ? m_localPort : m_remotePort));
    JQVStrReleaseW(&text);
}

// Marks directions as ended, logs the change and records JQV_E_STREAMCLOSED once neither is open.
// If the peer ends first, Read logs "Shutdown received." and a later Shutdown logs "Closed." and
// records the end. After an error it does nothing, so an abort is not logged as a close.
void CJQVTCPSocket::EndDirections(bool receive, bool send)
{
    if (GetError() != 0)
        return;
    CJQVLock lock(this);
    // When both directions are asked for, this one line stands for the close and the two blocks
    // below stay silent.
    if ((m_receiveOpen || m_sendOpen) && receive && send)
        Log(JQV_LOG_DEBUG, u"Closed.");
    if (m_receiveOpen && receive) {
        m_receiveOpen = false;
        if (!send)
            Log(JQV_LOG_DEBUG, m_sendOpen ? u"Shutdown received." : u"Closed.");
    }
    if (m_sendOpen && send) {
        m_sendOpen = false;
        if (!receive)
            Log(JQV_LOG_DEBUG, m_receiveOpen ? u"Shutdown sent." : u"Closed.");
    }
    if (m_sendOpen)
        return;
    if (!m_receiveOpen)
        SetError(JQV_E_STREAMCLOSED, nullptr, nullptr);
}

bool CJQVTCPSocket::Receive(void* buffer, size_t size, size_t* transferred, int flags, const char16_t* operation)
{
    *transferred = 0;
    // Once receiving has ended, each further read gives 0 bytes again, with true unless the stream
    // failed.
    if (m_receiveOpen) {
        Call call(this);
        ssize_t n = -1;
        int err = EBADF;
        if (call.fd >= 0) {
            do
                n = recv(call.fd, buffer, size < kMaxTransfer ? size : kMaxTransfer, flags);
            while (n < 0 && errno == EINTR);
            err = errno;
        }
        if (n < 0) {
            // An Abort from another thread has recorded its code already and wins.
            Failed(err, operation);
        } else {
            *transferred = size_t(n);
            // A zero-byte request is not the end of the stream.
            if (n == 0 && size > 0)
                EndDirections(true, false);
        }
    }
    return Healthy();
}

bool CJQVTCPSocket::Read(void* buffer, size_t size, size_t* transferred)
{
    return Receive(buffer, size, transferred, 0, u"recv");
}

bool CJQVTCPSocket::Peek(void* buffer, size_t size, size_t* transferred)
{
    return Receive(buffer, size, transferred, MSG_PEEK, u"recv(MSG_PEEK)");
}

bool CJQVTCPSocket::Write(const void* data, size_t size, size_t* transferred)
{
    *transferred = 0;
    if (!m_sendOpen) {
        // This is not one of the two stream-end codes, so writing after Shutdown also aborts the
        // receiving side. After a full close the recorded end stays and only false comes back.
        SetError(JQV_E_STREAMSHUTDOWN, nullptr, u"Write");
        return GetError() == 0;
    }
    Call call(this);
    ssize_t n = -1;
    int err = EBADF;
    if (call.fd >= 0) {
        // A reset peer is an error of this call, never a signal to the process.
        do
            n = send(call.fd, data, size < kMaxTransfer ? size : kMaxTransfer, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        err = errno;
    }
    if (n < 0)
        Failed(err, u"send");
    else
        *transferred = size_t(n);
    return GetError() == 0;
}

bool CJQVTCPSocket::Available()
{
    return WaitAvailable(0);
}

bool CJQVTCPSocket::WaitAvailable(uint32_t timeoutMs)
{
    // An error counts as available, so that the caller goes on to read and meets it there instead
    // of waiting.
    if (GetError() != 0)
        return true;
    Call call(this);
    const int rc = call.fd >= 0 ? waitFor(call.fd, POLLIN, timeoutMs) : (errno = EBADF, -1);
    if (rc < 0) {
        Failed(errno, u"select");
        return true;
    }
    return rc > 0;
}

bool CJQVTCPSocket::Shutdown()
{
    if (m_sendOpen) {
        Call call(this);
        if (call.fd < 0 || shutdown(call.fd, SHUT_WR) != 0)
            Failed(call.fd < 0 ? EBADF : errno, u"shutdown(SD_SEND)");
        else
            EndDirections(false, true);
    }
    return Healthy();
}

// Ends a connection in a fixed order: sending is shut down while the handle exists, then the
// handle goes, then both directions are marked as ended. With both open the log reads "Shutdown
// sent." and then "Closed.". If Shutdown fails, its SetError has aborted already. A listener only
// loses its handle and gets no error code.
bool CJQVTCPSocket::Close()
{
    if (m_receiveOpen || m_sendOpen) {
        if (Shutdown()) {
            {
                CJQVLock lock(this);
                ReleaseHandle();
            }
            EndDirections(true, true);
        }
    } else if (m_listening && m_handle >= 0) {
        CJQVLock lock(this);
        ReleaseHandle();
        Log(JQV_LOG_DEBUG, u"Closed.");
    } else if (GetError() == 0) {
        Abort(u"Closed while connecting.");
    }
    return Healthy();
}

bool CJQVTCPSocket::Abort(const char16_t* reason)
{
    {
        CJQVLock lock(this);
        if (m_handle < 0)
            return false;
        // Closing with a zero linger time resets the connection.
        const linger reset { 1, 0 };
        setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        // Recorded before a blocked call wakes, so that it reports the abort, not an end.
        SetError(JQV_E_STREAMABORTED, nullptr, nullptr);
        m_receiveOpen = false;
        m_sendOpen = false;
        ReleaseHandle();
        if (reason && *reason)
            Log(JQV_LOG_DEBUG, u"Aborted. %s", reason);
        else
            Log(JQV_LOG_DEBUG, u"Aborted.");
    }
    return true;
}

bool CJQVTCPSocket::GetOption(uint32_t option, uint32_t* value)
{
    // An unknown number returns false and leaves the stream alone; a failing system call goes
    // through Failed, which aborts it.
    if (option > JQV_STREAMOPT_KEEPALIVE)
        return false;
    Call call(this);
    int rc = -1;
    if (option == JQV_STREAMOPT_RECEIVE_TIMEOUT || option == JQV_STREAMOPT_SEND_TIMEOUT) {
        timeval tv {};
        socklen_t length = sizeof tv;
        rc = getsockopt(call.fd, SOL_SOCKET, option == JQV_STREAMOPT_RECEIVE_TIMEOUT ? SO_RCVTIMEO : SO_SNDTIMEO, &tv,
            &length);
        *value = uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
    } else if (option == JQV_STREAMOPT_LINGER || option == JQV_STREAMOPT_LINGER_TIME) {
        linger l {};
        socklen_t length = sizeof l;
        rc = getsockopt(call.fd, SOL_SOCKET, SO_LINGER, &l, &length);
        *value = option == JQV_STREAMOPT_LINGER ? uint32_t(l.l_onoff != 0) : uint32_t(l.l_linger) * 1000u;
    } else {
        const PlainOption plain = plainOption(option);
        int v = 0;
        socklen_t length = sizeof v;
        rc = getsockopt(call.fd, plain.level, plain.name, &v, &length);
        *value = uint32_t(v);
    }
    if (rc != 0)
        return Failed(errno, u"getsockopt");
    return true;
}

bool CJQVTCPSocket::SetOption(uint32_t option, uint32_t value)
{
    // Asked before the range test, which would refuse this number; no handle is needed.
    if (option == JQV_STREAMOPT_PROBE)
        return value <= JQV_STREAMOPT_KEEPALIVE;
    if (option > JQV_STREAMOPT_KEEPALIVE)
        return false;
    Call call(this);
    int rc = -1;
    if (option == JQV_STREAMOPT_RECEIVE_TIMEOUT || option == JQV_STREAMOPT_SEND_TIMEOUT) {
        const timeval tv = toTimeval(value);
        rc = setsockopt(call.fd, SOL_SOCKET, option == JQV_STREAMOPT_RECEIVE_TIMEOUT ? SO_RCVTIMEO : SO_SNDTIMEO, &tv,
            sizeof tv);
    } else if (option == JQV_STREAMOPT_LINGER) {
        linger l {};
        socklen_t length = sizeof l;
        // Read first, so that switching linger on or off keeps the time set before.
        if (getsockopt(call.fd, SOL_SOCKET, SO_LINGER, &l, &length) != 0)
            return Failed(errno, u"getsockopt");
        l.l_onoff = value != 0;
        rc = setsockopt(call.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else if (option == JQV_STREAMOPT_LINGER_TIME) {
        // Whole seconds, counted in 64 bits and held to what the option can carry.
        const uint64_t seconds = (uint64_t(value) + 999u) / 1000u;
        // 1500 ms rounds up to 2 s, and 4294967295 ms gives 4294968 s, held to 65535; a 32-bit sum
        // would wrap and give 0 s. Setting a time also switches linger on, and a time of 0 makes
        // close reset the connection.
        const linger l { 1, int(seconds < 65535u ? seconds : 65535u) };
        rc = setsockopt(call.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
        const PlainOption plain = plainOption(option);
        const int v = value > uint32_t(INT_MAX) ? INT_MAX : int(value);
        rc = setsockopt(call.fd, plain.level, plain.name, &v, sizeof v);
    }
    if (rc != 0)
        return Failed(errno, u"setsockopt");
    return true;
}

const char16_t* CJQVTCPSocket::GetClassName()
{
    return m_listening ? u"Listener" : u"Socket";
}

const char16_t* CJQVTCPSocket::GetObjectName()
{
    return m_objectName ? m_objectName->chars() : u"";
}

bool CJQVTCPSocket::Bind(const CJQVIPAddress& address, uint16_t port)
{
    // Abort logs under the old name and may leave its code behind, so ClearError and the new name
    // come after it.
    Abort(nullptr);
    ClearError();
    m_listening = false;
    m_localAddress = address;
    m_localPort = port;
    BuildName(true);
    CJQVIPAddress unspecified6;
    unspecified6.SetBytes(CJQVIPAddress().Bytes(), 16);
    // Refuses the default address and the 16-byte address built from its bytes; Listen has no such
    // test.
    if (address.Equals(CJQVIPAddress()) || address.Equals(unspecified6)) {
        SetError(JQV_E_INVALIDARG, u"Explicit address required.", u"Bind");
        return false;
    }
    if (CreateHandle(address)) {
        sockaddr_storage sa;
        address.ToSockAddr(&sa, port);
        if (bind(m_handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
            Failed(errno, u"bind");
    }
    if (GetError() == 0) {
        // With port 0 the system picks one, so the real address and port are read back before the
        // final name is built. The handle stays for a later Connect.
        m_localAddress.FromSocket(m_handle, false, &m_localPort);
        BuildName(true);
        Log(JQV_LOG_DEBUG, u"Bound.");
    }
    return GetError() == 0;
}

// Connects in non-blocking mode, so that m_connectTimeout can bound the wait. An attempt that does
// not finish at once gives EINPROGRESS, waitFor then waits for writability, and SO_ERROR holds the
// outcome, 0 for success.
bool CJQVTCPSocket::ConnectHandle(int fd, const CJQVIPAddress& address, uint16_t port)
{
    sockaddr_storage sa;
    address.ToSockAddr(&sa, port);
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        err = errno;
        // An interrupted connect goes on in the background, so it is waited for as well rather
        // than repeated.
        if (err == EINPROGRESS || err == EINTR) {
            const int ready = waitFor(fd, POLLOUT, m_connectTimeout);
            socklen_t length = sizeof err;
            if (ready == 0)
                err = ETIMEDOUT;
            else if (ready < 0)
                err = errno;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
                err = errno;
        }
    }
    // The old mode comes back on success and failure alike, because Receive and Write count on
    // blocking calls.
    fcntl(fd, F_SETFL, flags);
    if (err != 0)
        return Failed(err, u"connect");
    return true;
}

bool CJQVTCPSocket::Connect(const CJQVIPAddress& address, uint16_t port)
{
    // True means that the proxy has taken over the attempt, with the outcome in the error code; on
    // false the socket connects directly.
    if (m_proxy && m_proxy->ConnectThrough(this, address, port))
        return GetError() == 0;
    // Only a handle fresh from Bind is reused, so that its local address holds. A connected,
    // failed or listening socket starts over with a new one.
    if (m_handle < 0 || GetError() != 0 || m_listening || m_receiveOpen || m_sendOpen) {
        Abort(nullptr);
        ClearError();
        m_listening = false;
        m_remoteAddress = address;
        m_remotePort = port;
        BuildName(false);
        CreateHandle(address);
    } else {
        JQVStringW text = address.GetTextW();
        Log(JQV_LOG_DEBUG, u"Connecting to %s:%u...", text ? text->chars() : u"", unsigned(port));
        JQVStrReleaseW(&text);
        m_remoteAddress = address;
        m_remotePort = port;
        BuildName(false);
    }
    if (GetError() == 0) {
        Call call(this);
        // An Abort from another thread may have taken the handle by now; fd is then -1, and the
        // test of GetError below sees the abort.
        if (call.fd >= 0)
            ConnectHandle(call.fd, address, port);
    }
    if (GetError() == 0) {
        m_receiveOpen = true;
        m_sendOpen = true;
        m_localAddress.FromSocket(m_handle, false, &m_localPort);
        JQVStringW text = m_localAddress.GetTextW();
        Log(JQV_LOG_DEBUG, u"Connected from %s:%u.", text ? text->chars() : u"", unsigned(m_localPort));
        JQVStrReleaseW(&text);
    }
    return GetError() == 0;
}

bool CJQVTCPSocket::Listen(const CJQVIPAddress& address, uint16_t port)
{
    Abort(nullptr);
    ClearError();
    m_listening = true;
    m_localAddress = address;
    m_localPort = port;
    BuildName(true);
    if (CreateHandle(address)) {
        sockaddr_storage sa;
        address.ToSockAddr(&sa, port);
        if (bind(m_handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
            Failed(errno, u"bind");
        else if (listen(m_handle, SOMAXCONN) != 0)
            Failed(errno, u"listen");
    }
    if (GetError() == 0) {
        if (port == 0) {
            m_localAddress.FromSocket(m_handle, false, &m_localPort);
            BuildName(true);
        }
        Log(JQV_LOG_DEBUG, u"Listening.");
    }
    return GetError() == 0;
}

// Blocks until a connection arrives or the listener is aborted. A failure goes through Failed and
// so aborts the listener too.
CJQVTCPSocket* CJQVTCPSocket::Accept()
{
    int fd = -1;
    {
        Call call(this);
        int err = EBADF;
        if (call.fd >= 0) {
            do
                fd = accept4(call.fd, nullptr, nullptr, SOCK_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            err = errno;
        }
        if (fd < 0) {
            Failed(err, u"accept");
            return nullptr;
        }
    }
    auto* accepted = new CJQVTCPSocket;
    // Makes the new object the owner of fd, so deleting it closes the connection.
    accepted->Attach(fd, false);
    Log(JQV_LOG_DEBUG, u"Accepted %s.", accepted->GetObjectName());
    return accepted;
}

// Takes over an existing handle, which the caller must not close afterwards. The listening flag is
// not checked against the handle; it decides whether the directions open and which address names
// the socket.
bool CJQVTCPSocket::Attach(int handle, bool listening)
{
    Abort(nullptr);
    ClearError();
    {
        CJQVLock lock(this);
        m_handle = handle;
    }
    m_listening = listening;
    m_localAddress.FromSocket(handle, false, &m_localPort);
    m_remoteAddress.FromSocket(handle, true, &m_remotePort);
    m_receiveOpen = !listening;
    m_sendOpen = !listening;
    BuildName(listening);
    Log(JQV_LOG_DEBUG, u"Attached.");
    return true;
}

template <class C> bool CJQVTCPSocket::BindText(const C* host, uint16_t port)
{
    CJQVIPAddress address;
    // A failed lookup also aborts the handle the socket had, unless an earlier error is still
    // recorded.
    if (!lookUp(host, &address)) {
        SetError(JQV_E_HOSTNOTFOUND, nullptr, u"Bind");
        return false;
    }
    return Bind(address, port);
}

template <class C> bool CJQVTCPSocket::ListenText(const C* host, uint16_t port)
{
    CJQVIPAddress address;
    if (!lookUp(host, &address)) {
        SetError(JQV_E_HOSTNOTFOUND, nullptr, u"Listen");
        return false;
    }
    return Listen(address, port);
}

template <class C> bool CJQVTCPSocket::ConnectText(const C* host, uint16_t port)
{
    if (m_proxy && m_proxy->ConnectThrough(this, host, port))
        return GetError() == 0;
    CJQVIPAddress address;
    if (!lookUp(host, &address)) {
        SetError(JQV_E_HOSTNOTFOUND, nullptr, u"Connect");
        return false;
    }
    // The proxy was asked already.
    CJQVINetProxy* proxy = m_proxy;
    // Cleared for the inner Connect only and put back whatever its result.
    m_proxy = nullptr;
    const bool connected = Connect(address, port);
    m_proxy = proxy;
    return connected;
}

bool CJQVTCPSocket::Bind(const char* host, uint16_t port)
{
    return BindText(host, port);
}

bool CJQVTCPSocket::Bind(const char16_t* host, uint16_t port)
{
    return BindText(host, port);
}

bool CJQVTCPSocket::Connect(const char* host, uint16_t port)
{
    return ConnectText(host, port);
}

bool CJQVTCPSocket::Connect(const char16_t* host, uint16_t port)
{
    return ConnectText(host, port);
}

bool CJQVTCPSocket::Listen(const char* host, uint16_t port)
{
    return ListenText(host, port);
}

bool CJQVTCPSocket::Listen(const char16_t* host, uint16_t port)
{
    return ListenText(host, port);
}

CJQVIPAddress CJQVTCPSocket::GetLocalAddress(uint16_t* port) const
{
    if (port)
        *port = m_localPort;
    return m_localAddress;
}

CJQVIPAddress CJQVTCPSocket::GetRemoteAddress(uint16_t* port) const
{
    if (port)
        *port = m_remotePort;
    return m_remoteAddress;
}

void CJQVTCPSocket::SetLocalAddress(const CJQVIPAddress& address, uint16_t port)
{
    m_localAddress = address;
    m_localPort = port;
}

void CJQVTCPSocket::SetRemoteAddress(const CJQVIPAddress& address, uint16_t port)
{
    // Changes only the stored address and the log name, not the handle; a later Connect or Attach
    // overwrites them.
    m_remoteAddress = address;
    m_remotePort = port;
    BuildName(false);
}

void CJQVTCPSocket::SetProxy(CJQVINetProxy* proxy)
{
    // The pointer is only stored, and the destructor does not free it, so the proxy must live as
    // long as it is used here. Null connects directly.
    m_proxy = proxy;
}

void CJQVTCPSocket::SetConnectTimeout(uint32_t timeoutMs)
{
    // Takes effect at the next ConnectHandle; the name lookup is not part of this limit.
    m_connectTimeout = timeoutMs;
}
