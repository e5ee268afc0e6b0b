/*
 * Converts text and bytes between 8-bit, UTF-8, UTF-16 and UTF-32 forms and between plain and hex,
 * Base64, URL, XML and C-escaped forms. The exported functions at the end mostly pick a template
 * from the anonymous namespace by their argument types and flags. The text-producing templates
 * settle the input length first, then feed a JQVUnitWriter unit by unit and return its finish();
 * hexEncode and systemConvert handle the output buffer themselves. The byte decoders for hex and
 * Base64 keep counting past the end of the buffer, so a call with a null buffer measures. Lasting
 * state is limited to constant tables.
 */
#include "runtime/jqvencoding.h"

#include "runtime/jqvbuffer.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvsystemfunctions.h"
#include "runtime/jqvsystemtable.h"

#include <climits>

namespace {

// Indexed by a four-bit value; the upper-case letters fix the look of hex, percent and \x output
// alike.
constexpr char kHex[] = "0123456789ABCDEF";
// The position of a character is its six-bit value, for encoding directly and for decoding through
// Base64Table.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Differs from kBase64 in the last two characters alone: - and _ are unreserved in URLs, while +
// and / are not.
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Lies outside the digit values 0 to 63, so it can't be mistaken for a decoded digit.
constexpr uint8_t kInvalid = 0xFF;

// Replaces null with a pointer to a static zero unit, so measuring it up to the NUL gives length
// 0. The unit is static because the pointer is used after this function has returned.
template <class C> const C* orEmpty(const C* text)
{
    static const C empty = 0;
    return text ? text : &empty;
}

// An explicit count is taken as it is, so NULs inside the counted text are part of the input. Call
// it after orEmpty, since measuring reads through the pointer.
template <class C> size_t measured(const C* text, size_t count)
{
    return count == JQV_COUNT_ALL ? JQVTextLength(text) : count;
}

// The system calls take int lengths. A plain cast of a huge size could come out negative, and -1
// already means "up to the NUL" there.
int clampInt(size_t n)
{
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// First half of a surrogate pair, which carries the upper ten bits of a supplementary character.
bool isHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// Second half of a surrogate pair, which carries the lower ten bits.
bool isLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// UTF-8 continuation bytes have the bit form 10xxxxxx.
bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Starts at index 1 because s[0] is the lead byte, which the caller has tested. The caller must
// also have checked that n bytes are available.
bool allContinuations(const unsigned char* s, size_t n)
{
    for (size_t i = 1; i < n; ++i) {
        if (!isContinuation(s[i]))
            return false;
    }
    return true;
}

// Accepts both letter cases and gives -1 for any other character, so callers can tell a bad digit
// from a real 0.
int hexValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

// Digit value for the decoders that read any other character as 0.
int hexDigitOrZero(unsigned c)
{
    const int v = hexValue(c);
    return v < 0 ? 0 : v;
}

// The mask keeps the result within 0 to 255, also for a negative char: -23 gives 233. Base64Table
// is indexed with it, so this range matters.
template <class C> unsigned lowByte(C c)
{
    return static_cast<unsigned>(c) & 0xFF;
}

// The system's conversion with its conventions: on success the count written (the terminator
// included when measuring to the NUL), and on a full buffer its last cell terminated and the
// size needed; any other failure falls back to the byte-per-character conversion.
template <class In, class Out, class Call, class Fallback>
size_t systemConvert(Out* out, size_t size, const In* text, size_t count, Call call, Fallback fallback)
{
    const bool toNul = count == JQV_COUNT_ALL;
    // -1 makes the system call measure the input itself and include the terminator in its result;
    // an explicit count gives a result without one.
    const int inCount = toNul ? -1 : clampInt(count);
    if (!out || size == 0) {
        const int required = call(text, inCount, nullptr, 0);
        // Both forms report the size with terminator: for "abc" the call gives 4 when measuring to
        // the NUL, and 3 plus 1 when given the count 3.
        if (required > 0)
            return toNul ? static_cast<size_t>(required) : static_cast<size_t>(required) + 1;
        return fallback(out, size, text, count);
    }
    const int written = call(text, inCount, out, clampInt(size));
    if (written > 0) {
        const size_t n = static_cast<size_t>(written);
        // The terminator is already written and counted, so it's taken off the length: "abc" gives
        // 4 written and 3 returned.
        if (toNul)
            return n - 1;
        // With an explicit count the call writes no terminator, so one is added here if a cell is
        // left.
        if (n < size) {
            out[n] = 0;
            return n;
        }
        // The text filled the buffer exactly. Its last unit gives way to the terminator and the
        // needed size is returned: 5 units in a buffer of 5 return 6, which the caller sees is not
        // below the size it passed.
        out[size - 1] = 0;
        return n + 1;
    }
    // The error code is read straight after the failed call, before the measuring call below can
    // replace it.
    if (JQVGetLastError() == JQV_ERROR_INSUFFICIENT_BUFFER) {
        out[size - 1] = 0;
        const int required = call(text, inCount, nullptr, 0);
        return toNul ? static_cast<size_t>(required) : static_cast<size_t>(required) + 1;
    }
    // Failures other than a short buffer end here, so the caller still gets a result by the fixed
    // byte rule.
    return fallback(out, size, text, count);
}

// Copies one input unit to one output unit. Going to bytes, a unit above 0xFF has no Latin-1 form
// and becomes "?"; going to wide, the cast to unsigned char keeps 0xE9 at 0x00E9 instead of
// sign-extending it.
template <class Out, class In> size_t byteConvert(Out* out, size_t size, const In* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<Out> writer(out, size);
    for (size_t i = 0; i < count; ++i) {
        unsigned v;
        if constexpr (sizeof(In) == 1)
            v = static_cast<unsigned char>(text[i]);
        else
            v = text[i] <= 0xFF ? text[i] : '?';
        writer.put(static_cast<Out>(v));
    }
    return writer.finish();
}

// Reads the decoded bytes of a URL-encoded text one at a time.
template <class C> struct UrlByteReader
{
    const C* text;
    size_t count;
    size_t pos = 0;

    // Returns false only at the end of the input; otherwise it stores one byte and moves pos by
    // one unit, or by three for a valid escape.
    bool next(unsigned char& byte)
    {
        if (pos >= count)
            return false;
        const unsigned c = lowByte(text[pos]);
        if (c == '+') {
            byte = ' ';
            ++pos;
            return true;
        }
        // pos + 2 < count makes sure both digits lie inside the input: in "%41" with count 3 the
        // test is 2 < 3, while "%4" fails it and its "%" is copied.
        if (c == '%' && pos + 2 < count && text[pos + 1] && text[pos + 2]) {
            const int hi = hexValue(lowByte(text[pos + 1]));
            const int lo = hexValue(lowByte(text[pos + 2]));
            // An escape that is not two hexadecimal digits stays as it stands.
            if (hi >= 0 && lo >= 0) {
                byte = static_cast<unsigned char>(hi * 16 + lo);
                pos += 3;
                return true;
            }
        }
        // For a bad escape only the "%" is taken here, and the units after it are read afresh:
        // "%zz" gives "%", "z", "z".
        byte = static_cast<unsigned char>(c);
        ++pos;
        return true;
    }
};

// Writes the decoded bytes as they are, without checking that they form valid UTF-8.
template <class In> size_t urlDecodeToBytes(char* out, size_t size, const In* text, size_t count)
{
    text = orEmpty(text);
    UrlByteReader<In> reader { text, measured(text, count) };
    JQVUnitWriter<char> writer(out, size);
    unsigned char b;
    while (reader.next(b))
        writer.put(static_cast<char>(b));
    return writer.finish();
}

// Decodes the escapes to bytes and those bytes as UTF-8. A character may be spread over several
// escapes, so the bytes pass through a small sliding window: "%C3%A9" fills it with C3 A9 and
// gives the single unit 0x00E9.
template <class In> size_t urlDecodeToWide(char16_t* out, size_t size, const In* text, size_t count)
{
    text = orEmpty(text);
    UrlByteReader<In> reader { text, measured(text, count) };
    JQVUnitWriter<char16_t> writer(out, size);
    // Six bytes is the longest form JQVDecodeUtf8Char looks at, so a full window suffices for any
    // one character.
    unsigned char window[6];
    size_t filled = 0;
    bool more = true;
    for (;;) {
        // Refilled before each character; a window that is still short means the input has ended,
        // so a sequence cut off there is truly incomplete.
        while (more && filled < 6) {
            if (!reader.next(window[filled]))
                more = false;
            else
                ++filled;
        }
        if (filled == 0)
            break;
        char16_t units[2];
        size_t produced = 0;
        // At least one byte is used whenever the window isn't empty, which guarantees that the
        // loop ends.
        const size_t used = JQVDecodeUtf8Char(window, filled, units, &produced);
        writer.put(units, produced);
        // Moves the unused bytes to the front: with 6 filled and 2 used, 4 remain and the next
        // round reads up to 2 more.
        for (size_t i = used; i < filled; ++i)
            window[i - used] = window[i];
        filled -= used;
    }
    return writer.finish();
}

bool isUnreserved(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
        || b == '_' || b == '~';
}

template <class Out> void urlEncodeByte(JQVUnitWriter<Out>& writer, unsigned char b)
{
    if (isUnreserved(b)) {
        writer.put(static_cast<Out>(b));
        return;
    }
    // The escape goes to the writer in one call so that a full buffer can't split it. A blank,
    // 0x20, becomes "%20".
    const char escape[3] = { '%', kHex[b >> 4], kHex[b & 15] };
    writer.put(escape, 3);
}

template <class Out> size_t urlEncodeBytes(Out* out, size_t size, const char* bytes, size_t count)
{
    bytes = orEmpty(bytes);
    count = measured(bytes, count);
    JQVUnitWriter<Out> writer(out, size);
    for (size_t i = 0; i < count; ++i)
        urlEncodeByte(writer, static_cast<unsigned char>(bytes[i]));
    return writer.finish();
}

// Escapes the UTF-8 bytes of each character, so 0x00E9 becomes "%C3%A9". The index moves by the
// units consumed, which is two for a surrogate pair.
template <class Out> size_t urlEncodeWide(Out* out, size_t size, const char16_t* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<Out> writer(out, size);
    for (size_t i = 0; i < count;) {
        char bytes[4];
        size_t produced = 0;
        i += JQVEncodeUtf8Char(text + i, count - i, bytes, &produced);
        for (size_t k = 0; k < produced; ++k)
            urlEncodeByte(writer, static_cast<unsigned char>(bytes[k]));
    }
    return writer.finish();
}

// With apos false a single quote is copied unchanged; the other four characters are replaced
// either way.
template <class C> size_t xmlEscape(C* out, size_t size, const C* text, size_t count, bool apos)
{
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<C> writer(out, size);
    for (size_t i = 0; i < count; ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '"': entity = "&quot;"; break;
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\'': entity = apos ? "&apos;" : nullptr; break;
        default: break;
        }
        if (entity)
            writer.put(entity, JQVTextLength(entity));
        else
            writer.put(text[i]);
    }
    return writer.finish();
}

// The length is checked first because counted text needn't end in a NUL, so comparing past left
// could read beyond the input.
template <class C> bool startsWithEntity(const C* p, size_t left, const char* entity)
{
    const size_t n = JQVTextLength(entity);
    if (left < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != C(entity[i]))
            return false;
    }
    return true;
}

// Works in one pass and doesn't look at its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". Names are matched by exact case, and numeric references such as "&#65;" are copied
// unchanged.
template <class C> size_t xmlUnescape(C* out, size_t size, const C* text, size_t count, bool apos)
{
    static const struct
    {
        const char* entity;
        char ch;
        // Marks the entity that is recognised only when the caller passes apos, mirroring
        // xmlEscape.
        bool aposOnly;
    } kEntities[] = { { "&lt;", '<', false }, { "&gt;", '>', false }, { "&amp;", '&', false }, { "&quot;", '"', false },
        { "&apos;", '\'', true } };
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<C> writer(out, size);
    for (size_t i = 0; i < count;) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& e : kEntities) {
                if ((!e.aposOnly || apos) && startsWithEntity(text + i, count - i, e.entity)) {
                    writer.put(C(e.ch));
                    i += JQVTextLength(e.entity);
                    replaced = true;
                    break;
                }
            }
        }
        // An ampersand that starts no accepted entity is copied alone, and the search goes on at
        // the next unit.
        if (!replaced)
            writer.put(text[i++]);
    }
    return writer.finish();
}

// Uses the short C escapes where the switch has one and \x with exactly two digits for other
// control characters and for < and >. Thus "<" becomes \x3C and the value 7 becomes \x07.
template <class C> size_t cEscape(C* out, size_t size, const C* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<C> writer(out, size);
    for (size_t i = 0; i < count; ++i) {
        const unsigned c = sizeof(C) == 1 ? static_cast<unsigned char>(text[i]) : static_cast<unsigned>(text[i]);
        char escape[4] = { '\\', 0, 0, 0 };
        // Length of the escape: 2 for the short form, 4 for \x and two digits, 0 to copy the unit
        // itself.
        size_t n = 2;
        switch (c) {
        case '\b': escape[1] = 'b'; break;
        case '\t': escape[1] = 't'; break;
        case '\n': escape[1] = 'n'; break;
        case '\v': escape[1] = 'v'; break;
        case '\f': escape[1] = 'f'; break;
        case '\r': escape[1] = 'r'; break;
        case '"':
        case '\'':
        case '\\': escape[1] = static_cast<char>(c); break;
        default:
            if (c < 32 || c == '<' || c == '>') {
                escape[1] = 'x';
                escape[2] = kHex[c >> 4];
                escape[3] = kHex[c & 15];
                n = 4;
            } else {
                n = 0;
            }
        }
        if (n)
            writer.put(escape, n);
        else
            writer.put(text[i]);
    }
    return writer.finish();
}

template <class C> size_t cUnescape(C* out, size_t size, const C* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<C> writer(out, size);
    for (size_t i = 0; i < count;) {
        if (text[i] != '\\') {
            writer.put(text[i++]);
            continue;
        }
        // A backslash with nothing after it, or with a NUL, has no escape to form and is copied.
        if (i + 1 >= count || text[i + 1] == 0) {
            writer.put(text[i++]);
            continue;
        }
        const C next = text[i + 1];
        C value;
        switch (next) {
        // Takes a single digit and no octal number: \012 gives a NUL followed by "1" and "2".
        case '0': value = 0; break;
        case 'a': value = 7; break;
        case 'b': value = 8; break;
        case 'f': value = 12; break;
        case 'n': value = 10; break;
        case 'r': value = 13; break;
        case 't': value = 9; break;
        case 'v': value = 11; break;
        case 'x':
            // Both digits must be inside the input, and exactly two are read, so \x412 is "A"
            // followed by "2". A character that is no hex digit counts as 0; with too few
            // characters left, \x gives a plain "x".
            if (i + 3 < count && text[i + 2] && text[i + 3]) {
                value
                    = static_cast<C>(hexDigitOrZero(lowByte(text[i + 2])) * 16 + hexDigitOrZero(lowByte(text[i + 3])));
                writer.put(value);
                i += 4;
                continue;
            }
            value = next;
            break;
        default: value = next;
        }
        writer.put(value);
        i += 2;
    }
    return writer.finish();
}

// Turns each three bytes into four characters. A last group of one byte, say "M", gives "TQ=="
// with padding and "TQ" without.
template <class C>
size_t base64Encode(
    C* out, size_t size, const void* data, size_t count, const char* alphabet, bool padding, bool lineBreaks)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Null data is treated as empty whatever count says.
    if (!bytes)
        count = 0;
    JQVUnitWriter<C> writer(out, size);
    size_t groups = 0;
    for (size_t i = 0; i < count; i += 3) {
        const size_t left = count - i;
        const unsigned b0 = bytes[i];
        // Bytes missing from the last group count as zero, which avoids reading past the data and
        // leaves the unused low bits of the last digit clear.
        const unsigned b1 = left > 1 ? bytes[i + 1] : 0;
        const unsigned b2 = left > 2 ? bytes[i + 2] : 0;
        char group[4] = { alphabet[b0 >> 2], alphabet[((b0 & 3) << 4) | (b1 >> 4)],
            alphabet[((b1 & 15) << 2) | (b2 >> 6)], alphabet[b2 & 63] };
        size_t n = 4;
        if (left == 1) {
            n = padding ? 4 : 2;
            group[2] = group[3] = '=';
        } else if (left == 2) {
            n = padding ? 4 : 3;
            group[3] = '=';
        }
        writer.put(group, n);
        // Sixteen groups make a line of 64 characters. The break also follows a last line that is
        // exactly full, so 48 bytes give 66 characters.
        if (lineBreaks && ++groups % 16 == 0)
            writer.put("\r\n", 2);
    }
    return writer.finish();
}

// Inverse of an alphabet: maps a byte to its six-bit value, or to kInvalid, "=" included. The
// alphabet must have at least 64 characters.
struct Base64Table
{
    uint8_t values[256];
    explicit Base64Table(const char* alphabet)
    {
        for (auto& v : values)
            v = kInvalid;
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
    }
};

// Decodes until the input ends or a character outside the alphabet turns up, and keeps the bytes
// completed so far. "TWE=" gives 77 and 97, "Ma", and then stops at "=". No terminator is added to
// the output.
template <class C> size_t base64Decode(void* out, size_t size, const C* text, size_t count, const Base64Table& table)
{
    text = orEmpty(text);
    count = measured(text, count);
    auto* bytes = static_cast<unsigned char*>(out);
    size_t produced = 0;
    // Counts a byte even if it no longer fits, so the return value is the full decoded size and
    // may exceed size.
    auto emit = [&](unsigned v) {
        if (bytes && produced < size)
            bytes[produced] = static_cast<unsigned char>(v);
        ++produced;
    };
    size_t i = 0;
    for (;;) {
        // Blanks and control characters are skipped only between groups of four, which is where
        // base64Encode puts its line breaks.
        while (i < count && text[i] >= 1 && text[i] <= 32)
            ++i;
        uint8_t s[4];
        for (int k = 0; k < 4; ++k) {
            const size_t at = i + static_cast<size_t>(k);
            // The end of the input and a NUL read as an invalid digit, so a short last group ends
            // the same way as a padded one.
            s[k] = (at < count && text[at] != 0) ? table.values[lowByte(text[at])] : kInvalid;
        }
        // The first byte needs six bits of one digit and two of the next, so a lone digit yields
        // nothing.
        if (s[0] == kInvalid || s[1] == kInvalid)
            break;
        emit(static_cast<unsigned>(s[0] << 2 | s[1] >> 4));
        if (s[2] == kInvalid)
            break;
        emit(static_cast<unsigned>((s[1] & 15) << 4 | s[2] >> 2));
        if (s[3] == kInvalid)
            break;
        emit(static_cast<unsigned>((s[2] & 3) << 6 | s[3]));
        i += 4;
        if (i >= count)
            break;
    }
    return produced;
}

// Built at the first call and shared afterwards; C++ makes the initialisation of a local static
// safe across threads.
const Base64Table& standardTable()
{
    static const Base64Table table(kBase64);
    return table;
}

const Base64Table& urlTable()
{
    static const Base64Table table(kBase64Url);
    return table;
}

template <class C> size_t hexEncode(C* out, size_t size, const void* data, size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes)
        count = 0;
    // Two digits a byte and the terminator: 3 bytes need 7 units.
    const size_t needed = 2 * count + 1;
    // Too small a buffer is left untouched and the needed size is returned. Success returns one
    // less, without the terminator, so a result below size means the text was written.
    if (!out || size < needed)
        return needed;
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<C>(kHex[bytes[i] >> 4]);
        out[2 * i + 1] = static_cast<C>(kHex[bytes[i] & 15]);
    }
    out[2 * count] = 0;
    return 2 * count;
}

// Reads digits in pairs, without skipping separators, up to the end or a NUL. An odd last digit is
// dropped and a character that is no hex digit counts as 0: "4G1" gives the single byte 0x40.
template <class C> size_t hexDecode(void* out, size_t size, const C* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    auto* bytes = static_cast<unsigned char*>(out);
    size_t produced = 0;
    for (size_t i = 0; i + 1 < count && text[i] && text[i + 1]; i += 2) {
        if (bytes && produced < size)
            bytes[produced] = static_cast<unsigned char>(
                hexDigitOrZero(lowByte(text[i])) * 16 + hexDigitOrZero(lowByte(text[i + 1])));
        ++produced;
    }
    return produced;
}

} // namespace

size_t JQVDecodeUtf8Char(const unsigned char* s, size_t avail, char16_t units[2], size_t* produced)
{
    *produced = 1;
    // Stands as the result for every malformed form below, unless a valid value replaces it.
    units[0] = '?';
    if (avail == 0) {
        *produced = 0;
        return 0;
    }
    const unsigned char b = s[0];
    if (b < 0x80) {
        units[0] = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0 && avail >= 2 && allContinuations(s, 2)) {
        const unsigned v = (b & 0x1Fu) << 6 | (s[1] & 0x3Fu);
        // An over-long form would smuggle ASCII past checks on the encoded text.
        if (v >= 0x80)
            units[0] = static_cast<char16_t>(v);
        // Both bytes are consumed even when the form was over-long, so it costs one "?" and not
        // two.
        return 2;
    }
    if ((b & 0xF0) == 0xE0 && avail >= 3 && allContinuations(s, 3)) {
        const unsigned v = (b & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
        // Leaves out over-long forms, below 0x800, and encoded surrogates; either becomes one "?".
        if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF))
            units[0] = static_cast<char16_t>(v);
        return 3;
    }
    if ((b & 0xF8) == 0xF0 && avail >= 4 && allContinuations(s, 4)) {
        const unsigned v = (b & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
        *produced = 2;
        if (v >= 0x10000 && v <= 0x10FFFF) {
            // Splits the value above 0x10000 into two ten-bit halves: 0x1F600 leaves 0xF600 and
            // gives 0xD83D and 0xDE00.
            units[0] = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else {
            // units[0] is still "?", so a value out of range gives two of them, matching the two
            // units already reported in produced.
            units[1] = '?';
        }
        return 4;
    }
    // Five- and six-byte forms lie outside Unicode; a complete one is swallowed whole as a single
    // "?".
    if ((b & 0xFC) == 0xF8 && avail >= 5 && allContinuations(s, 5))
        return 5;
    if ((b & 0xFE) == 0xFC && avail >= 6 && allContinuations(s, 6))
        return 6;
    // A stray continuation byte or a broken sequence costs one byte, and decoding resumes at the
    // next: E2 82 41 gives "?", "?", "A".
    return 1;
}

size_t JQVEncodeUtf8Char(const char16_t* text, size_t avail, char bytes[4], size_t* produced)
{
    if (avail == 0) {
        *produced = 0;
        return 0;
    }
    const char16_t c = text[0];
    if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
        *produced = 1;
        return 1;
    }
    if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        *produced = 2;
        return 1;
    }
    // Must come before the test for lone surrogates, which would also match the first half of a
    // pair. The units 0xD83D and 0xDE00 give 0x1F600 and the bytes F0 9F 98 80.
    if (isHigh(c) && avail >= 2 && isLow(text[1])) {
        const unsigned v = 0x10000 + ((c - 0xD800u) << 10) + (text[1] - 0xDC00u);
        bytes[0] = static_cast<char>(0xF0 | (v >> 18));
        bytes[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (v & 0x3F));
        *produced = 4;
        return 2;
    }
    // Half a pair has no valid UTF-8 form, so it becomes "?" and the unit after it is looked at on
    // its own.
    if (isHigh(c) || isLow(c)) {
        bytes[0] = '?';
        *produced = 1;
        return 1;
    }
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    *produced = 3;
    return 1;
}

// Uses the system's conversion for the default code page if the system table yields an entry, and
// Latin-1 otherwise. The same Latin-1 function is handed on as the fallback for a failed call.
size_t JQVAnsiToWide(char16_t* out, size_t size, const char* text, size_t count)
{
    auto fn = JQVSystemEntry(&JQVSystemTable::MultiByteToWideChar, &JQVSysMultiByteToWideChar);
    text = orEmpty(text);
    if (!fn)
        return JQVLatin1ToWide(out, size, text, count);
    return systemConvert(
        out, size, text, count,
        [fn](const char* in, int n, char16_t* o, int s) { return fn(JQV_CP_ACP, 0, in, n, o, s); }, &JQVLatin1ToWide);
}

// Counterpart of JQVAnsiToWide. The two null arguments leave the replacement character to the
// system's default and ask for no report of its use.
size_t JQVWideToAnsi(char* out, size_t size, const char16_t* text, size_t count)
{
    auto fn = JQVSystemEntry(&JQVSystemTable::WideCharToMultiByte, &JQVSysWideCharToMultiByte);
    text = orEmpty(text);
    if (!fn)
        return JQVWideToLatin1(out, size, text, count);
    return systemConvert(
        out, size, text, count,
        [fn](const char16_t* in, int n, char* o, int s) { return fn(JQV_CP_ACP, 0, in, n, o, s, nullptr, nullptr); },
        &JQVWideToLatin1);
}

size_t JQVLatin1ToWide(char16_t* out, size_t size, const char* text, size_t count)
{
    return byteConvert(out, size, text, count);
}

size_t JQVWideToLatin1(char* out, size_t size, const char16_t* text, size_t count)
{
    return byteConvert(out, size, text, count);
}

size_t JQVWideToUtf8(char* out, size_t size, const char16_t* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<char> writer(out, size);
    for (size_t i = 0; i < count;) {
        char bytes[4];
        size_t produced = 0;
        i += JQVEncodeUtf8Char(text + i, count - i, bytes, &produced);
        writer.put(bytes, produced);
    }
    return writer.finish();
}

size_t JQVUtf8ToWide(char16_t* out, size_t size, const char* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    JQVUnitWriter<char16_t> writer(out, size);
    for (size_t i = 0; i < count;) {
        // Runs of ASCII go straight through while they fit.
        if (bytes[i] < 0x80 && writer.writing && writer.count + 1 < size) {
            // Space left with one cell kept for the terminator: size 8 with 3 units written leaves
            // room for 4.
            const size_t room = size - 1 - writer.count;
            // Compares lengths before adding, so the end stays within the input as well as within
            // the buffer.
            const size_t end = count - i < room ? count : i + room;
            size_t k = i;
            char16_t* target = out + writer.count;
            while (k < end && bytes[k] < 0x80)
                *target++ = bytes[k++];
            // This path bypasses put(), so the writer's count has to be advanced by hand;
            // otherwise later units would overwrite the run.
            writer.count += k - i;
            i = k;
            continue;
        }
        char16_t units[2];
        size_t produced = 0;
        i += JQVDecodeUtf8Char(bytes + i, count - i, units, &produced);
        writer.put(units, produced);
    }
    return writer.finish();
}

// A value above 0xFFFF becomes a surrogate pair, passed on in one call so that it isn't split; a
// value beyond 0x10FFFF becomes "?".
size_t JQVUtf32ToUtf16(char16_t* out, size_t size, const uint32_t* values, size_t count)
{
    values = orEmpty(values);
    count = measured(values, count);
    JQVUnitWriter<char16_t> writer(out, size);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = values[i];
        if (v < 0x10000) {
            writer.put(static_cast<char16_t>(v));
        } else if (v <= 0x10FFFF) {
            const char16_t pair[2] = { static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)),
                static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)) };
            writer.put(pair, 2);
        } else {
            writer.put(u'?');
        }
    }
    return writer.finish();
}

size_t JQVUtf16ToUtf32(uint32_t* out, size_t size, const char16_t* text, size_t count)
{
    text = orEmpty(text);
    count = measured(text, count);
    JQVUnitWriter<uint32_t> writer(out, size);
    for (size_t i = 0; i < count; ++i) {
        const char16_t c = text[i];
        if (isHigh(c) && i + 1 < count && isLow(text[i + 1])) {
            writer.put(0x10000u + ((c - 0xD800u) << 10) + (text[i + 1] - 0xDC00u));
            // The low half was used up with the high one, so it is skipped here.
            ++i;
        } else if (isHigh(c) || isLow(c)) {
            writer.put(uint32_t('?'));
        } else {
            writer.put(uint32_t(c));
        }
    }
    return writer.finish();
}

size_t JQVHexEncodeA(char* out, size_t size, const void* bytes, size_t count)
{
    return hexEncode(out, size, bytes, count);
}

size_t JQVHexEncodeW(char16_t* out, size_t size, const void* bytes, size_t count)
{
    return hexEncode(out, size, bytes, count);
}

size_t JQVHexDecodeA(void* out, size_t size, const char* text, size_t count)
{
    return hexDecode(out, size, text, count);
}

size_t JQVHexDecodeW(void* out, size_t size, const char16_t* text, size_t count)
{
    return hexDecode(out, size, text, count);
}

size_t JQVUrlEncodeA(char* out, size_t size, const char* bytes, size_t count)
{
    return urlEncodeBytes(out, size, bytes, count);
}

// The WA and AW forms change the width between input and output; wide input is percent-encoded as
// UTF-8.
size_t JQVUrlEncodeWA(char* out, size_t size, const char16_t* text, size_t count)
{
    return urlEncodeWide(out, size, text, count);
}

size_t JQVUrlEncodeAW(char16_t* out, size_t size, const char* bytes, size_t count)
{
    return urlEncodeBytes(out, size, bytes, count);
}

size_t JQVUrlEncodeW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return urlEncodeWide(out, size, text, count);
}

size_t JQVUrlDecodeA(char* out, size_t size, const char* text, size_t count)
{
    return urlDecodeToBytes(out, size, text, count);
}

size_t JQVUrlDecodeWA(char* out, size_t size, const char16_t* text, size_t count)
{
    return urlDecodeToBytes(out, size, text, count);
}

// The decoded bytes are read as UTF-8 here, unlike in the forms with narrow output, which pass
// them through.
size_t JQVUrlDecodeAW(char16_t* out, size_t size, const char* text, size_t count)
{
    return urlDecodeToWide(out, size, text, count);
}

size_t JQVUrlDecodeW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return urlDecodeToWide(out, size, text, count);
}

// Leaves single quotes alone; the Apos forms below also escape them, which matters for attribute
// values in single quotes.
size_t JQVXmlEscapeA(char* out, size_t size, const char* text, size_t count)
{
    return xmlEscape(out, size, text, count, false);
}

size_t JQVXmlEscapeW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return xmlEscape(out, size, text, count, false);
}

size_t JQVXmlEscapeAposA(char* out, size_t size, const char* text, size_t count)
{
    return xmlEscape(out, size, text, count, true);
}

size_t JQVXmlEscapeAposW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return xmlEscape(out, size, text, count, true);
}

// Leaves "&apos;" as it stands; the Apos forms turn it into a quote.
size_t JQVXmlUnescapeA(char* out, size_t size, const char* text, size_t count)
{
    return xmlUnescape(out, size, text, count, false);
}

size_t JQVXmlUnescapeW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return xmlUnescape(out, size, text, count, false);
}

size_t JQVXmlUnescapeAposA(char* out, size_t size, const char* text, size_t count)
{
    return xmlUnescape(out, size, text, count, true);
}

size_t JQVXmlUnescapeAposW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return xmlUnescape(out, size, text, count, true);
}

size_t JQVCEscapeA(char* out, size_t size, const char* text, size_t count)
{
    return cEscape(out, size, text, count);
}

size_t JQVCEscapeW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return cEscape(out, size, text, count);
}

size_t JQVCUnescapeA(char* out, size_t size, const char* text, size_t count)
{
    return cUnescape(out, size, text, count);
}

size_t JQVCUnescapeW(char16_t* out, size_t size, const char16_t* text, size_t count)
{
    return cUnescape(out, size, text, count);
}

size_t JQVBase64EncodeA(char* out, size_t size, const void* bytes, size_t count, bool lineBreaks)
{
    return base64Encode(out, size, bytes, count, kBase64, true, lineBreaks);
}

size_t JQVBase64EncodeW(char16_t* out, size_t size, const void* bytes, size_t count, bool lineBreaks)
{
    return base64Encode(out, size, bytes, count, kBase64, true, lineBreaks);
}

// Writes neither padding nor line breaks, so the result can go into a URL without further
// escaping.
size_t JQVBase64UrlEncodeA(char* out, size_t size, const void* bytes, size_t count)
{
    return base64Encode(out, size, bytes, count, kBase64Url, false, false);
}

size_t JQVBase64UrlEncodeW(char16_t* out, size_t size, const void* bytes, size_t count)
{
    return base64Encode(out, size, bytes, count, kBase64Url, false, false);
}

size_t JQVBase64DecodeA(void* out, size_t size, const char* text, size_t count)
{
    return base64Decode(out, size, text, count, standardTable());
}

size_t JQVBase64DecodeW(void* out, size_t size, const char16_t* text, size_t count)
{
    return base64Decode(out, size, text, count, standardTable());
}

// Accepts text with or without padding, since "=" and the end of the input both stop the decoder:
// "TQ" and "TQ==" each give one byte.
size_t JQVBase64UrlDecodeA(void* out, size_t size, const char* text, size_t count)
{
    return base64Decode(out, size, text, count, urlTable());
}

size_t JQVBase64UrlDecodeW(void* out, size_t size, const char16_t* text, size_t count)
{
    return base64Decode(out, size, text, count, urlTable());
}
