#pragma once

#include <cstddef>
#include <cstdint>

// Page protection of the process's own memory, in the terms of the Windows memory functions:
// protection values are the Windows page-protection constants and failures are Win32 error codes.
namespace Platform {

constexpr std::uint32_t kPageNoAccess = 0x01;
constexpr std::uint32_t kPageReadOnly = 0x02;
constexpr std::uint32_t kPageReadWrite = 0x04;
constexpr std::uint32_t kPageExecute = 0x10;
constexpr std::uint32_t kPageExecuteRead = 0x20;
constexpr std::uint32_t kPageExecuteReadWrite = 0x40;

constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInvalidAddress = 487;

struct MemoryRegion
{
    void* baseAddress = nullptr;
    std::size_t regionSize = 0;
    std::uint32_t protect = 0;
};

// The mapped region that holds the address (VirtualQuery); false when none does.
bool queryMemory(const void* address, MemoryRegion& region);
// Changes the protection of the pages that the range touches (VirtualProtect); the former
// protection of the first page goes to oldProtect. False on failure, with lastMemoryError set.
bool protectMemory(void* address, std::size_t size, std::uint32_t newProtect, std::uint32_t* oldProtect);
// The Win32 error of this thread's last failed call above (GetLastError).
std::uint32_t lastMemoryError();

} // namespace Platform
