#pragma once

// Conversions between character encodings and escaping schemes, buffer to buffer. Text outputs
// follow the runtime's buffer convention (units such as an escape or the bytes of one character
// are written only whole); byte outputs write at most size bytes and return the number of bytes
// the whole input decodes to. Counts of -1 (JQV_COUNT_ALL) measure up to the NUL; null inputs
// read as empty. None of these functions fails: malformed input is decoded by fixed rules.

#include "runtime/jqvtypes.h"

#include <cstddef>
#include <cstdint>

// The runtime's 8-bit code page (through the system table; Latin-1 when the system call fails).
size_t JQVAnsiToWide(char16_t* out, size_t size, const char* text, size_t count);
size_t JQVWideToAnsi(char* out, size_t size, const char16_t* text, size_t count);
size_t JQVLatin1ToWide(char16_t* out, size_t size, const char* text, size_t count);
size_t JQVWideToLatin1(char* out, size_t size, const char16_t* text, size_t count);
size_t JQVWideToUtf8(char* out, size_t size, const char16_t* text, size_t count);
// Refuses over-long forms and encoded surrogates: each becomes one "?".
size_t JQVUtf8ToWide(char16_t* out, size_t size, const char* text, size_t count);
size_t JQVUtf32ToUtf16(char16_t* out, size_t size, const uint32_t* values, size_t count);
size_t JQVUtf16ToUtf32(uint32_t* out, size_t size, const char16_t* text, size_t count);

size_t JQVHexEncodeA(char* out, size_t size, const void* bytes, size_t count);
size_t JQVHexEncodeW(char16_t* out, size_t size, const void* bytes, size_t count);
size_t JQVHexDecodeA(void* out, size_t size, const char* text, size_t count);
size_t JQVHexDecodeW(void* out, size_t size, const char16_t* text, size_t count);

// Percent-encoding of everything but A-Z a-z 0-9 - . _ ~ (wide input: of its UTF-8 bytes).
size_t JQVUrlEncodeA(char* out, size_t size, const char* bytes, size_t count);
size_t JQVUrlEncodeWA(char* out, size_t size, const char16_t* text, size_t count);
size_t JQVUrlEncodeAW(char16_t* out, size_t size, const char* bytes, size_t count);
size_t JQVUrlEncodeW(char16_t* out, size_t size, const char16_t* text, size_t count);
// "+" is a blank; an escape that is not "%" and two hexadecimal digits is copied as it stands.
size_t JQVUrlDecodeA(char* out, size_t size, const char* text, size_t count);
size_t JQVUrlDecodeWA(char* out, size_t size, const char16_t* text, size_t count);
size_t JQVUrlDecodeAW(char16_t* out, size_t size, const char* text, size_t count);
size_t JQVUrlDecodeW(char16_t* out, size_t size, const char16_t* text, size_t count);

size_t JQVXmlEscapeA(char* out, size_t size, const char* text, size_t count);
size_t JQVXmlEscapeW(char16_t* out, size_t size, const char16_t* text, size_t count);
size_t JQVXmlEscapeAposA(char* out, size_t size, const char* text, size_t count);
size_t JQVXmlEscapeAposW(char16_t* out, size_t size, const char16_t* text, size_t count);
size_t JQVXmlUnescapeA(char* out, size_t size, const char* text, size_t count);
size_t JQVXmlUnescapeW(char16_t* out, size_t size, const char16_t* text, size_t count);
size_t JQVXmlUnescapeAposA(char* out, size_t size, const char* text, size_t count);
size_t JQVXmlUnescapeAposW(char16_t* out, size_t size, const char16_t* text, size_t count);

size_t JQVCEscapeA(char* out, size_t size, const char* text, size_t count);
size_t JQVCEscapeW(char16_t* out, size_t size, const char16_t* text, size_t count);
size_t JQVCUnescapeA(char* out, size_t size, const char* text, size_t count);
size_t JQVCUnescapeW(char16_t* out, size_t size, const char16_t* text, size_t count);

size_t JQVBase64EncodeA(char* out, size_t size, const void* bytes, size_t count, bool lineBreaks);
size_t JQVBase64EncodeW(char16_t* out, size_t size, const void* bytes, size_t count, bool lineBreaks);
size_t JQVBase64UrlEncodeA(char* out, size_t size, const void* bytes, size_t count);
size_t JQVBase64UrlEncodeW(char16_t* out, size_t size, const void* bytes, size_t count);
size_t JQVBase64DecodeA(void* out, size_t size, const char* text, size_t count);
size_t JQVBase64DecodeW(void* out, size_t size, const char16_t* text, size_t count);
size_t JQVBase64UrlDecodeA(void* out, size_t size, const char* text, size_t count);
size_t JQVBase64UrlDecodeW(void* out, size_t size, const char16_t* text, size_t count);

inline size_t JQVEncodeBase64A(char* out, size_t size, const void* bytes, size_t count, bool lineBreaks)
{
    return JQVBase64EncodeA(out, size, bytes, count, lineBreaks);
}
inline size_t JQVEncodeBase64W(char16_t* out, size_t size, const void* bytes, size_t count, bool lineBreaks)
{
    return JQVBase64EncodeW(out, size, bytes, count, lineBreaks);
}
inline size_t JQVDecodeBase64A(void* out, size_t size, const char* text, size_t count)
{
    return JQVBase64DecodeA(out, size, text, count);
}
inline size_t JQVDecodeBase64W(void* out, size_t size, const char16_t* text, size_t count)
{
    return JQVBase64DecodeW(out, size, text, count);
}

// One character at a time, for the format engine and the string types.
// Decodes the UTF-8 character at text (avail bytes); writes one or two units (a "?" pair for a
// four-byte form outside the supplementary range) and returns the bytes consumed.
size_t JQVDecodeUtf8Char(const unsigned char* text, size_t avail, char16_t units[2], size_t* produced);
// Encodes the character at text (avail units; a surrogate pair is one character) into up to four
// bytes; returns the units consumed.
size_t JQVEncodeUtf8Char(const char16_t* text, size_t avail, char bytes[4], size_t* produced);
