#pragma once

// Conversions between numbers and text in 8-bit and wide twins. Text-producing functions follow
// the runtime's buffer convention: with n cells at most n - 1 characters and a NUL; the length
// when everything fitted, otherwise the size needed (at least n); size 0 measures.

#include <cstddef>
#include <cstdint>

size_t JQVInt32ToStrA(int32_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits);
size_t JQVUInt32ToStrA(uint32_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits);
size_t JQVInt64ToStrA(int64_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits);
size_t JQVUInt64ToStrA(uint64_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits);
size_t JQVInt32ToStrW(int32_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits);
size_t JQVUInt32ToStrW(uint32_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits);
size_t JQVInt64ToStrW(int64_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits);
size_t JQVUInt64ToStrW(uint64_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits);

inline constexpr int JQV_DOUBLE_WORK_SIZE = 312;

// printf styles: general = g, exponent = e, neither = f; upper case exponent letter and
// non-finite texts; alternate keeps the decimal point.
size_t JQVDoubleToStrA(
    double value, char* buffer, size_t size, int precision, bool general, bool exponent, bool upper, bool alternate);
size_t JQVDoubleToStrW(double value, char16_t* buffer, size_t size, int precision, bool general, bool exponent,
    bool upper, bool alternate);

// The decimal digits of a double (value = 0.d1d2d3... x 10^decimalPosition) into a work area of
// JQV_DOUBLE_WORK_SIZE characters: count significant digits, or count digits after the point.
int JQVDoubleDigits(double value, char* work, int count, int* decimalPosition, bool* negative, bool significant);

// Radix 0 detects 0x (16) and a leading 0 (8); overflow wraps; end (may be null) receives the
// position after the number. A null text reads as empty.
int32_t JQVStrToInt32A(const char* text, int radix, const char** end);
uint32_t JQVStrToUInt32A(const char* text, int radix, const char** end);
int64_t JQVStrToInt64A(const char* text, int radix, const char** end);
uint64_t JQVStrToUInt64A(const char* text, int radix, const char** end);
int32_t JQVStrToInt32W(const char16_t* text, int radix, const char16_t** end);
uint32_t JQVStrToUInt32W(const char16_t* text, int radix, const char16_t** end);
int64_t JQVStrToInt64W(const char16_t* text, int radix, const char16_t** end);
uint64_t JQVStrToUInt64W(const char16_t* text, int radix, const char16_t** end);

double JQVStrToDoubleA(const char* text, const char** end);
double JQVStrToDoubleW(const char16_t* text, const char16_t** end);

// Space and the characters 9 to 13.
bool JQVIsSpaceA(int ch);
bool JQVIsSpaceW(char16_t ch);
