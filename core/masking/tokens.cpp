#include "core/masking/tokens.h"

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

QString maskDottedTokens(const QString& text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    QString out;
    qsizetype copied = 0;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size && spend(1)) {
        if (!isTokenPartCharacter(text[at])) {
            ++at;
            continue;
        }
        // Parts joined by single dots, from here on.
        const qsizetype start = at;
        int parts = 0;
        qsizetype end = at;
        while (at < size && isTokenPartCharacter(text[at]) && spend(1)) {
            while (at < size && isTokenPartCharacter(text[at]) && spend(1))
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

namespace {

int base64UrlValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 26;
    if (u >= u'0' && u <= u'9')
        return u - u'0' + 52;
    return u == u'-' || u == u'+' ? 62 : u == u'_' || u == u'/' ? 63 : -1;
}

// Whether the base64url text at `start` decodes to the start of a JSON object: "{", blanks or line breaks,
// then a member's name or the object's end. A token's header is one, however its JSON is spelled
// ("eyJ" for {", "eyA" for "{ ", "ewo" for "{\n"). Constant work: at most 16 characters are read.
bool startsJsonObject(QStringView text, qsizetype start)
{
    if (start + 4 > text.size() || text[start] != QLatin1Char('e')
        || (text[start + 1] != QLatin1Char('y') && text[start + 1] != QLatin1Char('w')))
        return false;
    unsigned bits = 0;
    int held = 0;
    bool open = false;
    for (qsizetype at = start; at < std::min(text.size(), start + 16) && spend(1); ++at) {
        const int value = base64UrlValue(text[at]);
        if (value < 0)
            return false;
        bits = (bits << 6) | unsigned(value);
        held += 6;
        if (held < 8)
            continue;
        held -= 8;
        const char byte = char((bits >> held) & 0xff);
        if (!open) {
            open = byte == '{';
            if (!open)
                return false;
        } else if (byte == '"' || byte == '}') {
            return true;
        } else if (byte != ' ' && byte != '\t' && byte != '\n' && byte != '\r') {
            return false;
        }
    }
    return false;
}

} // namespace

qsizetype jwtEnd(QStringView text, qsizetype start, qsizetype* resume)
{
    const qsizetype size = text.size();
    // The runs are read once for every header that starts before where the last one ended (`resume`).
    const auto run = [&](qsizetype at) {
        while (at < size && isTokenPartCharacter(text[at]))
            ++at;
        return at;
    };
    *resume = start + 1;
    if (!startsJsonObject(text, start))
        return -1;
    const qsizetype header = run(start + 1);
    // Any header that starts up to here shares this one's end, and fails or succeeds with it.
    *resume = header;
    if (header >= size || text[header] != QLatin1Char('.'))
        return -1;
    const qsizetype payload = run(header + 1);
    if (payload == header + 1 || payload >= size || text[payload] != QLatin1Char('.'))
        return -1;
    qsizetype end = run(payload + 1);
    for (;;) {
        if (!spend(1))
            return end;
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

QString maskJwts(const QString& text)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u'e'); at >= 0 && spend(1);) {
        qsizetype resume = at + 1;
        const qsizetype end = jwtEnd(text, at, &resume);
        if (end >= 0) {
            out += QStringView(text).mid(copied, at - copied);
            out += kRedacted;
            copied = end;
        }
        at = text.indexOf(u'e', resume);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace Utils::Masking
