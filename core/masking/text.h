#pragma once

#include "core/keyformats.h"
#include "core/masking/budget.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <string_view>

// The masking's lowest room: the lexical reading that every reader shares. Blanks, quotes and backslashes, brackets,
// line breaks (plain and escaped), a URL's characters as percent-encoding spells them at any depth, the spans a
// reader gives back, and what a secret is masked with. It reads no table of names and calls no reader: a helper
// that two readers share comes down here, never sideways into either reader's room.
namespace Utils::Masking {

// What a secret is masked with.
inline const QString kRedacted = QStringLiteral("---REDACTED---");

// What wakes a reader at the driver's first look, named beside the reader and listed once with every other
// reader's (core/masking/driver.cpp, kReaders; the families' in core/masking/families.h): each of `marks`
// wherever it stands, and each first character of two in `pairs` only before the second ("au" wakes at "a"
// before "u"). ASCII only: the first look's table is one of ASCII characters.
struct Wakes
{
    std::u16string_view marks;
    std::u16string_view pairs;

    constexpr bool isAscii() const
    {
        const auto ascii = [](char16_t c) { return c < 128; };
        return std::all_of(marks.begin(), marks.end(), ascii) && std::all_of(pairs.begin(), pairs.end(), ascii)
            && pairs.size() % 2 == 0;
    }
};

constexpr int kMaxNestedUrls = 4;

// Where a reader found a secret, [start, end) of the text it read.
struct Found
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// Whether the text holds the needle, as QStringView::contains answers. Every log line is searched a few times
// over: Qt searches for a Latin-1 needle by converting it and hashing the text position by position, while its
// search for one character is vectorised; the needles used here end in a character that log lines seldom hold.
bool containsText(QStringView text, QLatin1String needle);

// Where a lower-case ASCII word stands in the text at or after `from`, in any case, as a caseless
// QStringView::indexOf finds it; -1 when nowhere. Qt folds every character by Unicode's simple case
// folding, and outside ASCII only "\u017F" and the Kelvin sign fold into ASCII (as "s" and "k"): a word
// without those letters is found by comparing ASCII alone, without Qt folding each character it reads.
qsizetype indexOfCaseless(QStringView text, QLatin1String word, qsizetype from = 0);

inline bool isTokenPartCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

// A character of a URL as free text spells it: as itself (depth 0), percent-encoded (depth 1, "%3D"),
// or encoded once more for each URL it is nested in (depth 2, "%253D", and so on).
struct Spelled
{
    char16_t c = 0;
    int depth = 0;
    qsizetype length = 1;
};

inline bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The full-width and small forms of ":" and "=" that East Asian input methods write, read as the plain ones:
// "password：x" names a credential as "password:x" does.
inline char16_t plainSeparator(char16_t c)
{
    switch (c) {
    case u'\uFF1A':
    case u'\uFE55':
    case u'\uFE13': return u':';
    case u'\uFF1D':
    case u'\uFE66': return u'=';
    default: return c;
    }
}

// Whether the text holds a full-width or small form of ":" or "=".
bool containsWideSeparator(QStringView text);

// The value of `digits` hexadecimal digits at `from`; -1 when they do not all stand there.
int hexValueAt(QStringView text, qsizetype from, int digits);

// The character spelled at `at` when a "%" stands there.
Spelled spelledEscapeAt(QStringView text, qsizetype at);

// The character spelled at `at`, percent-encoded at any depth, its separators read as the plain ones. Every
// character of an address passes here: the plain ones inline, the escapes apart.
Q_ALWAYS_INLINE Spelled spelledAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    return c != u'%' ? Spelled { plainSeparator(c), 0, 1 } : spelledEscapeAt(text, at);
}

inline bool isItemSeparator(char16_t c)
{
    return c == u'&' || c == u';' || c == u'#';
}

// Where an item's value ends: at a separator spelled at the value's own depth or a shallower one. An item
// of a path segment ("/p/token%3D<v>/next?n=1") ends with its segment too, as a logged URL reads it.
qsizetype valueEnd(QStringView text, qsizetype from, int depth, bool inPath = false);

// The character whose spelling ends right before `at`, as spelledAt reads it from where that spelling starts.
Spelled spelledBefore(QStringView text, qsizetype at);

// What ends a URL or a value in free text: a blank, a control character or a quote.
inline bool endsFreeTextValue(char16_t c)
{
    return c <= 0x20 || c == 0x7f || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'`';
}

inline bool endsSentence(char16_t c)
{
    return c == u',' || c == u'.' || c == u';' || c == u':' || c == u')' || c == u']';
}

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool isSchemeCharacter(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' || c == u'-';
}

inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The text with each span replaced by what `mask` makes of it.
template <typename Mask> QString replaceSpans(const QString& text, const QList<Span>& spans, Mask mask)
{
    if (spans.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const Span& span : spans) {
        out += QStringView(text).mid(copied, span.start - copied);
        out += mask(QStringView(text).mid(span.start, span.end - span.start));
        copied = span.end;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// A character that may be part of an item's name in free text ("client_secret", "access_token[]").
inline bool isNameCharacter(char16_t c)
{
    // Every name of every line is read back through here: ASCII by a table.
    static const std::array<bool, 128> ascii = [] {
        std::array<bool, 128> table {};
        for (char16_t a = 0; a < 128; ++a)
            table[a] = QChar(a).isLetterOrNumber() || a == u'_' || a == u'-' || a == u'.' || a == u'[' || a == u']';
        return table;
    }();
    return c < 128 ? ascii[c] : QChar(c).isLetterOrNumber();
}

inline bool isRawNameCharacter(char16_t c)
{
    return isNameCharacter(c) || c == u'%';
}

// Whether what follows a quote, a backtick or an angle bracket in a value's word is structure rather than more
// of the value: the word's end, or the punctuation that closes what the item stands in ("\"}", "',", "\"/>").
bool closesWordAt(QStringView text, qsizetype at);

// Whether a quote after `backslashes` backslashes closes a string opened after `opening` of them. JSON in a
// JSON string escapes its quotes once ("\\\""), JSON in that three times, and so on: a string of JSON escaped
// k times opens and closes with 2^k - 1 backslashes, its own escaped characters have more of them, and a
// string it stands in has fewer.
inline bool closesString(qsizetype backslashes, qsizetype opening)
{
    return backslashes <= opening || (backslashes - opening) % (2 * (opening + 1)) == 0;
}

// A value in quotes that open at `at`, plain or escaped to any depth ("<v>", \"<v>\", \\\"<v>\\\" as a
// channel line quotes a message that quotes it): the span between the quotes, the closing quote's escapes
// left out; an empty span at `at` when no quote opens there. The value ends at the quote that closes the
// opening one, or at the end of the line (of the text, when `acrossLines`). Three quotes open a multi-line
// string (TOML's and scripts' """<v>""" and '''<v>'''), which ends at the three that close it or the text's end.
Span quotedValue(QStringView text, qsizetype at, bool acrossLines);

inline bool opensBracket(char16_t c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

// The length of a line break at `at`: 1 for one written, 2 for one written as an escape ("\n", as a JSON string
// writes it), 0 for none.
qsizetype lineBreakLength(QStringView text, qsizetype at);

// The blanks that start the line that `at` stands on.
qsizetype indentationAt(QStringView text, qsizetype at);

inline bool closesBracket(char16_t c)
{
    return c == u')' || c == u']' || c == u'}';
}

// The backslashes right before `at`.
qsizetype backslashesBefore(QStringView text, qsizetype at);

// Whether the word stands in the text at `at`.
bool startsWithLatin1(QStringView text, qsizetype at, QLatin1String word, Qt::CaseSensitivity cs);

inline bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// Whether the character may stand in a key's body of the given kind (core/keyformats.h).
bool isKeyBodyCharacter(KeyFormats::Body body, char16_t c);

inline bool isProseWordCharacter(char16_t c)
{
    return QChar(c).isLetterOrNumber() || c == u'_' || c == u'-';
}

// Whether a tab or a line break written as an escape ("\t", "\n", "\r", as JSON writes them) starts at
// `at`: an unquoted value ends there as at the character it stands for. A backslash that another one escapes
// starts none ("C:\\new").
bool escapedBlankAt(QStringView text, qsizetype at);

} // namespace Utils::Masking

