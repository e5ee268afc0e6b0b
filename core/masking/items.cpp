#include "core/masking/items.h"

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

namespace {

// Where a value of free text ends: at "&" or ";" spelled at its own depth or a shallower one, at a blank or a
// control character. A quote, a backtick or an angle bracket ends it only where it closes what the item stands
// in ("</" opens a closing tag); inside the word it is part of the value ("ab\"cd", "ab<cd"). So is "#", but
// in an item of a query or a path (`query`: a fragment follows), at a depth of its own, or where it opens the
// value after a blank (a comment of an env file, YAML or INI).
qsizetype freeTextValueEnd(QStringView text, qsizetype from, int depth, bool query)
{
    const qsizetype size = text.size();
    for (qsizetype at = from; at < size && spend(1);) {
        const char16_t c = text[at].unicode();
        if (c <= 0x20 || c == 0x7f)
            return at;
        if (endsFreeTextValue(c)) {
            qsizetype next = at;
            while (next < size && text[next].unicode() > 0x20 && endsFreeTextValue(text[next].unicode()) && spend(1))
                ++next;
            if ((c == u'<' && at + 1 < size && text[at + 1] == QLatin1Char('/')) || closesWordAt(text, next))
                return at;
            at = next;
            continue;
        }
        if (c == u'\\' && escapedBlankAt(text, at))
            return at;
        const Spelled s = spelledAt(text, at);
        if (s.depth <= depth
            && (s.c == u'&' || s.c == u';'
                || (s.c == u'#' && (query || depth > 0 || (at == from && at > 0 && text[at - 1].unicode() <= 0x20)))))
            return at;
        at += s.length;
    }
    return size;
}

// A value in brackets that open at `at` (a client's auth tuple "('admin', '<v>')", a list "[\"<v>\"]"), on one
// line or over several: the span inside them, up to the bracket that closes the first, over the quoted strings
// it holds; an empty span at `at` when no bracket opens there. A bracket goes on over the lines after its own
// that are indented deeper, as a structure written over lines indents its items, and over a line that starts
// with a closing bracket; a line indented no deeper ends its record ("auth=(" before "connected to db01"), and
// a bracket that does not close within its record ends where the record ends.
Span bracketedValue(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    if (at >= size || !opensBracket(text[at].unicode()))
        return { at, at };
    int depth = 0;
    bool elementStart = true; // a quote opens a string only where an element starts, not in "it's"
    qsizetype indentation = -1; // of the bracket's line, read at its first line break
    qsizetype p = at;
    for (; p < size && spend(1); ++p) {
        const char16_t c = text[p].unicode();
        if (const qsizetype lineBreak = (c == u'\n' || c == u'\\') ? lineBreakLength(text, p) : 0; lineBreak > 0) {
            qsizetype lineStart = p + lineBreak;
            qsizetype first = lineStart;
            for (; spend(1);) {
                while (
                    (first < size && (isBlank(text[first].unicode()) || text[first] == QLatin1Char('\r'))) && spend(1))
                    ++first;
                const qsizetype next = first < size ? lineBreakLength(text, first) : 0;
                if (next == 0)
                    break;
                lineStart = first = first + next;
            }
            if (indentation < 0)
                indentation = indentationAt(text, at);
            if (first < size && (first - lineStart > indentation || closesBracket(text[first].unicode()))) {
                p = first - 1;
                continue;
            }
            qsizetype end = p;
            while (
                (end > at + 1 && (isBlank(text[end - 1].unicode()) || text[end - 1] == QLatin1Char('\r'))) && spend(1))
                --end;
            return { at + 1, end };
        }
        const bool startsElement = elementStart;
        elementStart = opensBracket(c) || c == u',' || c == u':' || c == u'='
            || (elementStart && (isBlank(c) || c == u'\r'));
        if (opensBracket(c)) {
            ++depth;
        } else if (closesBracket(c)) {
            if (--depth == 0)
                return { at + 1, p };
        } else if (startsElement && (c == u'"' || c == u'\'' || c == u'\\')) {
            // A quote right after the bracket that its string's punctuation follows ("auth=(\",\"host\":") closes
            // the string the bracket stands in: the record ends there.
            if (p == at + 1) {
                qsizetype quote = p;
                while (quote < size && text[quote] == QLatin1Char('\\') && spend(1))
                    ++quote;
                if (quote + 1 < size && (text[quote] == QLatin1Char('"') || text[quote] == QLatin1Char('\''))
                    && (text[quote + 1] == QLatin1Char(',') || text[quote + 1] == QLatin1Char(':')
                        || closesBracket(text[quote + 1].unicode())))
                    return { at + 1, p };
            }
            const Span quoted = quotedValue(text, p, false);
            if (quoted.end == p) {
                // Backslashes that escape no quote: the run is passed over at once.
                while (p + 1 < size && text[p + 1] == QLatin1Char('\\') && spend(1))
                    ++p;
                continue;
            }
            // On to the closing quote, past its escapes.
            p = quoted.end;
            while (p < size && text[p] == QLatin1Char('\\') && spend(1))
                ++p;
            if (p >= size)
                break;
            // A string left open ends at its line's end: the line break is read next.
            if (text[p] != QLatin1Char('"') && text[p] != QLatin1Char('\''))
                --p;
        }
    }
    return { at + 1, p };
}

// A YAML block scalar's value, when its indicator ("|", ">", with "-", "+" or an indentation digit) stands at
// `at` and ends its line: the lines after it that are indented deeper than the line of its name (blank
// lines among them), from the first one's text to the last one's end. An empty span at `at` otherwise.
Span yamlBlockValue(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    if (at >= size || (text[at] != QLatin1Char('|') && text[at] != QLatin1Char('>')))
        return { at, at };
    qsizetype p = at + 1;
    while (
        (p < size && p < at + 3 && (text[p] == QLatin1Char('-') || text[p] == QLatin1Char('+') || text[p].isDigit())))
        ++p;
    while ((p < size && (isBlank(text[p].unicode()) || text[p] == QLatin1Char('\r'))) && spend(1))
        ++p;
    // A comment after the indicator, a blank before its "#" ("| # the vault's"), read as far as a name's line is.
    if (p < size && text[p] == QLatin1Char('#') && isBlank(text[p - 1].unicode())) {
        while (p < size && p - at < 256 && text[p] != QLatin1Char('\n'))
            ++p;
    }
    if (p >= size || text[p] != QLatin1Char('\n'))
        return { at, at };
    // The indentation of the name's line, read back a bounded way: a line longer than that is no YAML.
    qsizetype lineStart = at;
    while (lineStart > 0 && at - lineStart < 256 && text[lineStart - 1] != QLatin1Char('\n'))
        --lineStart;
    qsizetype indent = 0;
    while (lineStart + indent < at && isBlank(text[lineStart + indent].unicode()) && spend(1))
        ++indent;
    qsizetype start = -1;
    qsizetype end = p;
    for (qsizetype line = p + 1; line <= size && spend(1);) {
        qsizetype first = line;
        while ((first < size && (isBlank(text[first].unicode()) || text[first] == QLatin1Char('\r'))) && spend(1))
            ++first;
        const bool empty = first >= size || text[first] == QLatin1Char('\n');
        if (!empty && first - line <= indent)
            break;
        qsizetype lineEnd = first;
        while (lineEnd < size && text[lineEnd] != QLatin1Char('\n') && spend(1))
            ++lineEnd;
        if (!empty) {
            if (start < 0)
                start = first;
            end = lineEnd;
            while (end > first && text[end - 1] == QLatin1Char('\r') && spend(1))
                --end;
        }
        if (lineEnd >= size)
            break;
        line = lineEnd + 1;
    }
    return start < 0 ? Span { at, at } : Span { start, end };
}

// A value that its opening marks wrap, at `at`: quotes, plain or escaped, brackets or a YAML block; an empty
// span at `at` when none opens there.
Span wrappedValue(QStringView text, qsizetype at, bool acrossLines)
{
    if (const Span quoted = quotedValue(text, at, acrossLines); quoted.end > at)
        return quoted;
    if (const Span bracketed = bracketedValue(text, at); bracketed.end > at)
        return bracketed;
    return yamlBlockValue(text, at);
}

// Whether a member's name, as written, names a record's value ("value"), in any case.
bool isValueMember(QStringView written)
{
    return std::any_of(std::begin(CredentialFamilies::kValueMembers), std::end(CredentialFamilies::kValueMembers),
        [&](std::string_view member) {
            return written.compare(QLatin1String(member.data(), qsizetype(member.size())), Qt::CaseInsensitive) == 0;
        });
}

// A call of a wrapper that opens at `at` ("BasicAuth('svc', '<v>')", "aiohttp.BasicAuth(...)"): its name and
// its arguments, up to and with the bracket that closes them (where the brackets' reading ends when none does);
// an empty span at `at` when no name right before a "(" stands there. The arguments hold the credential, and
// the name may be a password's first characters ("Summer(2024)"): the call is masked whole.
Span callValue(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    if (at >= size || !(isAsciiLetter(text[at].unicode()) || text[at] == QLatin1Char('_')))
        return { at, at };
    qsizetype open = at;
    while ((open < size
               && (isAsciiLetter(text[open].unicode())
                   || (text[open] >= QLatin1Char('0') && text[open] <= QLatin1Char('9'))
                   || text[open] == QLatin1Char('_') || text[open] == QLatin1Char('.')))
        && spend(1))
        ++open;
    if (open >= size || text[open] != QLatin1Char('('))
        return { at, at };
    const Span arguments = bracketedValue(text, open);
    return { at, arguments.end < size && text[arguments.end] == QLatin1Char(')') ? arguments.end + 1 : arguments.end };
}

// The members of an object that stands as a credential's value, its inside at `inside` and its closing brace
// right after ("\"token\": {\"type\": \"Bearer\", \"expires_in\": 3600}"): such a record says what the
// credential is like, and its bare numbers and states are no secret. The value of each member named for a
// credential or as a record's value ("value"), each string and each list or object it holds are appended to
// `spans`; false, and none, when the inside is no list of members.
bool appendObjectMembers(QStringView text, Span inside, QList<Span>& spans)
{
    const qsizetype size = text.size();
    if (inside.start == 0 || text[inside.start - 1] != QLatin1Char('{') || inside.end >= size
        || text[inside.end] != QLatin1Char('}'))
        return false;
    const auto skip = [&](qsizetype at) {
        while (at < inside.end && text[at].unicode() <= 0x20 && spend(1))
            ++at;
        return at;
    };
    // Strings and brackets are read inside the object only: each object is read once.
    const QStringView object = text.first(inside.end);
    // The string whose quotes (plain or escaped) open at `at`, closed before the object's end; `after` is set
    // past its closing quote. An empty span at `at` when none does.
    const auto string = [&](qsizetype at, qsizetype* after) -> Span {
        const Span quoted = quotedValue(object, at, false);
        qsizetype close = quoted.end;
        while (close < inside.end && text[close] == QLatin1Char('\\') && spend(1))
            ++close;
        if (quoted.start == at || close >= inside.end || text[close] != text[quoted.start - 1])
            return { at, at };
        *after = close + 1;
        return quoted;
    };
    QList<Span> found;
    const auto add = [&](Span value) {
        if (value.end > value.start)
            found.append(value);
    };
    for (qsizetype at = skip(inside.start); at < inside.end && spend(1);) {
        qsizetype after = at;
        Span name = string(at, &after);
        if (name.start == at) {
            while (after < inside.end && isNameCharacter(text[after].unicode()) && spend(1))
                ++after;
            name = { at, after };
        }
        qsizetype valueAt = skip(after);
        if (name.end == name.start || valueAt >= inside.end
            || (text[valueAt] != QLatin1Char(':') && text[valueAt] != QLatin1Char('=')))
            return false;
        valueAt = skip(valueAt + 1);
        const QStringView written = text.sliced(name.start, name.end - name.start);
        const bool holds = isCredentialName(written) || isValueMember(written);
        qsizetype next = valueAt;
        if (const Span quoted = string(valueAt, &next); quoted.start > valueAt) {
            add(quoted);
        } else if (const Span bracketed = bracketedValue(object, valueAt); bracketed.end > valueAt) {
            if (bracketed.end >= inside.end || !closesBracket(text[bracketed.end].unicode()))
                return false;
            add(bracketed);
            next = bracketed.end + 1;
        } else {
            while (next < inside.end && text[next] != QLatin1Char(',') && spend(1))
                ++next;
            qsizetype end = next;
            while (end > valueAt && text[end - 1].unicode() <= 0x20 && spend(1))
                --end;
            if (holds)
                add({ valueAt, end });
        }
        at = skip(next);
        if (at < inside.end && text[at] != QLatin1Char(','))
            return false;
        if (at < inside.end)
            at = skip(at + 1);
    }
    spans += found;
    return true;
}

// Where the values of free text end, without the punctuation that ends a sentence. A value that
// starts inside one already read ends where that one ends: each text is read once, however many
// items it holds.
class FreeTextValues
{
public:
    explicit FreeTextValues(QStringView text)
        : m_text(text)
    {
    }

    qsizetype end(qsizetype from, int depth, bool query)
    {
        Known& known = m_known[std::clamp(depth, 0, kMaxNestedUrls)][query];
        if (from < known.from || from > known.end) {
            known.from = from;
            known.end = freeTextValueEnd(m_text, from, depth, query);
            known.trimmed = known.end;
            while (known.trimmed > from && endsSentence(m_text[known.trimmed - 1].unicode()) && spend(1))
                --known.trimmed;
        }
        return std::max(from, known.trimmed);
    }

    // The value that follows an item's "=": what its marks wrap (quotes, plain or escaped, brackets, a YAML
    // block), or up to the end of the item; when nothing follows on the line, the next word (a value
    // written on the next line). What marks wrap is read only for a value that is `masked` whatever ends
    // it, and then passed over: each text is read once. An item that stands in a string, its quote at
    // `stringQuote` (-1: none), has the string for its record: a bracket left open ends where the string does.
    Span after(qsizetype from, int depth, bool masked, bool query, qsizetype stringQuote = -1)
    {
        const qsizetype size = m_text.size();
        qsizetype start = from;
        while (start < size && m_text[start].unicode() <= 0x20 && spend(1))
            ++start;
        QStringView record = m_text;
        if (masked && stringQuote >= 0 && start < size && opensBracket(m_text[start].unicode()))
            record = m_text.first(quotedValue(m_text, stringQuote - backslashesBefore(m_text, stringQuote), true).end);
        if (const Span wrapped = masked ? wrappedValue(record, start, true) : Span { start, start };
            wrapped.end > start)
            return wrapped;
        // A call of a wrapper is the value whole, with what follows its closing bracket in the same word.
        if (const Span call = masked ? callValue(m_text, start) : Span { start, start }; call.end > start)
            return { start, std::max(call.end, end(call.end, depth, query)) };
        return { start, end(start, depth, query) };
    }

private:
    struct Known
    {
        qsizetype from = -1;
        qsizetype end = -1;
        qsizetype trimmed = -1;
    };
    QStringView m_text;
    Known m_known[kMaxNestedUrls + 1][2];
};

// YAML's node properties before a value from `from`: a tag or an anchor, or both, each with a blank or a line
// break after it ("!!str ", "&pw ", "!vault |"). Their span, or an empty one at `from`. Read a bounded way.
Span yamlProperties(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    qsizetype at = from;
    while (at < size && isBlank(text[at].unicode()) && spend(1))
        ++at;
    const qsizetype start = at;
    qsizetype end = start;
    for (int property = 0;
         (property < 2 && at < size && (text[at] == QLatin1Char('!') || text[at] == QLatin1Char('&'))); ++property) {
        const bool anchor = text[at] == QLatin1Char('&');
        qsizetype p = at + 1;
        while ((p < size && p - at < 64 && text[p].unicode() > 0x20 && (!anchor || isTokenPartCharacter(text[p]))))
            ++p;
        if (p == at + 1 || p >= size || (!isBlank(text[p].unicode()) && text[p] != QLatin1Char('\n')
            && text[p] != QLatin1Char('\r')))
            break;
        end = p;
        at = p;
        while (at < size && isBlank(text[at].unicode()) && spend(1))
            ++at;
    }
    return end > start ? Span { start, end } : Span { from, from };
}

// A YAML mapping's member on the line from `at`, as a list's item or not ("name: db-cred", "- name: x",
// "method:" before a mapping of its own): where its name starts and ends, and where its value starts (at its
// line's end when it has none there). False when the line holds no member.
bool yamlMemberAt(QStringView text, qsizetype at, Span* name, qsizetype* value)
{
    const qsizetype size = text.size();
    qsizetype start = at;
    if (start + 1 < size && text[start] == QLatin1Char('-') && isBlank(text[start + 1].unicode())) {
        start += 2;
        while (start < size && isBlank(text[start].unicode()) && spend(1))
            ++start;
    }
    qsizetype end = start;
    while (end < size && isNameCharacter(text[end].unicode()) && spend(1))
        ++end;
    if (end == start || end >= size || text[end] != QLatin1Char(':')
        || (end + 1 < size && !isBlank(text[end + 1].unicode()) && text[end + 1] != QLatin1Char('\n')
            && text[end + 1] != QLatin1Char('\r')))
        return false;
    *name = { start, end };
    *value = end + 1;
    while ((*value < size && (isBlank(text[*value].unicode()) || text[*value] == QLatin1Char('\r'))) && spend(1))
        ++*value;
    return true;
}

// A YAML mapping that stands as a credential's value on the lines after its name, the name's line indented by
// `indentation` and the mapping's first line starting at `from`: its members are items of their own, so that a
// credential's name among them masks its value and the others stay ("secretKeyRef:" over "name: db-cred").
// A record's value ("value: <v>") in it, however deep, is masked, as in a credential's object. Returns where
// the mapping ends.
qsizetype appendMappingValues(QStringView text, qsizetype indentation, qsizetype from, QList<Span>& spans)
{
    const qsizetype size = text.size();
    for (qsizetype line = from; line < size && spend(1);) {
        qsizetype first = line;
        while (first < size && isBlank(text[first].unicode()) && spend(1))
            ++first;
        qsizetype lineEnd = first;
        while (lineEnd < size && text[lineEnd] != QLatin1Char('\n') && spend(1))
            ++lineEnd;
        const bool empty = first == lineEnd || (text[first] == QLatin1Char('\r') && first + 1 == lineEnd);
        // A list's items may stand at their name's own indentation ("imagePullSecrets:" over "- name: x").
        if (!empty && (first - line < indentation || (first - line == indentation && text[first] != QLatin1Char('-'))))
            return line;
        Span name;
        qsizetype value = 0;
        if (!empty && yamlMemberAt(text, first, &name, &value) && value < lineEnd
            && isValueMember(text.sliced(name.start, name.end - name.start))) {
            Span found = quotedValue(text, value, false);
            if (found.end == value) {
                found = { value, lineEnd };
                while (found.end > found.start && text[found.end - 1].unicode() <= 0x20 && spend(1))
                    --found.end;
            }
            if (found.end > found.start)
                spans.append(found);
        }
        line = lineEnd + 1;
    }
    return size;
}

// Where the line of a value at `at` starts, when a line break (written or escaped) stands between the separator
// that ends at `from` and the value, with only blanks after it; -1 when the value stands on the separator's line.
qsizetype valueLineStart(QStringView text, qsizetype from, qsizetype at)
{
    qsizetype line = -1;
    for (qsizetype p = at; p > from && spend(1);) {
        const char16_t c = text[p - 1].unicode();
        if (isBlank(c) || c == u'\r') {
            --p;
        } else if (c == u'\n') {
            line = line < 0 ? p : line;
            --p;
        } else if (p - 2 >= from && lineBreakLength(text, p - 2) == 2) {
            line = line < 0 ? p : line;
            p -= 2;
        } else {
            return -1;
        }
    }
    return line;
}

// Where the line that `at` stands on ends: at its line break, written or escaped, or the text's end.
qsizetype lineEndFrom(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at] != QLatin1Char('\r') && lineBreakLength(text, at) == 0 && spend(1))
        ++at;
    return at;
}

// Whether the line from `at` holds more than one word.
bool holdsWords(QStringView text, qsizetype at)
{
    const qsizetype end = lineEndFrom(text, at);
    bool blank = false;
    for (; at < end && spend(1); ++at) {
        const bool isBlankHere = isBlank(text[at].unicode());
        if (blank && !isBlankHere)
            return true;
        blank = isBlankHere;
    }
    return false;
}

qsizetype skipBlanksFrom(QStringView text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at].unicode()) && spend(1))
        ++at;
    return at;
}

bool isListItemAt(QStringView text, qsizetype at)
{
    return at + 1 < text.size() && text[at] == QLatin1Char('-') && isBlank(text[at + 1].unicode());
}

// A YAML list that stands as a credential's value on the lines after its name ("tokens:" over "- <v>"), the
// name's line indented by `indentation` and the list's first item at `from`: each item's text is appended, a
// quoted one's inside its quotes; a mapping as an item is left to the members' reading. Returns where the list
// ends.
qsizetype appendListItems(QStringView text, qsizetype indentation, qsizetype from, QList<Span>& spans)
{
    const qsizetype size = text.size();
    qsizetype at = from;
    while (isListItemAt(text, at) && spend(1)) {
        const qsizetype start = skipBlanksFrom(text, at + 2);
        qsizetype end = lineEndFrom(text, start);
        Span member;
        qsizetype memberValue = 0;
        if (!yamlMemberAt(text, at, &member, &memberValue)) {
            Span item = quotedValue(text, start, false);
            if (item.end == start) {
                item = { start, end };
                while (item.end > item.start && isBlank(text[item.end - 1].unicode()) && spend(1))
                    --item.end;
            }
            if (item.end > item.start)
                spans.append(item);
        }
        // The next item: on the next line that is not blank, at the name's indentation or deeper.
        qsizetype line = end;
        for (; spend(1);) {
            if (line < size && text[line] == QLatin1Char('\r'))
                ++line;
            const qsizetype lineBreak = line < size ? lineBreakLength(text, line) : 0;
            if (lineBreak == 0)
                return line;
            line += lineBreak;
            const qsizetype first = skipBlanksFrom(text, line);
            if (first < size && (text[first] == QLatin1Char('\r') || lineBreakLength(text, first) > 0)) {
                line = first;
                continue;
            }
            if (first - line < indentation)
                return line;
            at = first;
            break;
        }
    }
    return at;
}

} // namespace

qsizetype remarkStartBefore(QStringView text, qsizetype at)
{
    qsizetype close = at;
    while (close > 0 && isBlank(text[close - 1].unicode()) && spend(1))
        --close;
    if (close == 0 || text[close - 1] != QLatin1Char(')'))
        return at;
    for (qsizetype open = close - 1; open > 0 && spend(1); --open) {
        const char16_t c = text[open - 1].unicode();
        if (c == u'(')
            return open > 1 && isBlank(text[open - 2].unicode()) ? open - 1 : at;
        if (c == u')' || c == u':' || c == u'=' || c == u'\n' || c == u'\r')
            return at;
    }
    return at;
}

namespace {

// Whether a ":" at `at` ends a credential's name ("password: x", "'apikey': x", "Set-Cookie: sid=x"),
// which ends at `nameEnd`: then the value that follows is masked as an item's. An address's "://" is not
// one, nor a header whose value names its scheme first: the authorization pass reads those.
bool isCredentialColon(QStringView text, qsizetype at, qsizetype nameStart, qsizetype nameEnd)
{
    if (at + 2 < text.size() && text[at + 1] == QLatin1Char('/') && text[at + 2] == QLatin1Char('/'))
        return false;
    const QStringView name = text.mid(nameStart, nameEnd - nameStart);
    return !name.isEmpty() && !containsText(name.toString().toLower(), QLatin1String("authorization"))
        && isCredentialNameAsWritten(name);
}

// Where a member's bare value ends when it is a literal of JSON (a number, "true", "false", "null"), or such a
// value masked already, that the object's punctuation follows ("2048" of "\"max_tokens\":2048,\"temperature\":
// 0.2}"): the next member is none of it. The value's end as read otherwise, which may run over a comma.
qsizetype jsonLiteralEnd(QStringView text, Span value)
{
    qsizetype end = value.start;
    for (const QStringView word :
        { QStringView(u"true"), QStringView(u"false"), QStringView(u"null"), QStringView(kRedacted) }) {
        if (text.sliced(value.start, value.end - value.start).startsWith(word))
            end = value.start + word.size();
    }
    if (end == value.start) {
        const auto digits = [&](qsizetype at) {
            while (at < value.end && isDigit(text[at]) && spend(1))
                ++at;
            return at;
        };
        end = digits(end < value.end && text[end] == QLatin1Char('-') ? end + 1 : end);
        if (end == value.start || !isDigit(text[end - 1]))
            return value.end;
        if (end + 1 < value.end && text[end] == QLatin1Char('.') && isDigit(text[end + 1]))
            end = digits(end + 1);
        if (end + 1 < value.end && (text[end].unicode() | 0x20) == u'e') {
            const qsizetype sign
                = text[end + 1] == QLatin1Char('+') || text[end + 1] == QLatin1Char('-') ? end + 2 : end + 1;
            if (sign < value.end && isDigit(text[sign]))
                end = digits(sign);
        }
    }
    // The object's punctuation: its closing bracket, or a comma before the next member's quoted name.
    const auto skip = [&](qsizetype at, char16_t c) {
        while (at < text.size() && text[at].unicode() == c && spend(1))
            ++at;
        return at;
    };
    const qsizetype after = skip(skip(end, u' '), u'\t');
    if (after >= text.size() || after > value.end)
        return value.end;
    if (closesBracket(text[after].unicode()))
        return end;
    const qsizetype name = skip(skip(after + 1, u' '), u'\\');
    return text[after] == QLatin1Char(',') && name < text.size()
            && (text[name] == QLatin1Char('"') || text[name] == QLatin1Char('\''))
        ? end
        : value.end;
}

// Whether the word (the run of what is not blank) that holds a place stands in an address: an authority's
// "://" or a query's "?" before the place. Asked at places that only move on, so that the text is read once.
class WordInAddress
{
public:
    explicit WordInAddress(QStringView text)
        : m_text(text)
    {
    }

    bool before(qsizetype at)
    {
        for (; m_read < at && spend(1); ++m_read) {
            const char16_t c = m_text[m_read].unicode();
            if (c <= 0x20)
                m_address = false;
            else if (c == u'?' || (c == u':' && m_text.sliced(m_read + 1).startsWith(QLatin1String("//"))))
                m_address = true;
        }
        return m_address;
    }

private:
    QStringView m_text;
    qsizetype m_read = 0;
    bool m_address = false;
};

} // namespace

QList<Span> textItemSpans(const QString& text)
{
    if (!text.contains(QLatin1Char('=')) && !text.contains(QLatin1Char(':'))
        && indexOfCaseless(text, QLatin1String("3d")) < 0 && !containsWideSeparator(text))
        return {};
    QList<Span> spans;
    FreeTextValues values(text);
    WordInAddress address(text);
    const qsizetype size = text.size();
    qsizetype floor = 0; // no name starts before it: each text is read once
    qsizetype mappingEnd = 0; // where the last mapping read as a credential's value ends
    const char16_t* chars = QStringView(text).utf16();
    for (qsizetype at = 0; at < size && spend(1);) {
        // Most characters are none of the separators, plain, escaped or wide ("\uFF1A" and the like).
        if (const char16_t raw = chars[at]; raw != u'%' && raw != u'=' && raw != u':' && raw < 0xFE00) {
            ++at;
            continue;
        }
        const Spelled s = spelledAt(text, at);
        const qsizetype next = at + s.length;
        const bool colon = s.c == u':' && s.depth == 0;
        if (s.c != u'=' && !colon) {
            at = next;
            continue;
        }
        // A hash's "=>" of Ruby, Perl and PHP ("'password' => '<v>'", ":password => '<v>'"): read as a colon
        // is, a credential's name before it, quoted or not.
        const bool arrow = s.c == u'=' && s.length == 1 && next < size && chars[next] == u'>';
        const bool nameOnly = colon || arrow; // no query's item: only a credential's name counts before it
        const qsizetype valueFrom = arrow ? next + 1 : next;
        // "Password (again): x"
        const qsizetype beforeSeparator = colon ? std::max(floor, remarkStart(text, at)) : at;
        qsizetype nameEnd = beforeSeparator;
        // "access_token = x", "'password': x"
        while (nameEnd > floor && isBlank(text[nameEnd - 1].unicode()) && spend(1))
            --nameEnd;
        const bool quotedName = nameOnly && nameEnd > floor
            && (text[nameEnd - 1] == QLatin1Char('\'') || text[nameEnd - 1] == QLatin1Char('"'));
        if (quotedName)
            --nameEnd;
        if (nameEnd < at && s.depth != 0)
            nameEnd = at;
        qsizetype nameStart = nameEnd;
        while (nameStart > floor && isRawNameCharacter(text[nameStart - 1].unicode()) && spend(1))
            --nameStart;
        char16_t before = nameStart > 0 ? text[nameStart - 1].unicode() : 0;
        for (qsizetype p = nameStart; p < nameEnd && spend(1);) {
            const Spelled n = spelledAt(text, p);
            p += n.length;
            if (!isNameCharacter(n.c)) {
                nameStart = p;
                before = n.c;
            }
        }
        const QStringView written = QStringView(text).mid(nameStart, nameEnd - nameStart);
        // "API key: <v>", "PIN code = <v>": a noun that names a credential with the word before it.
        const bool qualified
            = s.depth == 0 && endsInQualifiedNoun(written) && qualifiedByWordBefore(text, nameStart, nameEnd);
        if (!qualified
            && (colon ? !isCredentialColon(text, at, nameStart, beforeSeparator)
                      : arrow && !isCredentialNameAsWritten(text.mid(nameStart, nameEnd - nameStart)))) {
            at = next;
            continue;
        }
        const QString name = decodedName(written);
        floor = at = valueFrom;
        if (name.isEmpty() || (!qualified && !isMaskedItemName(name)))
            continue;
        const bool named = qualified || isCredentialNameAsWritten(name);
        const bool queryBefore = !nameOnly && (isItemSeparator(before) || before == u'?');
        // A fragment may follow an item of an address; a connection string's items ("User Id=sa;Password=<v>;")
        // are parted by ";" too, and a "#" in their values is part of them.
        const bool fragmentMayFollow = before == u'/' || (queryBefore && (before != u';' || address.before(nameStart)));
        // A YAML tag or anchor before the value ("password: !!str <v>", "&pw <v>") is masked with it.
        const Span properties = colon ? yamlProperties(text, next) : Span { valueFrom, valueFrom };
        const bool inString = (before == u'"' || before == u'\'') && !(nameEnd < size && text[nameEnd] == QChar(before));
        Span value = values.after(
            properties.end, s.depth, named || queryBefore, fragmentMayFollow, inString ? nameStart - 1 : -1);
        if (properties.end > properties.start && value.end > value.start)
            value.start = properties.start;
        // An item of a path segment ("/p/token%3D<v>/next?n=1") ends with its segment, as a logged URL reads it.
        if (!nameOnly && before == u'/') {
            for (qsizetype end = value.start; end < value.end && spend(1); ++end) {
                if (text[end] == QLatin1Char('/') || text[end] == QLatin1Char('?')) {
                    value.end = end;
                    break;
                }
            }
        }
        if (quotedName)
            value.end = jsonLiteralEnd(text, value);
        // A mapping on the lines after a credential's name is its value, read member by member, once.
        if (colon && named && properties.end == properties.start && value.end > value.start) {
            qsizetype line = value.start;
            while (line > next && text[line - 1] != QLatin1Char('\n') && spend(1))
                --line;
            Span member;
            qsizetype memberValue = 0;
            if (line > next && yamlMemberAt(text, value.start, &member, &memberValue)) {
                if (value.start >= mappingEnd)
                    mappingEnd = appendMappingValues(text, indentationAt(text, nameStart), line, spans);
                continue;
            }
        }
        // A value on a line after its name's: a list's items, each masked ("tokens:" over "- <v>"); a line indented
        // deeper (a YAML scalar) or of one word (a prompt's answer). A line of more words at the name's own
        // indentation or less is what the program writes next ("Password:" over "Sorry, try again.").
        if (colon && named && properties.end == properties.start && value.end > value.start) {
            if (const qsizetype line = valueLineStart(text, next, value.start); line >= 0) {
                const qsizetype indentation = indentationAt(text, nameStart);
                if (isListItemAt(text, value.start)) {
                    if (value.start >= mappingEnd)
                        mappingEnd = appendListItems(text, indentation, value.start, spans);
                    continue;
                }
                if (value.start - line <= indentation) {
                    if (holdsWords(text, value.start))
                        continue;
                } else if (text[value.start] != QLatin1Char('"') && text[value.start] != QLatin1Char('\'')
                    && !opensBracket(text[value.start].unicode())) {
                    // A plain scalar is the whole line, blanks and all.
                    value.end = lineEndFrom(text, value.start);
                    while (value.end > value.start && isBlank(text[value.end - 1].unicode()) && spend(1))
                        --value.end;
                }
            }
        }
        const bool inQuery
            = queryBefore || (!nameOnly && value.end < size && isItemSeparator(spelledAt(text, value.end).c));
        if (value.end > value.start && (inQuery || named)) {
            if (!appendObjectMembers(text, value, spans))
                spans.append(value);
            at = floor = value.end;
        }
    }
    return spans;
}

QList<Span> jsonMemberSpans(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return {};
    QList<Span> spans;
    const qsizetype size = text.size();
    const auto skipBlanks = [&](qsizetype at) {
        while ((at < size
                   && (isBlank(text[at].unicode()) || text[at] == QLatin1Char('\n') || text[at] == QLatin1Char('\r')))
            && spend(1))
            ++at;
        return at;
    };
    for (qsizetype open = text.indexOf(u'"'); open >= 0 && spend(1);) {
        const qsizetype close = text.indexOf(u'"', open + 1);
        if (close < 0)
            break;
        const qsizetype nameEnd = close - std::min(backslashesBefore(text, close), close - open - 1);
        const qsizetype colon = skipBlanks(close + 1);
        if (colon >= size || plainSeparator(text[colon].unicode()) != u':'
            || !isCredentialName(QStringView(text).mid(open + 1, nameEnd - open - 1))) {
            open = close; // the closing quote may open the next string
            continue;
        }
        const qsizetype valueStart = skipBlanks(colon + 1);
        // A string, plain or escaped (its closing quote's escapes stay), a list or an object; or a bare value.
        auto [start, valueEnd] = wrappedValue(text, valueStart, false);
        if (valueEnd <= valueStart) {
            start = valueEnd = valueStart;
            while (valueEnd < size && !endsFreeTextValue(text[valueEnd].unicode()) && text[valueEnd] != QLatin1Char(',')
                && text[valueEnd] != QLatin1Char('}') && text[valueEnd] != QLatin1Char(']') && spend(1))
                ++valueEnd;
        }
        if (valueEnd > start && !appendObjectMembers(text, { start, valueEnd }, spans))
            spans.append({ start, valueEnd });
        open = text.indexOf(u'"', std::max(valueEnd, close) + 1);
    }
    return spans;
}

} // namespace Utils::Masking
