#include "core/masking/keys.h"

#include "core/credentialfamilies.h"
#include "core/keyformats.h"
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

namespace {

// The longest label of a PEM block ("ENCRYPTED PRIVATE KEY") with room to spare.
constexpr qsizetype kPemLabelChars = 64;

} // namespace

qsizetype privateKeyBodyStart(QStringView text, qsizetype at, KeyFile* kind)
{
    // Each line that opens one starts "P" or "----": most marks part from them at once.
    const char16_t* chars = text.utf16();
    if (at >= text.size()
        || (chars[at] != u'P'
            && (at + 3 >= text.size() || chars[at] != u'-' || chars[at + 1] != u'-' || chars[at + 2] != u'-'
                || chars[at + 3] != u'-')))
        return -1;
    const QLatin1String privateLines("Private-Lines:");
    if (startsWithLatin1(text, at, privateLines, Qt::CaseSensitive)) {
        qsizetype body = at + privateLines.size();
        while (body < text.size() && isBlank(text[body].unicode()) && spend(1))
            ++body;
        const qsizetype digits = body;
        while (body < text.size() && text[body].isDigit() && body - digits < 8)
            ++body;
        if (body == digits)
            return -1;
        if (kind)
            *kind = KeyFile::PuTTY;
        return body;
    }
    qsizetype label = -1;
    if (startsWithLatin1(text, at, QLatin1String("-----BEGIN "), Qt::CaseInsensitive))
        label = at + 11;
    else if (startsWithLatin1(text, at, QLatin1String("---- BEGIN "), Qt::CaseInsensitive))
        label = at + 11;
    if (label < 0)
        return -1;
    const QStringView head = text.mid(label, std::min(kPemLabelChars, text.size() - label) + 5);
    const qsizetype close = head.indexOf(QLatin1String("----"));
    if (close < 0 || !head.left(close).contains(QLatin1String("PRIVATE KEY"), Qt::CaseInsensitive))
        return -1;
    qsizetype body = label + close;
    while (body < text.size() && text[body] == QLatin1Char('-') && spend(1))
        ++body;
    if (kind)
        *kind = KeyFile::Pem;
    return body;
}

namespace {

// Where the next of `markers` stands at or after `from`, each searched for once per text as the reading
// moves on: a text of many blocks is read once.
class NextMarker
{
public:
    NextMarker(QStringView text, std::initializer_list<QLatin1String> markers)
        : m_text(text)
    {
        for (const QLatin1String& marker : markers)
            m_markers.append({ marker, -2 });
    }
    qsizetype from(qsizetype at)
    {
        qsizetype nearest = -1;
        for (auto& [marker, found] : m_markers) {
            if (found != -1 && found < at)
                found = m_text.indexOf(marker, at, Qt::CaseInsensitive);
            if (found >= 0 && (nearest < 0 || found < nearest))
                nearest = found;
        }
        return nearest;
    }

private:
    QStringView m_text;
    QList<std::pair<QLatin1String, qsizetype>> m_markers;
};

} // namespace

QList<Span> privateKeySpans(const QString& text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    NextMarker pemEnd(text, { QLatin1String("-----END"), QLatin1String("---- END") });
    NextMarker puttyEnd(text, { QLatin1String("Private-MAC:"), QLatin1String("Private-Hash:") });
    for (qsizetype at = 0; at < size && spend(1); ++at) {
        if (text[at] != QLatin1Char('-') && text[at] != QLatin1Char('P'))
            continue;
        KeyFile kind = KeyFile::None;
        const qsizetype body = privateKeyBodyStart(text, at, &kind);
        if (body < 0)
            continue;
        qsizetype end = (kind == KeyFile::Pem ? pemEnd : puttyEnd).from(body);
        const qsizetype next = end < 0 ? size : end;
        end = next;
        // The line ends round the body stay, written or escaped ("\\n" in JSON).
        const auto lineEndAt = [&](qsizetype p) {
            return text[p].unicode() <= 0x20
                || (text[p] == QLatin1Char('\\') && p + 1 < end
                    && (text[p + 1] == QLatin1Char('n') || text[p + 1] == QLatin1Char('r')));
        };
        qsizetype start = body;
        while (start < end && lineEndAt(start) && spend(1))
            start += text[start] == QLatin1Char('\\') ? 2 : 1;
        while ((end > start
                   && (text[end - 1].unicode() <= 0x20
                       || (end - 2 >= start && text[end - 2] == QLatin1Char('\\')
                           && (text[end - 1] == QLatin1Char('n') || text[end - 1] == QLatin1Char('r')))))
            && spend(1))
            end -= text[end - 1].unicode() <= 0x20 ? 1 : 2;
        if (end > start)
            spans.append({ start, end });
        at = std::max(next, at + 1) - 1;
    }
    return spans;
}

namespace {

// Where a key's body read from `from` ends, read no further than `limit`: its characters, and the punctuation
// of a base64 body that an address writes as escapes ("%2F", "%3D", "%2B").
qsizetype keyBodyEnd(KeyFormats::Body body, QStringView text, qsizetype from, qsizetype limit)
{
    // Charged once for what it read: it reads no further than `limit`.
    qsizetype end = from;
    for (;;) {
        while (end < limit && isKeyBodyCharacter(body, text[end].unicode()))
            ++end;
        if (end >= limit || text[end] != QLatin1Char('%'))
            break;
        const Spelled s = spelledAt(text, end);
        if (s.length == 1 || isAsciiLetterOrDigit(s.c) || !isKeyBodyCharacter(body, s.c))
            break;
        end += s.length;
    }
    spend(end - from);
    return end;
}

} // namespace

qsizetype KeyRuns::bodyEnd(KeyFormats::Body body, QStringView text, qsizetype from, qsizetype limit)
{
    // A run read from an earlier start ends where it did from any later place in it: an escape's digits are
    // body characters of every kind.
    const size_t kind = size_t(body) % m_runs.size();
    Run& run = m_runs[kind];
    if ((m_kept >> kind & 1) && from >= run.start && from < run.end)
        return std::min(run.end, limit);
    const qsizetype end = keyBodyEnd(body, text, from, limit);
    // A read cut short by its limit is the fewest characters of a key's body, read at most once for each start.
    if (end < limit || limit == text.size()) {
        run = { from, end };
        m_kept |= quint8(1u << kind);
    }
    return end;
}

bool KeyRuns::holdsMark(QStringView text, const char* mark, qsizetype from, qsizetype end)
{
    if (!(m_kept & kMarkKept) || mark != m_mark || end != m_markEnd || from < m_markFrom
        || (m_markAt >= 0 && from > m_markAt)) {
        const QLatin1String wanted(mark);
        const qsizetype found = text.first(end).indexOf(wanted, from);
        spend((found < 0 ? end : found + wanted.size()) - from);
        m_kept |= kMarkKept;
        m_mark = mark;
        m_markFrom = from;
        m_markEnd = end;
        m_markAt = found;
    }
    return m_markAt >= 0 && m_markAt + qsizetype(qstrlen(mark)) <= end;
}

namespace {

// Whether a key of the format may stand glued to a word: its format has a mark that no word holds.
constexpr bool standsAnywhere(const KeyFormats::Key& key)
{
    const std::string_view prefix(key.prefix);
    return key.mark || (prefix.size() >= size_t(KeyFormats::kMarkPrefixLength) && prefix.find('-') != prefix.npos);
}

} // namespace

qsizetype bareKeyEnd(QStringView text, qsizetype at, KeyRuns& runs)
{
    const char16_t c = text[at].unicode();
    const qsizetype size = text.size();
    if (!mayStartKeyAt(text, at))
        return -1;
    // After a letter, only a key whose format has a mark: a colour code written as text ("\e[31m"), a C1 control's
    // parameters, an escape's digits ("\x5C"), a word ("ask-") before it.
    const bool glued = at > 0 && isAsciiLetter(text[at - 1].unicode());
    for (const KeyFormats::Key* key : keysByFirstCharacter()[c]) {
        if (glued && !standsAnywhere(*key))
            continue;
        // Compared by hand: most words that start like a key part from it at their second character.
        qsizetype body = at + 1;
        const char* p = key->prefix + 1;
        while (*p && body < size && text[body].unicode() == char16_t(*p)) {
            ++p;
            ++body;
        }
        if (*p)
            continue;
        const qsizetype end = runs.bodyEnd(key->body, text, body, std::min(size, body + key->minimum));
        if (end - body < key->minimum)
            continue;
        const qsizetype whole = runs.bodyEnd(key->body, text, end, size);
        if (glued && key->mark && !runs.holdsMark(text, key->mark, body, whole))
            continue;
        return whole;
    }
    return -1;
}

qsizetype gluedKeyStart(QStringView text, qsizetype dash, KeyRuns& runs)
{
    // The rows that stand anywhere, each with where the first "-" of its prefix stands.
    struct Glued
    {
        const KeyFormats::Key* key;
        qsizetype dash;
    };
    static const QList<Glued>& rows = *new QList<Glued>([] {
        QList<Glued> made;
        for (const KeyFormats::Key& key : KeyFormats::kKeys) {
            const std::string_view prefix(key.prefix);
            if (standsAnywhere(key) && prefix.find('-') != prefix.npos)
                made.append({ &key, qsizetype(prefix.find('-')) });
        }
        return made;
    }());
    const char16_t* chars = text.utf16();
    for (const Glued& row : rows) {
        const qsizetype start = dash - row.dash;
        if (start < 1 || chars[dash - 1] != char16_t(row.key->prefix[row.dash - 1]) || !isAsciiLetter(chars[start - 1])
            || !startsWithLatin1(text, start, QLatin1String(row.key->prefix), Qt::CaseSensitive))
            continue;
        if (bareKeyEnd(text, start, runs) >= 0)
            return start;
    }
    return -1;
}

QList<Span> bareKeySpans(const QString& text)
{
    QList<Span> spans;
    const auto& rows = keysByFirstCharacter();
    const qsizetype size = text.size();
    KeyRuns runs;
    for (qsizetype at = 0; at < size && spend(1); ++at) {
        const char16_t c = text[at].unicode();
        if (c >= 128 || rows[c].isEmpty())
            continue;
        const qsizetype end = bareKeyEnd(text, at, runs);
        if (end >= 0) {
            spans.append({ at, end });
            at = end - 1;
        }
    }
    return spans;
}

Span hookKeyAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    // The character after the "/" that most markers share none of ("//" of every address among them).
    static const std::array<bool, 128> seconds = [] {
        std::array<bool, 128> table {};
        for (const KeyFormats::Hook& hook : KeyFormats::kHooks)
            table[size_t(QChar::toLower(char16_t(hook.marker[1]))) & 127] = true;
        return table;
    }();
    if (at + 1 >= size || text[at + 1].unicode() >= 128 || !seconds[text[at + 1].toLower().unicode()])
        return { at, at };
    for (const KeyFormats::Hook& hook : KeyFormats::kHooks) {
        const QLatin1String marker(hook.marker);
        if (!startsWithLatin1(text, at, marker, Qt::CaseInsensitive))
            continue;
        qsizetype hostStart = at;
        while ((hostStart > 0
                   && (isAsciiLetterOrDigit(text[hostStart - 1].unicode()) || text[hostStart - 1] == QLatin1Char('.')
                       || text[hostStart - 1] == QLatin1Char('-') || text[hostStart - 1] == QLatin1Char(':')))
            && spend(1))
            --hostStart;
        QStringView host = text.mid(hostStart, at - hostStart);
        if (const qsizetype port = host.indexOf(QLatin1Char(':')); port >= 0)
            host = host.left(port);
        const QLatin1String wanted(hook.host);
        if (!host.endsWith(wanted, Qt::CaseInsensitive)
            || (host.size() > wanted.size() && host[host.size() - wanted.size() - 1] != QLatin1Char('.')))
            continue;
        const qsizetype start = at + marker.size();
        qsizetype end = start;
        while ((end < size && !endsFreeTextValue(text[end].unicode()) && text[end] != QLatin1Char('?')
                   && text[end] != QLatin1Char('#') && (hook.whole || text[end] != QLatin1Char('/')))
            && spend(1))
            ++end;
        while (end > start && endsSentence(text[end - 1].unicode()) && spend(1))
            --end;
        return { start, end };
    }
    return { at, at };
}

QList<Span> hookKeySpans(const QString& text)
{
    QList<Span> spans;
    for (qsizetype at = text.indexOf(u'/'); at >= 0 && spend(1); at = text.indexOf(u'/', at + 1)) {
        const Span key = hookKeyAt(text, at);
        if (key.end > key.start) {
            spans.append(key);
            at = key.end - 1;
        }
    }
    return spans;
}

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
            && text[digits - 1] <= QLatin1Char('9') && spend(1))
            --digits;
        if (at - digits < key.fewest || at - digits > key.most || !startsWordAt(text, digits))
            continue;
        const qsizetype body = at + marker.size();
        qsizetype end = body;
        while (end < size && isKeyBodyCharacter(key.body, text[end].unicode()) && spend(1))
            ++end;
        if (end - body >= key.minimum)
            return { digits, end };
    }
    return {};
}

const std::array<QList<const KeyFormats::Key*>, 128>& keysByFirstCharacter()
{
    static const auto& table = *new std::array<QList<const KeyFormats::Key*>, 128>([] {
        std::array<QList<const KeyFormats::Key*>, 128> rows;
        for (const KeyFormats::Key& key : KeyFormats::kKeys)
            rows[size_t(key.prefix[0]) & 127].append(&key);
        return rows;
    }());
    return table;
}

} // namespace Utils::Masking
