#include "core/masking/headers.h"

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

namespace {

// A header's credential ends where its value does, and before the bracket that closes a header map's
// list ("map[Authorization:[Basic <v>]]").
bool isCredentialCharacter(char16_t c)
{
    return !endsFreeTextValue(c) && c != u',' && c != u';' && c != u']' && c != u')' && c != u'}';
}

// What wraps a header's value as header maps print it: quotes, escapes, brackets, parentheses and braces,
// in any order and depth ("['Basic <v>']", "(Basic <v>)", "\\\"Basic <v>\\\"").
bool wrapsHeaderValue(char16_t c)
{
    return isBlank(c) || c == u'\'' || c == u'"' || c == u'\\' || c == u'[' || c == u'(' || c == u'{';
}

const QLatin1String kAuthorization("authorization");

// Where the value of an authorization header starts when the word "authorization" ends at `nameEnd`:
// after what a quoted or escaped name leaves between the name and its separator (quotes, backslashes,
// blanks, in any order: "\"Authorization\"": , Authorization\: ) and the ":" or "=" itself; -1 when no
// separator follows. The masking and the first look both read a header's name here.
qsizetype authorizationValueStart(QStringView text, qsizetype nameEnd)
{
    const qsizetype size = text.size();
    qsizetype after = nameEnd;
    while ((after < size
               && (text[after] == QLatin1Char('"') || text[after] == QLatin1Char('\\')
                   || text[after] == QLatin1Char('\'') || isBlank(text[after].unicode())))
        && spend(1))
        ++after;
    if (after >= size)
        return -1;
    const char16_t separator = plainSeparator(text[after].unicode());
    return separator == u':' || separator == u'=' ? after + 1 : -1;
}

} // namespace

bool isAuthorizationHeaderAt(QStringView text, qsizetype at)
{
    return at + kAuthorization.size() <= text.size()
        && text.mid(at, kAuthorization.size()).compare(kAuthorization, Qt::CaseInsensitive) == 0
        && authorizationValueStart(text, at + kAuthorization.size()) >= 0;
}

namespace {

// The parameters of a Digest credential ("username=\"bob\", realm=\"r\", response=\"...\""): the
// response is the secret, the other parameters say whom and what it was for. Returns where they end.
qsizetype digestResponse(QStringView text, qsizetype at, QList<Span>& spans)
{
    const qsizetype size = text.size();
    for (;;) {
        if (!spend(1))
            return at;
        while ((at < size && (isBlank(text[at].unicode()) || text[at] == QLatin1Char(','))) && spend(1))
            ++at;
        const qsizetype nameStart = at;
        while (
            (at < size
                && (isAsciiLetter(text[at].unicode()) || text[at] == QLatin1Char('-') || text[at] == QLatin1Char('_')))
            && spend(1))
            ++at;
        const QStringView name = text.mid(nameStart, at - nameStart);
        while (at < size && isBlank(text[at].unicode()) && spend(1))
            ++at;
        if (name.isEmpty() || at >= size || plainSeparator(text[at].unicode()) != u'=')
            return nameStart;
        ++at;
        while (at < size && isBlank(text[at].unicode()) && spend(1))
            ++at;
        qsizetype valueStart = at;
        qsizetype valueEnd = at;
        // A quoted value, its quotes plain or escaped once (a header quoted in JSON).
        qsizetype quote = at;
        while (quote < size && text[quote] == QLatin1Char('\\') && spend(1))
            ++quote;
        if (quote < size && text[quote] == QLatin1Char('"')) {
            valueStart = quote + 1;
            valueEnd = valueStart;
            while (valueEnd < size && text[valueEnd] != QLatin1Char('"') && text[valueEnd] != QLatin1Char('\n')
                && spend(1))
                ++valueEnd;
            at = valueEnd < size && text[valueEnd] == QLatin1Char('"') ? valueEnd + 1 : valueEnd;
            while (valueEnd > valueStart && text[valueEnd - 1] == QLatin1Char('\\') && spend(1))
                --valueEnd;
        } else {
            while (valueEnd < size && isCredentialCharacter(text[valueEnd].unicode()) && spend(1))
                ++valueEnd;
            at = valueEnd;
        }
        if (name.compare(QLatin1String("response"), Qt::CaseInsensitive) == 0 && valueEnd > valueStart)
            spans.append({ valueStart, valueEnd });
    }
}

// A challenge's parameter at `at` ("WWW-Authenticate: Bearer realm=\"api\""): a name, "=" and its value; a
// token's own "=" only pads its end.
bool startsChallengeParameter(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (
        (end < text.size()
            && (isAsciiLetter(text[end].unicode()) || text[end] == QLatin1Char('_') || text[end] == QLatin1Char('-')))
        && spend(1))
        ++end;
    if (end == at || end + 1 >= text.size() || text[end] != QLatin1Char('='))
        return false;
    const char16_t value = text[end + 1].unicode();
    return value == u'"' || (value != u'=' && isCredentialCharacter(value));
}

} // namespace

QList<Span> authorizationSpans(const QString& text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    // An item's credential ("authorization=<v>&x=1") ends where the item does.
    const auto credentialAfter = [&](qsizetype at, bool item = false) {
        qsizetype end = at;
        while (end < size && isCredentialCharacter(text[end].unicode())
            && !(item && isItemSeparator(text[end].unicode())) && !escapedBlankAt(text, end) && spend(1))
            ++end;
        // The escapes of a closing quote stay ("<v>\\\"").
        qsizetype credentialEnd = end;
        while (credentialEnd > at && text[credentialEnd - 1] == QLatin1Char('\\') && spend(1))
            --credentialEnd;
        if (credentialEnd > at)
            spans.append({ at, credentialEnd });
        return end;
    };
    const QLatin1String bearer("bearer");
    for (qsizetype at = indexOfCaseless(text, bearer); at >= 0 && spend(1); at = indexOfCaseless(text, bearer, at)) {
        const bool word = at == 0 || !text[at - 1].isLetterOrNumber();
        qsizetype after = at + bearer.size();
        const qsizetype blanks = after;
        while (after < size && isBlank(text[after].unicode()) && spend(1))
            ++after;
        at = word && after > blanks && !startsChallengeParameter(text, after) ? credentialAfter(after)
                                                                              : at + bearer.size();
    }
    for (qsizetype at = indexOfCaseless(text, kAuthorization); at >= 0 && spend(1);
         at = indexOfCaseless(text, kAuthorization, at)) {
        qsizetype after = authorizationValueStart(text, at + kAuthorization.size());
        if (after < 0) {
            at += kAuthorization.size();
            continue;
        }
        const bool item = plainSeparator(text[after - 1].unicode()) == u'=';
        while (after < size && wrapsHeaderValue(text[after].unicode()) && spend(1))
            ++after;
        // The scheme's name ("Basic") stays.
        qsizetype scheme = after;
        while (scheme < size && isAsciiLetter(text[scheme].unicode()) && spend(1))
            ++scheme;
        if (scheme > after && scheme + 1 < size && isBlank(text[scheme].unicode())) {
            const bool digest
                = QStringView(text).mid(after, scheme - after).compare(QLatin1String("digest"), Qt::CaseInsensitive)
                == 0;
            after = scheme;
            while (after < size && isBlank(text[after].unicode()) && spend(1))
                ++after;
            if (digest) {
                at = std::max(digestResponse(text, after, spans), at + kAuthorization.size());
                continue;
            }
        }
        at = std::max(credentialAfter(after, item), at + kAuthorization.size());
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    // A credential found by both rules is masked once.
    QList<Span> merged;
    for (const Span& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.start < merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged.append(span);
    }
    return merged;
}

} // namespace Utils::Masking
