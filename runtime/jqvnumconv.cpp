/*
 * Turns integers and doubles into text and text back into numbers, for 8-bit and wide characters.
 * The exported functions are thin shells over templates: signed integers pass through signedToStr
 * to intToStr, doubles through doubleToStr, and text goes to strToUnsigned or strToDouble. Each
 * producer builds its characters in a local area and hands them to JQVPutText, which applies the
 * caller's buffer size. JQVDoubleDigits does the decimal expansion and rounding, and doubleToStr
 * only lays those digits out. No state is kept between calls.
 */
#include "runtime/jqvnumconv.h"

#include "runtime/jqvbuffer.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Fills the area from the end backwards, because division yields the lowest digit first. Text
// starts at pos and needs no terminator, as the length goes to JQVPutText separately.
template <class C, class U>
size_t intToStr(U magnitude, bool negative, int bits, C* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    if (radix < 2 || radix > 36) {
        // A radix out of range is moved to the nearest end instead of failing, so 1 becomes 2 and
        // 40 becomes 36.
        radix = radix < 2 ? 2 : 36;
        plus = false;
    }
    if (radix != 10)
        plus = false;
    // The digit area holds one digit per bit; a larger minimum would run past it.
    if (minimumDigits > bits)
        minimumDigits = bits;
    char area[65];
    int pos = 64;
    int made = 0;
    // The made == 0 test gives zero its single "0" even when minimumDigits is 0 or negative. With
    // a minimum of 3, the value 7 runs on to "007".
    while (magnitude != 0 || made < minimumDigits || made == 0) {
        area[--pos] = kDigits[magnitude % static_cast<U>(radix)];
        magnitude /= static_cast<U>(radix);
        ++made;
    }
    if (negative)
        area[--pos] = '-';
    else if (plus)
        area[--pos] = '+';
    return JQVPutText(buffer, size, area + pos, static_cast<size_t>(64 - pos));
}

// Splits a signed value into sign and magnitude before the digits are made. In radix 10, -5
// becomes magnitude 5 with a minus; in radix 16 the 32-bit -255 becomes "FFFFFF01".
template <class C, class S>
size_t signedToStr(S value, int bits, C* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    using U = std::make_unsigned_t<S>;
    const U bitsValue = static_cast<U>(value);
    // Outside radix 10 a signed value is written as the unsigned number with the same bits.
    const bool decimal = radix == 10;
    // Negating in the unsigned type keeps the lowest value defined: -2147483648 gives the
    // magnitude 2147483648, which int32_t cannot hold.
    if (decimal && value < 0)
        return intToStr(U(0) - bitsValue, true, bits, buffer, size, radix, plus, minimumDigits);
    return intToStr(bitsValue, false, bits, buffer, size, radix, plus, minimumDigits);
}

// Writes the double's text into a local area first: the longest fixed text (309 integer digits,
// a point and 310 fraction digits, or a point after 310 zeros and digits) stays below 700.
template <class C>
size_t doubleToStr(
    double value, C* buffer, size_t size, int precision, bool general, bool exponent, bool upper, bool alternate)
{
    char text[1024];
    size_t n = 0;
    auto put = [&](char c) { text[n++] = c; };
    auto putText = [&](const char* s) {
        while (*s)
            put(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*s++))) : *s++);
    };

    if (std::isnan(value)) {
        putText("nan");
        return JQVPutText(buffer, size, text, n);
    }
    if (std::isinf(value)) {
        if (value < 0)
            put('-');
        putText("inf");
        return JQVPutText(buffer, size, text, n);
    }

    // A negative precision means the printf default of 6. General style counts significant digits,
    // so it needs at least one.
    int p = precision < 0 ? 6 : precision;
    if (general && p == 0)
        p = 1;
    // JQVDoubleDigits applies the same limit of 310 to its count.
    if (p > 310)
        p = 310;

    char digits[JQV_DOUBLE_WORK_SIZE];
    int k = 0;
    bool negative = false;
    int count;
    if (exponent)
        count = JQVDoubleDigits(value, digits, p + 1, &k, &negative, true);
    else if (general)
        count = JQVDoubleDigits(value, digits, p, &k, &negative, true);
    else
        count = JQVDoubleDigits(value, digits, p, &k, &negative, false);

    bool exponentLayout = exponent && !general;
    // General style drops trailing zeros before it chooses a layout, even when alternate keeps the
    // point.
    if (general) {
        while (count > 0 && digits[count - 1] == '0')
            --count;
        // The value is 0.d1d2... x 10^k, so the printf exponent is k - 1, and these limits are
        // printf's: exponent below -4 or at least p. 0.0001 has k = -3 and stays fixed; 0.00001
        // has k = -4 and turns to exponent form.
        if (k < -3 || k > p) {
            exponentLayout = true;
            if (count <= 1)
                p = 0;
        } else if (k >= count) {
            // All remaining digits lie before the point, so clearing p suppresses a bare point:
            // 100000 prints without one.
            p = 0;
        }
    }

    if (negative)
        put('-');
    if (exponentLayout) {
        put(count > 0 ? digits[0] : '0');
        if (p > 0 || alternate)
            put('.');
        for (int i = 1; i < count; ++i)
            put(digits[i]);
        put(upper ? 'E' : 'e');
        // Zero comes back with k = 0, which would print an exponent of -1; it is forced to 0. The
        // exponent has a sign and at least three digits, as in 1.23e+003.
        const bool zero = value == 0;
        n += JQVInt32ToStrA(zero ? 0 : k - 1, text + n, sizeof text - n, 10, true, 3);
    } else if (k > 0) {
        // Zeros stand in for digits the general style stripped: 100000 arrives as "1" with k = 6
        // and gets five zeros back.
        for (int i = 0; i < k; ++i)
            put(i < count ? digits[i] : '0');
        if (p > 0 || alternate) {
            put('.');
            for (int i = k; i < count; ++i)
                put(digits[i]);
        }
    } else {
        put('0');
        if (p > 0) {
            put('.');
            // A k of -1 means one zero between the point and the first digit: 0.05 with three
            // places has the digits "50" and prints 0.050.
            for (int i = 0; i < -k; ++i)
                put('0');
            for (int i = 0; i < count; ++i)
                put(digits[i]);
        } else if (alternate) {
            put('.');
        }
    }
    return JQVPutText(buffer, size, text, n);
}

template <class C> const C* skipBlanks(const C* s)
{
    while (*s == ' ' || (*s >= 9 && *s <= 13))
        ++s;
    return s;
}

// Accumulates in an unsigned type so that overflow wraps: in 32 bits "4294967297" reads as 1.
// Reading stops at the first character that is no digit of the radix. Without digits the result is
// 0, and end still lies behind the blanks, prefix or sign already passed.
template <class U, class C> U strToUnsigned(const C* text, int radix, const C** end)
{
    static const C empty = 0;
    const C* s = skipBlanks(text ? text : &empty);
    if (radix == 16) {
        if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
            s += 2;
    } else if (radix == 8) {
        if (s[0] == '0')
            ++s;
    } else if (radix == 0) {
        // Detection happens before the sign is read, so "-0x10" counts as decimal and stops at the
        // x with the value 0.
        if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            radix = 16;
            s += 2;
        } else if (s[0] == '0') {
            radix = 8;
            ++s;
        } else {
            radix = 10;
        }
    } else if (radix < 2) {
        radix = 2;
    } else if (radix > 36) {
        radix = 36;
    }
    bool negative = false;
    // Only decimal text may carry a sign; in other radixes a sign ends the number at once.
    if (radix == 10 && (*s == '+' || *s == '-')) {
        negative = *s == '-';
        ++s;
    }
    U value = 0;
    for (;; ++s) {
        int digit;
        if (*s >= '0' && *s <= '9')
            digit = *s - '0';
        else if (*s >= 'A' && *s <= 'Z')
            digit = *s - 'A' + 10;
        else if (*s >= 'a' && *s <= 'z')
            digit = *s - 'a' + 10;
        else
            break;
        if (digit >= radix)
            break;
        value = value * static_cast<U>(radix) + static_cast<U>(digit);
    }
    if (end)
        *end = s;
    // Negative input returns as its two's complement bits, which the signed callers cast back:
    // "-3" becomes 0xFFFFFFFD and then -3.
    return negative ? U(0) - value : value;
}

// Reads sign, digits, fraction and exponent in that order, each part optional. Names such as "inf"
// are not recognised and give 0.
template <class C> double strToDouble(const C* text, const C** end)
{
    static const C empty = 0;
    const C* s = skipBlanks(text ? text : &empty);
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    double sum = 0;
    while (*s >= '0' && *s <= '9')
        sum = sum * 10 + (*s++ - '0');
    double fraction = 0;
    if (*s == '.') {
        ++s;
        double factor = 0.1;
        while (*s >= '0' && *s <= '9') {
            fraction += (*s++ - '0') * factor;
            factor *= 0.1;
        }
    }
    double value = fraction + sum;
    if (negative)
        value = -value;
    if (*s == 'e' || *s == 'E') {
        ++s;
        // strToUnsigned would skip blanks, so "1e 5" would take the 5 as its exponent. The test
        // stops that; the e itself stays consumed.
        if (!(*s == ' ' || (*s >= 9 && *s <= 13))) {
            const C* after = s;
            // The unsigned result cast to int32_t restores a negative exponent, so "2.5e-3"
            // multiplies by 10^-3. An e without digits gives exponent 0 and leaves the value as it
            // is.
            const int32_t exponent = static_cast<int32_t>(strToUnsigned<uint32_t>(s, 10, &after));
            s = after;
            value *= std::pow(10.0, exponent);
        }
    }
    if (end)
        *end = s;
    return value;
}

} // namespace

size_t JQVInt32ToStrA(int32_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return signedToStr(value, 32, buffer, size, radix, plus, minimumDigits);
}

size_t JQVUInt32ToStrA(uint32_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return intToStr(value, false, 32, buffer, size, radix, plus, minimumDigits);
}

size_t JQVInt64ToStrA(int64_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return signedToStr(value, 64, buffer, size, radix, plus, minimumDigits);
}

size_t JQVUInt64ToStrA(uint64_t value, char* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return intToStr(value, false, 64, buffer, size, radix, plus, minimumDigits);
}

size_t JQVInt32ToStrW(int32_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return signedToStr(value, 32, buffer, size, radix, plus, minimumDigits);
}

size_t JQVUInt32ToStrW(uint32_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return intToStr(value, false, 32, buffer, size, radix, plus, minimumDigits);
}

size_t JQVInt64ToStrW(int64_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return signedToStr(value, 64, buffer, size, radix, plus, minimumDigits);
}

size_t JQVUInt64ToStrW(uint64_t value, char16_t* buffer, size_t size, int radix, bool plus, int minimumDigits)
{
    return intToStr(value, false, 64, buffer, size, radix, plus, minimumDigits);
}

// Expects a finite value; doubleToStr handles NaN and infinity before calling. Returns how many
// digits were written, with a NUL behind them.
int JQVDoubleDigits(double value, char* work, int count, int* decimalPosition, bool* negative, bool significant)
{
    constexpr int kWork = JQV_DOUBLE_WORK_SIZE;
    *negative = value < 0;
    double integer = 0;
    double fraction = std::modf(std::fabs(value), &integer);
    int k = 0;
    int pos = 0;
    if (integer != 0) {
        // Integer digits come out lowest first, so they are written from the end of the work area
        // and then moved to its front. The largest double has 309 of them, which fits.
        int p = kWork;
        while (integer != 0 && p > 0) {
            const double f = std::modf(integer / 10, &integer);
            // Above 2^53 the quotient's fraction is inexact; a digit never exceeds 9.
            const int digit = static_cast<int>((f + 0.03) * 10);
            work[--p] = static_cast<char>('0' + (digit > 9 ? 9 : digit));
            ++k;
        }
        pos = kWork - p;
        std::memmove(work, work + p, static_cast<size_t>(pos));
    } else if (fraction > 0) {
        // Each leading zero of a pure fraction lowers k instead of taking a digit: 0.05 becomes
        // 0.5 with k = -1.
        while (fraction * 10 < 1) {
            fraction *= 10;
            --k;
        }
    }

    if (count > 310)
        count = 310;
    // Index of the first digit not kept, which decides the rounding. For digits after the point, k
    // adds the integer digits: 12.34 with one place gives last = 3.
    int last = significant ? count : count + k;
    // The value is too small to reach even the rounding digit. With two places 0.0001 has k = -3
    // and last = -1; the position -2 makes the caller print 0.00.
    if (last < 0) {
        work[0] = 0;
        *decimalPosition = -count;
        return 0;
    }
    while (pos <= last && pos < kWork) {
        double digit = 0;
        fraction = std::modf(fraction * 10, &digit);
        work[pos++] = static_cast<char>('0' + static_cast<int>(digit));
    }
    // The area is full before the rounding digit is reached, so the digits are returned unrounded
    // and fewer than asked for.
    if (last >= kWork) {
        work[kWork - 1] = 0;
        *decimalPosition = k;
        return kWork - 1;
    }
    // Round half up at the last position.
    work[last] = static_cast<char>(work[last] + 5);
    // Adding 5 pushes a digit of 5 or more past '9', and the carry then moves left through any
    // nines.
    int i = last;
    while (i > 0 && work[i] > '9') {
        work[i] = '0';
        ++work[--i];
    }
    if (work[0] > '9') {
        // The carry ran past the first digit: 1 followed by zeros, one place higher.
        work[0] = '1';
        for (int z = 1; z <= last; ++z)
            work[z] = '0';
        ++k;
        // After a carry the integer part is one digit longer, so a fixed count of places needs one
        // more digit: 99.9 with no places becomes "100" with k = 3. A significant count stays as
        // asked.
        if (!significant && last < kWork - 1)
            ++last;
    }
    work[last] = 0;
    *decimalPosition = k;
    return last;
}

size_t JQVDoubleToStrA(
    double value, char* buffer, size_t size, int precision, bool general, bool exponent, bool upper, bool alternate)
{
    return doubleToStr(value, buffer, size, precision, general, exponent, upper, alternate);
}

size_t JQVDoubleToStrW(
    double value, char16_t* buffer, size_t size, int precision, bool general, bool exponent, bool upper, bool alternate)
{
    return doubleToStr(value, buffer, size, precision, general, exponent, upper, alternate);
}

// The signed readers parse unsigned and reinterpret the bits, so "FFFFFFFF" in radix 16 gives -1
// here.
int32_t JQVStrToInt32A(const char* text, int radix, const char** end)
{
    return static_cast<int32_t>(strToUnsigned<uint32_t>(text, radix, end));
}

uint32_t JQVStrToUInt32A(const char* text, int radix, const char** end)
{
    return strToUnsigned<uint32_t>(text, radix, end);
}

int64_t JQVStrToInt64A(const char* text, int radix, const char** end)
{
    return static_cast<int64_t>(strToUnsigned<uint64_t>(text, radix, end));
}

uint64_t JQVStrToUInt64A(const char* text, int radix, const char** end)
{
    return strToUnsigned<uint64_t>(text, radix, end);
}

int32_t JQVStrToInt32W(const char16_t* text, int radix, const char16_t** end)
{
    return static_cast<int32_t>(strToUnsigned<uint32_t>(text, radix, end));
}

uint32_t JQVStrToUInt32W(const char16_t* text, int radix, const char16_t** end)
{
    return strToUnsigned<uint32_t>(text, radix, end);
}

int64_t JQVStrToInt64W(const char16_t* text, int radix, const char16_t** end)
{
    return static_cast<int64_t>(strToUnsigned<uint64_t>(text, radix, end));
}

uint64_t JQVStrToUInt64W(const char16_t* text, int radix, const char16_t** end)
{
    return strToUnsigned<uint64_t>(text, radix, end);
}

double JQVStrToDoubleA(const char* text, const char** end)
{
    return strToDouble(text, end);
}

double JQVStrToDoubleW(const char16_t* text, const char16_t** end)
{
    return strToDouble(text, end);
}

bool JQVIsSpaceA(int ch)
{
    // Only the low byte counts, so a negative, sign-extended char is classified by its byte value.
    const int c = ch & 0xFF;
    return c == ' ' || (c >= 9 && c <= 13);
}

bool JQVIsSpaceW(char16_t ch)
{
    // The full 16 bits are compared, so U+0120 is no space although its low byte is 0x20.
    return ch == ' ' || (ch >= 9 && ch <= 13);
}
