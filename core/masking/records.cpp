/*
 * Finds the spans of credentials whose name and value stand apart: in two members of a record, in
 * a header's tuple, or in an XML tag and its text. The record scan goes through the text once from
 * left to right, gathers one record at a time and gives out its value when a bracket, tag, line or
 * repeated member closes it, so name and value may come in either order. The element readers and
 * the scan share one routine for an element's text, and go on from the end it returns. Loops that
 * charge spend() stop once it returns false, so a result may then cover only part of the text.
 */
#include "core/masking/records.h"

#include "core/credentialfamilies.h"
#include "core/masking/names.h"
#include "core/masking/text.h"
#include "core/masking/words.h"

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

// Only a start tag without attributes counts, since ">" must follow the name directly. In
// "<password>x</password>" the name ends at 9, the text runs from 10 to 11, and the search goes on
// at 11.
QList<Span> xmlElementSpans(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return {};
    QList<Span> spans;
    const qsizetype size = text.size();
    for (qsizetype open = text.indexOf(u'<'); open >= 0 && spend(1);) {
        qsizetype nameEnd = open + 1;
        while (
            nameEnd < size && isNameCharacter(text[nameEnd].unicode()) && text[nameEnd] != QLatin1Char('[') && spend(1))
            ++nameEnd;
        if (nameEnd == open + 1 || nameEnd >= size || text[nameEnd] != QLatin1Char('>')
            || !isCredentialNameAsWritten(QStringView(text).mid(open + 1, nameEnd - open - 1))) {
            open = text.indexOf(u'<', open + 1);
            continue;
        }
        const auto [start, end] = elementText(text, nameEnd + 1);
        if (end > start)
            spans.append({ start, end });
        // Going on from the text's end passes over a "<" inside a CDATA section, which is content
        // and opens no element. An empty text also ends past the start tag, so the loop moves
        // forward.
        open = text.indexOf(u'<', end);
    }
    return spans;
}

bool isCredentialElementAt(QStringView text, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < text.size() && isNameCharacter(text[end].unicode()) && spend(1))
        ++end;
    return end > at + 1 && end < text.size() && text[end] == QLatin1Char('>')
        && isCredentialNameAsWritten(text.mid(at + 1, end - at - 1));
}

Value credentialNamedAt(QStringView text, qsizetype at)
{
    if (!isSeparatorAt(text, at) || !isOneOf(memberBefore(text, at), kNamingMembers))
        return {};
    // The limit is one character more than a name may have, so that a longer value shows as too
    // long in the next check instead of being cut to a length that passes.
    const Value value = readValue(text, at + 1, kNameChars + 1);
    if (value.end == value.start || value.end - value.start > kNameChars
        || !isCredentialName(text.sliced(value.start, value.end - value.start)))
        return {};
    return value;
}

namespace {

// A credential without the scheme that stands before it in a header's value ("Basic <v>"): the scheme stays.
Found withoutScheme(QStringView text, Found value)
{
    // Only a known scheme with a blank after it is cut off. For "Basic abc" the word ends at 5 and
    // the span then starts at 6; "Basic" alone, or an unknown first word, leaves the value as it
    // was.
    qsizetype word = value.start;
    while ((word < value.end && (QChar::isLetter(text[word].unicode()) || text[word] == QLatin1Char('-'))) && spend(1))
        ++word;
    if (word == value.start || word >= value.end || !isBlank(text[word].unicode())
        || !isOneOf(text.sliced(value.start, word - value.start), kSchemes))
        return value;
    return { skipBlanks(text, word), value.end };
}

} // namespace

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
        return valueInQuotes(text, quote);
    };
    const Value name = string(at + 1);
    // A `next` of 0 means that no quoted string opened there; a string that was read ends past its
    // quote, so its `next` is greater.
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

namespace {

// An XML element's name from `at` (after its "<"), with its namespace's prefix ("wsse:Password").
qsizetype elementNameEnd(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while ((end < text.size() && end - at < kNameChars
               && (isWordCharacter(text[end].unicode()) || text[end] == QLatin1Char(':')
                   || text[end] == QLatin1Char('-') || text[end] == QLatin1Char('.')))
        && spend(1))
        ++end;
    return end;
}

} // namespace

bool isCredentialElementNamedAt(QStringView text, qsizetype at)
{
    const qsizetype start = at + 1;
    const qsizetype end = elementNameEnd(text, start);
    if (end == start)
        return false;
    const QStringView name = text.sliced(start, end - start);
    // Without a colon lastIndexOf() gives -1, and the whole name is judged. In "wsse:Password" the
    // colon is at 4, so the name is taken from 5.
    return isCredentialName(name.sliced(name.lastIndexOf(QLatin1Char(':')) + 1));
}

namespace {

// A line break that starts the next record: an item of a YAML list ("- name: ...") or a line that is not
// indented. An indented line goes on with the record ("  value: ...").
bool startsRecordAfter(QStringView text, qsizetype lineBreak)
{
    // With no blank after the break the next line is not indented, and the record ends there.
    const qsizetype next = skipBlanks(text, lineBreak + 1);
    return next == lineBreak + 1 || (next < text.size() && text[next] == QLatin1Char('-'));
}

} // namespace

// Walks back from just before `place` and gives up at the first bracket, tag or record break, so a
// value member of an earlier record is not taken. The result is where the member's name starts,
// not its value.
qsizetype recordValueBefore(QStringView text, qsizetype place)
{
    for (qsizetype at = std::min(place, text.size()) - 1; at >= 0 && spend(1); --at) {
        const char16_t c = text[at].unicode();
        if (c == u'{' || c == u'}' || c == u']' || c == u')' || c == u'(' || c == u'[' || c == u'<' || c == u'>'
            || (c == u'\n' && startsRecordAfter(text, at)))
            return -1;
        if ((c == u':' || c == u'=') && isSeparatorAt(text, at)) {
            const QStringView member = memberBefore(text, at);
            if (isOneOf(member, kValueMembers))
                return member.utf16() - text.utf16();
        }
    }
    return -1;
}

// A bracket, a tag's edge, a line that starts a record, or a second naming or value member closes
// the current record. Each branch moves `at` forward, whatever its readers return.
void recordSecrets(QStringView text, QList<Found>& found)
{
    struct Record
    {
        bool named = false; // a naming member stands in the record
        bool credential = false; // and names a credential
        bool tag = false; // the record is an XML tag
        Found value;
        // Set even when the value read is empty; flush() drops such a value, and the element's
        // text is then not read in its place.
        bool valued = false;
    } record;
    // Empties the record whether or not it gave a credential, so that a name cannot pair with a
    // value from the next record.
    const auto flush = [&] {
        if (record.credential && record.valued && record.value.end > record.value.start)
            found.append(withoutScheme(text, record.value));
        record = {};
    };
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size && spend(1);) {
        const char16_t c = text[at].unicode();
        if (c == u'{' || c == u'}' || c == u']' || c == u')' || c == u'(' || c == u'[') {
            flush();
            if (c == u'(' || c == u'[') {
                // The scan then moves by one character only, so inner brackets are tried too: in
                // "[('X-Api-Key', 'v')]" the "[" gives nothing and the "(" gives the tuple.
                if (const Found credential = tupleAt(text, at); credential.end > credential.start)
                    found.append(credential);
            }
            ++at;
        } else if (c == u'<') {
            flush();
            record.tag = true;
            record.credential = record.named = isCredentialElementNamedAt(text, at);
            // Passing over the name keeps the colon of a prefix, as in "wsse:Password", from being
            // read as a member's separator.
            at = elementNameEnd(text, at + 1);
        } else if (c == u'>') {
            // The text is the secret only when the tag named a credential and held no value
            // member. A tag closed by "/>" has no text, so its record is just flushed.
            if (record.tag && record.credential && !record.valued && at > 0 && text[at - 1] != QLatin1Char('/')) {
                auto [start, end] = elementText(text, at + 1);
                while (start < end && text[start].unicode() <= 0x20 && spend(1))
                    ++start;
                // Taken before the trailing blanks are trimmed, so the scan resumes where the text
                // really ends and does not read the secret itself for members or tuples.
                at = end;
                while (end > start && text[end - 1].unicode() <= 0x20 && spend(1))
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
                // Read without the name limit, so that the scan passes a long value whole;
                // credentialNamedAt() reads it again under the limit to judge it.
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
                // The scheme is still in the span here, and flush() takes it off. For "value=Basic
                // abc" the span is 6 to 15 and the credential found is 12 to 15.
                record.value = { value.start, end };
                at = std::max(std::max(value.next, end), at + 1);
            } else {
                ++at;
            }
        } else {
            ++at;
        }
    }
    // The last record may end with the text, with nothing after it to close it.
    flush();
}

// `start` may equal the text's size but not pass it. An empty result still carries the place where
// the text ends, because callers go on reading from `end`.
Found elementText(QStringView text, qsizetype start)
{
    const QLatin1String cdata("<![CDATA[");
    qsizetype open = start;
    // Leading blanks are passed over only to look for a CDATA section; plain text keeps them in
    // its span.
    while (open < text.size() && text[open].unicode() <= 0x20 && spend(1))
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

} // namespace Utils::Masking
