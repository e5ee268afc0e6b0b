#include "core/logmaskingfamilies.h"

#include "core/credentialfamilies.h"

#include <QChar>
#include <QLatin1String>

#include <algorithm>
#include <iterator>

namespace Utils::MaskingFamilies {

namespace {

using namespace CredentialFamilies;

// A name, a prompt or an option is read this far at the most: the first look's work at a mark is constant.
constexpr qsizetype kNameChars = 128;
// How far after a prompt its ":" may stand.
constexpr qsizetype kPromptChars = 160;

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isWordCharacter(char16_t c)
{
    return c == u'_' || QChar::isLetterOrNumber(c);
}

bool startsWordAt(QStringView text, qsizetype at)
{
    return at == 0 || !isWordCharacter(text[at - 1].unicode());
}

qsizetype skipBlanks(QStringView text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at].unicode()))
        ++at;
    return at;
}

// SQL's literals and rows may stand on the lines after their keywords.
bool isSpace(char16_t c)
{
    return isBlank(c) || c == u'\n' || c == u'\r';
}

qsizetype skipSpace(QStringView text, qsizetype at)
{
    while (at < text.size() && isSpace(text[at].unicode()))
        ++at;
    return at;
}

// The length of the line break `c` ("\n" or "\r") at `at`, written or as an escape; 0 when none stands there.
qsizetype lineBreakAt(QStringView text, qsizetype at, char16_t c)
{
    if (at >= text.size())
        return 0;
    if (text[at] == c)
        return 1;
    return escapedBlankAt(text, at) && text[at + 1] == QLatin1Char(c == u'\n' ? 'n' : 'r') ? 2 : 0;
}

// Where the line from `at` ends, at a line break written or as an escape.
qsizetype lineEnd(QStringView text, qsizetype at)
{
    while (at < text.size() && !lineBreakAt(text, at, u'\n') && !lineBreakAt(text, at, u'\r'))
        ++at;
    return at;
}

// Where SQL's blanks, line breaks (written or as escapes) and comments ("-- ..." to its line's end, "/* ... */")
// from `at` end: a statement may hold comments between its keywords, its literals and its rows. Where `look`
// is given, a comment read again from inside the last one of its kind ends where that one did, so that a
// line of keywords and comments is read once.
qsizetype skipSqlSpace(QStringView text, qsizetype at, FirstLook* look = nullptr)
{
    const qsizetype size = text.size();
    for (;;) {
        at = skipSpace(text, at);
        if (const qsizetype escaped = lineBreakAt(text, at, u'\n') + lineBreakAt(text, at, u'\r'); escaped > 0) {
            at += escaped;
            continue;
        }
        // The masking's own mark, where a literal was masked before the line is read again, is no comment.
        if (at + 1 >= size
            || !((text[at] == QLatin1Char('-') && text[at + 1] == QLatin1Char('-'))
                || (text[at] == QLatin1Char('/') && text[at + 1] == QLatin1Char('*')))
            || text.sliced(at).startsWith(QLatin1String("---REDACTED---")))
            return at;
        const bool block = text[at] == QLatin1Char('/');
        auto* known = look ? &look->sqlComments[block] : nullptr;
        qsizetype close = 0;
        if (known && known->first >= 0 && known->first <= at && at + 2 <= known->second) {
            close = known->second;
        } else {
            close = block ? text.indexOf(QLatin1String("*/"), at + 2) : lineEnd(text, at + 2);
            if (close < 0)
                close = size;
            if (known)
                *known = { at, close };
        }
        at = block && close < size ? close + 2 : close;
    }
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Whether the ASCII word stands at `at`, in any case. Compared by hand: the first look asks at every mark.
bool startsWithCaseless(QStringView text, qsizetype at, QLatin1String word)
{
    if (at + word.size() > text.size())
        return false;
    const char16_t* chars = text.utf16() + at;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (asciiLower(chars[i]) != asciiLower(char16_t(word[i].unicode())))
            return false;
    }
    return true;
}

QLatin1String latin(std::string_view word)
{
    return QLatin1String(word.data(), qsizetype(word.size()));
}

bool equalsCaseless(QStringView text, std::string_view word)
{
    return text.size() == qsizetype(word.size()) && startsWithCaseless(text, 0, latin(word));
}

template <typename Rows> bool isOneOf(QStringView text, const Rows& rows)
{
    return std::any_of(
        std::begin(rows), std::end(rows), [&](std::string_view row) { return equalsCaseless(text, row); });
}

// Where the words of a pattern ("identified with * by") end when they start at `at`, in any case, blanks
// between them; "*" is any one run of what is not blank. -1 when they do not stand there. A word of the
// pattern that ends in a letter ends a word of the text.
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

// A value as records and SQL write it from `from`: in quotes (plain or escaped, its content up to the
// closing quote on its line), or bare up to what ends it. `next` is where reading goes on.
struct Value
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    bool quoted = false;
};

bool endsBareValueAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (c == u'\\')
        return escapedBlankAt(text, at);
    return c <= 0x20 || c == u',' || c == u';' || c == u'&' || c == u'}' || c == u']' || c == u')' || c == u'>'
        || c == u'<' || c == u'"' || c == u'\'' || c == u'`';
}

// A quoted value from its quote at `quote`, read no further than `limit` characters: up to its closing quote
// or its line's end. Each reading stops at the next quote of its kind that closes it, so that a line of values
// is read once: a quote escaped within the value ("ab\"cd", 'pa''ss' in SQL) does not close it.
Value quotedValue(QStringView text, qsizetype quote, qsizetype limit = -1)
{
    const qsizetype end = limit < 0 ? text.size() : std::min(text.size(), quote + 1 + limit);
    qsizetype opening = 0;
    while (opening < quote && text[quote - 1 - opening] == QLatin1Char('\\'))
        ++opening;
    qsizetype close = quote + 1;
    qsizetype backslashes = 0;
    for (; close < end && text[close] != QLatin1Char('\n') && text[close] != QLatin1Char('\r'); ++close) {
        if (text[close] == text[quote]) {
            const bool doubled = text[quote] == QLatin1Char('\'') && close + 1 < end && text[close + 1] == text[quote];
            if (!doubled && MaskingFamilies::closesString(backslashes, opening))
                break;
            if (doubled)
                ++close;
        }
        backslashes = text[close] == QLatin1Char('\\') ? backslashes + 1 : 0;
    }
    const bool closed = close < end && text[close] == text[quote];
    qsizetype contentEnd = close;
    // The closing quote's own escapes stay ("\\\"").
    while (closed && contentEnd > quote + 1 && text[contentEnd - 1] == QLatin1Char('\\'))
        --contentEnd;
    return { quote + 1, contentEnd, closed ? close + 1 : close, true };
}

bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u'`';
}

// A value from `from`, read no further than `limit` characters (-1: to its end).
Value readValue(QStringView text, qsizetype from, qsizetype limit = -1)
{
    const qsizetype size = text.size();
    const qsizetype start = skipBlanks(text, from);
    qsizetype quote = start;
    while (quote < size && quote - start < 8 && text[quote] == QLatin1Char('\\'))
        ++quote;
    if (quote < size && isQuote(text[quote].unicode()))
        return quotedValue(text, quote, limit);
    const qsizetype last = limit < 0 ? size : std::min(size, start + limit);
    qsizetype end = start;
    while (end < last && !endsBareValueAt(text, end))
        ++end;
    return { start, end, end, false };
}

// A value member's value from `from`, as readValue reads it, but for punctuation inside an unquoted value's
// word, which is part of it ("value: ab`<v>", as a name's value of free text reads it): a quote, a backtick or
// an angle bracket ends it only where what follows the run of them ends the value too ("value=x\"/>"), or
// where it opens a closing tag.
Value memberValue(QStringView text, qsizetype from)
{
    Value value = readValue(text, from);
    const qsizetype size = text.size();
    const auto inside = [&](qsizetype at) {
        const char16_t c = text[at].unicode();
        return isQuote(c) || c == u'>' || (c == u'<' && !(at + 1 < size && text[at + 1] == QLatin1Char('/')));
    };
    while (!value.quoted && value.end < size) {
        qsizetype next = value.end;
        while (next < size && inside(next))
            ++next;
        if (next == value.end || next >= size || endsBareValueAt(text, next))
            break;
        while (next < size && !endsBareValueAt(text, next))
            ++next;
        value.end = value.next = next;
    }
    return value;
}

// The member's name that ends right before the separator at `at` ("name" of "\"name\": ", "key" of
// "key=", "name" of "- name:"): its ASCII letters, read back over its quotes and escapes.
QStringView memberBefore(QStringView text, qsizetype at)
{
    const qsizetype end = memberEnd(text, at);
    if (end < 0)
        return {};
    qsizetype start = end;
    while (
        start > 0 && end - start < 16 && QChar::isLetter(text[start - 1].unicode()) && text[start - 1].unicode() < 0x80)
        --start;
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

// A naming member whose value names a credential ("\"name\": \"password\"", "key=\"ApiKey\""), when its
// separator stands at `at`: the value read, or an empty one.
Value credentialNamedAt(QStringView text, qsizetype at)
{
    if (!isSeparatorAt(text, at) || !isOneOf(memberBefore(text, at), kNamingMembers))
        return {};
    const Value value = readValue(text, at + 1, kNameChars + 1);
    if (value.end == value.start || value.end - value.start > kNameChars
        || !isCredentialName(text.sliced(value.start, value.end - value.start)))
        return {};
    return value;
}

// A credential without the scheme that stands before it in a header's value ("Basic <v>"): the scheme stays.
Found withoutScheme(QStringView text, Found value)
{
    qsizetype word = value.start;
    while (word < value.end && (QChar::isLetter(text[word].unicode()) || text[word] == QLatin1Char('-')))
        ++word;
    if (word == value.start || word >= value.end || !isBlank(text[word].unicode())
        || !isOneOf(text.sliced(value.start, word - value.start), kSchemes))
        return value;
    return { skipBlanks(text, word), value.end };
}

// A tuple of a header's name and value ("(b'authorization', b'Basic <v>')", "['X-Api-Key', '<v>']") whose
// bracket opens at `at`: the credential, or an empty span.
Found tupleAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    const auto string = [&](qsizetype from) -> Value {
        qsizetype quote = skipBlanks(text, from);
        // A string's prefix ("b'...'", "u'...'").
        for (int letters = 0; letters < 2 && quote < size && QChar::isLetter(text[quote].unicode()); ++letters)
            ++quote;
        if (quote >= size || (text[quote] != QLatin1Char('\'') && text[quote] != QLatin1Char('"')))
            return {};
        return quotedValue(text, quote);
    };
    const Value name = string(at + 1);
    if (name.next == 0 || name.end - name.start > kNameChars)
        return {};
    qsizetype comma = skipBlanks(text, name.next);
    if (comma >= size || text[comma] != QLatin1Char(',') || name.end == name.start
        || !isCredentialName(text.sliced(name.start, name.end - name.start)))
        return {};
    const Value value = string(comma + 1);
    if (value.next == 0 || value.end == value.start)
        return {};
    return withoutScheme(text, { value.start, value.end });
}

// An XML element's name from `at` (after its "<"), with its namespace's prefix ("wsse:Password").
qsizetype elementNameEnd(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && end - at < kNameChars
        && (isWordCharacter(text[end].unicode()) || text[end] == QLatin1Char(':') || text[end] == QLatin1Char('-')
            || text[end] == QLatin1Char('.')))
        ++end;
    return end;
}

// Whether the element whose "<" stands at `at` is named for a credential, its prefix left out.
bool isCredentialElementAt(QStringView text, qsizetype at)
{
    const qsizetype start = at + 1;
    const qsizetype end = elementNameEnd(text, start);
    if (end == start)
        return false;
    const QStringView name = text.sliced(start, end - start);
    return isCredentialName(name.sliced(name.lastIndexOf(QLatin1Char(':')) + 1));
}

// A line break that starts the next record: an item of a YAML list ("- name: ...") or a line that is not
// indented. An indented line goes on with the record ("  value: ...").
bool startsRecordAfter(QStringView text, qsizetype lineBreak)
{
    const qsizetype next = skipBlanks(text, lineBreak + 1);
    return next == lineBreak + 1 || (next < text.size() && text[next] == QLatin1Char('-'));
}

// Records that name a credential in one member and hold it in another; tuples of a header's name and value;
// elements whose name or naming attribute names a credential, their text the secret.
void recordSecrets(QStringView text, QList<Found>& found)
{
    struct Record
    {
        bool named = false; // a naming member stands in the record
        bool credential = false; // and names a credential
        bool tag = false; // the record is an XML tag
        Found value;
        bool valued = false;
    } record;
    const auto flush = [&] {
        if (record.credential && record.valued && record.value.end > record.value.start)
            found.append(withoutScheme(text, record.value));
        record = {};
    };
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size;) {
        const char16_t c = text[at].unicode();
        if (c == u'{' || c == u'}' || c == u']' || c == u')' || c == u'(' || c == u'[') {
            flush();
            if (c == u'(' || c == u'[') {
                if (const Found credential = tupleAt(text, at); credential.end > credential.start)
                    found.append(credential);
            }
            ++at;
        } else if (c == u'<') {
            flush();
            record.tag = true;
            record.credential = record.named = isCredentialElementAt(text, at);
            at = elementNameEnd(text, at + 1);
        } else if (c == u'>') {
            if (record.tag && record.credential && !record.valued && at > 0 && text[at - 1] != QLatin1Char('/')) {
                auto [start, end] = elementText(text, at + 1);
                while (start < end && text[start].unicode() <= 0x20)
                    ++start;
                at = end;
                while (end > start && text[end - 1].unicode() <= 0x20)
                    --end;
                if (end > start)
                    found.append({ start, end });
                record = {};
                continue;
            }
            flush();
            ++at;
        } else if (c == u'\n') {
            if (startsRecordAfter(text, at))
                flush();
            ++at;
        } else if ((c == u':' || c == u'=') && isSeparatorAt(text, at)) {
            const QStringView member = memberBefore(text, at);
            if (isOneOf(member, kNamingMembers)) {
                if (record.named)
                    flush();
                const Value name = readValue(text, at + 1);
                record.named = true;
                record.credential = credentialNamedAt(text, at).end > 0;
                at = std::max(name.next, at + 1);
            } else if (isOneOf(member, kValueMembers)) {
                if (record.valued)
                    flush();
                const Value value = memberValue(text, at + 1);
                qsizetype end = value.end;
                // "value=Basic <v>": the credential after a bare scheme.
                if (!value.quoted && end < size && isBlank(text[end].unicode())
                    && isOneOf(text.sliced(value.start, end - value.start), kSchemes))
                    end = readValue(text, end).end;
                record.valued = true;
                record.value = { value.start, end };
                at = std::max(std::max(value.next, end), at + 1);
            } else {
                ++at;
            }
        } else {
            ++at;
        }
    }
    flush();
}

// The rows of the prompts (first) and of SQL (second) whose words start with the two letters at `at`, a
// bit each: most words start none, and are compared with none.
std::pair<quint32, quint32> rowsStartingAt(QStringView text, qsizetype at)
{
    static_assert(std::size(kPrompts) <= 32 && std::size(kSqlPasswords) <= 32);
    static const std::array<std::array<std::pair<quint32, quint32>, 26>, 26> rows = [] {
        std::array<std::array<std::pair<quint32, quint32>, 26>, 26> table {};
        const auto letter = [](char c) { return size_t(asciiLower(char16_t(c)) - u'a') % 26; };
        for (size_t row = 0; row < std::size(kPrompts); ++row)
            table[letter(kPrompts[row][0])][letter(kPrompts[row][1])].first |= 1u << row;
        for (size_t row = 0; row < std::size(kSqlPasswords); ++row)
            table[letter(kSqlPasswords[row].words[0])][letter(kSqlPasswords[row].words[1])].second |= 1u << row;
        return table;
    }();
    if (at + 1 >= text.size())
        return {};
    const unsigned first = unsigned(asciiLower(text[at].unicode()) - u'a');
    const unsigned second = unsigned(asciiLower(text[at + 1].unicode()) - u'a');
    return first < 26 && second < 26 ? rows[first][second] : std::pair<quint32, quint32> {};
}

// A string in SQL's dollar quotes from `at` ("$$<v>$$", "$pw$<v>$pw$"), over lines: its content, up to the tag
// that closes it or the text's end; an empty span when none opens there.
Found dollarQuotedAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    if (at >= size || text[at] != QLatin1Char('$'))
        return {};
    qsizetype tagEnd = at + 1;
    while (tagEnd < size && tagEnd - at < kNameChars
        && (text[tagEnd] == QLatin1Char('_') || (text[tagEnd].unicode() < 0x80 && text[tagEnd].isLetter())
            || (tagEnd > at + 1 && text[tagEnd].isDigit())))
        ++tagEnd;
    if (tagEnd >= size || text[tagEnd] != QLatin1Char('$'))
        return {};
    const QStringView tag = text.sliced(at, tagEnd + 1 - at);
    const qsizetype close = text.indexOf(tag, tagEnd + 1);
    return { tagEnd + 1, close < 0 ? size : close };
}

// SQL that sets a password, when a keyword of the table starts at `at`: the password of the first row from
// `row` on that stands there, or an empty span; `row` is set to the row after it.
Found sqlPasswordAt(QStringView text, qsizetype at, size_t* next, FirstLook& look)
{
    const quint32 rows = rowsStartingAt(text, at).second;
    if (rows == 0 || !startsWordAt(text, at) || (at > 0 && isQuote(text[at - 1].unicode())))
        return {};
    const qsizetype size = text.size();
    while (*next < std::size(kSqlPasswords)) {
        if (!(rows >> *next & 1)) {
            ++*next;
            continue;
        }
        const SqlPassword& row = kSqlPasswords[(*next)++];
        const qsizetype end = wordsEnd(text, at, latin(row.words));
        if (end < 0)
            continue;
        // Blanks, line breaks, comments, "=" or "(" before the literal; then a literal's prefix ("N'...'").
        qsizetype p = end;
        for (qsizetype before = -1; before != p;) {
            before = p;
            p = skipSqlSpace(text, p, &look);
            while (p < size && (text[p] == QLatin1Char('=') || text[p] == QLatin1Char('(')))
                ++p;
        }
        if (p == end)
            continue;
        if (p + 1 < size && QChar::isLetter(text[p].unicode()) && isQuote(text[p + 1].unicode()))
            ++p;
        if (p < size && isQuote(text[p].unicode())) {
            const Value literal = quotedValue(text, p);
            return { literal.start, literal.end };
        }
        if (const Found literal = dollarQuotedAt(text, p); literal.end > literal.start)
            return literal;
        if (row.bare && p < size && !endsBareValueAt(text, p)) {
            qsizetype wordEnd = p;
            while (wordEnd < size && !endsBareValueAt(text, wordEnd))
                ++wordEnd;
            return { p, wordEnd };
        }
    }
    return {};
}

// The column list of an INSERT before its "VALUES" at `at`: whether each column, by its place, is named for a
// credential; empty when none is. The list is read back to its "(" however long it is (an ORM's model of many
// fields): a list ends at the bracket before it, so that each is read once.
QList<bool> credentialColumnsBefore(QStringView text, qsizetype at)
{
    qsizetype close = at;
    while (close > 0 && isSpace(text[close - 1].unicode()))
        --close;
    if (close == 0 || text[close - 1] != QLatin1Char(')'))
        return {};
    --close;
    qsizetype open = close;
    while (open > 0 && text[open - 1] != QLatin1Char('(') && text[open - 1] != QLatin1Char(')'))
        --open;
    if (open == 0 || text[open - 1] != QLatin1Char('('))
        return {};
    QList<bool> columns;
    bool any = false;
    for (qsizetype start = open; start <= close;) {
        qsizetype end = start;
        while (end < close && text[end] != QLatin1Char(','))
            ++end;
        columns.append(isCredentialName(text.sliced(start, end - start).trimmed()));
        any = any || columns.back();
        start = end + 1;
    }
    return any ? columns : QList<bool> {};
}

bool isPlaceholder(QStringView value)
{
    return value == QLatin1String("?") || value.startsWith(QLatin1Char('$')) || value.startsWith(QLatin1Char(':'))
        || value.startsWith(QLatin1Char('%')) || equalsCaseless(value, "null") || equalsCaseless(value, "default");
}

// Where a call whose "(" stands at `open` ends: after the ")" that closes it, over the quoted strings and calls
// within; at the statement's ";" or the text's end when none does.
qsizetype sqlCallEnd(QStringView text, qsizetype open)
{
    const qsizetype size = text.size();
    int depth = 0;
    for (qsizetype at = open; at < size;) {
        const char16_t c = text[at].unicode();
        if (c == u'\'' || c == u'"') {
            at = std::max(at + 1, quotedValue(text, at).next);
            continue;
        }
        if (c == u';')
            return at;
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return at + 1;
        ++at;
    }
    return size;
}

// An INSERT whose column list names a password, when its "VALUES" starts at `at`: the values of those columns
// in every row it inserts, on its line or the lines after, are added; returns where its rows end, or -1.
qsizetype insertPasswordsAt(QStringView text, qsizetype at, QList<Found>* found)
{
    if (!startsWordAt(text, at) || wordsEnd(text, at, QLatin1String("values")) < 0)
        return -1;
    const QList<bool> columns = credentialColumnsBefore(text, at);
    if (columns.isEmpty() || !found)
        return columns.isEmpty() ? -1 : at + 6;
    const qsizetype size = text.size();
    qsizetype p = skipSqlSpace(text, at + 6);
    while (p < size && text[p] == QLatin1Char('(')) {
        ++p;
        for (int column = 0; p < size && text[p] != QLatin1Char(')'); ++column) {
            Value value = readValue(text, skipSqlSpace(text, p));
            // A call ("NOW()", "crypt('<v>', gen_salt('bf'))") is one value, its arguments with it.
            if (const qsizetype call = value.quoted ? -1 : text.sliced(value.start, value.end - value.start).indexOf(u'(');
                call >= 0)
                value.end = value.next = sqlCallEnd(text, value.start + call);
            if (column < columns.size() && columns[column] && value.end > value.start
                && (value.quoted || !isPlaceholder(text.sliced(value.start, value.end - value.start))))
                found->append({ value.start, value.end });
            p = skipSqlSpace(text, value.next);
            while (p < size && text[p] != QLatin1Char(',') && text[p] != QLatin1Char(')'))
                ++p;
            if (p >= size)
                return p;
            if (text[p] == QLatin1Char(','))
                ++p;
        }
        p = skipSqlSpace(text, p + 1);
        if (p >= size || text[p] != QLatin1Char(','))
            break;
        p = skipSqlSpace(text, p + 1);
    }
    return p;
}

// The program's remark in place of an answer ("(cancelled)", "(no input)"): words of letters in brackets. A
// terminal echoes no typed password; the program notes what became of the prompt.
bool isRemark(QStringView answer)
{
    return answer.size() > 2 && answer.front() == QLatin1Char('(') && answer.back() == QLatin1Char(')')
        && std::all_of(answer.begin() + 1, answer.end() - 1,
            [](QChar c) { return (c.unicode() < 0x80 && c.isLetter()) || isBlank(c.unicode()); });
}

// A prompt answered on its line, or on the next when the prompt ends its own ("...':\n<v>"), when its words
// start at `at`: the answer, or an empty span. Line breaks may be escapes, as JSON writes them. A terminal echoes
// no typed password, so a next line of more than one word is the program's next output ("Sorry, try again.").
Found promptAnswerAt(QStringView text, qsizetype at, bool wholeAnswer)
{
    const quint32 rows = rowsStartingAt(text, at).first;
    if (rows == 0 || !startsWordAt(text, at))
        return {};
    for (size_t row = 0; row < std::size(kPrompts); ++row) {
        if (!(rows >> row & 1))
            continue;
        const QLatin1String words = latin(kPrompts[row]);
        if (!startsWithCaseless(text, at, words))
            continue;
        const qsizetype size = text.size();
        for (qsizetype colon = at + words.size(); colon + 1 < size && colon - at < kPromptChars; ++colon) {
            if (lineEnd(text, colon) == colon)
                return {};
            if (text[colon] != QLatin1Char(':')
                || !(isSpace(text[colon + 1].unicode()) || escapedBlankAt(text, colon + 1)))
                continue;
            const qsizetype lineStart = skipBlanks(text, colon + 1);
            qsizetype start = lineStart + lineBreakAt(text, lineStart, u'\r');
            start += lineBreakAt(text, start, u'\n');
            const bool nextLine = start > lineStart;
            start = skipBlanks(text, start);
            if (start >= size || lineEnd(text, start) == start)
                return {};
            // The first look asks only whether an answer follows: the line is read to its end once.
            if (!wholeAnswer)
                return { start, start + 1 };
            qsizetype answerEnd = lineEnd(text, start);
            while (answerEnd > start && isBlank(text[answerEnd - 1].unicode()))
                --answerEnd;
            for (qsizetype p = start; nextLine && p < answerEnd; ++p) {
                if (isBlank(text[p].unicode()) || escapedBlankAt(text, p))
                    return {};
            }
            if (isRemark(text.sliced(start, answerEnd - start)))
                return {};
            return { start, answerEnd };
        }
        return {};
    }
    return {};
}

// How far after a program's word its next word may stand: options of the program itself ("docker --config
// <dir> login"), as many as a CI job passes with their paths, or a container manifest's list punctuation
// ("command: [\"docker\"]\nargs: [\"login\""). Farther than any command line's options run.
constexpr qsizetype kProgramWordsGap = 1024;

// Whether a word of a program's name ends before `c`: a blank, a line's end, a quote (an argument list
// quotes each word, escaped in JSON inside a string), or the list's "," or "]".
bool endsProgramWord(char16_t c)
{
    return c <= 0x20 || isQuote(c) || c == u'\\' || c == u',' || c == u']';
}

// Where the word of a program's name ends when it stands at `at` in any case (the first one also with
// ".exe", or after a folder's path), -1 when it does not.
qsizetype programWordEnd(QStringView text, qsizetype at, QLatin1String word, bool first)
{
    if (!startsWithCaseless(text, at, word))
        return -1;
    qsizetype end = at + word.size();
    if (first && end + 4 <= text.size() && startsWithCaseless(text, end, QLatin1String(".exe")))
        end += 4;
    return end == text.size() || endsProgramWord(text[end].unicode()) ? end : -1;
}

// Where the program of a row of the command table is first named in the text, as its words, +2 (where its
// last word ends); 1 when nowhere. One reading of the text for all rows, at the first question. A program is
// named as a command line or an argument list writes it: by its path, with ".exe", in capitals, its words
// apart ("docker --config <dir> login", "[\"docker\", \"login\"]").
qsizetype programAt(QStringView text, size_t row, FirstLook& look)
{
    static_assert(std::size(kCommandPasswords) <= std::tuple_size_v<decltype(FirstLook::programAt)>);
    struct ProgramWord
    {
        size_t row;
        int index;
        QLatin1String word;
        bool last;
    };
    // Every word of every row's program, by its first letter.
    static const std::array<QList<ProgramWord>, 128>& wordsByLetter = *new std::array<QList<ProgramWord>, 128>([] {
        std::array<QList<ProgramWord>, 128> words;
        for (size_t r = 0; r < std::size(kCommandPasswords); ++r) {
            const QLatin1String program = latin(kCommandPasswords[r].program);
            int index = 0;
            for (qsizetype start = 0; start < program.size(); ++index) {
                qsizetype end = program.indexOf(QLatin1Char(' '), start);
                if (end < 0)
                    end = program.size();
                words[asciiLower(program[start].unicode()) & 127].append(
                    { r, index, program.sliced(start, end - start), end == program.size() });
                start = end + 1;
            }
        }
        return words;
    }());
    if (!look.searched) {
        look.searched = true;
        std::fill(look.programAt.begin(), look.programAt.end(), 1);
        std::fill(look.programInCapitals.begin(), look.programInCapitals.end(), false);
        // For each row, the word of its program read next and where the one before it ended.
        std::array<std::pair<int, qsizetype>, std::tuple_size_v<decltype(FirstLook::programAt)>> progress {};
        for (qsizetype at = 0; at < text.size(); ++at) {
            const char16_t c = text[at].unicode();
            if (c >= 0x80 || !QChar::isLetterOrNumber(c)
                || (at > 0
                    && (isWordCharacter(text[at - 1].unicode()) || text[at - 1] == QLatin1Char('-')
                        || text[at - 1] == QLatin1Char('.'))))
                continue;
            for (const ProgramWord& word : wordsByLetter[asciiLower(c) & 127]) {
                auto& [next, previousEnd] = progress[word.row];
                if (look.programAt[word.row] != 1
                    || (word.index > 0 && (word.index != next || at - previousEnd > kProgramWordsGap)))
                    continue;
                const qsizetype end = programWordEnd(text, at, word.word, word.index == 0);
                if (end < 0)
                    continue;
                if (word.index == 0) {
                    look.programInCapitals[word.row] = std::none_of(
                        text.begin() + at, text.begin() + end, [](QChar letter) { return letter.isLower(); });
                }
                if (word.last)
                    look.programAt[word.row] = end + 2;
                next = word.index + 1;
                previousEnd = end;
            }
        }
    }
    return look.programAt[row];
}

// The word of a command line from `from`, its quotes left out.
Found commandWord(QStringView text, qsizetype from)
{
    if (from < text.size() && (text[from] == QLatin1Char('"') || text[from] == QLatin1Char('\''))) {
        const Value value = quotedValue(text, from);
        return { value.start, value.end };
    }
    qsizetype end = from;
    while (end < text.size() && text[end].unicode() > 0x20 && !isQuote(text[end].unicode())
        && !escapedBlankAt(text, end))
        ++end;
    return { from, end };
}

// The password a client's option carries, when the option starts at `at` (or, for "user/<v>@db", when the
// "/" stands at `at`): its span, or an empty one.
// "user/<v>@db" after a program of the table's slashed rows, when the word's first "/" stands at `at`: the
// password, or an empty span. A "/" after another in its word is read back no further than that one.
Found slashPasswordAt(QStringView text, qsizetype at)
{
    qsizetype word = at;
    while (word > 0 && at - word < kNameChars && text[word - 1].unicode() > 0x20 && text[word - 1] != QLatin1Char('/'))
        --word;
    if (word == at || (word > 0 && text[word - 1].unicode() > 0x20))
        return {};
    qsizetype before = word;
    while (before > 0 && isBlank(text[before - 1].unicode()))
        --before;
    if (before == word)
        return {};
    // The program's own switches may stand before the logon ("sqlplus -s -L user/<v>@db"): a few, read back
    // a bounded way.
    for (int skipped = 0; skipped < 4; ++skipped) {
        qsizetype option = before;
        while (option > 0 && before - option < 16 && isWordCharacter(text[option - 1].unicode()))
            --option;
        if (option == before || option == 0 || text[option - 1] != QLatin1Char('-')
            || (option > 1 && text[option - 2].unicode() > 0x20))
            break;
        before = option - 1;
        while (before > 0 && isBlank(text[before - 1].unicode()))
            --before;
    }
    if (before >= 4 && startsWithCaseless(text, before - 4, QLatin1String(".exe")))
        before -= 4; // "sqlplus.exe user/<v>@db"
    for (const CommandPassword& command : kCommandPasswords) {
        const QLatin1String name = latin(command.program);
        if (command.carries != Carries::AfterSlash || before < name.size()
            || !startsWithCaseless(text, before - name.size(), name)
            || (before > name.size() && isWordCharacter(text[before - name.size() - 1].unicode())))
            continue;
        const Found value = commandWord(text, at);
        const qsizetype atSign = text.sliced(at, value.end - at).indexOf(QLatin1Char('@'));
        return { at + 1, atSign < 0 ? value.end : at + atSign };
    }
    return {};
}

// Whether a line starts at `at`: at the text's start or after a line break, written or as an escape.
bool startsLineAt(QStringView text, qsizetype at)
{
    return at == 0 || text[at - 1] == QLatin1Char('\n') || text[at - 1] == QLatin1Char('\r')
        || (at >= 2 && text[at - 1] == QLatin1Char('n') && escapedBlankAt(text, at - 2));
}

// An option written as an item of a YAML block list ("- --password" then "- <v>", as a container manifest's
// command and args write them), its "- " standing before `at` and its word ending at `after`: where the
// next item of the list, on the next line at the same indentation, starts; -1 when none does.
qsizetype nextBlockItem(QStringView text, qsizetype at, qsizetype after)
{
    const qsizetype size = text.size();
    qsizetype dash = at;
    while (dash > 0 && isBlank(text[dash - 1].unicode()))
        --dash;
    if (dash == at || dash == 0 || text[dash - 1] != QLatin1Char('-'))
        return -1;
    --dash;
    qsizetype lineStart = dash;
    while (lineStart > 0 && dash - lineStart < kNameChars && isBlank(text[lineStart - 1].unicode()))
        --lineStart;
    if (!startsLineAt(text, lineStart))
        return -1;
    qsizetype next = skipBlanks(text, after);
    next += lineBreakAt(text, next, u'\r');
    if (const qsizetype lineBreak = lineBreakAt(text, next, u'\n'); lineBreak > 0)
        next += lineBreak;
    else
        return -1;
    const qsizetype nextDash = skipBlanks(text, next);
    if (nextDash - next != dash - lineStart || nextDash + 1 >= size || text[nextDash] != QLatin1Char('-')
        || !isBlank(text[nextDash + 1].unicode()))
        return -1;
    const qsizetype item = skipBlanks(text, nextDash + 1);
    return item < size && lineEnd(text, item) > item ? item : -1;
}

// An option written as an item of an argument list ("'-p', '<v>'", "\"-p\",\"<v>\"", escaped in a JSON
// string too), its quote standing before `at` and closing at `after`: where the next item's quote stands;
// or of a YAML block list: where the next item starts. -1 when the option is no list's item.
qsizetype nextListItem(QStringView text, qsizetype at, qsizetype after)
{
    if (at == 0 || !isQuote(text[at - 1].unicode()))
        return nextBlockItem(text, at, after);
    const QChar quote = text[at - 1];
    const auto quoteAfterEscapes = [&](qsizetype p) {
        const qsizetype from = p;
        while (p < text.size() && p - from < 8 && text[p] == QLatin1Char('\\'))
            ++p;
        return p < text.size() && text[p] == quote ? p : -1;
    };
    const qsizetype close = quoteAfterEscapes(after);
    if (close < 0)
        return -1;
    const qsizetype comma = skipBlanks(text, close + 1);
    if (comma >= text.size() || text[comma] != QLatin1Char(','))
        return -1;
    return quoteAfterEscapes(skipBlanks(text, comma + 1));
}

// Whether a client's option of the table stands at `at`: as the table writes it, or in capitals where the
// program is written in capitals ("DOCKER LOGIN -P <v>"), as a line that is all capitals writes it.
bool optionStandsAt(QStringView text, qsizetype at, QLatin1String option, size_t row, FirstLook& look)
{
    const QStringView written = text.sliced(at, option.size());
    if (written == option)
        return true;
    return std::none_of(written.begin(), written.end(), [](QChar c) { return c.isLower(); })
        && startsWithCaseless(written, 0, option) && programAt(text, row, look) >= 2 && look.programInCapitals[row];
}

// The password a client's option carries, when the option starts at `at` (or, for "user/<v>@db", when the
// "/" stands at `at`): its span, or an empty one.
Found commandPasswordAt(QStringView text, qsizetype at, FirstLook& look)
{
    const qsizetype size = text.size();
    const char16_t c = text[at].unicode();
    if (c == u'/') {
        if (const Found value = slashPasswordAt(text, at); value.end > value.start)
            return value;
    }
    const bool optionStart = at == 0 || text[at - 1].unicode() <= 0x20 || isQuote(text[at - 1].unicode());
    if (!optionStart || at + 1 >= size || text[at + 1].unicode() >= 128)
        return {};
    // The rows by their option's first two characters ("/" options in any case): most marks start none.
    static const std::array<std::array<QList<size_t>, 128>, 2>& byOption
        = *new std::array<std::array<QList<size_t>, 128>, 2>([] {
              std::array<std::array<QList<size_t>, 128>, 2> table;
              for (size_t row = 0; row < std::size(kCommandPasswords); ++row) {
                  const std::string_view option = kCommandPasswords[row].option;
                  if (option.size() > 1)
                      table[option[0] == '/'][asciiLower(char16_t(option[1])) & 127].append(row);
              }
              return table;
          }());
    if (c != u'-' && c != u'/')
        return {};
    for (const size_t row : byOption[c == u'/'][asciiLower(text[at + 1].unicode()) & 127]) {
        const CommandPassword& command = kCommandPasswords[row];
        const QLatin1String option = latin(command.option);
        if (at + option.size() > size)
            continue;
        if (c == u'/' ? !startsWithCaseless(text, at, option) : !optionStandsAt(text, at, option, row, look))
            continue;
        const qsizetype after = at + option.size();
        const qsizetype item = nextListItem(text, at, after);
        const bool attached
            = item < 0 && after < size && text[after].unicode() > 0x20 && text[after] != QLatin1Char('=');
        if (attached && command.carries == Carries::NextWord)
            continue;
        if (!attached && command.carries == Carries::Attached)
            continue;
        if (attached && command.carries == Carries::AfterPercent && QChar::isLetterOrNumber(option.back().unicode())
            && option.size() > 2)
            continue; // "--username": another option
        // The option takes a value: the next word or list item is it, whatever it begins with ("-storepass -i0Te...").
        qsizetype from = attached ? after : item;
        if (!attached && item < 0) {
            from = after < size && text[after] == QLatin1Char('=') ? after + 1 : skipBlanks(text, after);
            if (from == after || from >= size)
                continue;
        }
        if (programAt(text, row, look) - 2 > at || programAt(text, row, look) < 2)
            continue;
        Found value = commandWord(text, from);
        if (command.carries == Carries::AfterPercent) {
            const qsizetype percent = text.sliced(value.start, value.end - value.start).indexOf(QLatin1Char('%'));
            if (percent < 0)
                continue;
            value.start += percent + 1;
        }
        if (value.end > value.start)
            return value;
    }
    return {};
}

// A key of the numbered formats whose marker starts at `at` ("<digits>:AA<key>"): the whole key, or an
// empty span.
Found numberedKeyAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    for (const KeyFormats::NumberedKey& key : KeyFormats::kNumberedKeys) {
        const QLatin1String marker = latin(key.marker);
        if (at + marker.size() > size
            || !std::equal(
                marker.begin(), marker.end(), text.utf16() + at, [](char a, char16_t b) { return char16_t(a) == b; }))
            continue;
        qsizetype digits = at;
        while (digits > 0 && at - digits <= key.most && text[digits - 1] >= QLatin1Char('0')
            && text[digits - 1] <= QLatin1Char('9'))
            --digits;
        if (at - digits < key.fewest || at - digits > key.most || !startsWordAt(text, digits))
            continue;
        const qsizetype body = at + marker.size();
        qsizetype end = body;
        while (end < size && isKeyBodyCharacter(key.body, text[end].unicode()))
            ++end;
        if (end - body >= key.minimum)
            return { digits, end };
    }
    return {};
}

// A family's secret started by the mark at `at`, as the first look asks and the masking reads; for the
// records' and INSERTs' marks, only whether one may follow (their own readers find it).
Found familyAt(QStringView text, qsizetype at, FirstLook& look, bool* mayFollow)
{
    const char16_t c = text[at].unicode();
    switch (c) {
    case u':':
    case u'=':
        if (mayFollow && credentialNamedAt(text, at).end > 0)
            *mayFollow = true;
        return c == u':' ? numberedKeyAt(text, at) : Found {};
    case u'<':
        if (mayFollow && isCredentialElementAt(text, at))
            *mayFollow = true;
        return {};
    case u'(':
    case u'[': return tupleAt(text, at);
    case u'-':
    case u'/': return commandPasswordAt(text, at, look);
    case u'v':
    case u'V':
        if (mayFollow && insertPasswordsAt(text, at, nullptr) >= 0)
            *mayFollow = true;
        return {};
    default: break;
    }
    if (!startsWordAt(text, at))
        return {};
    const auto [prompts, sql] = rowsStartingAt(text, at);
    if (prompts == 0 && sql == 0)
        return {};
    if (const Found prompt = promptAnswerAt(text, at, !mayFollow); prompt.end > prompt.start)
        return prompt;
    size_t row = 0;
    return sqlPasswordAt(text, at, &row, look);
}

const QList<char16_t>& marks()
{
    static const QList<char16_t>& list = *new QList<char16_t>([] {
        QList<char16_t> chars { u':', u'=', u'<', u'(', u'[', u'-', u'/', u'v', u'V' };
        for (const auto& pair : firstLookPairs()) {
            if (!chars.contains(pair[0]))
                chars.append(pair[0]);
        }
        return chars;
    }());
    return list;
}

Q_ALWAYS_INLINE bool isMark(char16_t c)
{
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> marked {};
        for (const char16_t mark : marks())
            marked[mark & 127] = true;
        return marked;
    }();
    return c < 128 && table[c];
}

} // namespace

QList<char16_t> firstLookMarks()
{
    return marks();
}

QList<std::array<char16_t, 2>> firstLookPairs()
{
    // The first two letters of the SQL keywords, the prompts and "values", in either case.
    QList<std::array<char16_t, 2>> pairs;
    const auto add = [&](std::string_view words) {
        for (const char16_t first : { QChar::toLower(char16_t(words[0])), QChar::toUpper(char16_t(words[0])) }) {
            for (const char16_t second : { QChar::toLower(char16_t(words[1])), QChar::toUpper(char16_t(words[1])) })
                pairs.append({ first, second });
        }
    };
    for (const SqlPassword& row : kSqlPasswords)
        add(row.words);
    for (const std::string_view prompt : kPrompts)
        add(prompt);
    add("values");
    return pairs;
}

qsizetype optionListItem(QStringView text, qsizetype at, qsizetype after)
{
    return nextListItem(text, at, after);
}

bool mayStartAtMark(QStringView text, qsizetype at, FirstLook& look)
{
    if (!isMark(text[at].unicode()))
        return false;
    bool mayFollow = false;
    const Found found = familyAt(text, at, look, &mayFollow);
    return mayFollow || found.end > found.start;
}

QList<Found> secrets(QStringView text)
{
    QList<Found> found;
    recordSecrets(text, found);
    FirstLook look;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (!isMark(c))
            continue;
        if (c == u'v' || c == u'V') {
            if (const qsizetype end = insertPasswordsAt(text, at, &found); end > at)
                at = end - 1;
            continue;
        }
        Found secret = familyAt(text, at, look, nullptr);
        // SQL's rows may each find a password from one keyword ("IDENTIFIED BY <v> REPLACE <old>").
        const qsizetype mark = at;
        for (size_t row = 1; secret.end > secret.start; secret = sqlPasswordAt(text, mark, &row, look)) {
            found.append(secret);
            at = std::max(at, secret.end - 1);
        }
    }
    return found;
}

Found elementText(QStringView text, qsizetype start)
{
    const QLatin1String cdata("<![CDATA[");
    qsizetype open = start;
    while (open < text.size() && text[open].unicode() <= 0x20)
        ++open;
    if (text.sliced(open).startsWith(cdata)) {
        const qsizetype close = text.indexOf(QLatin1String("]]>"), open + cdata.size());
        return { open + cdata.size(), close < 0 ? text.size() : close };
    }
    const qsizetype close = text.indexOf(QLatin1Char('<'), start);
    const qsizetype end = close < 0 ? text.size() : close;
    // Blanks before a child element are the element's layout, not its text ("<Password>\n  <Value>").
    if (close >= 0 && std::all_of(text.begin() + start, text.begin() + end, [](QChar c) { return c.unicode() <= 0x20; }))
        return { end, end };
    return { start, end };
}

bool isSessionCookieNameAsRead(QStringView name)
{
    // The rows by the character a name starts with (a prefix's rows) or ends with (the others'), so that
    // a name is compared with few.
    static const std::array<std::array<QList<const SessionCookie*>, 128>, 2>& rows
        = *new std::array<std::array<QList<const SessionCookie*>, 128>, 2>([] {
              std::array<std::array<QList<const SessionCookie*>, 128>, 2> table;
              for (const SessionCookie& cookie : kSessionCookies) {
                  const QLatin1String written = latin(cookie.name);
                  if (cookie.match == CookieMatch::Prefix)
                      table[0][written.front().unicode() & 127].append(&cookie);
                  else
                      table[1][written.back().unicode() & 127].append(&cookie);
              }
              return table;
          }());
    if (name.isEmpty() || name.front().unicode() >= 128 || name.back().unicode() >= 128)
        return false;
    for (const auto* candidates : { &rows[0][name.front().unicode()], &rows[1][name.back().unicode()] }) {
        for (const SessionCookie* row : *candidates) {
            const SessionCookie& cookie = *row;
            const QLatin1String written = latin(cookie.name);
            switch (cookie.match) {
            case CookieMatch::Whole:
                if (name.size() == written.size() && name == written)
                    return true;
                break;
            case CookieMatch::Suffix:
                // The suffix's first character ("_", ".") is the one most names part from it at.
                if (name.size() > written.size() && name[name.size() - written.size()] == written.front()
                    && name.endsWith(written))
                    return true;
                break;
            case CookieMatch::Prefix:
                if (name.size() >= written.size() + cookie.minimum && name.startsWith(written)
                    && std::all_of(name.begin() + written.size(), name.end(),
                        [&](QChar c) { return isKeyBodyCharacter(cookie.body, c.unicode()); }))
                    return true;
                break;
            }
        }
    }
    return false;
}

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "2026-01-02", with a time after it or none.
bool isDate(QStringView value)
{
    if (value.size() < 10 || !isDigit(value[0]) || !isDigit(value[1]) || !isDigit(value[2]) || !isDigit(value[3])
        || value[4] != QLatin1Char('-') || !isDigit(value[5]) || !isDigit(value[6]) || value[7] != QLatin1Char('-')
        || !isDigit(value[8]) || !isDigit(value[9]))
        return false;
    return std::all_of(value.begin() + 10, value.end(), [](QChar c) {
        return isDigit(c) || c == QLatin1Char('T') || c == QLatin1Char(':') || c == QLatin1Char('.')
            || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('Z') || c == QLatin1Char(' ');
    });
}

// A Windows security identifier: "S-1-", then numbers parted by "-".
bool isSid(QStringView value)
{
    return value.startsWith(QLatin1String("S-1-")) && value.size() > 5 && isDigit(value.back())
        && std::all_of(value.begin() + 4, value.end(), [](QChar c) { return isDigit(c) || c == QLatin1Char('-'); });
}

// Words of letters, parted by "-" or "_", each in lower case, in capitals or capitalised ("consent-given",
// "required", "Bearer"): no more than a word is long.
bool isPlainWord(QStringView value)
{
    qsizetype letters = 0;
    for (QStringView rest = value; !rest.isEmpty();) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end].unicode() < 0x80 && rest[end].isLetter())
            ++end;
        const QStringView word = rest.first(end);
        if (word.isEmpty() || word.size() > 15 || !(std::all_of(word.begin() + 1, word.end(), [](QChar c) {
                return c.isLower();
            }) || std::all_of(word.begin(), word.end(), [](QChar c) { return c.isUpper(); })))
            return false;
        letters += word.size();
        if (end == rest.size())
            break;
        if (rest[end] != QLatin1Char('-') && rest[end] != QLatin1Char('_'))
            return false;
        rest = rest.sliced(end + 1);
        if (rest.isEmpty())
            return false;
    }
    return letters >= 3;
}

// The name before a value ("otp" of "otp=required", "tokens" of "/tokens/list", "token_type" of
// "\"token_type\": \"Bearer\""): over the value's quotes, its separator and the name's quotes. `separator`
// is set to the separator.
QStringView nameBeforeValue(QStringView text, qsizetype start, char16_t* separator)
{
    const auto skipWrapping = [&](qsizetype at) {
        const qsizetype from = at;
        while (at > 0 && from - at < 4
            && (isQuote(text[at - 1].unicode()) || text[at - 1] == QLatin1Char('\\')
                || isBlank(text[at - 1].unicode())))
            --at;
        return at;
    };
    qsizetype at = skipWrapping(start);
    if (at == 0
        || (text[at - 1] != QLatin1Char('=') && text[at - 1] != QLatin1Char(':') && text[at - 1] != QLatin1Char('/')))
        return {};
    *separator = text[at - 1].unicode();
    const qsizetype end = skipWrapping(at - 1);
    qsizetype nameStart = end;
    while (nameStart > 0 && end - nameStart < kNameChars
        && (isWordCharacter(text[nameStart - 1].unicode()) || text[nameStart - 1] == QLatin1Char('-')
            || text[nameStart - 1] == QLatin1Char('.')))
        --nameStart;
    return text.sliced(nameStart, end - nameStart);
}

bool namesWhatIsTyped(QStringView name)
{
    // Asked of most values' names: an ASCII name is compared by hand, without a copy.
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return std::any_of(std::begin(kTypedParts), std::end(kTypedParts), [&](std::string_view part) {
            for (qsizetype at = 0; at + qsizetype(part.size()) <= name.size(); ++at) {
                if (startsWithCaseless(name, at, latin(part)))
                    return true;
            }
            return false;
        });
    }
    const QString lower = name.toString().toLower();
    return std::any_of(std::begin(kTypedParts), std::end(kTypedParts),
        [&](std::string_view part) { return lower.contains(latin(part)); });
}

// The name's last word, the noun that says what the value is: "password" of "db_password", "Pass" of "dbPass",
// "encryption" of "password_encryption".
QStringView lastWordOf(QStringView name)
{
    const auto lower = [&](qsizetype at) { return name[at] >= QLatin1Char('a') && name[at] <= QLatin1Char('z'); };
    const auto upper = [&](qsizetype at) { return name[at] >= QLatin1Char('A') && name[at] <= QLatin1Char('Z'); };
    qsizetype end = name.size();
    while (end > 0 && !lower(end - 1) && !upper(end - 1))
        --end;
    qsizetype start = end;
    while (start > 0 && lower(start - 1))
        --start;
    if (start == end) {
        while (start > 0 && upper(start - 1))
            --start;
    } else if (start > 0 && upper(start - 1)) {
        --start;
    }
    return name.sliced(start, end - start);
}

// A service desk's record number ("INC0012345"): capitals, then digits.
bool isRecordNumber(QStringView value)
{
    qsizetype letters = 0;
    while (letters < value.size() && value[letters] >= QLatin1Char('A') && value[letters] <= QLatin1Char('Z'))
        ++letters;
    return letters >= 2 && letters <= 5 && value.size() - letters >= 4
        && std::all_of(value.begin() + letters, value.end(), isDigit);
}

// The shell's working folders as the shell writes them ("PWD=/home/bob", "OLDPWD=/tmp"): an absolute path, not
// a password, though the name reads as one.
bool isShellFolder(QStringView name, QStringView value)
{
    return (name == QLatin1String("PWD") || name == QLatin1String("OLDPWD")) && value.startsWith(QLatin1Char('/'))
        && std::all_of(value.begin(), value.end(), [](QChar c) {
               return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('/') || c == QLatin1Char('.')
                   || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('~');
           });
}

// No value at all, as YAML ("~") and Python ("None") write it; "null" is a setting's state.
bool isNull(QStringView value)
{
    return value == QLatin1String("~") || value == QLatin1String("None");
}

// A measure with a decimal fraction ("41.2" of "tokens_per_second=41.2"): a count or a rate, never a token
// or a key; what a person types may still be one.
bool isMeasure(QStringView value)
{
    const qsizetype point = value.indexOf(QLatin1Char('.'));
    return point > 0 && point + 1 < value.size() && std::all_of(value.begin(), value.begin() + point, isDigit)
        && std::all_of(value.begin() + point + 1, value.end(), isDigit);
}

// Whether the value is no secret after the name, which `separator` ends.
bool isOrdinaryAfter(QStringView name, char16_t separator, QStringView value)
{
    if (value.isEmpty())
        return false;
    if (value.size() <= 2 && std::all_of(value.begin(), value.end(), isDigit))
        return true;
    if (isNull(value) || (isMeasure(value) && !namesWhatIsTyped(name)))
        return true;
    if (isDate(value) || isSid(value) || isOneOf(value, kSettingStates) || isShellFolder(name, value))
        return true;
    // What a user types may be any word, a method's name among them ("db_password=plain"); a name whose noun is
    // something else says which method ("password_encryption = scram-sha-256", "--password-store=basic").
    if (isOneOf(value, kMethodWords))
        return !namesWhatIsTyped(lastWordOf(name));
    // A plain word after a name of a token, a cookie or a code; a record's number after a query's name that is
    // no credential's ("ticket=INC0012345"). The value is looked at first: most are neither, and the name's
    // readings cost more.
    const bool plain = isPlainWord(value);
    if (name.isEmpty() || (!plain && !isRecordNumber(value)))
        return false;
    // A path's segment after a name is a resource's, never typed ("/password-reset/status").
    if (separator != u'/' && namesWhatIsTyped(name))
        return false;
    return isCredentialName(name) ? plain : isRecordNumber(value);
}

} // namespace

bool isOrdinaryValue(QStringView text, qsizetype start, qsizetype end)
{
    // A reader of free text may take the brackets that close what the value stands in ("null}") with it.
    while (end > start
        && (text[end - 1] == QLatin1Char('}') || text[end - 1] == QLatin1Char(']')
            || text[end - 1] == QLatin1Char(')')))
        --end;
    const QStringView value = text.sliced(start, end - start);
    if (value.isEmpty() || value.size() > 80)
        return false;
    char16_t separator = 0;
    const QStringView name = nameBeforeValue(text, start, &separator);
    // A cookie header's pair ("Set-Cookie: theme=dark"): the cookie's value after the header's name, unless the
    // cookie's own name is a credential's ("sessionid=...").
    if (const qsizetype equals = value.indexOf(QLatin1Char('='));
        equals > 0 && name.contains(QLatin1String("cookie"), Qt::CaseInsensitive))
        return !isCredentialName(value.first(equals)) && isOrdinaryAfter(name, separator, value.sliced(equals + 1));
    return isOrdinaryAfter(name, separator, value);
}

} // namespace Utils::MaskingFamilies
