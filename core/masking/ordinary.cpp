#include "core/masking/ordinary.h"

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

namespace {

// Whether the value at [start, end) is that of an item of the sign-in round trip ("ticket", "code", "token",
// "vrm-token") in an address: after "?", in a list of items joined by "&", or a path's parameter, at any
// depth. Those values never reach the log, however ordinary they look ("ticket=INC0012345", "code=2"), as in
// a logged URL; in prose "code" and "ticket" name much else, and the value is judged as any other.
bool isSignInItemInAddress(QStringView text, qsizetype start, qsizetype end)
{
    const Spelled equals = spelledBefore(text, start);
    if (equals.c != u'=')
        return false;
    const qsizetype nameEnd = start - equals.length;
    qsizetype nameStart = nameEnd;
    // One past the longest of the names: a longer name ("x-vrm-token") is none of them. An escape ends it
    // ("a%26code").
    for (Spelled s = spelledBefore(text, nameStart);
         nameEnd - nameStart < 10 && s.length == 1 && s.c != 0 && isNameCharacter(s.c);
         s = spelledBefore(text, nameStart))
        --nameStart;
    const QStringView name = text.sliced(nameStart, nameEnd - nameStart);
    const auto signIn
        = { QLatin1String("ticket"), QLatin1String("code"), QLatin1String("token"), QLatin1String("vrm-token") };
    if (std::none_of(signIn.begin(), signIn.end(),
            [&](QLatin1String item) { return name.compare(item, Qt::CaseInsensitive) == 0; }))
        return false;
    const char16_t before = spelledBefore(text, nameStart).c;
    return before == u'?' || before == u'/' || isItemSeparator(before)
        || (end < text.size() && spelledAt(text, end).c == u'&');
}

} // namespace

bool isOrdinaryItemValue(QStringView text, qsizetype start, qsizetype end)
{
    return !isSignInItemInAddress(text, start, end) && isOrdinaryValue(text, start, end);
}

namespace {

// Where `c` first stands in a value, -1 where nowhere: values are short, and read by hand cost less than a call.
qsizetype indexIn(QStringView value, char16_t c)
{
    const char16_t* const found = std::find(value.utf16(), value.utf16() + value.size(), c);
    return found == value.utf16() + value.size() ? -1 : found - value.utf16();
}

// The name of letters, digits and "-", "_", "." that ends at `end`, read back no further than a name is long.
QStringView nameEndingAt(QStringView text, qsizetype end)
{
    qsizetype nameStart = end;
    while ((nameStart > 0 && end - nameStart < kNameChars
               && (isWordCharacter(text[nameStart - 1].unicode()) || text[nameStart - 1] == QLatin1Char('-')
                   || text[nameStart - 1] == QLatin1Char('.')))
        && spend(1))
        --nameStart;
    return text.sliced(nameStart, end - nameStart);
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
    for (QStringView rest = value; !rest.isEmpty() && spend(1);) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end].unicode() < 0x80 && rest[end].isLetter() && spend(1))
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
// "\"token_type\": \"Bearer\"", "password" of "'password' => "): over the value's quotes, its separator and
// the name's quotes. `separator` is set to the separator, a hash's "=>" read as "=".
QStringView nameBeforeValue(QStringView text, qsizetype start, char16_t* separator)
{
    const auto skipWrapping = [&](qsizetype at) {
        const qsizetype from = at;
        while ((at > 0 && from - at < 4
                   && (isQuote(text[at - 1].unicode()) || text[at - 1] == QLatin1Char('\\')
                       || isBlank(text[at - 1].unicode())))
            && spend(1))
            --at;
        return at;
    };
    qsizetype at = skipWrapping(start);
    if (at >= 2 && text[at - 1] == QLatin1Char('>') && text[at - 2] == QLatin1Char('='))
        --at;
    if (at == 0
        || (text[at - 1] != QLatin1Char('=') && text[at - 1] != QLatin1Char(':') && text[at - 1] != QLatin1Char('/')))
        return {};
    *separator = text[at - 1].unicode();
    return nameEndingAt(text, skipWrapping(at - 1));
}

// The name of an option before its value, a blank between them ("password-file" of "--password-file /etc/x");
// empty where no option stands there.
QStringView optionBefore(QStringView text, qsizetype start)
{
    qsizetype end = start;
    while ((end > 0 && start - end < 4 && (isQuote(text[end - 1].unicode()) || text[end - 1] == QLatin1Char('\\'))))
        --end;
    if (end == start && (end == 0 || !isBlank(text[end - 1].unicode())))
        return {};
    while (end > 0 && start - end < 8 && isBlank(text[end - 1].unicode()))
        --end;
    QStringView option = nameEndingAt(text, end);
    const qsizetype optionStart = end - option.size();
    if (!option.startsWith(QLatin1Char('-')) || (optionStart > 0 && text[optionStart - 1].unicode() > 0x20))
        return {};
    while (option.startsWith(QLatin1Char('-')) && spend(1))
        option = option.sliced(1);
    return option;
}

// A whole number, as a count is written.
bool isWholeNumber(QStringView value)
{
    const QStringView digits = value.startsWith(QLatin1Char('-')) ? value.sliced(1) : value;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isDigit);
}

// An address that carries no user's information ("https://id.corp.example/oauth2/token"), or a file's path
// ("/etc/app/pass", "~/.config/app/token", "C:\\app\\pass.txt"); JSON's escaped slashes read as slashes.
bool isPlace(QStringView value)
{
    const auto asciiLetter = [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); };
    // Most values part at their first characters: neither a scheme's ":/" nor a path's first mark.
    qsizetype scheme = 0;
    while (scheme < value.size() && scheme < 32 && asciiLetter(value[scheme]))
        ++scheme;
    const bool opensAddress = scheme > 0 && scheme + 1 < value.size() && value[scheme] == QLatin1Char(':')
        && (value[scheme + 1] == QLatin1Char('/') || value[scheme + 1] == QLatin1Char('\\'));
    const bool drive = scheme == 1 && value.size() > 3 && value[1] == QLatin1Char(':')
        && (value[2] == QLatin1Char('\\') || value[2] == QLatin1Char('/'));
    if (!opensAddress && !drive && !value.startsWith(QLatin1Char('/')) && !value.startsWith(QLatin1Char('\\'))
        && !value.startsWith(QLatin1Char('~')) && !value.startsWith(QLatin1Char('.')))
        return false;
    if (value.contains(QLatin1String("\\/"))) {
        // Every run of backslashes before a slash is left out at once, however deep the escapes go.
        QString slashes;
        for (qsizetype at = 0; at < value.size() && spend(1);) {
            qsizetype run = at;
            while (run < value.size() && value[run] == QLatin1Char('\\') && spend(1))
                ++run;
            if (run == at || run == value.size() || value[run] != QLatin1Char('/'))
                slashes += value.sliced(at, std::max(run, at + 1) - at);
            at = std::max(run, at + 1);
        }
        return isPlace(slashes);
    }
    if (opensAddress && value.sliced(scheme).startsWith(QLatin1String("://"))) {
        const QStringView rest = value.sliced(scheme + 3);
        qsizetype authority = 0;
        while ((authority < rest.size() && rest[authority] != QLatin1Char('/') && rest[authority] != QLatin1Char('?')
                   && rest[authority] != QLatin1Char('#'))
            && spend(1))
            ++authority;
        return authority > 0 && !rest.first(authority).contains(QLatin1Char('@'))
            && std::none_of(
                rest.begin(), rest.end(), [](QChar c) { return c.unicode() <= 0x20 || isQuote(c.unicode()); });
    }
    const auto pathCharacter = [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('/') || c == QLatin1Char('\\')
            || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('~');
    };
    const bool rooted = drive || value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1String("~/"))
        || value.startsWith(QLatin1String("./")) || value.startsWith(QLatin1String("../"));
    return rooted && std::all_of(value.begin() + (drive ? 2 : 0), value.end(), pathCharacter)
        && std::any_of(value.begin(), value.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool namesWhatIsTyped(QStringView name)
{
    // Asked of most values' names: an ASCII name is compared by hand, without a copy.
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return std::any_of(std::begin(kTypedParts), std::end(kTypedParts), [&](std::string_view part) {
            for (qsizetype at = 0; at + qsizetype(part.size()) <= name.size() && spend(1); ++at) {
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
    while (end > 0 && !lower(end - 1) && !upper(end - 1) && spend(1))
        --end;
    qsizetype start = end;
    while (start > 0 && lower(start - 1) && spend(1))
        --start;
    if (start == end) {
        while (start > 0 && upper(start - 1) && spend(1))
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
    while (
        letters < value.size() && value[letters] >= QLatin1Char('A') && value[letters] <= QLatin1Char('Z') && spend(1))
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
    const qsizetype point = indexIn(value, u'.');
    return point > 0 && point + 1 < value.size() && std::all_of(value.begin(), value.begin() + point, isDigit)
        && std::all_of(value.begin() + point + 1, value.end(), isDigit);
}

// Whether the value is a method's word, in any case. Asked of every value judged, the long list is looked up by
// the value's first letter.
bool isMethodWord(QStringView value)
{
    static const std::array<QList<std::string_view>, 128>& byLetter
        = *new std::array<QList<std::string_view>, 128>([] {
              std::array<QList<std::string_view>, 128> rows;
              for (const std::string_view row : kMethodWords)
                  rows[asciiLower(char16_t(static_cast<unsigned char>(row.front()))) & 127].append(row);
              return rows;
          }());
    if (value.isEmpty() || value.front().unicode() >= 128)
        return false;
    return isOneOf(value, byLetter[asciiLower(value.front().unicode())]);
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
    if (isMethodWord(value))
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
    while ((end > start
               && (text[end - 1] == QLatin1Char('}') || text[end - 1] == QLatin1Char(']')
                   || text[end - 1] == QLatin1Char(')')))
        && spend(1))
        --end;
    const QStringView value = text.sliced(start, end - start);
    if (value.isEmpty())
        return false;
    char16_t separator = 0;
    QStringView name = nameBeforeValue(text, start, &separator);
    // What the name says the value is: a count ("max_tokens=4096") or a place ("token_url: https://..."), as an
    // option's too ("--password-file /etc/app/pass"). Only these are judged by an option's name.
    const QStringView named = name.isEmpty() ? optionBefore(text, start) : name;
    if (!named.isEmpty() && ((isWholeNumber(value) && namesACount(named)) || (isPlace(value) && namesAPlace(named))))
        return true;
    if (value.size() > 80)
        return false;
    // A cookie header's pair ("Set-Cookie: theme=dark"): the cookie's value after the header's name, unless the
    // cookie's own name is a credential's ("sessionid=...").
    if (const qsizetype equals = indexIn(value, u'=');
        equals > 0 && name.contains(QLatin1String("cookie"), Qt::CaseInsensitive))
        return !isCredentialName(value.first(equals)) && isOrdinaryAfter(name, separator, value.sliced(equals + 1));
    return isOrdinaryAfter(name, separator, value);
}

} // namespace Utils::Masking
