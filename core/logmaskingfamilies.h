#pragma once

#include "core/credentialfamilies.h"
#include "core/keyformats.h"

#include <QChar>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

// The log's masking of the families that real programs write (core/credentialfamilies.h): name/value
// records, SQL, command-line clients, prompts, session cookies and numbered keys. Part of the masking in
// core/logmasking.cpp, which runs these readers beside its own and asks them at its first look.
namespace Utils::MaskingFamilies {

struct Found
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// Where the families' secrets stand in the text.
QList<Found> secrets(QStringView text);

// What the masking's first look keeps for one text while it asks below.
struct FirstLook
{
    bool searched = false;
    // Where each program of the command table is first named (where its last word ends), +2, once searched,
    // and whether it is written in capitals there.
    std::array<qsizetype, 80> programAt;
    std::array<bool, 80> programInCapitals;
    // Where the last SQL comment of each kind ("--", "/*") was read from and where it ends, -1 before one is.
    std::array<std::pair<qsizetype, qsizetype>, 2> sqlComments { { { -1, -1 }, { -1, -1 } } };
};

// The characters at which the families may start, for the first look's table of marks, and the pairs
// of characters of which the first is a mark only before the second.
QList<char16_t> firstLookMarks();
QList<std::array<char16_t, 2>> firstLookPairs();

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

// Where the value of an option written as an item of an argument list stands, the option from `at` to `after`:
// the next item's quote in a flow list ("[\"mysql\", \"--password\", \"<v>\"]", escaped in a JSON string too), or
// the next item's first character in a YAML block list ("- --password" then "- <v>" at the same indentation);
// -1 when the option is no list's item.
qsizetype optionListItem(QStringView text, qsizetype at, qsizetype after);

// The reading behind mayStartAt, at a mark that its first test leaves.
bool mayStartAtMark(QStringView text, qsizetype at, FirstLook& look);

// Whether a family's secret may start at the mark at `at`: constant work, but for the one search of each
// program's name per text. Never false where secrets() finds one that the mark starts. Inline: the first
// look asks at every mark, and the commonest are passed over by the character before them: a separator
// after a name that ends in none of the members' last letters and after no digit of a numbered key, a
// dash inside a word, a bracket before what no string starts with, a letter of the prompts' and SQL's words
// inside a word.
Q_ALWAYS_INLINE bool mayStartAt(QStringView text, qsizetype at, FirstLook& look)
{
    const char16_t c = text[at].unicode();
    const char16_t before = at > 0 ? text[at - 1].unicode() : u' ';
    if (c == u':' || c == u'=') {
        if (memberEnd(text, at) < 0 && !(c == u':' && before >= u'0' && before <= u'9'))
            return false;
    } else if (c == u'-') {
        if (before > 0x20 && before != u'"' && before != u'\'' && before != u'`')
            return false;
    } else if (c == u'(' || c == u'[') {
        // A tuple's first item is a string: its quote, after blanks or a prefix's letters.
        const char16_t next = at + 1 < text.size() ? text[at + 1].unicode() : u'\0';
        if (next < 128 && next != u' ' && next != u'\t' && next != u'"' && next != u'\'' && !QChar::isLetter(next))
            return false;
    } else if (c < 128 && QChar::isLetter(c) && c != u'v' && c != u'V') {
        if (before == u'_' || QChar::isLetterOrNumber(before))
            return false;
    }
    return mayStartAtMark(text, at, look);
}

// The text of an element from `start`, right after its start tag's ">": up to the next tag, or the content of
// a CDATA section that opens it ("<![CDATA[<v>]]>") up to its end or the text's.
Found elementText(QStringView text, qsizetype start);

// The reading behind isSessionCookieName, of a name that its first test leaves.
bool isSessionCookieNameAsRead(QStringView name);

// Whether a name, as written, is a web framework's session cookie. Every name of every line is asked: most
// are passed over inline by their length and their first and last characters, as no row could read them.
inline bool isSessionCookieName(QStringView name)
{
    using CredentialFamilies::CookieMatch;
    // The fewest characters of a name that a row may read: of every row, and by the name's first character
    // (a prefix's rows) and by its last (the others'), 0 where no row may.
    struct Shortest
    {
        qsizetype any = 0;
        std::array<uint16_t, 128> starting {};
        std::array<uint16_t, 128> ending {};
    };
    static constexpr Shortest shortest = [] {
        Shortest table;
        table.any = 0xFFFF;
        const auto least = [&](uint16_t& slot, size_t size) {
            if (slot == 0 || size < slot)
                slot = uint16_t(size);
            table.any = std::min(table.any, qsizetype(size));
        };
        for (const CredentialFamilies::SessionCookie& cookie : CredentialFamilies::kSessionCookies) {
            const std::string_view written = cookie.name;
            if (cookie.match == CookieMatch::Prefix)
                least(table.starting[size_t(written.front()) & 127], written.size() + size_t(cookie.minimum));
            else
                least(table.ending[size_t(written.back()) & 127],
                    written.size() + (cookie.match == CookieMatch::Suffix ? 1 : 0));
        }
        return table;
    }();
    if (name.size() < shortest.any || name.front().unicode() >= 128 || name.back().unicode() >= 128)
        return false;
    const uint16_t starting = shortest.starting[name.front().unicode()];
    const uint16_t ending = shortest.ending[name.back().unicode()];
    return ((starting != 0 && name.size() >= starting) || (ending != 0 && name.size() >= ending))
        && isSessionCookieNameAsRead(name);
}

// Whether the value at [start, end) of the text is no secret: a small number, a date, a Windows SID, the name
// of a method, a plain word after a name of what is not typed by a person, a shell's folder, a record's number
// after a query's name; for a cookie header's pair, the cookie's value.
bool isOrdinaryValue(QStringView text, qsizetype start, qsizetype end);

// The masking's own readings (core/logmasking.cpp) of names, so that the list of names is written once,
// and of keys' bodies.
bool isCredentialName(QStringView name);
bool isKeyBodyCharacter(KeyFormats::Body body, char16_t c);
// Whether a quote after `backslashes` backslashes closes a string opened after `opening` of them.
bool closesString(qsizetype backslashes, qsizetype opening);
// Whether a tab or a line break written as an escape ("\t", "\n", "\r", as JSON writes them) starts at
// `at`: an unquoted value ends there as at the character it stands for. A backslash that another one escapes
// starts none ("C:\\new").
bool escapedBlankAt(QStringView text, qsizetype at);

} // namespace Utils::MaskingFamilies
