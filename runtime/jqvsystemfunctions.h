#pragma once

// The runtime's own implementations of the system entry points that the system table offers,
// and the fixed 8-bit code page of the runtime: Windows-1252 with a table of our own, so that
// 8-bit texts convert alike on every machine.

#include "runtime/jqvsystemtable.h"

#include <cstdint>

inline constexpr uint32_t JQV_CP_ACP = 0;
inline constexpr uint32_t JQV_CP_1252 = 1252;
inline constexpr uint32_t JQV_LOCALE_USER_DEFAULT = 0x400;
inline constexpr uint32_t JQV_NORM_IGNORECASE = 1;
inline constexpr int JQV_CSTR_LESS_THAN = 1;
inline constexpr int JQV_CSTR_EQUAL = 2;
inline constexpr int JQV_CSTR_GREATER_THAN = 3;

// The code page: byte to character and back (0 when the character has no byte).
char16_t JQVAnsiCharToWide(unsigned char byte);
int JQVWideCharToAnsi(char16_t ch);
// Simple case mapping of the Latin, Greek and Cyrillic letters.
char16_t JQVCharLowerW(char16_t ch);
char16_t JQVCharUpperW(char16_t ch);
char JQVCharLowerA(char ch);
char JQVCharUpperA(char ch);

bool JQVSysGetVersionExW(JQVOsVersionInfo* info);
int JQVSysLstrcmpiW(const char16_t* a, const char16_t* b);
int JQVSysLstrcmpiA(const char* a, const char* b);
int JQVSysCompareStringA(uint32_t locale, uint32_t flags, const char* a, int lengthA, const char* b, int lengthB);
int JQVSysCompareStringW(
    uint32_t locale, uint32_t flags, const char16_t* a, int lengthA, const char16_t* b, int lengthB);
int JQVSysMultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* text, int count, char16_t* out, int size);
int JQVSysWideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* text, int count, char* out, int size,
    const char* defaultChar, int* usedDefault);
uint32_t JQVSysCharLowerBuffW(char16_t* text, uint32_t count);
uint32_t JQVSysCharUpperBuffW(char16_t* text, uint32_t count);
uint32_t JQVSysCharLowerBuffA(char* text, uint32_t count);
uint32_t JQVSysCharUpperBuffA(char* text, uint32_t count);
bool JQVSysSystemFunction036(void* buffer, uint32_t size);

// The system's message text of a system code (or of an HRESULT wrapping one), on one line; null
// when the system has none.
const char16_t* JQVSysSystemMessage(uint32_t code);
inline constexpr uint32_t JQV_FORMAT_MESSAGE_SYSTEM_ONE_LINE = 0x10FF;
// Writes the message and a NUL into the buffer and returns its length; 0 when there is no message
// or it does not fit (the last error tells which).
uint32_t JQVSysFormatMessageW(uint32_t flags, uint32_t code, uint32_t language, char16_t* buffer, uint32_t size);
uint32_t JQVSysFormatMessageA(uint32_t flags, uint32_t code, uint32_t language, char* buffer, uint32_t size);
