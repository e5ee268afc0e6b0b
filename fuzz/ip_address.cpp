// Address text from outside (configuration, proxy rules, peers) as the runtime parses it: numeric
// only, so that no input reaches a resolver; what parses is written back as text.
#include "runtime/cjqvipaddress.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CJQVIPAddress address;
    if (address.LookupA(text.c_str(), true)) {
        char buffer[64];
        address.ToTextA(buffer, sizeof buffer);
        address.IsLocal();
    }
    std::u16string wide;
    for (unsigned char c : text)
        wide.push_back(c);
    CJQVIPAddress other;
    other.LookupW(wide.c_str(), true);
    return 0;
}
