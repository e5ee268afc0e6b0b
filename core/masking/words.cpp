/*
 * Matches words and short patterns in text and reads the values that follow them. readValue skips
 * blanks, then hands a quoted value to valueInQuotes or scans a bare one with endsBareValueAt;
 * memberValue starts from its answer and may stretch a bare value further. wordsEnd compares a
 * pattern word by word, and rowsStartingAt narrows two tables to the rows worth comparing at a
 * position. Apart from that function's lookup table, built once, and the budget charged through
 * spend, no state is kept.
 */
#include "core/masking/words.h"

#include "core/credentialfamilies.h"
#include "core/masking/text.h"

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

using namespace CredentialFamilies;

namespace {

} // namespace

bool startsWordAt(QStringView text, qsizetype at)
{
    // Looks only at the character before; the one at `at` is the caller's to test.
    return at == 0 || !isWordCharacter(text[at - 1].unicode());
}

qsizetype skipBlanks(QStringView text, qsizetype at)
{
    // isBlank knows only the space and the tab, so a pattern in wordsEnd or a value in readValue
    // is not carried over a line break.
    while (at < text.size() && isBlank(text[at].unicode()) && spend(1))
        ++at;
    return at;
}

qsizetype skipSpace(QStringView text, qsizetype at)
{
    while (at < text.size() && isSpace(text[at].unicode()) && spend(1))
        ++at;
    return at;
}

qsizetype lineBreakAt(QStringView text, qsizetype at, char16_t c)
{
    if (at >= text.size())
        return 0;
    if (text[at] == c)
        return 1;
    // escapedBlankAt answers for "\t" as well, so the letter is compared; it also guarantees that
    // at + 1 is inside the text.
    return escapedBlankAt(text, at) && text[at + 1] == QLatin1Char(c == u'\n' ? 'n' : 'r') ? 2 : 0;
}

qsizetype lineEnd(QStringView text, qsizetype at)
{
    // One test a character, and the escapes asked only at a backslash; charged for what it passed.
    const char16_t* chars = text.utf16();
    const qsizetype size = text.size();
    const qsizetype from = at;
    for (; at < size; ++at) {
        const char16_t c = chars[at];
        if (c == u'\n' || c == u'\r' || (c == u'\\' && (lineBreakAt(text, at, u'\n') || lineBreakAt(text, at, u'\r'))))
            break;
    }
    // The answer is ignored: this scan is not cut short by the budget, so the index is the line's
    // real end.
    spend(at - from);
    return at;
}

bool startsWithCaseless(QStringView text, qsizetype at, QLatin1String word)
{
    if (at + word.size() > text.size())
        return false;
    const char16_t* chars = text.utf16() + at;
    for (qsizetype i = 0; i < word.size(); ++i) {
        // Both sides are lowered, so the word may be written in any case, where indexOfCaseless
        // lowers the text alone.
        if (asciiLower(chars[i]) != asciiLower(char16_t(word[i].unicode())))
            return false;
    }
    return true;
}

// A space in the pattern stands for one or more blanks: "password for" matches "Password  for x"
// and gives 13, the index after "for". Words are parted by exactly one space, with none in front,
// as word.back() needs a word that is not empty. A space at the pattern's end demands blanks and
// skips them.
qsizetype wordsEnd(QStringView text, qsizetype at, QLatin1String pattern)
{
    const qsizetype size = text.size();
    qsizetype p = 0;
    while (p < pattern.size()) {
        qsizetype wordEnd = p;
        while (wordEnd < pattern.size() && pattern[wordEnd] != QLatin1Char(' '))
            ++wordEnd;
        const QLatin1String word = pattern.sliced(p, wordEnd - p);
        if (word == QLatin1String("*")) {
            // "*" takes any run without blanks, punctuation included, up to kNameChars. In a
            // longer run `at` stops midway, and a pattern that goes on then fails for want of a
            // blank.
            const qsizetype start = at;
            while (
                at < size && at - start < kNameChars && !isBlank(text[at].unicode()) && text[at] != QLatin1Char('\n'))
                ++at;
            if (at == start)
                return -1;
        } else {
            if (!startsWithCaseless(text, at, word))
                return -1;
            at += word.size();
            // A word ending in a letter must not run on, so "password" is not found in
            // "passwords"; one ending in punctuation may be followed by anything.
            if (QChar::isLetter(word.back().unicode()) && at < size && isWordCharacter(text[at].unicode()))
                return -1;
        }
        p = wordEnd;
        if (p < pattern.size()) {
            ++p;
            const qsizetype blanks = at;
            at = skipBlanks(text, at);
            if (at == blanks)
                return -1;
        }
    }
    return at;
}

bool endsBareValueAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    // A backslash ends the value only where it starts an escaped tab or line break: "a\tb" stops
    // at the backslash, "a\b" goes on.
    if (c == u'\\')
        return escapedBlankAt(text, at);
    return c <= 0x20 || c == u',' || c == u';' || c == u'&' || c == u'}' || c == u']' || c == u')' || c == u'>'
        || c == u'<' || c == u'"' || c == u'\'' || c == u'`';
}

Value valueInQuotes(QStringView text, qsizetype quote, qsizetype limit)
{
    // The limit counts characters after the quote; a negative one means none.
    const qsizetype end = limit < 0 ? text.size() : std::min(text.size(), quote + 1 + limit);
    qsizetype opening = 0;
    // The caller passes the quote itself, so the backslashes that open the string are counted
    // backwards from it.
    while (opening < quote && text[quote - 1 - opening] == QLatin1Char('\\') && spend(1))
        ++opening;
    qsizetype close = quote + 1;
    qsizetype backslashes = 0;
    for (; close < end && text[close] != QLatin1Char('\n') && text[close] != QLatin1Char('\r') && spend(1); ++close) {
        if (text[close] == text[quote]) {
            // Two single quotes in a row are one quote inside the string, as SQL writes it. In
            // 'it''s' the pair at 3 and 4 is stepped over and the string closes at 6. This is
            // asked before closesString, which would end the value at 3.
            const bool doubled = text[quote] == QLatin1Char('\'') && close + 1 < end && text[close + 1] == text[quote];
            if (!doubled && closesString(backslashes, opening))
                break;
            if (doubled)
                ++close;
        }
        backslashes = text[close] == QLatin1Char('\\') ? backslashes + 1 : 0;
    }
    // False when a line break, the limit or the text's end came first; there is then no quote for
    // the next position to pass.
    const bool closed = close < end && text[close] == text[quote];
    // The whole run of backslashes before the closing quote falls outside the value, whereas
    // quotedValue leaves out no more than opened the string.
    qsizetype contentEnd = close;
    // The closing quote's own escapes stay ("\\\"").
    while (closed && contentEnd > quote + 1 && text[contentEnd - 1] == QLatin1Char('\\') && spend(1))
        --contentEnd;
    return { quote + 1, contentEnd, closed ? close + 1 : close, true };
}

Value readValue(QStringView text, qsizetype from, qsizetype limit)
{
    const qsizetype size = text.size();
    const qsizetype start = skipBlanks(text, from);
    qsizetype quote = start;
    // Strings escaped three times open with 7 backslashes, within the 8 read here. When no quote
    // follows, the backslashes count as part of a bare value, which still begins at `start`.
    while (quote < size && quote - start < 8 && text[quote] == QLatin1Char('\\'))
        ++quote;
    if (quote < size && isQuote(text[quote].unicode()))
        return valueInQuotes(text, quote, limit);
    const qsizetype last = limit < 0 ? size : std::min(size, start + limit);
    qsizetype end = start;
    while (end < last && !endsBareValueAt(text, end) && spend(1))
        ++end;
    // A bare value has nothing to close, so the next position is its end. It is empty when a
    // terminator comes first.
    return { start, end, end, false };
}

Value memberValue(QStringView text, qsizetype from)
{
    Value value = readValue(text, from);
    const qsizetype size = text.size();
    // "<" before "/" opens a closing tag and so ends the value; any other angle bracket or quote
    // may be part of it.
    const auto inside = [&](qsizetype at) {
        const char16_t c = text[at].unicode();
        return isQuote(c) || c == u'>' || (c == u'<' && !(at + 1 < size && text[at + 1] == QLatin1Char('/')));
    };
    // A bare value stops at a quote, yet the quote may belong to it: ab"cd is taken whole, since
    // "c" follows, while in ab"} the value stays "ab". Each turn passes at least one such
    // character and what follows it, so the loop moves on.
    while (!value.quoted && value.end < size && spend(1)) {
        qsizetype next = value.end;
        while (next < size && inside(next) && spend(1))
            ++next;
        if (next == value.end || next >= size || endsBareValueAt(text, next))
            break;
        while (next < size && !endsBareValueAt(text, next) && spend(1))
            ++next;
        value.end = value.next = next;
    }
    return value;
}

QStringView memberBefore(QStringView text, qsizetype at)
{
    const qsizetype end = memberEnd(text, at);
    if (end < 0)
        return {};
    qsizetype start = end;
    // Takes at most 16 ASCII letters. In a longer name another letter is left in front, and the
    // test below then refuses it instead of returning its tail.
    while (
        start > 0 && end - start < 16 && QChar::isLetter(text[start - 1].unicode()) && text[start - 1].unicode() < 0x80)
        --start;
    // The name must stand alone: "password" in "db.password" or "my-password" gives an empty view.
    if (start > 0
        && (isWordCharacter(text[start - 1].unicode()) || text[start - 1] == QLatin1Char('.')
            || text[start - 1] == QLatin1Char('-')))
        return {};
    return text.sliced(start, end - start);
}

bool isSeparatorAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (c == u'=')
        return !(at + 1 < text.size() && text[at + 1] == QLatin1Char('='));
    return c == u':' && !(at + 1 < text.size() && text[at + 1] == QLatin1Char('/'));
}

// Bit n of the first mask stands for row n of kPrompts, of the second for row n of kSqlPasswords.
// Only two letters are compared, so a set bit marks a candidate that still has to be matched in
// full.
std::pair<quint32, quint32> rowsStartingAt(QStringView text, qsizetype at)
{
    // One bit a row in a quint32: a 33rd row would have no bit.
    static_assert(std::size(kPrompts) <= 32 && std::size(kSqlPasswords) <= 32);
    static const std::array<std::array<std::pair<quint32, quint32>, 26>, 26> rows = [] {
        std::array<std::array<std::pair<quint32, quint32>, 26>, 26> table {};
        // The remainder keeps the index inside the table whatever the character. Rows must still
        // begin with two ASCII letters, as the lookup below answers nothing for others.
        const auto letter = [](char c) { return size_t(asciiLower(char16_t(c)) - u'a') % 26; };
        for (size_t row = 0; row < std::size(kPrompts); ++row)
            table[letter(kPrompts[row][0])][letter(kPrompts[row][1])].first |= 1u << row;
        for (size_t row = 0; row < std::size(kSqlPasswords); ++row)
            table[letter(kSqlPasswords[row].words[0])][letter(kSqlPasswords[row].words[1])].second |= 1u << row;
        return table;
    }();
    if (at + 1 >= text.size())
        return {};
    // Unsigned, so a character below "a" wraps to a huge number and the single test < 26 refuses
    // it: "_" gives -2, which becomes 4294967294.
    const unsigned first = unsigned(asciiLower(text[at].unicode()) - u'a');
    const unsigned second = unsigned(asciiLower(text[at + 1].unicode()) - u'a');
    return first < 26 && second < 26 ? rows[first][second] : std::pair<quint32, quint32> {};
}

} // namespace Utils::Masking
