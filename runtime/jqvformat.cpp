/*
 * Expands printf-style format strings into 8-bit or UTF-16 buffers from one template engine. A
 * state machine walks the format a character at a time, collects flags, width, precision and size
 * in a Conversion, and on the type letter fetches the argument and renders it. Rendered pieces
 * pass through an emit step that pads them, then into Output, which writes what fits and goes on
 * counting after the buffer is full. The public functions are thin entries to that engine, and
 * their result tells the caller either the length written or the room needed.
 */
#include "runtime/jqvformat.h"

#include "runtime/jqvbuffer.h"
#include "runtime/jqvencoding.h"
#include "runtime/jqvnumconv.h"

#include <climits>

namespace {

// Parser states, in the column order of kTransitions, so the order here and the table must change
// together. Invalid has no column because run() returns as soon as it is reached.
enum State
{
    Normal,
    Percent,
    Flag,
    Width,
    Dot,
    Precision,
    Size,
    Type,
    Invalid
};
// Character classes, in the row order of kTransitions. Zero is separate from the other digits
// because it is a flag right after the percent sign or another flag, but a digit once a width or
// precision has begun.
enum CharClass
{
    ClassOther,
    ClassPercent,
    ClassDot,
    ClassStar,
    ClassZero,
    ClassDigit,
    ClassFlag,
    ClassSize,
    ClassType
};

// Rows: character class; columns: current state (Normal .. Type).
constexpr State kTransitions[9][8] = {
    /* other   */ { Normal, Invalid, Invalid, Invalid, Invalid, Invalid, Invalid, Normal },
    /* percent */ { Percent, Normal, Invalid, Invalid, Invalid, Invalid, Invalid, Percent },
    /* dot     */ { Normal, Dot, Dot, Dot, Invalid, Invalid, Invalid, Normal },
    /* star    */ { Normal, Width, Width, Invalid, Precision, Invalid, Invalid, Normal },
    /* zero    */ { Normal, Flag, Flag, Width, Precision, Precision, Invalid, Normal },
    /* digit   */ { Normal, Width, Width, Width, Precision, Precision, Invalid, Normal },
    /* flag    */ { Normal, Flag, Flag, Invalid, Invalid, Invalid, Invalid, Normal },
    /* size    */ { Normal, Size, Size, Size, Size, Size, Size, Normal },
    /* type    */ { Normal, Type, Type, Type, Type, Type, Type, Normal },
};

// Sorts a format character into its table row. Letters without a case fall to ClassOther, which is
// plain text outside a conversion and ends the run inside one.
template <class C> CharClass classOf(C c)
{
    // The range test must come before the narrowing cast: the unit 0x0125 would otherwise become
    // 0x25 and pass for a percent sign. Negative 8-bit characters also leave here, as they compare
    // below the space.
    if (c < ' ' || c > 'x')
        return ClassOther;
    switch (static_cast<char>(c)) {
    case '%': return ClassPercent;
    case '.': return ClassDot;
    case '*': return ClassStar;
    case '0': return ClassZero;
    case ' ':
    case '#':
    case '+':
    case '-': return ClassFlag;
    case 'F':
    case 'I':
    case 'L':
    case 'N':
    case 'h':
    case 'l':
    case 'w': return ClassSize;
    case 'A':
    case 'C':
    case 'E':
    case 'G':
    case 'S':
    case 'X':
    case 'Z':
    case 'a':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'i':
    case 'o':
    case 'p':
    case 's':
    case 'u':
    case 'x': return ClassType;
    default: return c >= '1' && c <= '9' ? ClassDigit : ClassOther;
    }
}

// Cap for widths and precisions spelled out in the format. From a value at the cap, one more digit
// gives at most 167772169, which still fits an int.
constexpr int kMaxField = 1 << 24;
// Most digits an integer conversion produces; a larger precision is reduced to this.
constexpr int kDigitArea = 512;

// Bounded writer that keeps two totals: pos is the cells filled, count the length of the whole
// text whether or not it fitted. While writing is true, pos stays below size, so there is room for
// the terminator. Once writing turns false it stays false, so later short pieces can't land behind
// a gap.
template <class C> struct Output
{
    C* buffer;
    size_t size;
    size_t pos = 0;
    size_t count = 0;
    bool writing;

    Output(C* b, size_t s)
        : buffer(b)
        , size(s)
        , writing(b && s > 0)
    {
    }

    void stop()
    {
        if (writing) {
            buffer[pos] = 0;
            writing = false;
        }
    }

    // Stores a character only if a cell remains after it for the terminator. The count grows in
    // either case, since the result must cover the full text.
    void put(C c)
    {
        if (writing) {
            if (pos + 1 < size)
                buffer[pos++] = c;
            else
                stop();
        }
        ++count;
    }

    void fill(C c, long n)
    {
        for (long i = 0; i < n; ++i)
            put(c);
    }

    // Text of the engine's own width: only whole.
    template <class S> void putWhole(const S* text, size_t n)
    {
        if (writing) {
            if (pos + n < size) {
                // Going through the unsigned type keeps an 8-bit character above 0x7F from being
                // sign-extended when C is wider.
                for (size_t i = 0; i < n; ++i)
                    buffer[pos + i] = static_cast<C>(static_cast<std::make_unsigned_t<S>>(text[i]));
                pos += n;
            } else {
                stop();
            }
        }
        count += n;
    }

    // Text converted while written, as far as the room allows; convert follows the buffer
    // convention and units is the length of the whole converted text.
    template <class Convert> void putConverted(Convert convert, size_t units)
    {
        if (writing) {
            const size_t room = size - pos;
            const size_t r = convert(buffer + pos, room);
            if (r < room) {
                pos += r;
            } else {
                pos += room - 1;
                buffer[pos] = 0;
                writing = false;
            }
        }
        count += units;
    }

    // Ends the text and returns its length if everything fitted, otherwise the size needed with
    // the terminator. For size 4, "abc" returns 3, while "abcd" leaves "abc" and returns 5. A
    // caller detects truncation by a result not below size; without a buffer, the result is the
    // size to allocate.
    size_t finish()
    {
        if (writing) {
            buffer[pos] = 0;
            return count;
        }
        return count + 1;
    }
};

// What has been read of the current conversion, reset at each percent sign. A precision of -1
// means none was given, which differs from the 0 that a bare dot sets.
struct Conversion
{
    bool space = false;
    bool alternate = false;
    bool plus = false;
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    bool isShort = false;
    bool isLong = false;
    bool is64 = false;
    bool wide = false;
};

// Length of an 8-bit text limited to a number of characters (UTF-8 characters when utf8).
size_t limitedLength8(const char* text, int precision, bool utf8)
{
    size_t n = 0;
    if (!utf8) {
        while ((precision < 0 || n < static_cast<size_t>(precision)) && text[n])
            ++n;
        return n;
    }
    const size_t total = JQVTextLength(text);
    for (int chars = 0; n < total && (precision < 0 || chars < precision); ++chars) {
        char16_t units[2];
        size_t produced;
        n += JQVDecodeUtf8Char(reinterpret_cast<const unsigned char*>(text) + n, total - n, units, &produced);
    }
    return n;
}

// Counts UTF-16 units, so a surrogate pair uses up two of the precision. The limit is tested
// before the unit is read.
size_t limitedLength16(const char16_t* text, int precision)
{
    size_t n = 0;
    while ((precision < 0 || n < static_cast<size_t>(precision)) && text[n])
        ++n;
    return n;
}

// One engine serves one format call, because its Output carries position and count from start to
// end. C is the output unit; the size of C decides which texts are copied and which are converted.
template <class C> class Engine
{
public:
    Engine(C* buffer, size_t size)
        : m_out(buffer, size)
    {
    }

    // The argument list is taken by reference so that each helper leaves it at the next argument.
    // An invalid sequence ends the run and keeps the text so far: "a%5%b" gives "a", since a
    // percent sign can't follow a width.
    size_t run(const C* format, va_list& ap)
    {
        if (!format)
            return m_out.finish();
        State state = Normal;
        for (size_t i = 0; format[i]; ++i) {
            const C c = format[i];
            const State next = kTransitions[classOf(c)][state];
            switch (next) {
            case Normal: m_out.put(c); break;
            // Starting afresh here keeps flags of an earlier conversion from leaking into this
            // one. A second percent sign leads back to Normal, which prints it.
            case Percent: m_conv = Conversion(); break;
            case Flag: applyFlag(c); break;
            case Width:
                if (c == '*') {
                    const int w = va_arg(ap, int);
                    // A negative width argument means left alignment with its absolute value, and
                    // an earlier minus flag is kept. INT_MIN has no positive counterpart in int,
                    // so it is replaced by the cap.
                    m_conv.left = m_conv.left || w < 0;
                    m_conv.width = w == INT_MIN ? kMaxField : (w < 0 ? -w : w);
                } else {
                    m_conv.width = accumulate(m_conv.width, c);
                }
                break;
            // Makes "%.f" the same as "%.0f", and gives following digits a start value of 0
            // instead of -1.
            case Dot: m_conv.precision = 0; break;
            case Precision:
                if (c == '*') {
                    const int p = va_arg(ap, int);
                    // A negative precision argument counts as not given, so the default of the
                    // type applies.
                    m_conv.precision = p < 0 ? -1 : p;
                } else {
                    m_conv.precision = accumulate(m_conv.precision, c);
                }
                break;
            case Size:
                if (c == 'I' && !applyI(format, i)) {
                    // A bare I before anything but an integer conversion is plain text.
                    m_out.put(c);
                    // The percent sign and flags read so far are dropped and parsing restarts as
                    // plain text: "%Iq" prints "Iq". The continue is needed to keep the assignment
                    // below from setting Size.
                    state = Normal;
                    continue;
                }
                applySize(c);
                break;
            case Type: convert(static_cast<char>(c), ap); break;
            case Invalid: return m_out.finish();
            }
            state = next;
        }
        return m_out.finish();
    }

private:
    static int accumulate(int value, C digit)
    {
        const int v = value * 10 + (digit - '0');
        return v > kMaxField ? kMaxField : v;
    }

    void applyFlag(C c)
    {
        switch (c) {
        case ' ': m_conv.space = true; break;
        case '#': m_conv.alternate = true; break;
        case '+': m_conv.plus = true; break;
        case '-': m_conv.left = true; break;
        case '0': m_conv.zero = true; break;
        default: break;
        }
    }

    // Looks ahead for 64, 32 or an integer type letter and returns false if none follows. The
    // index is moved past the two digits, because a digit in state Size would end the run. A type
    // letter is left in place for the main loop to handle.
    bool applyI(const C* format, size_t& i)
    {
        const C a = format[i + 1];
        // The second character is read only if the first isn't the terminator, which keeps the
        // look-ahead inside the format.
        const C b = a ? format[i + 2] : C(0);
        if (a == '6' && b == '4') {
            m_conv.is64 = true;
            i += 2;
            return true;
        }
        if (a == '3' && b == '2') {
            m_conv.is64 = false;
            i += 2;
            return true;
        }
        if (a == 'd' || a == 'i' || a == 'o' || a == 'u' || a == 'x' || a == 'X') {
            m_conv.is64 = true;
            return true;
        }
        return false;
    }

    void applySize(C c)
    {
        switch (c) {
        case 'h': m_conv.isShort = true; break;
        case 'l':
            // Only a second l selects 64 bits; a single one leaves integers at 32 bits and
            // otherwise marks text as wide.
            if (m_conv.isLong)
                m_conv.is64 = true;
            m_conv.isLong = true;
            m_conv.wide = true;
            break;
        case 'w': m_conv.wide = true; break;
        default: break;
        }
    }

    void convert(char type, va_list& ap)
    {
        switch (type) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'p': convertInteger(type, ap); break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
        case 'a':
        case 'A': convertDouble(type, va_arg(ap, double)); break;
        case 'c':
        case 'C': convertChar(type, ap); break;
        case 's':
        case 'S': convertString(type, ap); break;
        case 'Z': convertCounted(va_arg(ap, const void*)); break;
        default: break;
        }
    }

    // Reduces the argument to a magnitude and a sign, then builds the digits from the right. The
    // argument is fetched with the width the size prefix names, so a mismatch would also misplace
    // the arguments after it.
    void convertInteger(char type, va_list& ap)
    {
        const bool isSigned = type == 'd' || type == 'i';
        uint64_t value;
        bool negative = false;
        if (type == 'p') {
            value = reinterpret_cast<uintptr_t>(va_arg(ap, const void*));
            // Pointers get 16 digits with leading zeros and upper-case letters: 0xABC prints as
            // 0000000000000ABC.
            m_conv.precision = 16;
        } else if (m_conv.is64) {
            const auto raw = va_arg(ap, unsigned long long);
            value = raw;
            if (isSigned && static_cast<long long>(raw) < 0) {
                negative = true;
                // Negating as unsigned also works for the smallest 64-bit value, whose magnitude
                // doesn't fit the signed type.
                value = 0 - value;
            }
        } else {
            const unsigned raw = va_arg(ap, unsigned);
            if (m_conv.isShort) {
                // The argument arrives promoted to int, and only its low 16 bits count: 65535
                // prints as -1 with "%hd" and as 65535 with "%hu".
                value = static_cast<uint16_t>(raw);
                if (isSigned && static_cast<int16_t>(raw) < 0) {
                    negative = true;
                    value = static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int16_t>(raw)));
                }
            } else {
                value = raw;
                if (isSigned && static_cast<int32_t>(raw) < 0) {
                    negative = true;
                    value = static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int32_t>(raw)));
                }
            }
        }

        const unsigned radix = type == 'o' ? 8 : (type == 'x' || type == 'X' || type == 'p') ? 16 : 10;
        const char* alphabet = type == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        int precision = m_conv.precision;
        // A precision overrides zero padding for integers: "%08.3d" of 5 gives five spaces and
        // "005".
        if (precision >= 0)
            m_conv.zero = false;
        if (precision > kDigitArea)
            precision = kDigitArea;

        // One spare cell in front for the octal "0" of the alternate form.
        char area[kDigitArea + 1];
        int pos = kDigitArea + 1;
        int made = 0;
        // Without a precision, at least one digit is made so that 0 prints as "0". With precision
        // 0, the value 0 makes no digits at all.
        const int minimum = precision < 0 ? 1 : precision;
        for (uint64_t v = value; (v != 0 || made < minimum) && made < kDigitArea; ++made) {
            area[--pos] = alphabet[v % radix];
            v /= radix;
        }
        // Adds a leading 0 only where there is none: 8 becomes "010" and 0 stays "0". The test for
        // made == 0 comes first because pos is then still one past the end of area.
        if (type == 'o' && m_conv.alternate && (made == 0 || area[pos] != '0'))
            area[--pos] = '0';

        char prefix[2];
        size_t prefixLength = 0;
        if (isSigned) {
            signPrefix(negative, prefix, prefixLength);
        } else if (m_conv.alternate && value != 0 && (type == 'x' || type == 'X' || type == 'p')) {
            prefix[0] = '0';
            prefix[1] = type == 'x' ? 'x' : 'X';
            prefixLength = 2;
        }
        emitNarrow(prefix, prefixLength, area + pos, static_cast<size_t>(kDigitArea + 1 - pos));
    }

    // Shared by integers and floating point. The sign is kept apart from the digits so that zero
    // padding can go between them; plus wins over space.
    void signPrefix(bool negative, char* prefix, size_t& prefixLength)
    {
        if (negative)
            prefix[prefixLength++] = '-';
        else if (m_conv.plus)
            prefix[prefixLength++] = '+';
        else if (m_conv.space)
            prefix[prefixLength++] = ' ';
    }

    // Formats into a local text, then splits off the minus sign for emit(): with "%07.2f", -1.5
    // becomes "-001.50". Zero padding survives a precision here, unlike for integers.
    void convertDouble(char type, double value)
    {
        char text[512];
        const bool general = type == 'g' || type == 'G';
        const bool exponent = type == 'e' || type == 'E';
        const bool upper = type == 'A' || type == 'E' || type == 'G';
        int precision = m_conv.precision < 0 ? 6 : m_conv.precision;
        if (general && precision == 0)
            precision = 1;
        size_t n = JQVDoubleToStrA(value, text, sizeof text, precision, general, exponent, upper, m_conv.alternate);
        // A result not below the size of text means it was cut, so only the characters before the
        // terminator are used.
        if (n >= sizeof text)
            n = sizeof text - 1;
        const char* digits = text;
        const bool negative = text[0] == '-';
        if (negative) {
            ++digits;
            --n;
        }
        char prefix[2];
        size_t prefixLength = 0;
        signPrefix(negative, prefix, prefixLength);
        emitNarrow(prefix, prefixLength, digits, n);
    }

    // Lower-case c means the engine's own width and upper-case C the other one; h forces 8-bit and
    // l or w forces wide where that differs from the default. The length is passed as 1, so a zero
    // character is output and counted too.
    void convertChar(char type, va_list& ap)
    {
        const int raw = va_arg(ap, int);
        bool wideChar;
        if constexpr (sizeof(C) == 2)
            wideChar = type == 'c' ? !m_conv.isShort : m_conv.wide;
        else
            wideChar = type == 'c' ? m_conv.wide : !m_conv.isShort;
        if (wideChar) {
            const char16_t ch = static_cast<char16_t>(raw);
            emitWide(&ch, 1, false);
        } else {
            const char ch = static_cast<char>(raw);
            emitText8(&ch, 1, false);
        }
    }

    // Picks the width as convertChar() does. "%#S" selects UTF-8 instead of the ANSI conversion
    // for the 8-bit side. A null text counts as empty but is still padded to the width.
    void convertString(char type, va_list& ap)
    {
        bool wideText;
        if constexpr (sizeof(C) == 2)
            wideText = type == 's' ? !m_conv.isShort : m_conv.wide;
        else
            wideText = type == 's' ? m_conv.wide : !m_conv.isShort;
        const bool utf8 = type == 'S' && m_conv.alternate;
        if (wideText) {
            const auto* text = va_arg(ap, const char16_t*);
            const size_t n = text ? limitedLength16(text, m_conv.precision) : 0;
            emitWide(text, n, utf8);
        } else {
            const auto* text = va_arg(ap, const char*);
            const size_t n = text ? limitedLength8(text, m_conv.precision, utf8) : 0;
            emitText8(text, n, utf8);
        }
    }

    // Takes a counted string, which needs no terminator, and ignores the precision. The wide form
    // holds its length in bytes, hence the division by 2.
    void convertCounted(const void* arg)
    {
        if (m_conv.wide) {
            const auto* counted = static_cast<const JQVCountedStringW*>(arg);
            const bool present = counted && counted->buffer;
            emitWide(present ? counted->buffer : nullptr, present ? counted->length / 2u : 0, false);
        } else {
            const auto* counted = static_cast<const JQVCountedStringA*>(arg);
            const bool present = counted && counted->buffer;
            emitText8(present ? counted->buffer : nullptr, present ? counted->length : 0, false);
        }
    }

    // Pads, writes the prefix and the text, and pads again, in the order of the flags.
    template <class Body> void emit(const char* prefix, size_t prefixLength, size_t textLength, Body body)
    {
        // The sum is signed so that a text longer than the width gives a negative pad, which adds
        // nothing, rather than a huge one.
        const long pad
            = static_cast<long>(m_conv.width) - static_cast<long>(prefixLength) - static_cast<long>(textLength);
        if (!m_conv.left && !m_conv.zero && pad > 0)
            m_out.fill(C(' '), pad);
        m_out.putWhole(prefix, prefixLength);
        if (m_conv.zero && !m_conv.left && pad > 0)
            m_out.fill(C('0'), pad);
        body();
        if (m_conv.left && pad > 0)
            m_out.fill(C(' '), pad);
    }

    // Digits and floating-point text, built in 8-bit characters (plain ASCII).
    void emitNarrow(const char* prefix, size_t prefixLength, const char* text, size_t n)
    {
        emit(prefix, prefixLength, n, [&] {
            if constexpr (sizeof(C) == 1) {
                m_out.putWhole(text, n);
            } else {
                m_out.putConverted([&](C* out, size_t room) { return JQVLatin1ToWide(out, room, text, n); }, n);
            }
        });
    }

    // Converting happens twice when the widths differ: a call without a buffer measures, as the
    // padding in front depends on the length, and a second call writes. Subtracting 1 removes the
    // terminator from the measured size; empty text skips the converter.
    void emitText8(const char* text, size_t n, bool utf8)
    {
        if constexpr (sizeof(C) == 1) {
            emit(nullptr, 0, n, [&] { m_out.putWhole(text, n); });
        } else {
            auto convert = [&](C* out, size_t room) {
                return utf8 ? JQVUtf8ToWide(out, room, text, n) : JQVAnsiToWide(out, room, text, n);
            };
            const size_t units = n ? convert(nullptr, 0) - 1 : 0;
            emit(nullptr, 0, units, [&] {
                if (n)
                    m_out.putConverted(convert, units);
            });
        }
    }

    // Counterpart of emitText8() for UTF-16 text. In the 8-bit engine the width therefore counts
    // converted bytes, not characters.
    void emitWide(const char16_t* text, size_t n, bool utf8)
    {
        if constexpr (sizeof(C) == 2) {
            emit(nullptr, 0, n, [&] { m_out.putWhole(text, n); });
        } else {
            auto convert = [&](C* out, size_t room) {
                return utf8 ? JQVWideToUtf8(out, room, text, n) : JQVWideToAnsi(out, room, text, n);
            };
            const size_t units = n ? convert(nullptr, 0) - 1 : 0;
            emit(nullptr, 0, units, [&] {
                if (n)
                    m_out.putConverted(convert, units);
            });
        }
    }

    Output<C> m_out;
    Conversion m_conv;
};

// Works on a copy, so the caller's list isn't advanced and can serve a second call after a
// measuring one. The copy is also a true va_list object for run() to bind to; a va_list parameter
// may have decayed to a pointer on platforms where the type is an array.
template <class C> size_t formatEngine(C* buffer, size_t size, const C* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    Engine<C> engine(buffer, size);
    const size_t result = engine.run(format, ap);
    va_end(ap);
    return result;
}

} // namespace

size_t JQVFormatEngineW(char16_t* buffer, size_t size, const char16_t* format, va_list args)
{
    return formatEngine(buffer, size, format, args);
}

size_t JQVFormatEngineA(char* buffer, size_t size, const char* format, va_list args)
{
    return formatEngine(buffer, size, format, args);
}

// Argument types must match the format, since nothing but the format tells the engine what to
// fetch; a 64-bit integer needs ll, I64 or I.
size_t JQVFormatW(char16_t* buffer, size_t size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t result = JQVFormatEngineW(buffer, size, format, args);
    va_end(args);
    return result;
}

size_t JQVFormatA(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t result = JQVFormatEngineA(buffer, size, format, args);
    va_end(args);
    return result;
}

// The caller started the list and still has to end it.
size_t JQVVFormatW(char16_t* buffer, size_t size, const char16_t* format, va_list args)
{
    return JQVFormatEngineW(buffer, size, format, args);
}

size_t JQVVFormatA(char* buffer, size_t size, const char* format, va_list args)
{
    return JQVFormatEngineA(buffer, size, format, args);
}
