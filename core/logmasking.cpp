#include "core/logmasking.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace Utils {

namespace {

const QString kRedacted = QStringLiteral("---REDACTED---");

// A name as the lists below compare it: decoded, lower case, letters and digits only, so that
// "Access_Token[]" and "client secret" are caught.
QString normalisedName(const QString& key)
{
    QString name;
    for (const QChar c : QUrl::fromPercentEncoding(key.toUtf8()).toLower()) {
        if (c.isLetterOrNumber())
            name += c;
    }
    return name;
}

bool containsAnyOf(const QString& name, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// Names that say a credential follows, wherever they stand: free text uses them for nothing else. A
// name holding one of the first is one ("client_secret", "x-api-key"); the short ones of the second
// list say so only as the whole name or its last word ("otp", "user_otp"), since other words hold
// their letters ("footprint").
constexpr const char* kCredentialParts[] = { "token", "secret", "password", "passwd", "passphrase", "pwd",
    "authorization", "apikey", "credential", "verifier", "privatekey", "cookie", "signature", "assertion" };
constexpr const char* kCredentialWords[] = { "otp", "totp", "hotp", "sid", "pin", "cvv", "jwt" };

// The same, for a name as written ("Set-Cookie", "user_otp", "api key"): its letters and digits in
// lower case, and the short words at its end. Every line's names pass here: no allocation for the
// short ones, and each part is looked for only where its first letter stands.
bool isCredentialNameAsWritten(QStringView written)
{
    char small[128];
    std::string large;
    char* name = small;
    if (written.size() > qsizetype(sizeof small)) {
        large.resize(size_t(written.size()));
        name = large.data();
    }
    size_t length = 0;
    size_t lastWord = 0;
    bool inWord = false;
    for (const QChar c : written) {
        char16_t u = c.unicode();
        if (u >= 0x80) {
            if (!c.isLetterOrNumber()) {
                inWord = false;
                continue;
            }
            u = c.toLower().unicode();
        }
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u - u'A' + u'a');
        const bool alnum = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!alnum && u < 0x80) {
            inWord = false;
            continue;
        }
        if (!inWord)
            lastWord = length;
        inWord = true;
        // A letter outside ASCII is part of no name of the lists.
        name[length++] = u < 0x80 ? char(u) : '\x01';
    }
    const std::string_view letters(name, length);
    // The letters that a part of the list starts with.
    static const std::array<bool, 128> starts = [] {
        std::array<bool, 128> table {};
        for (const char* part : kCredentialParts)
            table[size_t(part[0])] = true;
        return table;
    }();
    for (size_t at = 0; at < length; ++at) {
        if (!starts[size_t(letters[at]) & 127])
            continue;
        for (const char* part : kCredentialParts) {
            if (part[0] == letters[at] && letters.substr(at).starts_with(part))
                return true;
        }
    }
    const std::string_view last = letters.substr(lastWord);
    for (const char* word : kCredentialWords) {
        if (last == word || letters == word)
            return true;
    }
    return false;
}

// Item names of a URL or a query whose values never reach the log: anything that names a
// credential, and the sign-in round trip's ticket, code and state. Free text uses the looser of
// these ("key", "code", "session", "state") for much else, so they count only in a query.
bool isMaskedItemName(const QString& key)
{
    const QString name = normalisedName(key);
    return isCredentialNameAsWritten(QUrl::fromPercentEncoding(key.toUtf8()))
        || containsAnyOf(name, { "key", "sig", "auth", "code", "session", "ticket" }) || name == QLatin1String("state");
}

bool isHexDigit(QChar c);

// A name as JSON may spell it, letters escaped ("pass\u0077ord", and "pass\\u0077ord" in JSON inside a
// JSON string): each escape read as the letter it stands for, other backslashes left out.
QString withoutJsonEscapes(QStringView name)
{
    QString out;
    const qsizetype size = name.size();
    for (qsizetype at = 0; at < size;) {
        if (name[at] != QLatin1Char('\\')) {
            out += name[at++];
            continue;
        }
        qsizetype p = at;
        while (p < size && name[p] == QLatin1Char('\\'))
            ++p;
        if (p + 5 <= size && name[p] == QLatin1Char('u') && isHexDigit(name[p + 1]) && isHexDigit(name[p + 2])
            && isHexDigit(name[p + 3]) && isHexDigit(name[p + 4])) {
            out += QChar(char16_t(name.mid(p + 1, 4).toUShort(nullptr, 16)));
            p += 5;
        }
        at = p;
    }
    return out;
}

// A name that says a credential follows, as written or with its JSON escapes read.
bool isCredentialName(QStringView written)
{
    return isCredentialNameAsWritten(written)
        || (written.contains(QLatin1Char('\\')) && isCredentialNameAsWritten(withoutJsonEscapes(written)));
}

bool isTokenPartCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

// Every bare token of dotted parts ("a.b.c", three parts or more, however many) is masked whole. One
// pass: each run of parts is split at its dots, so that no text is searched twice.
QString maskDottedTokens(const QString& text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    QString out;
    qsizetype copied = 0;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        if (!isTokenPartCharacter(text[at])) {
            ++at;
            continue;
        }
        // Parts joined by single dots, from here on.
        const qsizetype start = at;
        int parts = 0;
        qsizetype end = at;
        while (at < size && isTokenPartCharacter(text[at])) {
            while (at < size && isTokenPartCharacter(text[at]))
                ++at;
            ++parts;
            end = at;
            if (at + 1 < size && text[at] == QLatin1Char('.') && isTokenPartCharacter(text[at + 1]))
                ++at;
            else
                break;
        }
        if (parts >= 3) {
            out += QStringView(text).mid(copied, start - copied);
            out += kRedacted;
            copied = end;
        }
        at = end;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// Where a JSON web token that starts at `start` ("eyJ", the base64url of a JSON object's start) ends,
// with the dotted parts that follow it, so that none is left to look like a token of its own; -1 when
// none starts there. `resume` is where the next one may start.
qsizetype jwtEnd(QStringView text, qsizetype start, qsizetype* resume)
{
    const qsizetype size = text.size();
    const auto run = [&](qsizetype at) {
        while (at < size && isTokenPartCharacter(text[at]))
            ++at;
        return at;
    };
    const qsizetype header = run(start + 3);
    // Any "eyJ" up to here shares this header's end, and fails or succeeds with it.
    *resume = header;
    if (header >= size || text[header] != QLatin1Char('.'))
        return -1;
    const qsizetype payload = run(header + 1);
    if (payload == header + 1 || payload >= size || text[payload] != QLatin1Char('.'))
        return -1;
    qsizetype end = run(payload + 1);
    for (;;) {
        qsizetype dots = end;
        while (dots < size && text[dots] == QLatin1Char('.'))
            ++dots;
        const qsizetype next = run(dots);
        if (dots == end || next == dots)
            break;
        end = next;
    }
    *resume = end;
    return end;
}

// JSON web tokens are masked wherever they stand.
QString maskJwts(const QString& text)
{
    const QLatin1String mark("eyJ");
    if (!Logging::containsText(text, mark))
        return text;
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(mark); at >= 0;) {
        qsizetype resume = at + 3;
        const qsizetype end = jwtEnd(text, at, &resume);
        if (end >= 0) {
            out += QStringView(text).mid(copied, at - copied);
            out += kRedacted;
            copied = end;
        }
        at = text.indexOf(mark, resume);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

constexpr int kMaxNestedUrls = 4;

QString sanitizeText(const QString& text, int depth);
QUrl sanitizeUrl(const QUrl& url, int depth);

// "a=1&b=2;c" with each value of a credential's name masked and nested URLs sanitised in turn;
// the separators and everything else stay as they were.
QString sanitizeItems(const QString& items, int depth)
{
    thread_local const QRegularExpression separator(QStringLiteral("[&;]"));
    QString out;
    qsizetype start = 0;
    while (start <= items.size()) {
        qsizetype end = items.indexOf(separator, start);
        if (end < 0)
            end = items.size();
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

// A character of a URL as free text spells it: as itself (depth 0), percent-encoded (depth 1, "%3D"),
// or encoded once more for each URL it is nested in (depth 2, "%253D", and so on).
struct Spelled
{
    char16_t c = 0;
    int depth = 0;
    qsizetype length = 1;
};

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The full-width and small forms of ":" and "=" that East Asian input methods write, read as the plain ones:
// "password：x" names a credential as "password:x" does.
char16_t plainSeparator(char16_t c)
{
    switch (c) {
    case u'\uFF1A':
    case u'\uFE55':
    case u'\uFE13': return u':';
    case u'\uFF1D':
    case u'\uFE66': return u'=';
    default: return c;
    }
}

bool containsWideSeparator(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= 0xFE00 && plainSeparator(c.unicode()) != c.unicode(); });
}

Spelled spelledAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (c != u'%')
        return { plainSeparator(c), 0, 1 };
    const qsizetype size = text.size();
    qsizetype p = at + 1;
    int depth = 1;
    while (p + 3 < size && text[p] == QLatin1Char('2') && text[p + 1] == QLatin1Char('5') && isHexDigit(text[p + 2])
        && isHexDigit(text[p + 3])) {
        p += 2;
        ++depth;
    }
    // As deep as URLs are followed into one another, and no deeper: the scans stay linear.
    if (depth > kMaxNestedUrls || p + 1 >= size || !isHexDigit(text[p]) || !isHexDigit(text[p + 1]))
        return { c, 0, 1 };
    return { char16_t(text.mid(p, 2).toUShort(nullptr, 16)), depth, p + 2 - at };
}

bool isItemSeparator(char16_t c)
{
    return c == u'&' || c == u';' || c == u'#';
}

// Where an item's value ends: at a separator spelled at the value's own depth or a shallower one.
qsizetype valueEnd(QStringView text, qsizetype from, int depth)
{
    for (qsizetype at = from; at < text.size();) {
        const Spelled s = spelledAt(text, at);
        if (isItemSeparator(s.c) && s.depth <= depth)
            return at;
        at += s.length;
    }
    return text.size();
}

// The name as written, with its escapes as deep as URLs are followed.
QString decodedName(QStringView name)
{
    QByteArray bytes = name.toUtf8();
    for (int round = 0; round < kMaxNestedUrls && bytes.contains('%'); ++round)
        bytes = QByteArray::fromPercentEncoding(bytes);
    return QString::fromUtf8(bytes);
}

bool isSecretItemName(QStringView name)
{
    return isMaskedItemName(decodedName(name));
}

// The user information of every authority, after a "://" spelled at any depth, is masked.
QString maskUserInfo(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = 0; at < text.size();) {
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
        qsizetype userInfoEnd = -1;
        for (qsizetype end = authority; end < text.size();) {
            const Spelled s = spelledAt(text, end);
            if (s.depth <= colon.depth && (s.c == u'/' || s.c == u'?' || isItemSeparator(s.c)))
                break;
            if (s.c == u'@' && s.depth <= colon.depth)
                userInfoEnd = end;
            end += s.length;
        }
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
    for (qsizetype at = 0; at < text.size();) {
        const Spelled s = spelledAt(text, at);
        const qsizetype next = at + s.length;
        if (s.c == u'=' && isSecretItemName(text.mid(nameStart, at - nameStart))) {
            const qsizetype end = valueEnd(text, next, s.depth);
            if (end > next) {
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
    while (at < text.size()) {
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
    while (at < text.size()) {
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

// A URL, or a query on its own, written in free text: masked in place, so that every character that is
// not part of a secret stays as it was written.
QString maskUrlText(QStringView url)
{
    // Values first: a value may run past the end of an authority, and the authority is then read as
    // its masked form will be read again.
    return maskFragmentTokens(maskUserInfo(maskItemValues(url)));
}

// What ends a URL or a value in free text: a blank, a control character or a quote.
bool endsFreeTextValue(char16_t c)
{
    return c <= 0x20 || c == 0x7f || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'`';
}

bool endsSentence(char16_t c)
{
    return c == u',' || c == u'.' || c == u';' || c == u':' || c == u')' || c == u']';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSchemeCharacter(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' || c == u'-';
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The URLs of free text: an absolute URL (its scheme may be cut off), or a query written on its own
// ("?vrm-token=..."), up to a blank, a control character or a quote; punctuation that ends a sentence
// is not part of it. The marks are found by a plain search and the scheme by walking back from its
// "://", so that the cost stays linear in the length of the text, however it is made.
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
    for (qsizetype from = 0; from < size;) {
        if (query != -1 && query < from)
            query = text.indexOf(u'?', from);
        if (authority != -1 && authority < from)
            authority = text.indexOf(u"://", from);
        qsizetype start = -1;
        qsizetype markEnd = -1;
        if (authority >= 0) {
            if (schemeOf != authority) {
                schemeOf = authority;
                schemeRun = authority;
                while (schemeRun > from && isSchemeCharacter(text[schemeRun - 1].unicode()))
                    --schemeRun;
                firstLetter = -1;
            }
            // A scheme starts with a letter. No letter stands between the last look and firstLetter, so
            // a later `from` up to it finds the same one; past it, the look goes on from there.
            const qsizetype lookFrom = std::max(schemeRun, from);
            if (firstLetter < lookFrom) {
                firstLetter = lookFrom;
                while (firstLetter < authority && !isAsciiLetter(text[firstLetter].unicode()))
                    ++firstLetter;
            }
            start = firstLetter;
            markEnd = authority + 3;
        }
        if (query >= 0 && (start < 0 || query < start)) {
            start = query;
            markEnd = query + 1;
        }
        if (start < 0)
            break;
        qsizetype end = markEnd;
        while (end < size && !endsFreeTextValue(text[end].unicode()))
            ++end;
        while (end > markEnd && endsSentence(text[end - 1].unicode()))
            --end;
        spans.append({ start, end });
        from = end;
    }
    return spans;
}

// The text with each span replaced by what `mask` makes of it.
template <typename Mask> QString replaceSpans(const QString& text, const QList<Span>& spans, Mask mask)
{
    if (spans.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const Span& span : spans) {
        out += QStringView(text).mid(copied, span.start - copied);
        out += mask(QStringView(text).mid(span.start, span.end - span.start));
        copied = span.end;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString maskOnce(const QString& text, int depth);

// The "+" of a form's query is a blank; then every escape, as deep as URLs are followed.
QString decodedValue(QStringView value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('+', ' ');
    for (int round = 0; round < kMaxNestedUrls && bytes.contains('%'); ++round)
        bytes = QByteArray::fromPercentEncoding(bytes);
    return QString::fromUtf8(bytes);
}

// A piece of a URL may hide what the masking finds only once it is decoded (JSON, a header, an authority,
// all percent-encoded): the decoded value of an item, or a piece between the URL's separators that is no
// item (a path segment, a fragment holding JSON), is masked as free text, and where that finds a secret,
// the value or the piece is masked whole.
QString maskEncodedValues(const QString& url, int depth)
{
    if (depth >= kMaxNestedUrls || (!url.contains(QLatin1Char('%')) && !url.contains(QLatin1Char('+'))))
        return url;
    QList<Span> spans;
    const qsizetype size = url.size();
    const auto endsPiece = [](char16_t c) { return c == u'/' || c == u'?' || isItemSeparator(c); };
    for (qsizetype start = 0; start < size;) {
        qsizetype end = start;
        while (end < size && !endsPiece(url[end].unicode()) && url[end] != QLatin1Char('='))
            ++end;
        qsizetype valueStart = start;
        if (end < size && url[end] == QLatin1Char('=')) {
            // An item's value runs to the next separator of items, over any "/" and "?" it holds.
            valueStart = end + 1;
            end = valueStart;
            while (end < size && !isItemSeparator(url[end].unicode()))
                ++end;
        }
        const QStringView value = QStringView(url).mid(valueStart, end - valueStart);
        if (value.contains(QLatin1Char('%')) || value.contains(QLatin1Char('+'))) {
            const QString decoded = decodedValue(value);
            if (decoded != value && maskOnce(decoded, depth + 1) != decoded)
                spans.append({ valueStart, end });
        }
        start = end + 1;
    }
    return replaceSpans(url, spans, [](QStringView) { return kRedacted; });
}

QString maskUrls(const QString& text, int depth)
{
    if (!text.contains(QLatin1Char('?')) && !Logging::containsText(text, QLatin1String("://")))
        return text;
    return replaceSpans(
        text, urlSpans(text), [depth](QStringView url) { return maskEncodedValues(maskUrlText(url), depth); });
}

// An authority written without its scheme ("//user:password@host/"): its user information is masked.
QString maskBareAuthorities(const QString& text)
{
    if (!text.contains(QLatin1Char('@')) || !Logging::containsText(text, QLatin1String("//")))
        return text;
    QList<Span> spans;
    const qsizetype size = text.size();
    for (qsizetype at = text.indexOf(u"//"); at >= 0; at = text.indexOf(u"//", at)) {
        const qsizetype authority = at + 2;
        qsizetype end = authority;
        qsizetype userInfoEnd = -1;
        for (; end < size; ++end) {
            const char16_t c = text[end].unicode();
            if (c == u'/' || c == u'?' || c == u'#' || endsFreeTextValue(c))
                break;
            if (c == u'@')
                userInfoEnd = end;
        }
        if (userInfoEnd > authority)
            spans.append({ authority, userInfoEnd });
        at = std::max(end, authority);
    }
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

// A character that may be part of an item's name in free text ("client_secret", "access_token[]").
bool isNameCharacter(char16_t c)
{
    return QChar(c).isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u'[' || c == u']';
}

bool isRawNameCharacter(char16_t c)
{
    return isNameCharacter(c) || c == u'%';
}

// Where a value of free text ends: at a separator of its own depth or a shallower one, or at a blank,
// a control character or a quote.
qsizetype freeTextValueEnd(QStringView text, qsizetype from, int depth)
{
    for (qsizetype at = from; at < text.size();) {
        const Spelled s = spelledAt(text, at);
        if ((isItemSeparator(s.c) && s.depth <= depth) || endsFreeTextValue(text[at].unicode()))
            return at;
        at += s.length;
    }
    return text.size();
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

    qsizetype end(qsizetype from, int depth)
    {
        Known& known = m_known[std::clamp(depth, 0, kMaxNestedUrls)];
        if (from < known.from || from > known.end) {
            known.from = from;
            known.end = freeTextValueEnd(m_text, from, depth);
            known.trimmed = known.end;
            while (known.trimmed > from && endsSentence(m_text[known.trimmed - 1].unicode()))
                --known.trimmed;
        }
        return std::max(from, known.trimmed);
    }

    // The value that follows an item's "=": in quotes, or up to the end of the item; when nothing
    // follows on the line, the next word (a value written on the next line).
    Span after(qsizetype from, int depth)
    {
        const qsizetype size = m_text.size();
        const qsizetype valueEnd = end(from, depth);
        const bool blankOrQuote = from < size
            && (m_text[from].unicode() <= 0x20 || m_text[from] == QLatin1Char('"')
                || m_text[from] == QLatin1Char('\''));
        if (valueEnd > from || !blankOrQuote)
            return { from, valueEnd };
        qsizetype start = from;
        while (start < size && m_text[start].unicode() <= 0x20)
            ++start;
        if (start < size && (m_text[start] == QLatin1Char('"') || m_text[start] == QLatin1Char('\''))) {
            const qsizetype close = m_text.indexOf(m_text[start], start + 1);
            return { start + 1, close < 0 ? size : close };
        }
        return { start, end(start, depth) };
    }

private:
    struct Known
    {
        qsizetype from = -1;
        qsizetype end = -1;
        qsizetype trimmed = -1;
    };
    QStringView m_text;
    Known m_known[kMaxNestedUrls + 1];
};

// Whether a ":" at `at` ends a credential's name ("password: x", "'apikey': x", "Set-Cookie: sid=x"):
// then the value that follows is masked as an item's. An address's "://" is not one, nor a header
// whose value names its scheme first: the authorization pass reads those.
bool isCredentialColon(QStringView text, qsizetype at, qsizetype nameStart)
{
    if (at + 2 < text.size() && text[at + 1] == QLatin1Char('/') && text[at + 2] == QLatin1Char('/'))
        return false;
    const QStringView name = text.mid(nameStart, at - nameStart);
    return !name.isEmpty() && !Logging::containsText(name.toString().toLower(), QLatin1String("authorization"))
        && isCredentialNameAsWritten(name);
}

// "name=value" items of free text, spelled at any depth ("access_token%3D..."): the value of a name
// that says a credential follows is masked, and in a query-like list ("state=1&code=...",
// "#access_token=...", "/cb;code=...") every name that a URL's items mask. Blanks may stand round
// the "=", and a credential's name may end in ":" instead ("password: x").
QString maskTextItems(const QString& text)
{
    if (!text.contains(QLatin1Char('=')) && !text.contains(QLatin1Char(':'))
        && !text.contains(QLatin1String("3D"), Qt::CaseInsensitive) && !containsWideSeparator(text))
        return text;
    QList<Span> spans;
    FreeTextValues values(text);
    const qsizetype size = text.size();
    qsizetype floor = 0; // no name starts before it: each text is read once
    for (qsizetype at = 0; at < size;) {
        const Spelled s = spelledAt(text, at);
        const qsizetype next = at + s.length;
        const bool colon = s.c == u':' && s.depth == 0;
        if (s.c != u'=' && !colon) {
            at = next;
            continue;
        }
        qsizetype nameEnd = at;
        // "access_token = x", "'password': x"
        while (nameEnd > floor && isBlank(text[nameEnd - 1].unicode()))
            --nameEnd;
        if (colon && nameEnd > floor
            && (text[nameEnd - 1] == QLatin1Char('\'') || text[nameEnd - 1] == QLatin1Char('"')))
            --nameEnd;
        if (nameEnd < at && s.depth != 0)
            nameEnd = at;
        qsizetype nameStart = nameEnd;
        while (nameStart > floor && isRawNameCharacter(text[nameStart - 1].unicode()))
            --nameStart;
        char16_t before = nameStart > 0 ? text[nameStart - 1].unicode() : 0;
        for (qsizetype p = nameStart; p < nameEnd;) {
            const Spelled n = spelledAt(text, p);
            p += n.length;
            if (!isNameCharacter(n.c)) {
                nameStart = p;
                before = n.c;
            }
        }
        if (colon && !isCredentialColon(text, at, nameStart)) {
            at = next;
            continue;
        }
        const QString name = decodedName(QStringView(text).mid(nameStart, nameEnd - nameStart));
        floor = at = next;
        if (name.isEmpty() || !isMaskedItemName(name))
            continue;
        const Span value = values.after(next, s.depth);
        const bool inQuery = !colon
            && (isItemSeparator(before) || before == u'?'
                || (value.end < size && isItemSeparator(spelledAt(text, value.end).c)));
        if (value.end > value.start && (inQuery || isCredentialNameAsWritten(name))) {
            spans.append(value);
            at = floor = value.end;
        }
    }
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

// A quote at `at`, written plainly or escaped once (the JSON of a JSON string: \"...\").
bool isQuoteAt(QStringView text, qsizetype at, bool escaped)
{
    if (at >= text.size() || text[at] != QLatin1Char('"'))
        return false;
    qsizetype backslashes = 0;
    while (at - backslashes > 0 && text[at - backslashes - 1] == QLatin1Char('\\'))
        ++backslashes;
    return escaped ? backslashes == 1 : backslashes % 2 == 0;
}

// JSON members of free text whose name says a credential follows ({"password":"..."}, also in JSON
// that is itself in a JSON string): the value is masked.
QString maskJsonMembers(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return text;
    QList<Span> spans;
    const qsizetype size = text.size();
    const auto skipBlanks = [&](qsizetype at) {
        while (at < size && isBlank(text[at].unicode()))
            ++at;
        return at;
    };
    for (qsizetype open = text.indexOf(u'"'); open >= 0;) {
        const qsizetype close = text.indexOf(u'"', open + 1);
        if (close < 0)
            break;
        const bool escaped = open > 0 && text[open - 1] == QLatin1Char('\\');
        const qsizetype nameEnd
            = escaped && close > open + 1 && text[close - 1] == QLatin1Char('\\') ? close - 1 : close;
        const qsizetype colon = skipBlanks(close + 1);
        if (colon >= size || plainSeparator(text[colon].unicode()) != u':'
            || !isCredentialName(QStringView(text).mid(open + 1, nameEnd - open - 1))) {
            open = close; // the closing quote may open the next string
            continue;
        }
        qsizetype valueStart = skipBlanks(colon + 1);
        if (escaped && valueStart + 1 < size && text[valueStart] == QLatin1Char('\\'))
            ++valueStart;
        qsizetype valueEnd = valueStart;
        if (valueStart < size && text[valueStart] == QLatin1Char('"')) {
            ++valueStart;
            valueEnd = valueStart;
            while (valueEnd < size && !isQuoteAt(text, valueEnd, escaped) && text[valueEnd] != QLatin1Char('\n'))
                ++valueEnd;
            if (escaped && valueEnd < size && text[valueEnd] == QLatin1Char('"') && valueEnd > valueStart)
                --valueEnd; // before the closing quote's backslash
        } else {
            while (valueEnd < size && !endsFreeTextValue(text[valueEnd].unicode()) && text[valueEnd] != QLatin1Char(',')
                && text[valueEnd] != QLatin1Char('}') && text[valueEnd] != QLatin1Char(']'))
                ++valueEnd;
        }
        if (valueEnd > valueStart)
            spans.append({ valueStart, valueEnd });
        open = text.indexOf(u'"', std::max(valueEnd, close) + 1);
    }
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

bool isCredentialCharacter(char16_t c)
{
    return !endsFreeTextValue(c) && c != u',' && c != u';';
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
    while (after < size
        && (text[after] == QLatin1Char('"') || text[after] == QLatin1Char('\\') || text[after] == QLatin1Char('\'')
            || isBlank(text[after].unicode())))
        ++after;
    if (after >= size)
        return -1;
    const char16_t separator = plainSeparator(text[after].unicode());
    return separator == u':' || separator == u'=' ? after + 1 : -1;
}

// An authorization header's name starts at `at` and its separator follows.
bool isAuthorizationHeaderAt(QStringView text, qsizetype at)
{
    return at + kAuthorization.size() <= text.size()
        && text.mid(at, kAuthorization.size()).compare(kAuthorization, Qt::CaseInsensitive) == 0
        && authorizationValueStart(text, at + kAuthorization.size()) >= 0;
}

// The parameters of a Digest credential ("username=\"bob\", realm=\"r\", response=\"...\""): the
// response is the secret, the other parameters say whom and what it was for. Returns where they end.
qsizetype digestResponse(QStringView text, qsizetype at, QList<Span>& spans)
{
    const qsizetype size = text.size();
    for (;;) {
        while (at < size && (isBlank(text[at].unicode()) || text[at] == QLatin1Char(',')))
            ++at;
        const qsizetype nameStart = at;
        while (at < size
            && (isAsciiLetter(text[at].unicode()) || text[at] == QLatin1Char('-') || text[at] == QLatin1Char('_')))
            ++at;
        const QStringView name = text.mid(nameStart, at - nameStart);
        while (at < size && isBlank(text[at].unicode()))
            ++at;
        if (name.isEmpty() || at >= size || plainSeparator(text[at].unicode()) != u'=')
            return nameStart;
        ++at;
        while (at < size && isBlank(text[at].unicode()))
            ++at;
        qsizetype valueStart = at;
        qsizetype valueEnd = at;
        // A quoted value, its quotes plain or escaped once (a header quoted in JSON).
        qsizetype quote = at;
        while (quote < size && text[quote] == QLatin1Char('\\'))
            ++quote;
        if (quote < size && text[quote] == QLatin1Char('"')) {
            valueStart = quote + 1;
            valueEnd = valueStart;
            while (valueEnd < size && text[valueEnd] != QLatin1Char('"') && text[valueEnd] != QLatin1Char('\n'))
                ++valueEnd;
            at = valueEnd < size && text[valueEnd] == QLatin1Char('"') ? valueEnd + 1 : valueEnd;
            while (valueEnd > valueStart && text[valueEnd - 1] == QLatin1Char('\\'))
                --valueEnd;
        } else {
            while (valueEnd < size && isCredentialCharacter(text[valueEnd].unicode()))
                ++valueEnd;
            at = valueEnd;
        }
        if (name.compare(QLatin1String("response"), Qt::CaseInsensitive) == 0 && valueEnd > valueStart)
            spans.append({ valueStart, valueEnd });
    }
}

// "Bearer <token>" and the value of an "Authorization:" header, in any case: the credential is masked.
QString maskAuthorizationCredentials(const QString& text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    // An item's credential ("authorization=<v>&x=1") ends where the item does.
    const auto credentialAfter = [&](qsizetype at, bool item = false) {
        qsizetype end = at;
        while (end < size && isCredentialCharacter(text[end].unicode())
            && !(item && isItemSeparator(text[end].unicode())))
            ++end;
        if (end > at)
            spans.append({ at, end });
        return end;
    };
    const QLatin1String bearer("bearer");
    for (qsizetype at = text.indexOf(bearer, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(bearer, at, Qt::CaseInsensitive)) {
        const bool word = at == 0 || !text[at - 1].isLetterOrNumber();
        qsizetype after = at + bearer.size();
        const qsizetype blanks = after;
        while (after < size && isBlank(text[after].unicode()))
            ++after;
        at = word && after > blanks ? credentialAfter(after) : at + bearer.size();
    }
    for (qsizetype at = text.indexOf(kAuthorization, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(kAuthorization, at, Qt::CaseInsensitive)) {
        qsizetype after = authorizationValueStart(text, at + kAuthorization.size());
        if (after < 0) {
            at += kAuthorization.size();
            continue;
        }
        const bool item = plainSeparator(text[after - 1].unicode()) == u'=';
        while (after < size
            && (isBlank(text[after].unicode()) || text[after] == QLatin1Char('\'') || text[after] == QLatin1Char('"')
                || text[after] == QLatin1Char('\\')))
            ++after;
        // The scheme's name ("Basic") stays.
        qsizetype scheme = after;
        while (scheme < size && isAsciiLetter(text[scheme].unicode()))
            ++scheme;
        if (scheme > after && scheme + 1 < size && isBlank(text[scheme].unicode())) {
            const bool digest
                = QStringView(text).mid(after, scheme - after).compare(QLatin1String("digest"), Qt::CaseInsensitive)
                == 0;
            after = scheme;
            while (after < size && isBlank(text[after].unicode()))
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
    return replaceSpans(text, merged, [](QStringView) { return kRedacted; });
}

// XML elements named for a credential ("<password>x</password>", "<api-key>x</api-key>"): the content
// up to the next tag is masked.
QString maskXmlElements(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    QList<Span> spans;
    const qsizetype size = text.size();
    for (qsizetype open = text.indexOf(u'<'); open >= 0;) {
        qsizetype nameEnd = open + 1;
        while (nameEnd < size && isNameCharacter(text[nameEnd].unicode()) && text[nameEnd] != QLatin1Char('['))
            ++nameEnd;
        if (nameEnd == open + 1 || nameEnd >= size || text[nameEnd] != QLatin1Char('>')
            || !isCredentialNameAsWritten(QStringView(text).mid(open + 1, nameEnd - open - 1))) {
            open = text.indexOf(u'<', open + 1);
            continue;
        }
        const qsizetype start = nameEnd + 1;
        qsizetype end = text.indexOf(u'<', start);
        if (end < 0)
            end = size;
        if (end > start)
            spans.append({ start, end });
        open = end < size ? end : -1;
    }
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

// A path segment named for a credential is followed by the credential ("/token/<value>",
// "/reset-password/<value>"): that next segment is masked. An address's host is no segment.
QString maskPathSegments(const QString& text)
{
    if (!text.contains(QLatin1Char('/')))
        return text;
    QList<Span> spans;
    const qsizetype size = text.size();
    const auto endsSegment = [](char16_t c) {
        return c == u'/' || c == u'?' || c == u'#' || c == u'&' || c == u';' || endsFreeTextValue(c);
    };
    qsizetype segmentStart = -1; // after the "/" that opened the segment being read; -1 outside a path
    for (qsizetype at = 0; at < size; ++at) {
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
            while (hostEnd < size && !endsSegment(text[hostEnd].unicode()))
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
            while (end < size && !endsSegment(text[end].unicode()))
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
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

} // namespace

QUrl sanitizeUrlForLog(const QUrl& url)
{
    return sanitizeUrl(url, 0);
}

namespace {

bool startsWithLatin1(QStringView text, qsizetype at, QLatin1String word, Qt::CaseSensitivity cs)
{
    return at + word.size() <= text.size() && text.mid(at, word.size()).compare(word, cs) == 0;
}

const QLatin1String kPemBegin("-----BEGIN ");
const QLatin1String kPemEnd("-----END");
const QLatin1String kPemDashes("-----");
// The longest label of a PEM block ("ENCRYPTED PRIVATE KEY") with room to spare.
constexpr qsizetype kPemLabelChars = 64;

// Where the body of a PEM private key starts when its "-----BEGIN ... PRIVATE KEY-----" line starts at
// `at`, in any case; -1 otherwise.
qsizetype privateKeyBodyStart(QStringView text, qsizetype at)
{
    if (!startsWithLatin1(text, at, kPemBegin, Qt::CaseInsensitive))
        return -1;
    const qsizetype label = at + kPemBegin.size();
    const qsizetype close
        = text.mid(label, std::min(kPemLabelChars, text.size() - label) + kPemDashes.size()).indexOf(kPemDashes);
    if (close < 0 || !text.mid(label, close).contains(QLatin1String("PRIVATE KEY"), Qt::CaseInsensitive))
        return -1;
    return label + close + kPemDashes.size();
}

// A PEM private key, its lines broken or written on one line: what stands between its BEGIN and END lines
// (or the end of the text, when it is cut) is masked; the lines that name the block stay.
QString maskPrivateKeys(const QString& text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    for (qsizetype at = text.indexOf(kPemBegin, 0, Qt::CaseInsensitive); at >= 0;) {
        const qsizetype body = privateKeyBodyStart(text, at);
        if (body < 0) {
            at = text.indexOf(kPemBegin, at + 1, Qt::CaseInsensitive);
            continue;
        }
        qsizetype end = text.indexOf(kPemEnd, body, Qt::CaseInsensitive);
        const qsizetype next = end < 0 ? size : end;
        end = next;
        // The line ends round the body stay, written or escaped ("\\n" in JSON).
        const auto lineEndAt = [&](qsizetype p) {
            return text[p].unicode() <= 0x20
                || (text[p] == QLatin1Char('\\') && p + 1 < end
                    && (text[p + 1] == QLatin1Char('n') || text[p + 1] == QLatin1Char('r')));
        };
        qsizetype start = body;
        while (start < end && lineEndAt(start))
            start += text[start] == QLatin1Char('\\') ? 2 : 1;
        while (end > start
            && (text[end - 1].unicode() <= 0x20
                || (end - 2 >= start && text[end - 2] == QLatin1Char('\\')
                    && (text[end - 1] == QLatin1Char('n') || text[end - 1] == QLatin1Char('r')))))
            end -= text[end - 1].unicode() <= 0x20 ? 1 : 2;
        if (end > start)
            spans.append({ start, end });
        at = next < size ? text.indexOf(kPemBegin, next, Qt::CaseInsensitive) : -1;
    }
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// Where a key of a well-known service that starts at `at` ends, its prefix saying what it is: a code
// host's tokens ("ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_"), a chat service's ("xoxb-" and its
// siblings), a cloud API key ("AIza"), a payment service's live keys ("sk_live_", "rk_live_"). -1 when
// none starts there. Keys start a word: the characters they are made of start none inside one, so that
// each character is read once however the line is made.
qsizetype bareKeyEnd(QStringView text, qsizetype at)
{
    if (at > 0 && isTokenPartCharacter(text[at - 1]))
        return -1;
    const qsizetype size = text.size();
    qsizetype body = -1;
    qsizetype minimum = 0;
    bool underscore = false;
    bool dash = false;
    switch (text[at].unicode()) {
    case u'g':
        if (startsWithLatin1(text, at, QLatin1String("github_pat_"), Qt::CaseSensitive)) {
            body = at + 11;
            minimum = 20;
            underscore = true;
        } else if (at + 4 <= size && text[at + 1] == QLatin1Char('h') && QStringView(u"pousr").contains(text[at + 2])
            && text[at + 3] == QLatin1Char('_')) {
            body = at + 4;
            minimum = 30;
        }
        break;
    case u'x':
        if (at + 5 <= size && startsWithLatin1(text, at, QLatin1String("xox"), Qt::CaseSensitive)
            && QStringView(u"abposr").contains(text[at + 3]) && text[at + 4] == QLatin1Char('-')) {
            body = at + 5;
            minimum = 10;
            dash = true;
        }
        break;
    case u'A':
        if (startsWithLatin1(text, at, QLatin1String("AIza"), Qt::CaseSensitive)) {
            body = at + 4;
            minimum = 30;
            underscore = dash = true;
        }
        break;
    case u's':
    case u'r':
        if (startsWithLatin1(text, at + 1, QLatin1String("k_live_"), Qt::CaseSensitive)) {
            body = at + 8;
            minimum = 16;
        }
        break;
    default: break;
    }
    if (body < 0)
        return -1;
    qsizetype end = body;
    while (end < size
        && (isAsciiLetterOrDigit(text[end].unicode()) || (underscore && text[end] == QLatin1Char('_'))
            || (dash && text[end] == QLatin1Char('-'))))
        ++end;
    return end - body >= minimum ? end : -1;
}

// Keys of well-known services are masked wherever they stand, whole.
QString maskBareKeys(const QString& text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (c != u'g' && c != u'x' && c != u'A' && c != u's' && c != u'r')
            continue;
        const qsizetype end = bareKeyEnd(text, at);
        if (end >= 0) {
            spans.append({ at, end });
            at = end - 1;
        }
    }
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

// The value of a command line's option named for a credential ("--password <v>", "-token <v>",
// "--api-key '<v>'"), when an option starts at `at`: its span, or an empty span at the end of what was
// read. Options start a word and their values are the next word, so that each word is read once. The
// "--password=<v>" form is an item of free text.
Span optionValueAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    const auto wordStart = [&](qsizetype p) {
        return p == 0 || text[p - 1].unicode() <= 0x20 || text[p - 1] == QLatin1Char('"')
            || text[p - 1] == QLatin1Char('\'') || text[p - 1] == QLatin1Char('(') || text[p - 1] == QLatin1Char('[')
            || text[p - 1] == QLatin1Char(',');
    };
    if (text[at] != QLatin1Char('-') || !wordStart(at))
        return { at + 1, at + 1 };
    qsizetype name = at + 1;
    if (name < size && text[name] == QLatin1Char('-'))
        ++name;
    qsizetype nameEnd = name;
    while (nameEnd < size
        && (isAsciiLetterOrDigit(text[nameEnd].unicode()) || text[nameEnd] == QLatin1Char('-')
            || text[nameEnd] == QLatin1Char('_')))
        ++nameEnd;
    if (nameEnd == name || !isAsciiLetter(text[name].unicode()) || nameEnd >= size || !isBlank(text[nameEnd].unicode())
        || !isCredentialNameAsWritten(text.mid(name, nameEnd - name)))
        return { nameEnd, nameEnd };
    qsizetype value = nameEnd;
    while (value < size && isBlank(text[value].unicode()))
        ++value;
    if (value >= size || text[value] == QLatin1Char('-'))
        return { value, value };
    if (text[value] == QLatin1Char('"') || text[value] == QLatin1Char('\'')) {
        qsizetype close = value + 1;
        while (close < size && text[close] != text[value] && text[close] != QLatin1Char('\n'))
            ++close;
        return { value + 1, close };
    }
    qsizetype end = value;
    while (end < size && !endsFreeTextValue(text[end].unicode()))
        ++end;
    return { value, end };
}

QString maskOptionValues(const QString& text)
{
    QList<Span> spans;
    for (qsizetype at = text.indexOf(u'-'); at >= 0;) {
        const Span value = optionValueAt(text, at);
        if (value.end > value.start)
            spans.append(value);
        at = text.indexOf(u'-', std::max(value.end, at + 1));
    }
    return replaceSpans(text, spans, [](QStringView) { return kRedacted; });
}

// Each pass is one plain reading of the line, and a line without its marks passes without a copy.
QString maskOnce(const QString& text, int depth)
{
    // Keys first: their bodies hold what the other passes read as names and paths.
    QString out = maskBareKeys(maskPrivateKeys(text));
    out = maskBareAuthorities(maskUrls(out, depth));
    out = maskTextItems(maskAuthorizationCredentials(out));
    out = maskJsonMembers(maskOptionValues(out));
    return maskJwts(maskPathSegments(maskXmlElements(out)));
}

// Passes that see the line again after a mask are few: a line still changing after these is no line
// of anyone's but an attack on the masking.
constexpr int kMaskRounds = 4;

// The name that ends at `end`, before blanks, as the passes read it: a run of name characters, or a
// quoted string (JSON's "name": and its escaped form \"name\":, a script's 'name':).
QStringView nameBefore(QStringView text, qsizetype end)
{
    while (end > 0 && isBlank(text[end - 1].unicode()))
        --end;
    if (end > 0 && (text[end - 1] == QLatin1Char('"') || text[end - 1] == QLatin1Char('\''))) {
        const QChar quote = text[end - 1];
        const qsizetype close = end - 1;
        qsizetype open = close;
        while (open > 0 && text[open - 1] != quote)
            --open;
        return text.mid(open, close - open);
    }
    qsizetype start = end;
    while (start > 0 && isRawNameCharacter(text[start - 1].unicode()))
        --start;
    return text.mid(start, end - start);
}

// "<name>" at `at`: an XML element whose name says a credential follows.
bool isCredentialElementAt(QStringView text, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < text.size() && isNameCharacter(text[end].unicode()))
        ++end;
    return end > at + 1 && end < text.size() && text[end] == QLatin1Char('>')
        && isCredentialNameAsWritten(text.mid(at + 1, end - at - 1));
}

} // namespace

bool mayHoldSecret(QStringView text)
{
    // One reading: the characters that start a URL, an escape, a JSON or XML name or a path, the words
    // that start a credential or a key, and the names before "=" and ":", each read by the reader that the
    // masking itself uses. Names that only a query's items mask count when the line holds a separator of
    // items.
    bool separator = false;
    bool equals = false;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = text[at].unicode();
        switch (plainSeparator(c)) {
        case u'?':
        case u'%': return true;
        case u'<':
            if (isCredentialElementAt(text, at))
                return true;
            break;
        case u'/':
            // An authority ("//"), or a path segment named for a credential.
            if ((at + 1 < size && text[at + 1] == QLatin1Char('/')) || isCredentialNameAsWritten(nameBefore(text, at)))
                return true;
            break;
        case u'&':
        case u';':
        case u'#': separator = true; break;
        case u'=':
        case u':': {
            const QStringView name = nameBefore(text, at);
            if (name.isEmpty())
                break;
            if (isCredentialName(name))
                return true;
            equals = equals || plainSeparator(c) == u'=';
            break;
        }
        case u'-':
            if (privateKeyBodyStart(text, at) >= 0)
                return true;
            if (const Span value = optionValueAt(text, at); value.end > value.start)
                return true;
            break;
        case u'a':
        case u'A':
            if (isAuthorizationHeaderAt(text, at) || bareKeyEnd(text, at) >= 0)
                return true;
            break;
        case u'b':
        case u'B':
            if (startsWithLatin1(text, at + 1, QLatin1String("earer"), Qt::CaseInsensitive))
                return true;
            break;
        case u'e':
            if (startsWithLatin1(text, at + 1, QLatin1String("yJ"), Qt::CaseSensitive))
                return true;
            break;
        case u'g':
        case u'x':
        case u's':
        case u'r':
            if (bareKeyEnd(text, at) >= 0)
                return true;
            break;
        default: break;
        }
    }
    if (!separator || !equals)
        return false;
    // Only a line with a separator of items reads the names of the query's items at all.
    for (qsizetype at = 0; at < size; ++at) {
        if (plainSeparator(text[at].unicode()) != u'=')
            continue;
        const QStringView name = nameBefore(text, at);
        if (!name.isEmpty() && isMaskedItemName(name.toString()))
            return true;
    }
    return false;
}

QString maskSecrets(const QString& text)
{
    // A mask can remove what ended another secret's reach (the "/" that ended an authority): the line
    // is read again until a reading changes nothing, so that one call masks all that a second would.
    QString current = text;
    for (int round = 0; round < kMaskRounds; ++round) {
        QString next = maskOnce(current, 0);
        if (next == current)
            return current;
        current = std::move(next);
    }
    return kRedacted;
}

QString sanitizeTextForLog(const QString& text)
{
    return mayHoldSecret(text) ? maskSecrets(text) : text;
}

namespace {

QUrl sanitizeUrl(const QUrl& url, int depth)
{
    QUrl result = url;
    result.setUserInfo(QString());

    // Path segments may carry a token, or "name=value" parameters of their own.
    const QString path = result.path(QUrl::FullyEncoded);
    const QString cleanPath = sanitizeItems(path, depth);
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

} // namespace

} // namespace Utils

namespace Logging {

bool containsText(QStringView text, QLatin1String needle)
{
    const qsizetype size = needle.size();
    if (size == 0)
        return true;
    const QLatin1Char last(needle.back());
    for (qsizetype at = text.indexOf(last, size - 1); at >= 0; at = text.indexOf(last, at + 1)) {
        if (text.sliced(at - size + 1, size) == needle)
            return true;
    }
    return false;
}

} // namespace Logging
