#include "core/masking/addresses.h"

#include "core/masking/names.h"
#include "core/masking/ordinary.h"
#include "core/masking/text.h"
#include "core/masking/tokens.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>
#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utils::Masking {

namespace {

QString sanitizeText(const QString& text, int depth);

// "a=1&b=2;c" with each value of a credential's name masked and nested URLs sanitised in turn;
// the separators and everything else stay as they were.
QString sanitizeItems(const QString& items, int depth)
{
    QString out;
    qsizetype start = 0;
    while (start <= items.size() && spend(1)) {
        // Each item's characters are read once, up to its separator.
        qsizetype end = start;
        while (end < items.size() && items[end] != QLatin1Char('&') && items[end] != QLatin1Char(';') && spend(1))
            ++end;
        const QString item = items.mid(start, end - start);
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            out += sanitizeText(item, depth);
        else if (isMaskedItemName(item.left(equals)))
            out += item.left(equals + 1) + kRedacted;
        else
            out += item.left(equals + 1) + sanitizeText(item.mid(equals + 1), depth);
        if (end < items.size())
            out += items.at(end);
        start = end + 1;
    }
    return out;
}

// A value: a URL inside it (encoded or not) is sanitised, items hidden behind an encoded "&" or "="
// are masked as if they stood in the open, and JSON web tokens are masked wherever they stand.
QString sanitizeText(const QString& text, int depth)
{
    QString out = text;
    const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
    if (decoded.contains(QLatin1String("://")) && depth < kMaxNestedUrls) {
        const QUrl nested(decoded, QUrl::TolerantMode);
        if (nested.isValid() && !nested.scheme().isEmpty()) {
            const QString clean = sanitizeUrl(nested, depth + 1).toString(QUrl::FullyEncoded);
            out = decoded == text ? clean : QString::fromLatin1(QUrl::toPercentEncoding(clean));
        }
    } else if (decoded != text && depth < kMaxNestedUrls) {
        const QString clean = sanitizeItems(decoded, depth + 1);
        if (clean != decoded)
            out = QString::fromLatin1(QUrl::toPercentEncoding(clean));
    }
    return maskJwts(out);
}

bool isSecretItemName(QStringView name)
{
    return isMaskedItemName(decodedName(name));
}

// An authority read a character at a time, up to the one that ends it. A "#" or "?" in the user information's
// password, after its ":" and before any "@", goes on ("amqp://svc:ab#<v>@mq/vh", "mongodb://app:ab?<v>@db/admin":
// programs write a password unencoded). After a port's digits a "?" opens the query ("h:8443?next=a@b") unless
// the "@" comes before any "=", and an IPv6 host's brackets hold no password.
class AuthorityReading
{
public:
    explicit AuthorityReading(bool bracketed)
        : m_bracketed(bracketed)
    {
    }

    // Reads `c` (0 for a character spelled deeper than the authority) at `at`, where `ends` says whether it ends
    // an authority outside a password: where the authority ends, or -1 while it goes on.
    qsizetype read(char16_t c, qsizetype at, bool ends)
    {
        if (c == u'=' && m_portQuery >= 0 && m_userInfoEnd < 0)
            return m_portQuery;
        const bool inPassword = m_password && m_userInfoEnd < 0;
        if (ends && !(inPassword && (c == u'#' || c == u'?')))
            return at;
        if (c == u'?' && inPassword && m_digits)
            m_portQuery = at;
        if (c == u'@') {
            m_userInfoEnd = at;
        } else if (c == u':' && !m_password) {
            m_password = !m_bracketed;
            m_digits = true;
        } else if (c < u'0' || c > u'9') {
            m_digits = false;
        }
        return -1;
    }

    // Where the user information ends (its last "@"); -1 when the authority has none.
    qsizetype userInfoEnd() const { return m_userInfoEnd; }

private:
    const bool m_bracketed;
    bool m_password = false;
    bool m_digits = false; // only digits since the password's ":"
    qsizetype m_portQuery = -1;
    qsizetype m_userInfoEnd = -1;
};

bool isPasswordQuote(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u'<' || c == u'`';
}

// Programs write a password unencoded, so a quote, "<" or backquote in one ("mysql://crm:ab"<v>@db/crm") would
// end the address in free text. Inside the password of the authority at `authority` (after the user's ":",
// not after a port's digits alone) such a character goes on when an "@" follows before any blank, "/" or other
// end of the address: where that "@" stands, or -1 when the authority has no such password.
qsizetype quotedPasswordEnd(QStringView text, qsizetype authority)
{
    const qsizetype size = text.size();
    if (authority >= size || text[authority] == QLatin1Char('['))
        return -1;
    qsizetype colon = -1;
    bool digits = true; // only digits since the ":"
    for (qsizetype at = authority; at < size && spend(1); ++at) {
        const char16_t c = text[at].unicode();
        if (c == u'@' || c == u'/')
            return -1;
        if (colon < 0) {
            if (c == u':')
                colon = at;
            else if (c == u'?' || c == u'#' || endsFreeTextValue(c))
                return -1;
        } else if (isPasswordQuote(c)) {
            if (digits && at > colon + 1)
                return -1;
            for (qsizetype next = at + 1; next < size && spend(1); ++next) {
                const char16_t n = text[next].unicode();
                if (n == u'@')
                    return next;
                if (n == u'/' || endsFreeTextValue(n))
                    return -1;
            }
            return -1;
        } else if (endsFreeTextValue(c)) {
            return -1;
        } else {
            digits = digits && c >= u'0' && c <= u'9';
        }
    }
    return -1;
}

// The user information of every authority, after a "://" spelled at any depth, is masked.
QString maskUserInfo(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = 0; at < text.size() && spend(1);) {
        const Spelled colon = spelledAt(text, at);
        at += colon.length;
        if (colon.c != u':' || at >= text.size())
            continue;
        const Spelled slash = spelledAt(text, at);
        if (slash.c != u'/' || slash.depth != colon.depth || at + slash.length >= text.size())
            continue;
        const Spelled second = spelledAt(text, at + slash.length);
        if (second.c != u'/' || second.depth != colon.depth)
            continue;
        const qsizetype authority = at + slash.length + second.length;
        AuthorityReading reading(authority < text.size() && text[authority] == QLatin1Char('['));
        for (qsizetype end = authority; end < text.size() && spend(1);) {
            const Spelled s = spelledAt(text, end);
            const char16_t c = s.depth <= colon.depth ? s.c : 0;
            if (reading.read(c, end, c == u'/' || c == u'?' || isItemSeparator(c)) >= 0)
                break;
            end += s.length;
        }
        const qsizetype userInfoEnd = reading.userInfoEnd();
        at = authority;
        if (userInfoEnd > authority) {
            out += text.mid(copied, authority - copied);
            out += kRedacted;
            copied = at = userInfoEnd;
        }
    }
    out += text.mid(copied);
    return out;
}

// Each "name=value" item whose name is a credential's has its value masked, at whichever depth it is
// spelled: the items of a URL nested in another's value are masked as if they stood in the open.
QString maskItemValues(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype nameStart = 0;
    bool inPath = true; // up to the query or the fragment
    for (qsizetype at = 0; at < text.size() && spend(1);) {
        const Spelled s = spelledAt(text, at);
        const qsizetype next = at + s.length;
        inPath = inPath && !(s.depth == 0 && (s.c == u'?' || s.c == u'#'));
        if (s.c == u'=' && isSecretItemName(text.mid(nameStart, at - nameStart))) {
            const qsizetype end = valueEnd(text, next, s.depth, inPath);
            if (end > next && !isOrdinaryItemValue(text, next, end)) {
                out += text.mid(copied, next - copied);
                out += kRedacted;
                copied = end;
            }
            at = nameStart = end;
            continue;
        }
        if (s.c == u'=' || s.c == u'/' || s.c == u'?' || s.c == u'@' || isItemSeparator(s.c))
            nameStart = next;
        at = next;
    }
    out += text.mid(copied);
    return out;
}

bool isTokenCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'
        || c == u'.';
}

// A fragment may be a bare token ("#a.b.c"): after the first "#", at any depth, every dotted run of
// three parts or more is masked. Runs are of characters written as they are, so that no escape loses
// its digits.
QString maskFragmentTokens(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && spend(1)) {
        const Spelled s = spelledAt(text, at);
        at += s.length;
        if (s.c == u'#')
            break;
    }
    QString out = text.left(at);
    qsizetype runStart = at;
    const auto endRun = [&](qsizetype runEnd) {
        QString run = text.mid(runStart, runEnd - runStart);
        out += maskDottedTokens(run);
    };
    while (at < text.size() && spend(1)) {
        const Spelled s = spelledAt(text, at);
        if (s.length != 1 || !isTokenCharacter(s.c)) {
            endRun(at);
            out += QStringView(text).mid(at, s.length);
            runStart = at + s.length;
        }
        at += s.length;
    }
    endRun(at);
    return out;
}

} // namespace

QString maskUrlText(QStringView url)
{
    // Values first: a value may run past the end of an authority, and the authority is then read as
    // its masked form will be read again.
    return maskFragmentTokens(maskUserInfo(maskItemValues(url)));
}

QList<Span> urlSpans(QStringView text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    qsizetype query = -2; // the next mark at or after `from`; -1 when there is none, -2 before the search
    qsizetype authority = -2;
    // The scheme before the current "://" is read once: many queries may stand before one address, and
    // each would otherwise walk back over the same run of scheme characters.
    qsizetype schemeOf = -1; // the "://" that the two below belong to
    qsizetype schemeRun = 0; // where the run of scheme characters before it starts
    qsizetype firstLetter = 0; // the first letter of the run at or after the place it was looked for
    for (qsizetype from = 0; from < size && spend(1);) {
        if (query != -1 && query < from)
            query = text.indexOf(u'?', from);
        if (authority != -1 && authority < from)
            authority = text.indexOf(u"://", from);
        qsizetype start = -1;
        qsizetype markEnd = -1;
        bool scheme = false;
        if (authority >= 0) {
            scheme = true;
            if (schemeOf != authority) {
                schemeOf = authority;
                schemeRun = authority;
                while (schemeRun > from && isSchemeCharacter(text[schemeRun - 1].unicode()) && spend(1))
                    --schemeRun;
                firstLetter = -1;
            }
            // A scheme starts with a letter. No letter stands between the last look and firstLetter, so
            // a later `from` up to it finds the same one; past it, the look goes on from there.
            const qsizetype lookFrom = std::max(schemeRun, from);
            if (firstLetter < lookFrom) {
                firstLetter = lookFrom;
                while (firstLetter < authority && !isAsciiLetter(text[firstLetter].unicode()) && spend(1))
                    ++firstLetter;
            }
            start = firstLetter;
            markEnd = authority + 3;
        }
        if (query >= 0 && (start < 0 || query < start)) {
            start = query;
            markEnd = query + 1;
            scheme = false;
        }
        if (start < 0)
            break;
        qsizetype end = markEnd;
        if (scheme)
            end = std::max(end, quotedPasswordEnd(text, markEnd));
        while (end < size && !endsFreeTextValue(text[end].unicode()) && spend(1))
            ++end;
        while (end > markEnd && endsSentence(text[end - 1].unicode()) && spend(1))
            --end;
        spans.append({ start, end });
        from = end;
    }
    return spans;
}

QList<Span> bareAuthoritySpans(const QString& text)
{
    if (!text.contains(QLatin1Char('@')) || !containsText(text, QLatin1String("//")))
        return {};
    QList<Span> spans;
    const qsizetype size = text.size();
    for (qsizetype at = text.indexOf(u"//"); at >= 0 && spend(1); at = text.indexOf(u"//", at)) {
        const qsizetype authority = at + 2;
        AuthorityReading reading(authority < size && text[authority] == QLatin1Char('['));
        const qsizetype quoted = quotedPasswordEnd(text, authority);
        qsizetype end = authority;
        for (; end < size && spend(1); ++end) {
            const char16_t c = text[end].unicode();
            const bool ends = c == u'/' || c == u'?' || c == u'#' || (endsFreeTextValue(c) && end > quoted);
            if (const qsizetype last = reading.read(c, end, ends);
                last >= 0) {
                end = last;
                break;
            }
        }
        const qsizetype userInfoEnd = reading.userInfoEnd();
        if (userInfoEnd > authority)
            spans.append({ authority, userInfoEnd });
        at = std::max(end, authority);
    }
    return spans;
}

QList<Span> pathSegmentSpans(const QString& text)
{
    if (!text.contains(QLatin1Char('/')))
        return {};
    QList<Span> spans;
    const qsizetype size = text.size();
    const auto endsSegment = [](char16_t c) {
        return c == u'/' || c == u'?' || c == u'#' || c == u'&' || c == u';' || endsFreeTextValue(c);
    };
    qsizetype segmentStart = -1; // after the "/" that opened the segment being read; -1 outside a path
    for (qsizetype at = 0; at < size && spend(1); ++at) {
        const char16_t c = text[at].unicode();
        if (c != u'/') {
            if (segmentStart >= 0 && endsSegment(c))
                segmentStart = -1;
            continue;
        }
        const bool authority = at + 1 < size && text[at + 1] == QLatin1Char('/');
        if (authority) {
            // "//host/": the host is not read as a segment; the path starts after it.
            qsizetype hostEnd = at + 2;
            while (hostEnd < size && !endsSegment(text[hostEnd].unicode()) && spend(1))
                ++hostEnd;
            at = hostEnd - 1;
            segmentStart = -1;
            continue;
        }
        const QStringView segment
            = segmentStart >= 0 ? QStringView(text).mid(segmentStart, at - segmentStart) : QStringView();
        if (!segment.isEmpty()
            && std::all_of(segment.begin(), segment.end(), [](QChar n) { return isNameCharacter(n.unicode()); })
            && isCredentialNameAsWritten(segment)) {
            qsizetype end = at + 1;
            while (end < size && !endsSegment(text[end].unicode()) && !escapedBlankAt(text, end) && spend(1))
                ++end;
            if (end > at + 1) {
                spans.append({ at + 1, end });
                at = end - 1;
                segmentStart = -1;
                continue;
            }
        }
        segmentStart = at + 1;
    }
    return spans;
}

bool authorityMayHoldSecret(QStringView text, qsizetype at, qsizetype* readTo)
{
    if (at < *readTo)
        return false;
    const char16_t* chars = text.utf16();
    // The scheme stands before the ":" of "://".
    const qsizetype schemeEnd = at > 0 && chars[at - 1] == u':' ? at - 1 : at;
    for (qsizetype scheme = schemeEnd - 1; scheme >= 0 && isSchemeCharacter(chars[scheme]) && spend(1); --scheme) {
        if (chars[scheme] == u'+')
            return true;
    }
    qsizetype end = at + 2;
    for (; end < text.size() && !endsFreeTextValue(chars[end]) && spend(1); ++end) {
        switch (plainSeparator(chars[end])) {
        case u'@':
        case u'=':
        case u'+':
        case u'#':
        case u'&':
        case u';':
        case u'%':
        case u'?': return true;
        default: break;
        }
    }
    if (end < text.size() && isPasswordQuote(chars[end])) {
        // The masking reads an authority after each "//" of a run of slashes ("https:////:<v>"@h"), and so does
        // this.
        for (qsizetype authority = at + 2; authority <= end && spend(1); ++authority) {
            if (chars[authority - 1] == u'/' && chars[authority - 2] == u'/' && quotedPasswordEnd(text, authority) >= 0)
                return true;
        }
    }
    *readTo = end;
    return false;
}

QUrl spentUrl(const QUrl& url)
{
    QUrl result = url;
    result.setUserInfo(QString());
    if (!result.path().isEmpty() && result.path() != QLatin1String("/"))
        result.setPath(QLatin1Char('/') + kRedacted);
    if (result.hasQuery())
        result.setQuery(kRedacted);
    if (result.hasFragment())
        result.setFragment(kRedacted);
    return result;
}

QUrl sanitizeUrl(const QUrl& url, int depth)
{
    QUrl result = url;
    result.setUserInfo(QString());

    // Path segments may carry a token, or "name=value" parameters of their own. Each segment is read on its
    // own: a value's mask ends with its segment, and the "/" between segments stays as written, so that the
    // address keeps its place (a whole path read as one value came back encoded, a relative path after a host).
    const QString path = result.path(QUrl::FullyEncoded);
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = sanitizeItems(segment, depth);
    const QString cleanPath = segments.join(QLatin1Char('/'));
    if (cleanPath != path)
        result.setPath(cleanPath, QUrl::TolerantMode);

    if (result.hasQuery())
        result.setQuery(sanitizeItems(result.query(QUrl::FullyEncoded), depth), QUrl::TolerantMode);

    if (result.hasFragment()) {
        const QString fragment = result.fragment(QUrl::PrettyDecoded);
        result.setFragment(sanitizeItems(maskDottedTokens(fragment), depth), QUrl::TolerantMode);
    }
    return result;
}

} // namespace Utils::Masking
