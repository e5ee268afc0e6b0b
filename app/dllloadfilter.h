#pragma once

#include <cstddef>
#include <cstdint>

// The library-load filter: keeps libraries whose names contain a blocked entry out of the process,
// by replacing the system loader routine in KernelBase's import table.
namespace DllLoadFilter {

using HResult = std::int32_t;
using NtStatus = std::int32_t;

constexpr HResult kOk = 0;
constexpr HResult kInvalidArgument = HResult(0x80070057);
constexpr NtStatus kStatusDllNotFound = NtStatus(0xC0000135);

// A counted UTF-16 string; Length is in bytes, without a terminator.
struct UnicodeString
{
    std::uint16_t Length = 0;
    std::uint16_t MaximumLength = 0;
    char16_t* Buffer = nullptr;
};

using LdrLoadDllFunction = NtStatus (*)(const char16_t* searchPath, std::uint32_t* dllCharacteristics,
                                        const UnicodeString* dllName, void** moduleHandle);

// The routine the filter forwards to: written once when the filter is installed.
extern LdrLoadDllFunction systemLdrLoadDll;

HResult hresultFromWin32(std::int32_t error);

// True when a block-list entry occurs in the name, compared without regard to case.
bool isBlockedLibraryName(const char16_t* name, std::size_t length);

NtStatus filteredLdrLoadDll(const char16_t* searchPath, std::uint32_t* dllCharacteristics,
                            const UnicodeString* dllName, void** moduleHandle);

// Replaces one imported function in the import address table of a loaded PE32+ image.
HResult patchImportAddressTable(void* moduleBase, const char* dllName, const char* functionName, void* replacement,
                                void** original);

// Run by a static initialiser of the program.
void installDllLoadFilter();

} // namespace DllLoadFilter
