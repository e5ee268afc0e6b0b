// The X server's keyboard rules names: a root-window property that any X client may set.

#include "platform/keyboardlayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view property(reinterpret_cast<const char*>(data), size);
    for (unsigned group = 0; group < 5; ++group)
        Platform::layoutHandleFromRulesNames(property, group);
    return 0;
}
