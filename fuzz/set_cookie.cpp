// Set-Cookie values from a server, stored against a request URL and read back as the Cookie
// header of a later request.
#include "runtime/cjqvcookiecache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CJQVCookieCache cache;
    JQVStringA url = JQVStrNewA("https://www.example.test/docs/page", JQV_COUNT_ALL);
    JQVStringA value = JQVStrNewA(reinterpret_cast<const char*>(data), size);
    cache.SetCookie(url, value);
    JQVStringA header = nullptr;
    cache.GetCookieHeader(&header, url);
    if (header && size_t(header->length) > size + 1)
        __builtin_trap();
    JQVStrReleaseA(&header);
    JQVStrReleaseA(&value);
    JQVStrReleaseA(&url);
    return 0;
}
