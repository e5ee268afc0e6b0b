#include "core/masking/sql.h"

#include "core/credentialfamilies.h"
#include "core/masking/names.h"
#include "core/masking/text.h"
#include "core/masking/words.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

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

// How many line breaks written as escapes, comments and openings the first look reads after a keyword: a real
// statement holds a few before its literal; past them, a literal may follow, and the masking's reading, which
// keeps the runs it passed, decides.
constexpr int kSqlSpaceSteps = 8;

// Where SQL's blanks, line breaks (written or as escapes) and comments ("-- ..." to its line's end, "/* ... */")
// from `at` end: a statement may hold comments between its keywords, its literals and its rows. Where `look`
// is given, the "=" and "(" between a keyword and its literal are passed over too, and a comment read again
// from inside the last one of its kind ends where that one did; and where `runs` is given too, a run that
// reaches a line break, a comment or an opening that an earlier run passed ends where that one did, so that a
// line of keywords in comments is read once. With `look` alone (the first look), -1 after kSqlSpaceSteps of them.
qsizetype skipSqlSpace(QStringView text, qsizetype at, FirstLook* look = nullptr, SqlSpaceEnds* runs = nullptr)
{
    const qsizetype size = text.size();
    // Where this run went on past a line break, a comment or an opening: the run from each ends where this one does.
    QVarLengthArray<qsizetype, 8> passed;
    for (int steps = 0; spend(1); ++steps) {
        at = skipSpace(text, at);
        const bool opening = look && at < size && (text[at] == QLatin1Char('=') || text[at] == QLatin1Char('('));
        // An opening or a line break, written or as an escape: its length.
        const qsizetype passedOver = opening ? 1 : lineBreakAt(text, at, u'\n') + lineBreakAt(text, at, u'\r');
        // The masking's own mark, where a literal was masked before the line is read again, is no comment.
        if (passedOver == 0
            && (at + 1 >= size
                || !((text[at] == QLatin1Char('-') && text[at + 1] == QLatin1Char('-'))
                    || (text[at] == QLatin1Char('/') && text[at + 1] == QLatin1Char('*')))
                || text.sliced(at).startsWith(kRedacted)))
            break;
        if (runs) {
            if (const auto known = runs->constFind(at); known != runs->cend()) {
                at = *known;
                break;
            }
            passed.append(at);
        } else if (look && steps == kSqlSpaceSteps) {
            return -1;
        }
        if (passedOver > 0) {
            at += passedOver;
            continue;
        }
        const bool block = text[at] == QLatin1Char('/');
        qsizetype close = -1;
        if (look) {
            const int kept = std::min<int>(look->sqlCommentsRead[block], FirstLook::kSqlCommentsKept);
            for (int i = 0; i < kept && close < 0; ++i) {
                const auto& [from, end] = look->sqlComments[block][i];
                if (from <= at && at + 2 <= end)
                    close = end;
            }
        }
        if (close < 0) {
            if (block) {
                close = text.indexOf(QLatin1String("*/"), at + 2);
                spend((close < 0 ? size : close) - at);
            } else {
                close = lineEnd(text, at + 2);
            }
            if (close < 0)
                close = size;
            if (look) {
                quint8& read = look->sqlCommentsRead[block];
                look->sqlComments[block][read % FirstLook::kSqlCommentsKept] = { at, close };
                // Past 255, on from 240: the same slot, all of them kept.
                read = read == 255 ? 240 : quint8(read + 1);
            }
        }
        at = block && close < size ? close + 2 : close;
    }
    for (const qsizetype from : passed)
        runs->insert(from, at);
    return at;
}

// A string in SQL's dollar quotes from `at` ("$$<v>$$", "$pw$<v>$pw$"), over lines: its content, up to the tag
// that closes it or the text's end; an empty span when none opens there.
Found dollarQuotedAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    if (at >= size || text[at] != QLatin1Char('$'))
        return {};
    qsizetype tagEnd = at + 1;
    while ((tagEnd < size && tagEnd - at < kNameChars
               && (text[tagEnd] == QLatin1Char('_') || (text[tagEnd].unicode() < 0x80 && text[tagEnd].isLetter())
                   || (tagEnd > at + 1 && text[tagEnd].isDigit())))
        && spend(1))
        ++tagEnd;
    if (tagEnd >= size || text[tagEnd] != QLatin1Char('$'))
        return {};
    const QStringView tag = text.sliced(at, tagEnd + 1 - at);
    const qsizetype close = text.indexOf(tag, tagEnd + 1);
    return { tagEnd + 1, close < 0 ? size : close };
}

} // namespace

Found sqlPasswordAt(QStringView text, qsizetype at, size_t* next, FirstLook& look, SqlSpaceEnds* runs)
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
        qsizetype p = skipSqlSpace(text, end, &look, runs);
        if (p < 0)
            return { end, end + 1 }; // a literal may follow further than the first look reads
        if (p == end)
            continue;
        if (p + 1 < size && QChar::isLetter(text[p].unicode()) && isQuote(text[p + 1].unicode()))
            ++p;
        if (p < size && isQuote(text[p].unicode())) {
            const Value literal = valueInQuotes(text, p);
            return { literal.start, literal.end };
        }
        if (const Found literal = dollarQuotedAt(text, p); literal.end > literal.start)
            return literal;
        if (row.bare && p < size && !endsBareValueAt(text, p)) {
            qsizetype wordEnd = p;
            while (wordEnd < size && !endsBareValueAt(text, wordEnd) && spend(1))
                ++wordEnd;
            return { p, wordEnd };
        }
    }
    return {};
}

namespace {

// The column list of an INSERT before its "VALUES" at `at`: whether each column, by its place, is named for a
// credential; empty when none is. The list is read back to its "(" however long it is (an ORM's model of many
// fields): a list ends at the bracket before it, so that each is read once.
QList<bool> credentialColumnsBefore(QStringView text, qsizetype at)
{
    qsizetype close = at;
    while (close > 0 && isSpace(text[close - 1].unicode()) && spend(1))
        --close;
    if (close == 0 || text[close - 1] != QLatin1Char(')'))
        return {};
    --close;
    qsizetype open = close;
    while (open > 0 && text[open - 1] != QLatin1Char('(') && text[open - 1] != QLatin1Char(')') && spend(1))
        --open;
    if (open == 0 || text[open - 1] != QLatin1Char('('))
        return {};
    QList<bool> columns;
    bool any = false;
    for (qsizetype start = open; start <= close && spend(1);) {
        qsizetype end = start;
        while (end < close && text[end] != QLatin1Char(',') && spend(1))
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
    for (qsizetype at = open; at < size && spend(1);) {
        const char16_t c = text[at].unicode();
        if (c == u'\'' || c == u'"') {
            at = std::max(at + 1, valueInQuotes(text, at).next);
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

} // namespace

qsizetype insertPasswordsAt(QStringView text, qsizetype at, QList<Found>* found)
{
    if (!startsWordAt(text, at) || wordsEnd(text, at, QLatin1String("values")) < 0)
        return -1;
    const QList<bool> columns = credentialColumnsBefore(text, at);
    if (columns.isEmpty() || !found)
        return columns.isEmpty() ? -1 : at + 6;
    const qsizetype size = text.size();
    qsizetype p = skipSqlSpace(text, at + 6);
    while (p < size && text[p] == QLatin1Char('(') && spend(1)) {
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
            while (p < size && text[p] != QLatin1Char(',') && text[p] != QLatin1Char(')') && spend(1))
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

} // namespace Utils::Masking
