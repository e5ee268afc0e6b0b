/*
 * Reads text by position for the masking: where a word stands, which character an escape spells,
 * where a value or quoted string ends. The functions take a view and an index, answer with an
 * index, a length or a small struct, and keep nothing between calls. Percent-escapes meet in
 * spelledEscapeAt, which valueEnd reaches going forward and spelledBefore going back; blanks and
 * line breaks written as escapes rest on escapedBlankAt and its count of backslashes. Where spend
 * guards a loop, a refusal ends it on the spot, so the answer may then rest on part of the text.
 */
#include "core/masking/text.h"

#include "core/keyformats.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utils::Masking {

qsizetype indexOfCaseless(QStringView text, QLatin1String word, qsizetype from)
{
    // The word must not be empty, since needle[0] is read below unasked, and must be lower-case
    // already: only the text's side is lowered.
    const std::string_view needle(word.data(), size_t(word.size()));
    if (needle.find_first_of("sk") != std::string_view::npos)
        return text.indexOf(word, from, Qt::CaseInsensitive);
    const char16_t* chars = text.utf16();
    const qsizetype last = text.size() - word.size();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // A word longer than the text makes `last` negative and the loop never runs; up to `last`,
    // chars[at + i] stays inside the text.
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= last && spend(1); ++at) {
        if (lower(chars[at]) != char16_t(needle[0]))
            continue;
        qsizetype i = 1;
        while (i < word.size() && lower(chars[at + i]) == char16_t(needle[i]))
            ++i;
        if (i == word.size())
            return at;
    }
    return -1;
}

namespace {

} // namespace

bool containsWideSeparator(QStringView text)
{
    // All five wide forms that plainSeparator knows lie above 0xFE00, so the cheap comparison
    // spares other characters its switch.
    return std::any_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= 0xFE00 && plainSeparator(c.unicode()) != c.unicode(); });
}

// The value of `digits` hexadecimal digits at `from`; -1 when they do not all stand there.
int hexValueAt(QStringView text, qsizetype from, int digits)
{
    if (from + digits > text.size())
        return -1;
    int value = 0;
    for (qsizetype p = from; p < from + digits && spend(1); ++p) {
        const char16_t c = text[p].unicode();
        const int digit = c >= u'0' && c <= u'9' ? c - u'0'
            : c >= u'a' && c <= u'f'             ? c - u'a' + 10
            : c >= u'A' && c <= u'F'             ? c - u'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        // "3D" gives 3, then 3 * 16 + 13 = 61, which is "=".
        value = value * 16 + digit;
    }
    return value;
}

Spelled spelledEscapeAt(QStringView text, qsizetype at)
{
    const char16_t c = u'%';
    const qsizetype size = text.size();
    qsizetype p = at + 1;
    int depth = 1;
    // Each "25" followed by two more hex digits is a "%" encoded once more, so it is stepped over
    // and adds a depth. In "%253D" p moves from 1 to 3 and depth becomes 2. A "%25" with no such
    // digits after it stays a plain "%" at depth 1.
    while (p + 3 < size && text[p] == QLatin1Char('2') && text[p + 1] == QLatin1Char('5') && isHexDigit(text[p + 2])
        && isHexDigit(text[p + 3]) && spend(1)) {
        p += 2;
        ++depth;
    }
    // As deep as URLs are followed into one another, and no deeper: the scans stay linear.
    if (depth > kMaxNestedUrls || p + 1 >= size || !isHexDigit(text[p]) || !isHexDigit(text[p + 1]))
        return { c, 0, 1 };
    // The length is 1 + 2 * depth, 5 for "%253D"; spelledBefore relies on this. One byte is
    // decoded, so a UTF-8 character outside ASCII comes back as its separate bytes.
    return { char16_t(hexValueAt(text, p, 2)), depth, p + 2 - at };
}

qsizetype valueEnd(QStringView text, qsizetype from, int depth, bool inPath)
{
    for (qsizetype at = from; at < text.size() && spend(1);) {
        const Spelled s = spelledAt(text, at);
        // For a value at depth 1, "%26" or a bare "&" ends it, while "%2526" belongs to a URL
        // nested inside the value and is passed over.
        if ((isItemSeparator(s.c) && s.depth <= depth) || (inPath && s.depth == 0 && (s.c == u'/' || s.c == u'?')))
            return at;
        // Stepping by the whole spelling keeps an escape's own digits from being read as
        // characters.
        at += s.length;
    }
    return text.size();
}

Spelled spelledBefore(QStringView text, qsizetype at)
{
    // Tries the lengths an escape can have, 3, 5, 7 and 9 for depths 1 to 4.
    for (qsizetype length = 3; length <= 1 + 2 * kMaxNestedUrls && length <= at; length += 2) {
        if (text[at - length] != QLatin1Char('%'))
            continue;
        // The spelling must end exactly at `at`: three characters into "%253D", "%25" looks
        // complete, but spelledAt reads 5 from there, so the plain "5" is the answer.
        if (const Spelled s = spelledAt(text, at - length); s.length == length)
            return s;
    }
    return at > 0 ? Spelled { plainSeparator(text[at - 1].unicode()), 0, 1 } : Spelled { 0, 0, 0 };
}

bool closesWordAt(QStringView text, qsizetype at)
{
    // The end of the text closes a word, so the index after a last quote may be passed.
    if (at >= text.size())
        return true;
    const char16_t c = text[at].unicode();
    return c <= 0x20 || c == 0x7f || endsSentence(c) || c == u'}' || c == u'/' || c == u'!' || c == u'?' || c == u'&';
}

Span quotedValue(QStringView text, qsizetype at, bool acrossLines)
{
    const qsizetype size = text.size();
    qsizetype quote = at;
    while (quote < size && text[quote] == QLatin1Char('\\') && spend(1))
        ++quote;
    if (quote >= size || (text[quote] != QLatin1Char('"') && text[quote] != QLatin1Char('\'')))
        return { at, at };
    const QChar mark = text[quote];
    const qsizetype opening = quote - at;
    // Only unescaped quotes open a triple. An empty string followed by anything else goes on below
    // and gives an empty span.
    if (opening == 0 && quote + 2 < size && text[quote + 1] == mark && text[quote + 2] == mark) {
        const QChar triple[] = { mark, mark, mark };
        const qsizetype close = text.indexOf(QStringView(triple, 3), quote + 3);
        return { quote + 3, close < 0 ? size : close };
    }
    const qsizetype start = quote + 1;
    qsizetype end = start;
    qsizetype backslashes = 0;
    for (; (end < size && (acrossLines || text[end] != QLatin1Char('\n'))) && spend(1); ++end) {
        // With opening 1, a quote after 1 backslash closes; after 3 it does not, as (3 - 1) % 4 is
        // 2; after 5 it does, the other four being an escaped backslash of the content.
        if (text[end] == mark && closesString(backslashes, opening))
            break;
        backslashes = text[end] == QLatin1Char('\\') ? backslashes + 1 : 0;
    }
    // Leaves out only as many backslashes as opened the string, so content that ends in
    // backslashes keeps its own. A string cut off by a line's or the text's end has no closing
    // quote and loses nothing.
    if (end < size && text[end] == mark)
        end -= std::min({ backslashes, opening, end - start });
    return { start, end };
}

qsizetype lineBreakLength(QStringView text, qsizetype at)
{
    if (text[at] == QLatin1Char('\n'))
        return 1;
    // escapedBlankAt also accepts "\t" and "\r", hence the separate test for "n".
    return text[at] == QLatin1Char('\\') && at + 1 < text.size() && text[at + 1] == QLatin1Char('n')
            && escapedBlankAt(text, at)
        ? 2
        : 0;
}

qsizetype indentationAt(QStringView text, qsizetype at)
{
    qsizetype lineStart = at;
    // Walks back until a break ends right before lineStart: a written one is one character back,
    // an escaped one two. The length must be exactly 2, or a written break two back would stop the
    // walk a character early.
    while (lineStart > 0 && text[lineStart - 1] != QLatin1Char('\n')
        && !(lineStart >= 2 && lineBreakLength(text, lineStart - 2) == 2) && spend(1))
        --lineStart;
    qsizetype indentation = 0;
    while (lineStart + indentation < at && isBlank(text[lineStart + indentation].unicode()) && spend(1))
        ++indentation;
    return indentation;
}

qsizetype backslashesBefore(QStringView text, qsizetype at)
{
    qsizetype count = 0;
    while (at - count > 0 && text[at - count - 1] == QLatin1Char('\\') && spend(1))
        ++count;
    return count;
}

bool startsWithLatin1(QStringView text, qsizetype at, QLatin1String word, Qt::CaseSensitivity cs)
{
    // A negative `at` is answered too, before any pointer is formed from it.
    if (at < 0 || at + word.size() > text.size())
        return false;
    // As QStringView::compare answers, a character at a time: most words part at their first. Qt folds each
    // character by Unicode's simple case folding, ASCII's by hand here.
    const char16_t* chars = text.utf16() + at;
    const auto fold = [](char16_t c) {
        return c < 0x80 ? char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c) : QChar::toCaseFolded(c);
    };
    for (qsizetype i = 0; i < word.size(); ++i) {
        // Goes through uchar because char may be signed: 0xE9 would otherwise widen to 0xFFE9 and
        // match nothing.
        const char16_t w = char16_t(uchar(word[i].toLatin1()));
        if (chars[i] != w && (cs == Qt::CaseSensitive || fold(chars[i]) != fold(w)))
            return false;
    }
    return true;
}

bool isKeyBodyCharacter(KeyFormats::Body body, char16_t c)
{
    using KeyFormats::Body;
    if (c >= 0x80)
        return false;
    const bool digit = c >= u'0' && c <= u'9';
    switch (body) {
    case Body::Alnum: return isAsciiLetterOrDigit(c);
    case Body::UpperAlnum: return digit || (c >= u'A' && c <= u'Z');
    case Body::Hex: return isHexDigit(QChar(c));
    case Body::Base64Url: return isAsciiLetterOrDigit(c) || c == u'_' || c == u'-';
    case Body::Base64UrlDot: return isAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'.';
    case Body::Base64Padded:
        return isAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'+' || c == u'/' || c == u'=';
    }
    // Reached only by a kind the switch does not list; with no default label, a compiler can warn
    // when a new kind is left out.
    return false;
}

bool escapedBlankAt(QStringView text, qsizetype at)
{
    if (at + 1 >= text.size() || text[at] != QLatin1Char('\\'))
        return false;
    const char16_t c = text[at + 1].unicode();
    // An even count before the backslash means that it is not itself escaped. At the second
    // backslash of "\\n" the count is 1, so nothing starts there.
    return (c == u't' || c == u'n' || c == u'r') && backslashesBefore(text, at) % 2 == 0;
}

bool containsText(QStringView text, QLatin1String needle)
{
    const qsizetype size = needle.size();
    if (size == 0)
        return true;
    const QLatin1Char last(needle.back());
    // Starts at size - 1, the first place where the needle's last character can stand, so the
    // slice below never begins before the text.
    for (qsizetype at = text.indexOf(last, size - 1); at >= 0 && spend(1); at = text.indexOf(last, at + 1)) {
        if (text.sliced(at - size + 1, size) == needle)
            return true;
    }
    return false;
}

} // namespace Utils::Masking
