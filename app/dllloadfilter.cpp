/*
 * Decides whether a library may be loaded by its name, and can redirect one imported function of a
 * loaded PE32+ image. filteredLdrLoadDll tests the name against the block list and either reports
 * the library as absent or forwards to systemLdrLoadDll. patchImportAddressTable walks the image
 * in memory from its headers to the import descriptors, hands the matching library's tables to
 * patchThunks, and writeSlot finally swaps the pointer. Offsets taken from the image go through
 * Image, which checks them against the image size before reading.
 */
#include "app/dllloadfilter.h"

#include "platform/memoryprotection.h"

#include <cstring>
#include <cctype>
#include <cwctype>
#include <string>

namespace DllLoadFilter {

// While this is null, filteredLdrLoadDll reports each library as not found, so it has to be set
// before the filter takes over the loader's place.
LdrLoadDllFunction systemLdrLoadDll = nullptr;

namespace {

const char16_t* const kBlockList[] = {u"perf-MSSQL"};

// Win32 error codes, returned through hresultFromWin32: 193 (0xC1) becomes 0x800700C1.
constexpr std::int32_t kErrorBadExeFormat = 193;
constexpr std::int32_t kErrorModNotFound = 126;
constexpr std::int32_t kErrorProcNotFound = 127;

constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint32_t kFileHeaderSize = 20;
constexpr std::uint32_t kSizeOfImageOffset = 56;
constexpr std::uint32_t kRvaCountOffset = 108;
// Counted from the start of the optional header in its PE32+ layout: the data directories begin at
// 112, take 8 bytes each, and imports are entry 1, hence 120. A 32-bit image has other offsets,
// which is why the magic is checked.
constexpr std::uint32_t kImportDirectoryOffset = 120;
constexpr std::uint32_t kImportDescriptorSize = 20;
constexpr std::uint64_t kOrdinalFlag = 0x8000000000000000ULL;
// Loaded images keep their headers in the first page: only that much is read before the image's
// own size is known.
constexpr std::uint32_t kFirstPage = 0x1000;
// Leaves room for the reads made before and after the size is known: the furthest ends 148 bytes
// behind the header offset (4 + 20 + 120 + 4), so even 0xF00 stays inside the first page.
constexpr std::uint32_t kMaximumHeaderOffset = kFirstPage - 0x100;

char16_t lower(char16_t c)
{
    return char16_t(std::towlower(wint_t(c)));
}

// Reads of an image whose size comes from its own header: every offset is checked against it.
class Image
{
public:
    explicit Image(const unsigned char* base)
        : m_base(base)
    {
    }
    void setSize(std::uint32_t size) { m_size = size; }
    // With a size of 0x1000, four bytes at 0xFFC fit and four at 0xFFD do not. The second
    // comparison rejects a sum that wraps around 64 bits.
    bool contains(std::uint64_t rva, std::uint64_t length) const { return rva + length <= m_size && rva + length >= rva; }
    template <typename T>
    bool read(std::uint64_t rva, T& value) const
    {
        if (!contains(rva, sizeof(T)))
            return false;
        // Copied rather than dereferenced, because an offset from the image need not be aligned
        // for T.
        std::memcpy(&value, m_base + rva, sizeof(T));
        return true;
    }
    // A terminated name that lies wholly inside the image.
    const char* name(std::uint32_t rva) const
    {
        if (!contains(rva, 1))
            return nullptr;
        // The search stops at the image's end, so an unterminated name gives null. The check above
        // keeps m_size - rva at one or more.
        const void* end = std::memchr(m_base + rva, 0, m_size - rva);
        return end ? reinterpret_cast<const char*>(m_base + rva) : nullptr;
    }
    const unsigned char* at(std::uint64_t rva) const { return m_base + rva; }

private:
    // Borrowed: the image must stay mapped while this object is used.
    const unsigned char* m_base;
    std::uint32_t m_size = kFirstPage;
};

bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop stops at the end of the shorter string, so "abc" against "abcd" compares the
    // terminator with 'd' and fails.
    return *a == *b;
}

// Makes the whole memory region around the slot writable, swaps the pointer and restores the
// former protection. If only the restoring fails, an error is returned although the replacement is
// already in place.
HResult writeSlot(void* slot, void* replacement, void** original)
{
    Platform::MemoryRegion region;
    if (!Platform::queryMemory(slot, region))
        return hresultFromWin32(std::int32_t(Platform::lastMemoryError()));
    std::uint32_t former = 0;
    if (!Platform::protectMemory(region.baseAddress, region.regionSize, Platform::kPageExecuteReadWrite, &former))
        return hresultFromWin32(std::int32_t(Platform::lastMemoryError()));
    // Saved before the slot is overwritten, so the caller can still reach the former function.
    if (original)
        std::memcpy(original, slot, sizeof(void*));
    std::memcpy(slot, &replacement, sizeof(void*));
    std::uint32_t ignored = 0;
    if (!Platform::protectMemory(region.baseAddress, region.regionSize, former, &ignored))
        return hresultFromWin32(std::int32_t(Platform::lastMemoryError()));
    return kOk;
}

// Both tables run in parallel, 8 bytes per entry: entry i of the name table tells which function's
// address sits in entry i of the address table.
HResult patchThunks(const Image& image, unsigned char* base, std::uint32_t nameTable, std::uint32_t addressTable,
                    const char* functionName, void* replacement, void** original)
{
    for (std::uint64_t i = 0;; ++i) {
        std::uint64_t nameEntry = 0;
        std::uint64_t addressEntry = 0;
        if (!image.read(nameTable + i * 8, nameEntry) || !image.read(addressTable + i * 8, addressEntry))
            return hresultFromWin32(kErrorBadExeFormat);
        if (nameEntry == 0 || addressEntry == 0)
            return hresultFromWin32(kErrorProcNotFound);
        // An import by ordinal has no name to compare.
        if (nameEntry & kOrdinalFlag)
            continue;
        if (nameEntry > 0xffffffffULL)
            return hresultFromWin32(kErrorBadExeFormat);
        const char* name = image.name(std::uint32_t(nameEntry) + 2); // behind the two-byte hint
        // Adding 2 can wrap in 32 bits, 0xFFFFFFFF giving 1; checking the hint's own two bytes
        // rejects such an entry.
        if (!name || !image.contains(nameEntry, 2))
            return hresultFromWin32(kErrorBadExeFormat);
        if (std::strcmp(name, functionName) == 0)
            return writeSlot(base + addressTable + i * 8, replacement, original);
    }
}

} // namespace

HResult hresultFromWin32(std::int32_t error)
{
    // Zero and negative values pass unchanged, so success and finished HRESULTs survive; 5 becomes
    // 0x80070005.
    return error <= 0 ? error : HResult((std::uint32_t(error) & 0xffff) | 0x80070000u);
}

bool isBlockedLibraryName(const char16_t* name, std::size_t length)
{
    for (const char16_t* entry : kBlockList) {
        const std::size_t entryLength = std::char_traits<char16_t>::length(entry);
        // A match at any position counts, so "C:\x\Perf-MsSql64.dll" is blocked. Adding on the
        // left keeps a name shorter than the entry from underflowing the unsigned length.
        for (std::size_t start = 0; start + entryLength <= length; ++start) {
            std::size_t i = 0;
            while (i < entryLength && lower(name[start + i]) == lower(entry[i]))
                ++i;
            if (i == entryLength)
                return true;
        }
    }
    return false;
}

NtStatus filteredLdrLoadDll(const char16_t* searchPath, std::uint32_t* dllCharacteristics,
                            const UnicodeString* dllName, void** moduleHandle)
{
    if (dllName && dllName->Buffer && isBlockedLibraryName(dllName->Buffer, dllName->Length / sizeof(char16_t))) {
        // A refused library must look absent to the caller: no handle and a failure status.
        if (moduleHandle)
            *moduleHandle = nullptr;
        return kStatusDllNotFound;
    }
    if (!systemLdrLoadDll)
        return kStatusDllNotFound;
    return systemLdrLoadDll(searchPath, dllCharacteristics, dllName, moduleHandle);
}

HResult patchImportAddressTable(void* moduleBase, const char* dllName, const char* functionName, void* replacement,
                                void** original)
{
    if (!moduleBase || !dllName || !functionName)
        return kInvalidArgument;
    auto* base = static_cast<unsigned char*>(moduleBase);
    Image image(base);
    std::uint32_t headers = 0;
    std::uint32_t signature = 0;
    if (!image.read(0x3c, headers) || headers > kMaximumHeaderOffset || !image.read(headers, signature)
        || signature != kPeSignature)
        return hresultFromWin32(kErrorBadExeFormat);
    const std::uint32_t optional = headers + 4 + kFileHeaderSize;
    std::uint16_t magic = 0;
    std::uint32_t sizeOfImage = 0;
    if (!image.read(optional, magic) || !image.read(optional + kSizeOfImageOffset, sizeOfImage))
        return hresultFromWin32(kErrorBadExeFormat);
    // From here on the image's own size is the limit; the import tables usually lie beyond the
    // first page.
    image.setSize(sizeOfImage);
    std::uint32_t rvaCount = 0;
    std::uint32_t imports = 0;
    if (magic != kPe32PlusMagic || !image.read(optional + kRvaCountOffset, rvaCount)
        || !image.read(optional + kImportDirectoryOffset, imports))
        return hresultFromWin32(kErrorBadExeFormat);
    // Imports are directory entry 1, so they exist only when at least two entries are present.
    if (rvaCount < 2 || imports == 0)
        return hresultFromWin32(kErrorModNotFound);

    for (std::uint64_t descriptor = imports;; descriptor += kImportDescriptorSize) {
        std::uint32_t nameTable = 0;
        std::uint32_t nameRva = 0;
        std::uint32_t addressTable = 0;
        if (!image.read(descriptor, nameTable) || !image.read(descriptor + 12, nameRva)
            || !image.read(descriptor + 16, addressTable))
            return hresultFromWin32(kErrorBadExeFormat);
        // The table ends with an empty descriptor; one that names a library without a name table
        // is reported below rather than taken for the end.
        if (nameTable == 0 && nameRva == 0)
            return hresultFromWin32(kErrorModNotFound);
        const char* name = image.name(nameRva);
        if (!name)
            return hresultFromWin32(kErrorBadExeFormat);
        if (!equalsIgnoringCase(name, dllName))
            continue;
        // Without both tables, patchThunks could not pair names with addresses.
        if (addressTable == 0 || nameTable == 0)
            return kInvalidArgument;
        return patchThunks(image, base, nameTable, addressTable, functionName, replacement, original);
    }
}

void installDllLoadFilter()
{
    // Linux has no KernelBase and no loader routine behind an import table: the dynamic loader
    // resolves libraries itself, so there is nothing to patch and the filter stays out.
}

} // namespace DllLoadFilter
