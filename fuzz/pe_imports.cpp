// The import-table walker of the library-load filter, over a PE32+ image placed in writable memory.
#include "app/dllloadfilter.h"

#include <cstring>
#include <sys/mman.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kPage = 0x1000;
    const size_t length = ((size < kPage ? kPage : size) + kPage - 1) & ~(kPage - 1);
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return 0;
    auto* image = static_cast<unsigned char*>(memory);
    std::memcpy(image, data, size);
    // A loaded image is as large as its header says: keep the declared size within the mapping.
    uint32_t headers = 0;
    std::memcpy(&headers, image + 0x3c, sizeof headers);
    if (headers <= 0xf00) {
        uint32_t declared = 0;
        std::memcpy(&declared, image + headers + 24 + 56, sizeof declared);
        if (declared > length) {
            declared = uint32_t(length);
            std::memcpy(image + headers + 24 + 56, &declared, sizeof declared);
        }
    }
    void* original = nullptr;
    DllLoadFilter::patchImportAddressTable(image, "ntdll.dll", "LdrLoadDll", image, &original);
    munmap(memory, length);
    return 0;
}
