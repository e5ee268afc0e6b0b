#include "core/masking/fold.h"

#include "core/masking/text.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utils::Masking {

namespace {

// A character's folding outside ASCII: kReadsAsItself, or up to three ASCII characters packed 7 bits each
// with their count at bit 21 (none for an invisible mark, which is dropped) and kUpper when a letter's
// case is to be kept as upper case ("dbPаss" keeps its words).
constexpr uint32_t kReadsAsItself = 1u << 31;

constexpr uint32_t kFolds = 1u << 30;

constexpr uint32_t kUpper = 1u << 23;

uint32_t packed(const UChar* chars, int32_t count)
{
    uint32_t fold = kFolds | uint32_t(count) << 21;
    for (int32_t i = 0; i < count; ++i)
        fold |= uint32_t(u_tolower(chars[i]) & 0x7f) << (7 * i);
    return fold;
}

bool isAsciiName(const UChar* chars, int32_t count)
{
    return count > 0 && count <= 3
        && std::all_of(chars, chars + count, [](UChar c) { return c < 0x80 && isAsciiLetterOrDigit(c); });
}

bool isCombiningMark(UChar32 code)
{
    const int8_t type = u_charType(code);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The letters a small capital stands for ("\u1D18", "\u0280", "\uA731"), by its name in the character
// database ("LATIN LETTER SMALL CAPITAL P"): the skeleton reads few of them as Latin letters. Their count.
int32_t smallCapitalLetters(UChar32 code, UChar letters[4])
{
    char name[96];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(code, U_UNICODE_CHAR_NAME, name, int32_t(sizeof name), &status);
    if (U_FAILURE(status) || length >= int32_t(sizeof name))
        return 0;
    const std::string_view written(name, size_t(length));
    for (const std::string_view prefix : { "LATIN LETTER SMALL CAPITAL ", "MODIFIER LETTER SMALL CAPITAL " }) {
        if (!written.starts_with(prefix))
            continue;
        const std::string_view capitals = written.substr(prefix.size());
        if (capitals.empty() || capitals.size() > 3
            || !std::all_of(capitals.begin(), capitals.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return 0;
        for (size_t i = 0; i < capitals.size(); ++i)
            letters[i] = UChar(capitals[i] - 'A' + 'a');
        return int32_t(capitals.size());
    }
    return 0;
}

// A letter read as the ASCII it is a compatibility form of (NFKC: "ｐ", "𝐩") or, failing that, as the
// ASCII letter it looks like (the confusables skeleton: Cyrillic "р", "Т", without the marks over it) or
// that it is a small capital of. Lower case first, so that a capital reads as its small letter does
// (Cyrillic "І" as "i", not as the "l" a capital I looks like).
uint32_t letterFold(UChar32 letter)
{
    for (const UChar32 form : { u_tolower(letter), letter }) {
        UErrorCode status = U_ZERO_ERROR;
        UChar source[4];
        int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, form);
        UChar normal[32];
        const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
        const int32_t normalLength
            = U_SUCCESS(status) ? unorm2_normalize(nfkc, source, length, normal, 32, &status) : 0;
        if (U_FAILURE(status))
            return kReadsAsItself;
        if (isAsciiName(normal, normalLength))
            return packed(normal, normalLength);
        // A checker is safe for concurrent use once made.
        static USpoofChecker* const checker = [] {
            UErrorCode made = U_ZERO_ERROR;
            USpoofChecker* opened = uspoof_open(&made);
            return U_SUCCESS(made) ? opened : nullptr;
        }();
        UChar skeleton[32];
        int32_t skeletonLength
            = checker ? uspoof_getSkeleton(checker, 0, normal, normalLength, skeleton, 32, &status) : 0;
        if (U_FAILURE(status))
            return kReadsAsItself;
        // A letter with marks reads as the letter ("\u00E1" is "a" with its accent).
        skeletonLength = int32_t(std::remove_if(skeleton, skeleton + skeletonLength, isCombiningMark) - skeleton);
        if (isAsciiName(skeleton, skeletonLength))
            return packed(skeleton, skeletonLength);
        UChar capital[4];
        if (const int32_t capitalLength = smallCapitalLetters(form, capital); capitalLength > 0)
            return packed(capital, capitalLength);
    }
    return kReadsAsItself;
}

char16_t plainQuote(char16_t c);

uint32_t computeFold(UChar32 code)
{
    // Invisible marks, and combining marks over a name's letters ("pa\u0332ss"), are dropped.
    if (u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || isCombiningMark(code))
        return kFolds;
    if (code < 0x10000) {
        if (const char16_t quote = plainQuote(char16_t(code)); quote != code)
            return packed(&quote, 1);
    }
    if (!u_isalnum(code))
        return kReadsAsItself;
    const uint32_t fold = letterFold(code);
    return fold == kReadsAsItself || !u_isupper(code) ? fold : fold | kUpper;
}

// The folding of a character, asked of the library once per character and process: a line of any script
// is folded in linear time.
uint32_t characterFold(UChar32 code)
{
    static std::atomic<uint32_t> basic[0x10000];
    // The mathematical letters and digits, the one block outside the basic plane that spells Latin.
    static std::atomic<uint32_t> mathematical[0x400];
    std::atomic<uint32_t>* slot = nullptr;
    if (code < 0x10000)
        slot = &basic[code];
    else if (code >= 0x1D400 && code < 0x1D800)
        slot = &mathematical[code - 0x1D400];
    else
        return u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ? kFolds : kReadsAsItself;
    uint32_t fold = slot->load(std::memory_order_relaxed);
    if (fold == 0) {
        fold = computeFold(code);
        slot->store(fold, std::memory_order_relaxed);
    }
    return fold;
}

// The quotes that read as '"' and '\''.
char16_t plainQuote(char16_t c)
{
    switch (c) {
    case u'\u201C':
    case u'\u201D':
    case u'\u201E':
    case u'\u201F':
    case u'\u2033':
    case u'\u00AB':
    case u'\u00BB':
    case u'\u301D':
    case u'\u301E':
    case u'\uFF02': return u'"';
    case u'\u2018':
    case u'\u2019':
    case u'\u201A':
    case u'\u201B':
    case u'\u2032':
    case u'\u2039':
    case u'\u203A':
    case u'\uFF07': return u'\'';
    default: return c;
    }
}

// The backslashes that an escape may stand after: JSON escaped three times over writes seven.
constexpr qsizetype kEscapeBackslashes = 8;

UChar32 escapedAt(QStringView text, qsizetype at, qsizetype* length);

// A script's or JSON's escape after a run of backslashes at `from`: of one UTF-16 unit ("\u0077", "\\u0077",
// "\x77"), of a character by its code ("\U00000077", "\u{77}"), or of a blank or a line break ("\t", "\n",
// "\r", as JSON writes a line's breaks): the unit or the character, and in `end` where the escape ends; -1
// when none stands there.
int unitEscapeAt(QStringView text, qsizetype from, qsizetype* end)
{
    const qsizetype size = text.size();
    qsizetype p = from;
    while (p < size && text[p] == QLatin1Char('\\') && p - from < kEscapeBackslashes)
        ++p;
    if (p == from || p >= size)
        return -1;
    const char16_t letter = text[p].unicode();
    // A double quote is escaped by an odd run only: after an even one the backslashes escape each other ("C:\\"
    // then the string's closing quote). JSON escapes no single quote and no slash: "\\'" and "\\/" are a
    // script's escape written in JSON.
    if (letter == u'"' || letter == u'\'' || letter == u'/') {
        if (letter == u'"' && (p - from) % 2 == 0)
            return -1;
        *end = p + 1;
        return letter;
    }
    // A quote escaped as an entity ("\&quot;", as HTML writes JSON's "\"") at a value's edge, after a blank or
    // before what ends a value ("-p \&quot;<v>\&quot; ssh"); within a value ("ab\&quot;cd") only the entity is
    // read, and the string's readers read the escaped quote as they read JSON's.
    const auto atEdge = [&](qsizetype quoteEnd) {
        const char16_t after = quoteEnd < size ? text[quoteEnd].unicode() : u' ';
        return from == 0 || isBlank(text[from - 1].unicode()) || after <= 0x20 || after == u';' || after == u','
            || after == u'.' || after == u')' || after == u']' || after == u'}' || after == u'\\';
    };
    if (letter == u'&' && (p - from) % 2 == 1) {
        qsizetype length = 0;
        const UChar32 quote = escapedAt(text, p, &length);
        if ((quote != u'"' && quote != u'\'') || !atEdge(p + length))
            return -1;
        *end = p + length;
        return quote;
    }
    // C's and the shells' octal escape of a byte, three digits ("\075", "\012").
    if (letter >= u'0' && letter <= u'3') {
        int code = letter - u'0';
        for (qsizetype q = p + 1; q < p + 3; ++q) {
            if (q >= size || text[q].unicode() < u'0' || text[q].unicode() > u'7')
                return -1;
            code = code * 8 + (text[q].unicode() - u'0');
        }
        *end = p + 3;
        return code;
    }
    switch (letter) {
    // The escape character as shells and terminals' own texts write it ("\e[31m").
    case u'e': *end = p + 1; return 0x1B;
    case u't': *end = p + 1; return u'\t';
    case u'n': *end = p + 1; return u'\n';
    case u'r': *end = p + 1; return u'\r';
    case u'x': *end = p + 3; return hexValueAt(text, p + 1, 2);
    case u'U': {
        // Eight digits, read as two halves so that no value outside Unicode overflows.
        const int high = hexValueAt(text, p + 1, 4);
        const int low = hexValueAt(text, p + 5, 4);
        if (high < 0 || high > 0x10 || low < 0)
            return -1;
        *end = p + 9;
        return high << 16 | low;
    }
    case u'u': break;
    default: return -1;
    }
    if (p + 1 < size && text[p + 1] == QLatin1Char('{')) {
        int code = 0;
        qsizetype q = p + 2;
        for (; q < size && q < p + 8; ++q) {
            const int digit = hexValueAt(text, q, 1);
            if (digit < 0)
                break;
            code = code * 16 + digit;
        }
        if (q == p + 2 || q >= size || text[q] != QLatin1Char('}') || code > 0x10FFFF)
            return -1;
        *end = q + 1;
        return code;
    }
    *end = p + 5;
    return hexValueAt(text, p + 1, 4);
}

// The character that a named entity of HTML whose name starts at `at` stands for, of the marks the readers find
// a name and its value by, and in `length` the entity's with its "&"; -1 for any other.
UChar32 namedEntityAt(QStringView text, qsizetype at, qsizetype* length)
{
    static const struct
    {
        QLatin1String name;
        char16_t c;
    } entities[]
        = { { QLatin1String("quot;"), u'"' }, { QLatin1String("apos;"), u'\'' }, { QLatin1String("equals;"), u'=' },
              { QLatin1String("colon;"), u':' }, { QLatin1String("sol;"), u'/' }, { QLatin1String("commat;"), u'@' },
              { QLatin1String("lt;"), u'<' }, { QLatin1String("gt;"), u'>' }, { QLatin1String("amp;"), u'&' } };
    // Most characters after a "&" start no entity's name: compared with those whose name starts with it alone.
    const char16_t first = at < text.size() ? char16_t(text[at].unicode() | 0x20) : 0;
    for (const auto& [name, c] : entities) {
        if ((first >= 0x80 || first == char16_t(name.front().unicode()))
            && startsWithLatin1(text, at, name, Qt::CaseInsensitive)) {
            *length = name.size() + 1;
            return c;
        }
    }
    return -1;
}

// A character written as an escape at `at`, as scripts and JSON write it ("\u0077", a pair of surrogates
// "\ud835\udc29", "\x77", "\U00000077", "\u{77}", "\n"), as HTML does ("&#119;", "&#x77;") and as addresses do
// ("%77", "%CE%BF" for the character's UTF-8): the character, and in `length` the escape's; -1 when none stands
// there. Constant work.
UChar32 escapedAt(QStringView text, qsizetype at, qsizetype* length)
{
    const qsizetype size = text.size();
    const char16_t c = text[at].unicode();
    if (c == u'\\') {
        qsizetype end = at;
        const int unit = unitEscapeAt(text, at, &end);
        if (unit < 0 || (unit <= 0xFFFF && QChar::isLowSurrogate(char16_t(unit))))
            return -1;
        if (unit <= 0xFFFF && QChar::isHighSurrogate(char16_t(unit))) {
            qsizetype lowEnd = end;
            const int low = unitEscapeAt(text, end, &lowEnd);
            if (low < 0 || !QChar::isLowSurrogate(char16_t(low)))
                return -1;
            *length = lowEnd - at;
            return UChar32(QChar::surrogateToUcs4(char16_t(unit), char16_t(low)));
        }
        *length = end - at;
        return unit;
    }
    if (c == u'&') {
        // An entity escaped again ("&amp;#112;", "&amp;quot;") reads as the entity does.
        // `entity` is where its "&" would stand: the ";" of the last "&amp;".
        qsizetype entity = at;
        while (entity - at < 12 && entity + 1 < size && (text[entity + 1].unicode() | 0x20) == u'a'
            && startsWithLatin1(text, entity + 1, QLatin1String("amp;"), Qt::CaseInsensitive))
            entity += 4;
        if (entity + 1 >= size || text[entity + 1] != QLatin1Char('#')) {
            const UChar32 named = entity + 1 < size ? namedEntityAt(text, entity + 1, length) : -1;
            if (named >= 0) {
                *length += entity - at;
                return named;
            }
            // "&amp;" itself, however often escaped.
            if (entity == at)
                return -1;
            *length = entity + 1 - at;
            return u'&';
        }
        if (entity + 3 >= size)
            return -1;
        const qsizetype start = at;
        at = entity;
        const bool hex = text[at + 2] == QLatin1Char('x') || text[at + 2] == QLatin1Char('X');
        const qsizetype digits = at + (hex ? 3 : 2);
        qsizetype p = digits;
        UChar32 code = 0;
        for (; p < size && p - digits < 7; ++p) {
            const int digit = hex                                        ? hexValueAt(text, p, 1)
                : text[p].unicode() >= u'0' && text[p].unicode() <= u'9' ? text[p].unicode() - u'0'
                                                                         : -1;
            if (digit < 0)
                break;
            code = code * (hex ? 16 : 10) + digit;
        }
        // HTML reads a reference without its ";" too ("&#112assword").
        if (p == digits || code > 0x10FFFF)
            return -1;
        *length = p + (p < size && text[p] == QLatin1Char(';') ? 1 : 0) - start;
        return code;
    }
    if (c != u'%')
        return -1;
    // JavaScript's escape() writes a unit outside Latin-1 as "%u" and four digits, and so may any.
    if (at + 1 < size && (text[at + 1] == QLatin1Char('u') || text[at + 1] == QLatin1Char('U'))) {
        const int unit = hexValueAt(text, at + 2, 4);
        if (unit < 0 || QChar::isSurrogate(char16_t(unit)))
            return -1;
        *length = 6;
        return unit;
    }
    const int lead = hexValueAt(text, at + 1, 2);
    if (lead < 0x80) {
        *length = 3;
        return lead;
    }
    const int continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (continuations == 0 || lead > 0xF4)
        return -1;
    UChar32 code = lead & (0x3F >> continuations);
    for (int i = 1; i <= continuations; ++i) {
        const qsizetype p = at + 3 * i;
        const int byte = p < size && text[p] == QLatin1Char('%') ? hexValueAt(text, p + 1, 2) : -1;
        if (byte < 0x80 || byte > 0xBF)
            return -1;
        code = (code << 6) | (byte & 0x3F);
    }
    // The shortest form only, and no surrogate.
    static constexpr UChar32 kLeast[] = { 0, 0x80, 0x800, 0x10000 };
    if (code < kLeast[continuations] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    *length = 3 * (continuations + 1);
    return code;
}

// The blanks, line breaks, separators, quotes and element brackets by which the readers find a name and
// its value: written as an escape, each reads as itself.
bool isEscapedMark(UChar32 code)
{
    switch (code) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'=':
    case u':':
    case u'"':
    case u'\'':
    case u'<':
    case u'>':
    // An address's parts, and the items' separator.
    case u'/':
    case u'@':
    case u'&': return true;
    default: return false;
    }
}

// Whether a separator follows a line break after the blanks and line breaks from `from`, plain or escaped:
// "password\n: <v>", "\"password\"\n  : <v>", at any distance. Constant work but for the run's one reading.
bool separatorFollows(QStringView text, qsizetype from, BreakRun& run)
{
    if (from >= run.from && from <= run.to)
        return run.separator;
    run.from = from;
    run.separator = false;
    while (from < text.size() && spend(1)) {
        char16_t n = plainSeparator(text[from].unicode());
        qsizetype length = 1;
        if (n == u'\\' || n == u'&') {
            const UChar32 code = escapedAt(text, from, &length);
            if (code < 0 || !isEscapedMark(code))
                break;
            n = char16_t(code);
        }
        if (n == u':' || n == u'=') {
            run.separator = true;
            break;
        }
        if (!isBlank(n) && n != u'\n' && n != u'\r')
            break;
        from += length;
    }
    run.to = from;
    return run.separator;
}

// How an escape at `at` of the ASCII character `code`, `length` long, reads in the folded line: a letter or
// digit as itself, and so a mark above, unless an address's escape writes it ("%3D" stays for the address's
// own readers); a line break before a separator as a blank, as it reads written plain. 0 when the escape
// stays as it is written.
char16_t escapedAsciiFold(QStringView text, qsizetype at, UChar32 code, qsizetype length, BreakRun& run)
{
    if (code < 0 || code >= 0x80)
        return 0;
    if (isAsciiLetterOrDigit(char16_t(code)))
        return char16_t(code);
    const bool addressEscape
        = text[at] == QLatin1Char('%') && text[at + 1] != QLatin1Char('u') && text[at + 1] != QLatin1Char('U');
    if (addressEscape || !isEscapedMark(code))
        return 0;
    return (code == u'\n' || code == u'\r') && separatorFollows(text, at + length, run) ? u' ' : char16_t(code);
}

// Where a terminal's control sequence ends whose escape character ends at `from`: "[", parameters of digits
// and ";" (or a private "?"), and a letter; -1 when none stands there.
qsizetype controlParametersEnd(QStringView text, qsizetype from);

qsizetype controlSequenceEnd(QStringView text, qsizetype from)
{
    if (from >= text.size() || text[from] != QLatin1Char('['))
        return -1;
    return controlParametersEnd(text, from + 1);
}

// Where a control sequence's parameters from `from` and its final letter end; -1 when none stands there.
qsizetype controlParametersEnd(QStringView text, qsizetype from)
{
    qsizetype p = from;
    if (p < text.size() && text[p] == QLatin1Char('?'))
        ++p;
    while ((p < text.size()
               && ((text[p] >= QLatin1Char('0') && text[p] <= QLatin1Char('9')) || text[p] == QLatin1Char(';')))
        && spend(1))
        ++p;
    return p < text.size() && isAsciiLetter(text[p].unicode()) ? p + 1 : -1;
}

// How long a double quote at `at` is, as written, escaped by backslashes ("\"", "\\\"") or as HTML's entity;
// 0 for none.
qsizetype quoteLengthAt(QStringView text, qsizetype at)
{
    if (at < text.size() && text[at] == QLatin1Char('&')
        && startsWithLatin1(text, at, QLatin1String("&quot;"), Qt::CaseInsensitive))
        return 6;
    qsizetype p = at;
    while (p < text.size() && text[p] == QLatin1Char('\\') && p - at < kEscapeBackslashes)
        ++p;
    return p < text.size() && text[p] == QLatin1Char('"') && (p - at) % 2 == (p == at ? 0 : 1) ? p + 1 - at : 0;
}

// Whether a quote at `at` is a CSV cell's doubled quote before or after a quoted value within the cell
// ("-p ""<v>"" ssh", in JSON "-p \"\"<v>\"\" ssh"): two quotes, no third beside them, between a blank and a
// value or after a value; in `length`, the two's. An empty string ("", [""], ":"") is none.
bool doubledQuoteAt(QStringView text, qsizetype at, qsizetype* length)
{
    const qsizetype size = text.size();
    const qsizetype quote = quoteLengthAt(text, at);
    if (quote == 0 || quoteLengthAt(text, at + quote) != quote || quoteLengthAt(text, at + 2 * quote) != 0
        || (at > 0 && text[at - 1] == QLatin1Char('"')))
        return false;
    const qsizetype pair = 2 * quote;
    const auto endsValue
        = [](char16_t c) { return c <= 0x20 || c == u',' || c == u';' || c == u')' || c == u']' || c == u'}'; };
    const char16_t before = at > 0 ? text[at - 1].unicode() : u' ';
    const char16_t after = at + pair < size ? text[at + pair].unicode() : u' ';
    const bool opens = (before == u' ' || before == u'\t') && !endsValue(after);
    const bool closes = !endsValue(before) && before != u'=' && before != u':' && before != u'(' && before != u'['
        && endsValue(after);
    if (!opens && !closes)
        return false;
    *length = pair;
    return true;
}

// A terminal's control sequence from `at` to `end` (none when -1), dropped from the folded line.
bool droppedControl(qsizetype end, qsizetype at, int* count, qsizetype* length)
{
    if (end < 0)
        return false;
    *count = 0;
    *length = end - at;
    return true;
}

// How the character at `at` reads in the folded line: `count` characters into `out` (none for a mark that
// is dropped), and `length`, how many of the line's it takes. False when it reads as itself. A letter or
// digit written as an escape reads as the letter does (a name "pass\x77ord"), and so do the marks above
// ("step 3\nghp_<v>", "password\u003d<v>", "password&#61;<v>"); in an address, escapes of marks stay as
// they are written, for the address's own readers. Constant work.
bool foldAt(QStringView text, qsizetype at, char16_t out[3], int* count, qsizetype* length, BreakRun& run)
{
    const char16_t c = text[at].unicode();
    *length = 1;
    UChar32 code = c;
    bool escaped = false;
    // Most characters that fold stand outside ASCII: no escape and no line break.
    const bool inAscii = c < 0x80;
    if ((c == u'"' || c == u'\\' || c == u'&') && doubledQuoteAt(text, at, length)) {
        out[0] = u'"';
        *count = 1;
        return true;
    }
    if (c == u'"')
        return false;
    if (inAscii && (c == u'\\' || c == u'%' || c == u'&' || c == 0x1B)) {
        qsizetype escape = 1;
        code = c == 0x1B ? c : escapedAt(text, at, &escape);
        if (code == 0x1B) {
            // A terminal's colour or cursor sequence, as CI logs keep it, is no character of the line's words.
            return droppedControl(controlSequenceEnd(text, at + escape), at, count, length);
        }
        if (const char16_t ascii = escapedAsciiFold(text, at, code, escape, run)) {
            out[0] = ascii;
            *count = 1;
            *length = escape;
            return true;
        }
        escaped = code >= 0x80;
        if (escaped)
            *length = escape;
    }
    if (!escaped && c == u'&')
        return false;
    if (inAscii && (c == u'\n' || c == u'\r')) {
        // A line break, with the blanks and line breaks after it, before a separator: "password\n: <v>".
        if (!separatorFollows(text, at + 1, run))
            return false;
        out[0] = u' ';
        *count = 1;
        return true;
    }
    if (!escaped && c < 0x80) {
        // The sequence opened by the escape character in caret notation ("^[[31m") is no character of the line's
        // words either.
        if (c != u'^' || at + 1 >= text.size() || text[at + 1] != QLatin1Char('['))
            return false;
        return droppedControl(controlSequenceEnd(text, at + 2), at, count, length);
    }
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
        code = QChar::surrogateToUcs4(c, text[at + 1].unicode());
        *length = 2;
    }
    const uint32_t fold = characterFold(code);
    if (fold == kReadsAsItself) {
        // Nor is the one opened by the C1 control that stands for ESC and "[" (U+009B), a control that reads as
        // itself: asked here, where no letter is.
        if (c == 0x9B)
            return droppedControl(controlParametersEnd(text, at + 1), at, count, length);
        // An escape of a character that reads as itself stays as it is written.
        if (escaped)
            *length = 1;
        return false;
    }
    const int folds = int((fold >> 21) & 3);
    *count = folds;
    for (int i = 0; i < folds; ++i) {
        const char16_t folded = char16_t((fold >> (7 * i)) & 0x7f);
        out[i] = (fold & kUpper) && folded >= u'a' && folded <= u'z' ? char16_t(folded - u'a' + u'A') : folded;
    }
    return true;
}

} // namespace

bool mayFoldAt(QStringView text, qsizetype at, BreakRun& run)
{
    const char16_t c = text[at].unicode();
    if (!mayFoldCharacter(c))
        return false;
    if (c == u'"' && !mayFoldQuoteAt(text, at))
        return false;
    char16_t out[3];
    int count = 0;
    qsizetype length = 1;
    return foldAt(text, at, out, &count, &length, run);
}

qsizetype foldInto(QStringView text, char16_t* written, FoldedText* positions)
{
    qsizetype size = 0;
    const char16_t* chars = text.utf16();
    BreakRun run;
    for (qsizetype at = 0; at < text.size();) {
        char16_t out[3];
        int count = 1;
        qsizetype length = 1;
        out[0] = chars[at];
        if (mayFoldCharacter(chars[at]) && !foldAt(text, at, out, &count, &length, run)) {
            out[0] = chars[at];
            count = 1;
        }
        if (count == 1 && length == 1) {
            written[size++] = out[0];
            ++at;
            continue;
        }
        if (positions)
            positions->change(size, count, at, at + length);
        for (int i = 0; i < count; ++i)
            written[size++] = out[i];
        at += length;
    }
    return size;
}

FoldedText folded(QStringView text)
{
    FoldedText result;
    // A character folds into at most three: written in place, then cut to what was written.
    result.text.resize(text.size() * 3);
    const qsizetype size = foldInto(text, reinterpret_cast<char16_t*>(result.text.data()), &result);
    result.text.truncate(size);
    return result;
}

} // namespace Utils::Masking
