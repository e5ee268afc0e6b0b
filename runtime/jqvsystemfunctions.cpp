#include "runtime/jqvsystemfunctions.h"

#include "runtime/jqvoslayer.h"

#include <sys/random.h>

#include <cstring>

namespace {

// Windows-1252 from 0x80 to 0x9F; the five unassigned bytes stand for the C1 control of the
// same value, as the system conversion does.
constexpr char16_t kHighControls[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

template <class C> int measure(const C* text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

template <class C> int compareFolded(const C* a, int lengthA, const C* b, int lengthB, bool ignoreCase)
{
    const int n = lengthA < lengthB ? lengthA : lengthB;
    for (int i = 0; i < n; ++i) {
        char16_t ca = sizeof(C) == 1 ? JQVAnsiCharToWide(static_cast<unsigned char>(a[i])) : char16_t(a[i]);
        char16_t cb = sizeof(C) == 1 ? JQVAnsiCharToWide(static_cast<unsigned char>(b[i])) : char16_t(b[i]);
        if (ignoreCase) {
            ca = JQVCharLowerW(ca);
            cb = JQVCharLowerW(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

} // namespace

char16_t JQVAnsiCharToWide(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte);
}

int JQVWideCharToAnsi(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == ch)
            return 0x80 + i;
    }
    return 0;
}

char16_t JQVCharLowerW(char16_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0xC0)
        return c;
    if (c <= 0xDE)
        return c == 0xD7 ? c : char16_t(c + 32);
    if (c >= 0x100 && c <= 0x137)
        return (c % 2 == 0 && c != 0x130) ? char16_t(c + 1) : c;
    if (c >= 0x139 && c <= 0x148)
        return c % 2 == 1 ? char16_t(c + 1) : c;
    if (c >= 0x14A && c <= 0x177)
        return c % 2 == 0 ? char16_t(c + 1) : c;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return c % 2 == 1 ? char16_t(c + 1) : c;
    if (c >= 0x391 && c <= 0x3AB)
        return c == 0x3A2 ? c : char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    return c;
}

char16_t JQVCharUpperW(char16_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c < 0xE0)
        return c;
    if (c <= 0xFE)
        return c == 0xF7 ? c : char16_t(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x101 && c <= 0x137)
        return (c % 2 == 1 && c != 0x131) ? char16_t(c - 1) : c;
    if (c >= 0x13A && c <= 0x148)
        return c % 2 == 0 ? char16_t(c - 1) : c;
    if (c >= 0x14B && c <= 0x177)
        return c % 2 == 1 ? char16_t(c - 1) : c;
    if (c >= 0x17A && c <= 0x17E)
        return c % 2 == 0 ? char16_t(c - 1) : c;
    if (c >= 0x3B1 && c <= 0x3CB)
        return c == 0x3C2 ? c : char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    return c;
}

char JQVCharLowerA(char ch)
{
    const int mapped = JQVWideCharToAnsi(JQVCharLowerW(JQVAnsiCharToWide(static_cast<unsigned char>(ch))));
    return mapped ? static_cast<char>(mapped) : ch;
}

char JQVCharUpperA(char ch)
{
    const int mapped = JQVWideCharToAnsi(JQVCharUpperW(JQVAnsiCharToWide(static_cast<unsigned char>(ch))));
    return mapped ? static_cast<char>(mapped) : ch;
}

bool JQVSysGetVersionExW(JQVOsVersionInfo* info)
{
    if (!info || (info->size != JQV_OSVERSIONINFOEX_SIZE && info->size != JQV_OSVERSIONINFO_SIZE)) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return false;
    }
    const uint32_t size = info->size;
    std::memset(reinterpret_cast<char*>(info) + sizeof info->size, 0, size - sizeof info->size);
    // The runtime presents itself as a current NT workstation system.
    info->majorVersion = 10;
    info->minorVersion = 0;
    info->platformId = 2;
    if (size == JQV_OSVERSIONINFOEX_SIZE)
        info->productType = 1;
    return true;
}

int JQVSysLstrcmpiW(const char16_t* a, const char16_t* b)
{
    static const char16_t empty = 0;
    a = a ? a : &empty;
    b = b ? b : &empty;
    return compareFolded(a, measure(a), b, measure(b), true);
}

int JQVSysLstrcmpiA(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    return compareFolded(a, measure(a), b, measure(b), true);
}

int JQVSysCompareStringA(uint32_t, uint32_t flags, const char* a, int lengthA, const char* b, int lengthB)
{
    if (!a || !b) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lengthA < 0)
        lengthA = measure(a);
    if (lengthB < 0)
        lengthB = measure(b);
    return compareFolded(a, lengthA, b, lengthB, flags & JQV_NORM_IGNORECASE) + 2;
}

int JQVSysCompareStringW(uint32_t, uint32_t flags, const char16_t* a, int lengthA, const char16_t* b, int lengthB)
{
    if (!a || !b) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lengthA < 0)
        lengthA = measure(a);
    if (lengthB < 0)
        lengthB = measure(b);
    return compareFolded(a, lengthA, b, lengthB, flags & JQV_NORM_IGNORECASE) + 2;
}

// Both conversions follow the system's conventions: a count of -1 includes the terminator, size
// 0 asks for the required count, and a buffer that is too small is filled as far as it goes and
// reported with ERROR_INSUFFICIENT_BUFFER.
int JQVSysMultiByteToWideChar(uint32_t codePage, uint32_t, const char* text, int count, char16_t* out, int size)
{
    if ((codePage != JQV_CP_ACP && codePage != JQV_CP_1252) || !text || count == 0 || size < 0 || (size > 0 && !out)) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (count < 0)
        count = measure(text) + 1;
    if (size == 0)
        return count;
    const int n = count < size ? count : size;
    for (int i = 0; i < n; ++i)
        out[i] = JQVAnsiCharToWide(static_cast<unsigned char>(text[i]));
    if (count > size) {
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return count;
}

int JQVSysWideCharToMultiByte(uint32_t codePage, uint32_t, const char16_t* text, int count, char* out, int size,
    const char* defaultChar, int* usedDefault)
{
    if ((codePage != JQV_CP_ACP && codePage != JQV_CP_1252) || !text || count == 0 || size < 0 || (size > 0 && !out)) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (count < 0)
        count = measure(text) + 1;
    if (usedDefault)
        *usedDefault = 0;
    const char fallback = defaultChar ? *defaultChar : '?';
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        int byte = JQVWideCharToAnsi(c);
        if (byte == 0 && c != 0) {
            byte = static_cast<unsigned char>(fallback);
            if (usedDefault)
                *usedDefault = 1;
            // A surrogate pair is one character and gets one replacement.
            if (isHighSurrogate(c) && i + 1 < count && isLowSurrogate(text[i + 1]))
                ++i;
        }
        if (size > 0) {
            if (written == size) {
                JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            out[written] = static_cast<char>(byte);
        }
        ++written;
    }
    return written;
}

uint32_t JQVSysCharLowerBuffW(char16_t* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharLowerW(text[i]);
    return text ? count : 0;
}

uint32_t JQVSysCharUpperBuffW(char16_t* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharUpperW(text[i]);
    return text ? count : 0;
}

uint32_t JQVSysCharLowerBuffA(char* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharLowerA(text[i]);
    return text ? count : 0;
}

uint32_t JQVSysCharUpperBuffA(char* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharUpperA(text[i]);
    return text ? count : 0;
}

bool JQVSysSystemFunction036(void* buffer, uint32_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<uint32_t>(got);
    }
    return true;
}
