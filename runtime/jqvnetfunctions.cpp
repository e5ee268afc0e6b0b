/*
 * Wide-text versions of the system's name lookups: arguments and results are converted between
 * UTF-16 and the system's 8-bit text, and failures are also recorded as the runtime's last error.
 */
#include "runtime/jqvnetfunctions.h"

#include "runtime/jqvfilesystem.h"
#include "runtime/jqvoslayer.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The size counts cells including the NUL, so five characters need 6; text that does not fit
// leaves the buffer untouched.
bool putWide(const char* text, char16_t* out, uint32_t size)
{
    const std::u16string wide = JQVPathFromSystem(text);
    if (wide.size() >= size)
        return false;
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return true;
}

} // namespace

int JQVSysGetAddrInfoW(const char16_t* node, const char16_t* service, const addrinfo* hints, addrinfo** result)
{
    const std::string n = JQVPathToSystem(node);
    const std::string s = JQVPathToSystem(service);
    // A null node or service must stay null, as getaddrinfo gives it a meaning of its own.
    const int rc = getaddrinfo(node ? n.c_str() : nullptr, service ? s.c_str() : nullptr, hints, result);
    return int(JQVSetLastErrorFromLookup(rc, errno));
}

void JQVSysFreeAddrInfoW(addrinfo* result)
{
    if (result)
        freeaddrinfo(result);
}

int JQVSysGetNameInfoW(const sockaddr* address, socklen_t length, char16_t* host, uint32_t hostSize,
    char16_t* service, uint32_t serviceSize, int flags)
{
    char hostText[NI_MAXHOST];
    char serviceText[NI_MAXSERV];
    const int rc = getnameinfo(address, length, host ? hostText : nullptr, host ? sizeof hostText : 0,
        service ? serviceText : nullptr, service ? sizeof serviceText : 0, flags);
    if (rc != 0)
        return int(JQVSetLastErrorFromLookup(rc, errno));
    // The host may already be written when the service turns out not to fit.
    if ((host && !putWide(hostText, host, hostSize)) || (service && !putWide(serviceText, service, serviceSize))) {
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return int(JQV_ERROR_INSUFFICIENT_BUFFER);
    }
    return 0;
}
