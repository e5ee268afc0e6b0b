#pragma once

#include "core/credentialfamilies.h"
#include "core/masking/text.h"

#include <array>
#include <cstddef>
#include <string_view>

// The words and values as the table-driven readers read them (records, SQL, clients, prompts, numbered keys): a
// word's bounds in any case, a bare or quoted value, a record's member before its separator, and what the first
// look keeps for one text while it asks them. Below the readers, beside core/masking/text.h.
namespace Utils::Masking {

// A name, a prompt or an option is read this far at the most: the first look's work at a mark is constant.
constexpr qsizetype kNameChars = 128;

// Where a member's name would end before the separator at `at`, over its quotes and escapes; -1 when the
// two characters there are none of the members' last two letters, as for most names before a separator.
// Its table is made when compiled, so that the first look asks it inline at every separator.
inline qsizetype memberEnd(QStringView text, qsizetype at)
{
    // By ASCII character: whether it stands between a member's name and its separator (a blank, a quote, an
    // escape's backslash), the letters that stand before it as a member's last ("name", "key", "value": "m"
    // and "u" before "e"), and its letter's bit, in either case.
    struct Characters
    {
        std::array<bool, 128> between {};
        std::array<uint32_t, 128> befores {};
        std::array<uint32_t, 128> bit {};
        // Neither between nor any member's last letter: a name that ends in it is none of the members.
        std::array<bool, 128> endsNoMember {};
    };
    static constexpr Characters characters = [] {
        Characters table;
        for (const char c : { ' ', '\t', '\\', '"', '\'', '`' })
            table.between[size_t(c)] = true;
        for (char c = 'a'; c <= 'z'; ++c) {
            table.bit[size_t(c)] = 1u << (c - 'a');
            table.bit[size_t(c - 'a' + 'A')] = 1u << (c - 'a');
        }
        const auto add = [&](std::string_view member) {
            const char last = char(member.back() | 0x20);
            const uint32_t before = 1u << (((member[member.size() - 2] | 0x20) - 'a') & 31);
            table.befores[size_t(last) & 127] |= before;
            table.befores[size_t(last - 'a' + 'A') & 127] |= before;
        };
        for (const std::string_view member : CredentialFamilies::kNamingMembers)
            add(member);
        for (const std::string_view member : CredentialFamilies::kValueMembers)
            add(member);
        for (size_t c = 0; c < 128; ++c)
            table.endsNoMember[c] = !table.between[c] && table.befores[c] == 0;
        return table;
    }();
    const char16_t* chars = text.utf16();
    // Most separators stand right after a name's last letter, or after its closing quote, that is none of
    // the members' last letters: passed over at one test, as the reading below would.
    if (at >= 2 && (chars[at - 1] | chars[at - 2]) < 128
        && characters.endsNoMember[characters.between[chars[at - 1]] ? chars[at - 2] : chars[at - 1]])
        return -1;
    // Over any number of blanks, as an aligned record writes them ("\"value\"        : "): each run is read
    // back from the one separator after it.
    qsizetype end = at;
    while (end > 0 && chars[end - 1] < 128 && characters.between[chars[end - 1]])
        --end;
    if (end < 2 || chars[end - 1] >= 128 || chars[end - 2] >= 128
        || !(characters.befores[chars[end - 1]] & characters.bit[chars[end - 2]]))
        return -1;
    return end;
}

inline bool isWordCharacter(char16_t c)
{
    return c == u'_' || QChar::isLetterOrNumber(c);
}

// Whether no word character stands right before `at`.
bool startsWordAt(QStringView text, qsizetype at);

// Past the blanks (spaces and tabs) from `at`.
qsizetype skipBlanks(QStringView text, qsizetype at);

// SQL's literals and rows may stand on the lines after their keywords.
inline bool isSpace(char16_t c)
{
    return isBlank(c) || c == u'\n' || c == u'\r';
}

// Past the blanks and line breaks from `at`.
qsizetype skipSpace(QStringView text, qsizetype at);

// The length of the line break `c` ("\n" or "\r") at `at`, written or as an escape; 0 when none stands there.
qsizetype lineBreakAt(QStringView text, qsizetype at, char16_t c);

// Where the line from `at` ends, at a line break written or as an escape.
qsizetype lineEnd(QStringView text, qsizetype at);

constexpr char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

constexpr char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// What wakes a reader of words at their first two letters, in any case (Wakes::pairs): made when compiled from
// the rows of its table, so that a new row wakes it with no line of its own.
template <size_t N> struct CaselessPairs
{
    std::array<char16_t, N * 8> chars {};

    constexpr explicit CaselessPairs(const std::array<std::string_view, N>& words)
    {
        size_t at = 0;
        for (const std::string_view word : words) {
            for (const char16_t first : { asciiLower(char16_t(word[0])), asciiUpper(char16_t(word[0])) }) {
                for (const char16_t second : { asciiLower(char16_t(word[1])), asciiUpper(char16_t(word[1])) }) {
                    chars[at++] = first;
                    chars[at++] = second;
                }
            }
        }
    }

    constexpr std::u16string_view view() const { return { chars.data(), chars.size() }; }
};

// Whether the ASCII word stands at `at`, in any case. Compared by hand: the first look asks at every mark.
bool startsWithCaseless(QStringView text, qsizetype at, QLatin1String word);

inline QLatin1String latin(std::string_view word)
{
    return QLatin1String(word.data(), qsizetype(word.size()));
}

// Whether the text is the ASCII word, in any case. Inline: a value is asked against whole lists of words, and
// most of them part from it by their length or their first letter.
inline bool equalsCaseless(QStringView text, std::string_view word)
{
    return text.size() == qsizetype(word.size())
        && (word.empty()
            || (asciiLower(text[0].unicode()) == asciiLower(char16_t(static_cast<unsigned char>(word[0])))
                && startsWithCaseless(text, 0, latin(word))));
}

template <typename Rows> bool isOneOf(QStringView text, const Rows& rows)
{
    return std::any_of(
        std::begin(rows), std::end(rows), [&](std::string_view row) { return equalsCaseless(text, row); });
}

// Where the words of a pattern ("identified with * by") end when they start at `at`, in any case, blanks
// between them; "*" is any one run of what is not blank. -1 when they do not stand there. A word of the
// pattern that ends in a letter ends a word of the text.
qsizetype wordsEnd(QStringView text, qsizetype at, QLatin1String pattern);

// A value as records and SQL write it from `from`: in quotes (plain or escaped, its content up to the
// closing quote on its line), or bare up to what ends it. `next` is where reading goes on.
struct Value
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    bool quoted = false;
};

// Whether an unquoted value ends at `at`: a blank (plain or escaped), a quote, a bracket or an item's separator.
bool endsBareValueAt(QStringView text, qsizetype at);

// A quoted value from its quote at `quote`, read no further than `limit` characters: up to its closing quote
// or its line's end. Each reading stops at the next quote of its kind that closes it, so that a line of values
// is read once: a quote escaped within the value ("ab\"cd", 'pa''ss' in SQL) does not close it.
Value valueInQuotes(QStringView text, qsizetype quote, qsizetype limit = -1);

inline bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u'`';
}

// A value from `from`, read no further than `limit` characters (-1: to its end).
Value readValue(QStringView text, qsizetype from, qsizetype limit = -1);

// A value member's value from `from`, as readValue reads it, but for punctuation inside an unquoted value's
// word, which is part of it ("value: ab`<v>", as a name's value of free text reads it): a quote, a backtick or
// an angle bracket ends it only where what follows the run of them ends the value too ("value=x\"/>"), or
// where it opens a closing tag.
Value memberValue(QStringView text, qsizetype from);

// The member's name that ends right before the separator at `at` ("name" of "\"name\": ", "key" of
// "key=", "name" of "- name:"): its ASCII letters, read back over its quotes and escapes.
QStringView memberBefore(QStringView text, qsizetype at);

// Whether a name's separator stands at `at`: "=" but not "==", ":" but not an address's "://".
bool isSeparatorAt(QStringView text, qsizetype at);

// The rows of the prompts (first) and of SQL (second) whose words start with the two letters at `at`, a
// bit each: most words start none, and are compared with none.
std::pair<quint32, quint32> rowsStartingAt(QStringView text, qsizetype at);

inline bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// What the masking's first look keeps for one text while it asks below.
struct FirstLook
{
    bool searched = false;
    // Where each program of the command table is first named (where its last word ends), +2, once searched,
    // and whether it is written in capitals there.
    std::array<qsizetype, 80> programAt;
    std::array<bool, 80> programInCapitals;
    // The rows whose program is named, in the table's order (a line names few), once searched.
    std::array<unsigned char, 80> namedRows;
    qsizetype namedRowCount;
    // Where the last SQL comments of each kind ("--", "/*") read were read from, and where they end: a comment
    // that starts within one read before ends where that one does. The look reads a few comments from each
    // keyword (kSqlSpaceSteps), and the keywords that share them find them all here, however the comments
    // stand between other text.
    static constexpr int kSqlCommentsKept = 16;
    struct Comment // no initialiser: set as each is read
    {
        qsizetype from;
        qsizetype end;
    };
    std::array<std::array<Comment, kSqlCommentsKept>, 2> sqlComments;
    std::array<quint8, 2> sqlCommentsRead {}; // how many of each kind were read, the last kSqlCommentsKept kept
    // Which reading of its argument lists is the text's (core/masking/clients.cpp), once searched; 0 before one.
    quint64 argumentLists;
};

} // namespace Utils::Masking
