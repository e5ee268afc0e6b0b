/*
 * Offers page protection queries and changes in terms of Windows-style constants, on top of
 * /proc/self/maps and mprotect. protectMemory() first calls queryMemory() to learn the current
 * protection, then applies the new one. Both return false on failure and leave the reason in a
 * per-thread error value, which success does not reset, so lastMemoryError() is meaningful only
 * after a failure.
 */
#include "platform/memoryprotection.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

namespace {

thread_local std::uint32_t t_lastError = 0;

std::uint32_t win32Error(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return kErrorAccessDenied;
    case ENOMEM: return kErrorInvalidAddress;
    default: return kErrorInvalidParameter;
    }
}

std::uint32_t fromPosix(bool read, bool write, bool execute)
{
    // Write access is reported as read-write even if the mapping is not readable, since no
    // write-only constant is used here.
    if (execute)
        return write ? kPageExecuteReadWrite : read ? kPageExecuteRead : kPageExecute;
    return write ? kPageReadWrite : read ? kPageReadOnly : kPageNoAccess;
}

bool toPosix(std::uint32_t protect, int& prot)
{
    switch (protect) {
    case kPageNoAccess: prot = PROT_NONE; return true;
    case kPageReadOnly: prot = PROT_READ; return true;
    case kPageReadWrite: prot = PROT_READ | PROT_WRITE; return true;
    case kPageExecute: prot = PROT_EXEC; return true;
    case kPageExecuteRead: prot = PROT_READ | PROT_EXEC; return true;
    case kPageExecuteReadWrite: prot = PROT_READ | PROT_WRITE | PROT_EXEC; return true;
    default: return false;
    }
}

} // namespace

bool queryMemory(const void* address, MemoryRegion& region)
{
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) {
        t_lastError = win32Error(errno);
        return false;
    }
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof line, maps)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        // Four permission characters, such as "r-xp", plus the terminating zero.
        char perms[5] = {};
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, perms) != 3)
            continue;
        // The end address is exclusive: a region 1000-2000 does not contain 2000.
        if (wanted < start || wanted >= end)
            continue;
        region.baseAddress = reinterpret_cast<void*>(start);
        region.regionSize = end - start;
        region.protect = fromPosix(perms[0] == 'r', perms[1] == 'w', perms[2] == 'x');
        found = true;
    }
    std::fclose(maps);
    if (!found)
        t_lastError = kErrorInvalidAddress;
    return found;
}

bool protectMemory(void* address, std::size_t size, std::uint32_t newProtect, std::uint32_t* oldProtect)
{
    int prot = 0;
    if (!oldProtect || !toPosix(newProtect, prot)) {
        t_lastError = kErrorInvalidParameter;
        return false;
    }
    // Must run before mprotect, which would overwrite the protection to be reported. It describes
    // the region holding address, even if the range reaches into others.
    MemoryRegion region;
    if (!queryMemory(address, region))
        return false;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
    // mprotect needs a page-aligned start. With 0x1000-byte pages, address 0x1ff0 and size 0x20
    // give first 0x1000 and last 0x2010, so both touched pages change. Size 0 counts as one byte.
    const auto last = reinterpret_cast<std::uintptr_t>(address) + (size ? size : 1);
    if (mprotect(reinterpret_cast<void*>(first), last - first, prot) != 0) {
        t_lastError = win32Error(errno);
        return false;
    }
    *oldProtect = region.protect;
    return true;
}

std::uint32_t lastMemoryError()
{
    return t_lastError;
}

} // namespace Platform
