#pragma once

#include "core/masking/clients.h"
#include "core/masking/keys.h"
#include "core/masking/prompts.h"
#include "core/masking/records.h"
#include "core/masking/sql.h"
#include "core/masking/text.h"
#include "core/masking/words.h"

// The table-driven families run together: at each mark a family may start at, the records, SQL, clients,
// prompts and numbered keys readers are asked in turn, and the first look asks the same marks inline. A new
// family of core/credentialfamilies.h is its reader's room, its line in kFamilies below and its case in familyAt
// (core/masking/families.cpp), which asks it at its marks.
namespace Utils::Masking {

// The families' readers by what wakes each: the runner reads at these marks alone, and the first look asks the
// runner at them (core/masking/driver.cpp).
inline constexpr Wakes kFamilies[] = {
    kRecordWakes,
    kNumberedKeyWakes,
    kClientPasswordWakes,
    kPromptWakes,
    kSqlWakes,
};

// Where the families' secrets stand in the text.
QList<Found> secrets(QStringView text);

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
        // An option starts a word, a quoted item or a flow list's bare item ("[-p, <v>]"): the marks before it
        // stand from '"' to '`', one bit each.
        constexpr char16_t kFirst = u'"';
        constexpr quint64 kMarks = 1ull << (u'"' - kFirst) | 1ull << (u'\'' - kFirst) | 1ull << (u',' - kFirst)
            | 1ull << (u'[' - kFirst) | 1ull << (u'`' - kFirst);
        // Unsigned: a character below '"' ("!" of "<!--") is far out of the table, not a shift by a negative count.
        const unsigned mark = unsigned(before) - kFirst;
        if (before > 0x20 && (mark > unsigned(u'`' - kFirst) || !(kMarks >> mark & 1)))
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

} // namespace Utils::Masking
