// URLs from outside (redirect targets, configuration): parsed, written back, and resolved against
// a base as a redirect is.
#include "runtime/cjqvurl.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CJQVURL reference;
    if (!reference.Parse(text.c_str()))
        return 0;
    JQVStringA written = reference.ToString();
    CJQVURL again;
    if (!again.Parse(written ? written->chars() : ""))
        __builtin_trap();
    JQVStrReleaseA(&written);
    CJQVURL base;
    base.Parse("http://example.test/a/b?q#f");
    base.Merge(reference);
    JQVStringA merged = base.ToString();
    JQVStrReleaseA(&merged);
    return 0;
}
