/*
 * Keeps an IPv4 or IPv6 address as network-order bytes and converts it to and from socket
 * addresses, text, host names and look-up results. The family flag decides what counts: the first
 * 4 bytes for IPv4, all 16 and the scope id for IPv6. Addresses from the system come in through
 * FromSockAddr and SetBytes; the range tests compare with networks and masks that fromText and
 * MakeMask build on the spot. The wide names and look-ups use functions from the system table when
 * it has them, and otherwise run the narrow versions and convert.
 */
#include "runtime/cjqvipaddress.h"

#include "runtime/jqvnetfunctions.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvruntime.h"
#include "runtime/jqvsystemtable.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t kIPv4TextSize = 16;
// The longest IPv6 text has 45 characters; a percent sign, a scope id of up to 10 digits and the
// terminator make 45 + 1 + 10 + 1 = 57.
constexpr size_t kIPv6TextSize = 57;
constexpr size_t kHostNameSize = 1025;

CJQVIPAddress fromText(const char* text)
{
    CJQVIPAddress a;
    uint8_t bytes[16];
    if (inet_pton(AF_INET, text, bytes) == 1)
        a.SetBytes(bytes, 4);
    else if (inet_pton(AF_INET6, text, bytes) == 1)
        a.SetBytes(bytes, 16);
    return a;
}

struct Range
{
    CJQVIPAddress network;
    CJQVIPAddress mask;
};

// The ipv6 flag has to agree with the text of the network, since Matches refuses a mask of the
// other family.
Range range(const char* network, bool ipv6, uint16_t prefix)
{
    Range r { fromText(network), {} };
    r.mask.MakeMask(ipv6, prefix);
    return r;
}

bool inAny(const CJQVIPAddress& a, std::initializer_list<Range> ranges)
{
    for (const Range& r : ranges) {
        if (a.Matches(r.network, r.mask))
            return true;
    }
    return false;
}

// A numeric-only look-up fails on a host name instead of resolving it. Without IPv6 on this
// machine only IPv4 is asked for, so LookupA and LookupW take no IPv6 result there.
addrinfo hintsFor(bool numericOnly)
{
    addrinfo hints {};
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    hints.ai_family = JQVIPv6Available() ? AF_UNSPEC : AF_INET;
    // One entry per address: without a socket type the system lists each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    return hints;
}

// The family is checked before FromSockAddr, which clears its target on a family it does not know.
// A skipped entry thus leaves out as it was.
bool takeAddress(const addrinfo* ai, CJQVIPAddress* out)
{
    if (!ai->ai_addr || (ai->ai_family != AF_INET && ai->ai_family != AF_INET6))
        return false;
    return out->FromSockAddr(ai->ai_addr, nullptr);
}

// Two passes: the first counts the IPv4 and IPv6 entries to size the array, the second fills it.
// The list stays the caller's to free, and a failed allocation gives null and a count of 0.
CJQVIPAddress* collect(addrinfo* list, size_t* count)
{
    size_t n = 0;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next)
        n += ai->ai_family == AF_INET || ai->ai_family == AF_INET6 ? 1 : 0;
    CJQVIPAddress* result = n ? new (std::nothrow) CJQVIPAddress[n] : nullptr;
    size_t i = 0;
    for (const addrinfo* ai = list; result && ai; ai = ai->ai_next) {
        // The index moves on only after an address was taken, so the filled elements lie together
        // at the front.
        if (takeAddress(ai, &result[i]))
            ++i;
    }
    *count = result ? i : 0;
    return result;
}

JQVFnGetAddrInfoW wideGetAddrInfo()
{
    return reinterpret_cast<JQVFnGetAddrInfoW>(JQVGetSystemTable()->GetAddrInfoW);
}

JQVFnFreeAddrInfoW wideFreeAddrInfo()
{
    return reinterpret_cast<JQVFnFreeAddrInfoW>(JQVGetSystemTable()->FreeAddrInfoW);
}

} // namespace

void CJQVIPAddress::Clear()
{
    *this = CJQVIPAddress();
}

// Another length changes nothing and gives false. As 4 bytes leave the rest of m_bytes and the
// scope id alone, code that handles an IPv4 address must look at its first 4 bytes only.
bool CJQVIPAddress::SetBytes(const void* bytes, size_t length)
{
    if (length == 4) {
        m_ipv6 = false;
        std::memcpy(m_bytes, bytes, 4);
        return true;
    }
    if (length == 16) {
        m_ipv6 = true;
        std::memcpy(m_bytes, bytes, 16);
        m_scopeId = 0;
        return true;
    }
    return false;
}

// Compares only what counts for the family, so leftover IPv6 bytes do not make two IPv4 addresses
// differ. IPv6 addresses with equal bytes but different scope ids are not equal.
bool CJQVIPAddress::Equals(const CJQVIPAddress& other) const
{
    if (m_ipv6 != other.m_ipv6)
        return false;
    if (!m_ipv6)
        return std::memcmp(m_bytes, other.m_bytes, 4) == 0;
    return m_scopeId == other.m_scopeId && std::memcmp(m_bytes, other.m_bytes, 16) == 0;
}

// Writes the full 0xFF bytes first, then the partly filled one. For IPv4 with prefix 12, full is
// 1: byte 0 is 0xFF and byte 1 is 0xFF << 4 cut to 0xF0, giving 255.240.0.0. A prefix above 32 or
// 128 gives false and changes nothing.
bool CJQVIPAddress::MakeMask(bool ipv6, uint16_t prefixLength)
{
    if (prefixLength > (ipv6 ? 128 : 32))
        return false;
    m_ipv6 = ipv6;
    m_scopeId = 0;
    const size_t full = prefixLength / 8;
    for (size_t i = 0; i < 16; ++i)
        m_bytes[i] = i < full ? 0xFF : 0;
    // For a prefix of whole bytes the shift is 8 and the cast leaves 0. At 128 no byte follows the
    // last full one, hence the check.
    if (full < 16)
        m_bytes[full] = static_cast<uint8_t>(0xFF << (8 - prefixLength % 8));
    return true;
}

// Both sides are masked, so the network may carry host bits. All three must be of one family;
// scope ids play no part.
bool CJQVIPAddress::Matches(const CJQVIPAddress& network, const CJQVIPAddress& mask) const
{
    if (m_ipv6 != network.m_ipv6 || m_ipv6 != mask.m_ipv6)
        return false;
    const size_t n = m_ipv6 ? 16 : 4;
    for (size_t i = 0; i < n; ++i) {
        if ((m_bytes[i] & mask.m_bytes[i]) != (network.m_bytes[i] & mask.m_bytes[i]))
            return false;
    }
    return true;
}

bool CJQVIPAddress::ApplyMask(const CJQVIPAddress& mask)
{
    return ApplyMask(*this, mask, this);
}

// Different families give false and leave out untouched. The scope id comes over from the address.
bool CJQVIPAddress::ApplyMask(const CJQVIPAddress& address, const CJQVIPAddress& mask, CJQVIPAddress* out)
{
    if (address.m_ipv6 != mask.m_ipv6)
        return false;
    // Copying the input first lets out be the address itself, as the overload above uses it.
    const CJQVIPAddress source = address;
    *out = source;
    const size_t n = source.m_ipv6 ? 16 : 4;
    for (size_t i = 0; i < n; ++i)
        out->m_bytes[i] = source.m_bytes[i] & mask.m_bytes[i];
    return true;
}

uint16_t CJQVIPAddress::GetPrefixLength() const
{
    uint16_t bits = 0;
    for (size_t i = 0; i < (m_ipv6 ? 16u : 4u); ++i)
        bits += static_cast<uint16_t>(__builtin_popcount(m_bytes[i]));
    return bits;
}

// IPv6 has the one address ::1, and Equals also wants its scope id to be 0; IPv4 has the whole
// block with 127 as first byte.
bool CJQVIPAddress::IsLoopback() const
{
    if (m_ipv6)
        return Equals(fromText("::1"));
    return inAny(*this, { range("127.0.0.0", false, 8) });
}

// The /10 fixes only two bits of the second byte: febf matches, as 0xbf & 0xc0 is 0x80, and fec0
// does not.
bool CJQVIPAddress::IsLinkLocal() const
{
    return m_ipv6 ? inAny(*this, { range("fe80::", true, 10) }) : inAny(*this, { range("169.254.0.0", false, 16) });
}

// The /12 block reaches from 172.16 to 172.31, as 31 & 240 is 16 while 32 & 240 is 32. The IPv6 /7
// takes first bytes 0xfc and 0xfd.
bool CJQVIPAddress::IsPrivate() const
{
    if (m_ipv6)
        return inAny(*this, { range("fc00::", true, 7) });
    return inAny(
        *this, { range("10.0.0.0", false, 8), range("172.16.0.0", false, 12), range("192.168.0.0", false, 16) });
}

bool CJQVIPAddress::IsLocal() const
{
    return IsPrivate() || IsLinkLocal() || IsLoopback();
}

// The caller must close the descriptor; -1 comes with the last error set. SOCK_CLOEXEC keeps the
// socket from passing into programs started with exec.
int CJQVIPAddress::CreateSocket(int type, int protocol) const
{
    const int s = socket(m_ipv6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, protocol);
    if (s < 0) {
        JQVSetLastSocketErrorFromErrno(errno);
        return -1;
    }
    if (m_ipv6) {
        const int on = 1;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    return s;
}

// The structure is zeroed first so that fields not set here are 0. The port is turned into network
// order; the address bytes are in that order already.
void CJQVIPAddress::ToSockAddr(sockaddr_storage* out, uint16_t port) const
{
    std::memset(out, 0, sizeof *out);
    if (m_ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        std::memcpy(&in6->sin6_addr, m_bytes, 16);
        in6->sin6_scope_id = m_scopeId;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(out);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        std::memcpy(&in4->sin_addr, m_bytes, 4);
    }
}

// The port pointer may be null. A null address or another family clears this object, gives false
// and leaves *port unwritten.
bool CJQVIPAddress::FromSockAddr(const sockaddr* address, uint16_t* port)
{
    if (address && address->sa_family == AF_INET) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
        SetBytes(&in4->sin_addr, 4);
        if (port)
            *port = ntohs(in4->sin_port);
        return true;
    }
    if (address && address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        SetBytes(&in6->sin6_addr, 16);
        // Has to follow SetBytes, which sets the scope id to 0.
        m_scopeId = in6->sin6_scope_id;
        if (port)
            *port = ntohs(in6->sin6_port);
        return true;
    }
    Clear();
    return false;
}

// Asks for the remote end when peer is set, else for the local one. A failed query clears the
// address and keeps the system's error as the last error.
bool CJQVIPAddress::FromSocket(int socket, bool peer, uint16_t* port)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    const int rc = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                        : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0) {
        JQVSetLastSocketErrorFromErrno(errno);
        Clear();
        return false;
    }
    return FromSockAddr(reinterpret_cast<sockaddr*>(&address), port);
}

// Connecting a datagram socket makes the system pick a route and with it a source address, which
// FromSocket then reads back.
bool CJQVIPAddress::GetLocalAddressFor(CJQVIPAddress* out) const
{
    const int s = CreateSocket(SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    sockaddr_storage address;
    ToSockAddr(&address, 1);
    bool found = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Recorded before close, which may change errno.
    if (!found)
        JQVSetLastSocketErrorFromErrno(errno);
    found = found && out->FromSocket(s, false, nullptr);
    close(s);
    return found;
}

// Gives the length of the name, the needed size when the buffer is null or too small, and 0 on
// another failure, with an empty string in the buffer. With NI_NAMEREQD an address without a name
// is such a failure.
size_t CJQVIPAddress::NameA(char* buffer, size_t size, int flags) const
{
    const size_t needed = kHostNameSize;
    if (size == 0 || !buffer)
        return needed;
    sockaddr_storage address;
    ToSockAddr(&address, 0);
    const int rc = getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, buffer,
        socklen_t(size < 0xFFFFFFFFu ? size : 0xFFFFFFFFu), nullptr, 0, flags);
    if (rc == 0)
        return std::strlen(buffer);
    buffer[0] = 0;
    return JQVSetLastErrorFromLookup(rc, errno) == JQV_ERROR_INSUFFICIENT_BUFFER ? needed : 0;
}

// Without a wide function in the system table, NameA fills a local buffer and its bytes are
// widened one by one.
size_t CJQVIPAddress::NameW(char16_t* buffer, size_t size, int flags) const
{
    const size_t needed = kHostNameSize;
    if (size == 0 || !buffer)
        return needed;
    const auto getNameInfo = reinterpret_cast<JQVFnGetNameInfoW>(JQVGetSystemTable()->GetNameInfoW);
    if (getNameInfo) {
        sockaddr_storage address;
        ToSockAddr(&address, 0);
        const int rc = getNameInfo(reinterpret_cast<sockaddr*>(&address), sizeof address, buffer,
            uint32_t(size < 0xFFFFFFFFu ? size : 0xFFFFFFFFu), nullptr, 0, flags);
        if (rc == 0) {
            size_t n = 0;
            while (buffer[n])
                ++n;
            return n;
        }
        buffer[0] = 0;
        return rc == int(JQV_ERROR_INSUFFICIENT_BUFFER) ? needed : 0;
    }
    char text[kHostNameSize];
    const size_t n = NameA(text, sizeof text, flags);
    buffer[0] = 0;
    // NameA reports a too small buffer with 1025, which equals sizeof text and so ends as a
    // failure here.
    if (n == 0 || n >= sizeof text)
        return 0;
    if (n >= size) {
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return needed;
    }
    // Index n is included to copy the terminator. The cast keeps a byte such as 0xe9 from being
    // sign-extended to 0xffe9.
    for (size_t i = 0; i <= n; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    return n;
}

// The numeric text, with the scope id as a number (as the system's own names of interfaces
// differ from machine to machine).
size_t CJQVIPAddress::ToTextA(char* buffer, size_t size) const
{
    const size_t needed = m_ipv6 ? kIPv6TextSize : kIPv4TextSize;
    if (size == 0 || !buffer)
        return needed;
    char text[kIPv6TextSize];
    inet_ntop(m_ipv6 ? AF_INET6 : AF_INET, m_bytes, text, sizeof text);
    size_t n = std::strlen(text);
    // With scope id 2, fe80::1 becomes fe80::1%2.
    if (m_ipv6 && m_scopeId != 0)
        n += size_t(std::snprintf(text + n, sizeof text - n, "%%%u", m_scopeId));
    if (n >= size) {
        buffer[0] = 0;
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return needed;
    }
    std::memcpy(buffer, text, n + 1);
    return n;
}

// Goes through ToTextA into a local buffer that fits the longest text, then widens the characters.
size_t CJQVIPAddress::ToTextW(char16_t* buffer, size_t size) const
{
    char text[kIPv6TextSize];
    const size_t n = ToTextA(text, sizeof text);
    if (size == 0 || !buffer)
        return n;
    if (n >= size) {
        buffer[0] = 0;
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return m_ipv6 ? kIPv6TextSize : kIPv4TextSize;
    }
    for (size_t i = 0; i <= n; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    return n;
}

size_t CJQVIPAddress::ToHostNameA(char* buffer, size_t size) const
{
    return NameA(buffer, size, NI_NAMEREQD);
}

size_t CJQVIPAddress::ToHostNameW(char16_t* buffer, size_t size) const
{
    return NameW(buffer, size, NI_NAMEREQD);
}

// The string at out must be initialised, as its old value goes into the assignment. A result that
// did not fit becomes an empty string rather than a partial one.
JQVStringA* CJQVIPAddress::GetTextA(JQVStringA* out) const
{
    char text[kIPv6TextSize];
    const size_t n = ToTextA(text, sizeof text);
    *out = JQVStrAssignA(*out, text, n < sizeof text ? n : 0);
    return out;
}

JQVStringA CJQVIPAddress::GetTextA() const
{
    JQVStringA s = nullptr;
    return *GetTextA(&s);
}

JQVStringW* CJQVIPAddress::GetTextW(JQVStringW* out) const
{
    char16_t text[kIPv6TextSize];
    const size_t n = ToTextW(text, kIPv6TextSize);
    *out = JQVStrAssignW(*out, text, n < kIPv6TextSize ? n : 0);
    return out;
}

JQVStringW CJQVIPAddress::GetTextW() const
{
    JQVStringW s = nullptr;
    return *GetTextW(&s);
}

// A failed look-up gives 0 and a too small buffer 1025; both end as an empty string.
JQVStringA* CJQVIPAddress::GetHostNameA(JQVStringA* out) const
{
    char text[kHostNameSize];
    const size_t n = ToHostNameA(text, sizeof text);
    *out = JQVStrAssignA(*out, text, n < sizeof text ? n : 0);
    return out;
}

JQVStringA CJQVIPAddress::GetHostNameA() const
{
    JQVStringA s = nullptr;
    return *GetHostNameA(&s);
}

JQVStringW* CJQVIPAddress::GetHostNameW(JQVStringW* out) const
{
    char16_t text[kHostNameSize];
    const size_t n = ToHostNameW(text, kHostNameSize);
    *out = JQVStrAssignW(*out, text, n < kHostNameSize ? n : 0);
    return out;
}

JQVStringW CJQVIPAddress::GetHostNameW() const
{
    JQVStringW s = nullptr;
    return *GetHostNameW(&s);
}

// Walks the system's list until takeAddress accepts an entry. The last error is set from the
// result on success too.
bool CJQVIPAddress::LookupA(const char* host, bool numericOnly)
{
    if (!host)
        return false;
    if (std::strcmp(host, "*") == 0) {
        m_ipv6 = false;
        std::memset(m_bytes, 0, 4);
        return true;
    }
    const addrinfo hints = hintsFor(numericOnly);
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &list);
    JQVSetLastErrorFromLookup(rc, errno);
    bool found = false;
    for (const addrinfo* ai = rc == 0 ? list : nullptr; ai && !found; ai = ai->ai_next)
        found = takeAddress(ai, this);
    if (list)
        freeaddrinfo(list);
    return found;
}

// A list from the wide look-up has to be freed by its partner, so with either function absent the
// host is narrowed and LookupA does the work.
bool CJQVIPAddress::LookupW(const char16_t* host, bool numericOnly)
{
    if (!host)
        return false;
    const auto getAddrInfo = wideGetAddrInfo();
    const auto freeAddrInfo = wideFreeAddrInfo();
    if (!getAddrInfo || !freeAddrInfo) {
        JQVStringA narrow = JQVStrFromWideA(nullptr, host, JQV_COUNT_ALL);
        const bool found = LookupA(narrow ? narrow->chars() : "", numericOnly);
        JQVStrReleaseA(&narrow);
        return found;
    }
    if (host[0] == u'*' && host[1] == 0)
        return LookupA("*", numericOnly);
    const addrinfo hints = hintsFor(numericOnly);
    addrinfo* list = nullptr;
    bool found = false;
    if (getAddrInfo(host, nullptr, &hints, &list) == 0) {
        for (const addrinfo* ai = list; ai && !found; ai = ai->ai_next)
            found = takeAddress(ai, this);
    }
    if (list)
        freeAddrInfo(list);
    return found;
}

// Unlike LookupA it names no family in the hints, so IPv6 is asked for whatever JQVIPv6Available
// says.
CJQVIPAddress* JQVLookupAllA(const char* host, size_t* count)
{
    *count = 0;
    if (!host)
        return nullptr;
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &list);
    JQVSetLastErrorFromLookup(rc, errno);
    CJQVIPAddress* result = rc == 0 ? collect(list, count) : nullptr;
    if (list)
        freeaddrinfo(list);
    return result;
}

// Chooses between wide and narrow as LookupW does; collect copies the addresses before the list is
// freed.
CJQVIPAddress* JQVLookupAllW(const char16_t* host, size_t* count)
{
    *count = 0;
    if (!host)
        return nullptr;
    const auto getAddrInfo = wideGetAddrInfo();
    const auto freeAddrInfo = wideFreeAddrInfo();
    if (!getAddrInfo || !freeAddrInfo) {
        JQVStringA narrow = JQVStrFromWideA(nullptr, host, JQV_COUNT_ALL);
        CJQVIPAddress* result = JQVLookupAllA(narrow ? narrow->chars() : "", count);
        JQVStrReleaseA(&narrow);
        return result;
    }
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    CJQVIPAddress* result = getAddrInfo(host, nullptr, &hints, &list) == 0 ? collect(list, count) : nullptr;
    if (list)
        freeAddrInfo(list);
    return result;
}

CJQVIPAddress* JQVGetLocalHostAddresses(size_t* count)
{
    *count = 0;
    char name[256] = {};
    // One byte less is offered, so the zeroed last byte ends the name even when it is cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        return nullptr;
    return JQVLookupAllA(name, count);
}

// The bytes are taken in memory order: 127, 0, 0, 1 gives 127.0.0.1.
JQVStringA JQVIPv4ToTextA(const uint32_t* address)
{
    CJQVIPAddress a;
    a.SetBytes(address, 4);
    return a.GetTextA();
}

JQVStringW JQVIPv4ToTextW(const uint32_t* address)
{
    CJQVIPAddress a;
    a.SetBytes(address, 4);
    return a.GetTextW();
}
