#pragma once

// The runtime's printf-style format engine in two twins: JQVFormatEngineW writes UTF-16,
// JQVFormatEngineA 8-bit text. With a buffer of n cells at most n - 1 characters and always a NUL
// are written; the result is the length when the whole output fitted, otherwise the size needed
// (at least n). A null buffer or size 0 measures. No heap allocation.
//
// Conversions: c C s S Z d i u o x X p e E f g G a A; flags space # + - 0; width and precision
// (also from the arguments with *); sizes h l ll w I I32 I64 (F L N accepted and ignored). An
// invalid conversion (for example %n) ends the output where it stands.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The counted strings of %Z (8-bit) and %wZ (wide): length and maximum length in bytes.
struct JQVCountedStringA
{
    uint16_t length;
    uint16_t maximumLength;
    const char* buffer;
};

struct JQVCountedStringW
{
    uint16_t length;
    uint16_t maximumLength;
    const char16_t* buffer;
};

size_t JQVFormatEngineW(char16_t* buffer, size_t size, const char16_t* format, va_list args);
size_t JQVFormatEngineA(char* buffer, size_t size, const char* format, va_list args);

size_t JQVFormatW(char16_t* buffer, size_t size, const char16_t* format, ...);
size_t JQVFormatA(char* buffer, size_t size, const char* format, ...);
size_t JQVVFormatW(char16_t* buffer, size_t size, const char16_t* format, va_list args);
size_t JQVVFormatA(char* buffer, size_t size, const char* format, va_list args);
