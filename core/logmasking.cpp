#include "core/logmasking.h"

#include "core/credentialfamilies.h"
#include "core/credentialwords.h"
#include "core/keyformats.h"
#include "core/logmaskingfamilies.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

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

using CredentialWords::kWordParts;
using CredentialWords::PartPlace;
using CredentialWords::WordPart;

// The name's letters and digits, lower case, and where its words end. Letters outside ASCII are part of
// no word part; the folded reading of a line (below) reads them as the letters they look like.
class NameWords
{
public:
    explicit NameWords(QStringView written)
    {
        if (written.size() > qsizetype(sizeof m_small)) {
            m_large.resize(size_t(written.size()) * 2);
            m_letters = m_large.data();
            m_ends = m_letters + written.size();
        }
        char16_t previous = 0; // the last letter or digit, as written; 0 after a break
        // Read through a plain pointer: every name of every line passes here.
        const char16_t* chars = written.utf16();
        for (qsizetype at = 0; at < written.size(); ++at) {
            char16_t u = chars[at];
            if (u >= 0x80) {
                if (!QChar::isLetterOrNumber(u)) {
                    previous = 0;
                    continue;
                }
                append('\x01', previous == 0);
                previous = u'a';
                continue;
            }
            const bool upper = u >= u'A' && u <= u'Z';
            const bool lower = u >= u'a' && u <= u'z';
            const bool digit = u >= u'0' && u <= u'9';
            if (!upper && !lower && !digit) {
                previous = 0;
                continue;
            }
            bool starts = previous == 0;
            const bool previousDigit = previous >= u'0' && previous <= u'9';
            const bool previousUpper = previous >= u'A' && previous <= u'Z';
            if (digit != previousDigit)
                starts = true; // "key2", "2fa"
            else if (upper && !previousUpper)
                starts = true; // "apiKey"
            else if (lower && previousUpper && m_length >= 2 && !m_ends[m_length - 2]
                && m_letters[m_length - 2] != '\x01' && QChar::isUpper(chars[at - 2]))
                splitBeforeLast(); // "XMLHttp": the last capital starts the next word
            append(char(upper ? u - u'A' + u'a' : u), starts);
            previous = u;
        }
        if (m_length > 0)
            m_ends[m_length - 1] = 1;
    }

    std::string_view letters() const { return { m_letters, m_length }; }
    bool endsWord(size_t at) const { return m_ends[at] != 0; }

    // The last word of letters (words of digits after it do not count: "pass2").
    std::string_view lastWord() const
    {
        size_t end = m_length;
        while (end > 0 && m_letters[end - 1] >= '0' && m_letters[end - 1] <= '9')
            --end;
        if (end == 0)
            return {};
        size_t start = end - 1;
        while (start > 0 && !m_ends[start - 1])
            --start;
        return { m_letters + start, end - start };
    }

private:
    void append(char c, bool startsWord)
    {
        if (startsWord && m_length > 0)
            m_ends[m_length - 1] = 1;
        m_letters[m_length] = c;
        m_ends[m_length] = 0;
        ++m_length;
    }
    void splitBeforeLast() { m_ends[m_length - 2] = 1; }

    char m_small[128];
    char m_smallEnds[128];
    std::string m_large;
    char* m_letters = m_small;
    char* m_ends = m_smallEnds;
    size_t m_length = 0;
};

// The rows of the word parts by the letter they start with.
const std::array<QList<const WordPart*>, 128>& wordPartsByFirstLetter()
{
    // Never destroyed, as the masking's other tables: threads may log while the process exits.
    static const auto& table = *new std::array<QList<const WordPart*>, 128>([] {
        std::array<QList<const WordPart*>, 128> rows;
        for (const WordPart& row : kWordParts)
            rows[size_t(row.part[0])].append(&row);
        return rows;
    }());
    return table;
}

// Whether the letters before a noun that counts only after a qualifier end in one of its row's qualifiers;
// a word's qualifier where it starts one of the name's `words` (when they are given: without them, the
// letters alone are asked, as the look before the words are made asks them).
bool endsInQualifier(const WordPart& row, std::string_view before, const NameWords* words, bool wordQualifiers = true)
{
    // Most qualifiers part from the letters at their last one.
    const auto ends = [&](std::string_view qualifier) {
        return !qualifier.empty() && !before.empty() && before.back() == qualifier.back() && before.ends_with(qualifier);
    };
    return std::any_of(row.qualifiers.begin(), row.qualifiers.end(), ends)
        || (wordQualifiers && std::any_of(row.wordQualifiers.begin(), row.wordQualifiers.end(), [&](std::string_view qualifier) {
               return ends(qualifier)
                   && (!words || qualifier.size() == before.size()
                       || words->endsWord(before.size() - qualifier.size() - 1));
           }));
}

// Whether the part that starts at `at` of the name's letters makes the name a credential's, as its row says.
bool holdsWordPartAt(const NameWords& words, size_t at, const WordPart& row)
{
    const std::string_view letters = words.letters();
    // Compared by hand: most letters that start a part part from it at the next one.
    size_t length = 0;
    for (; row.part[length]; ++length) {
        if (at + length >= letters.size() || letters[at + length] != row.part[length])
            return false;
    }
    const std::string_view part(row.part, length);
    switch (row.place) {
    case PartPlace::Anywhere: return true;
    case PartPlace::LastWord: return words.lastWord() == part && letters.data() + at == words.lastWord().data();
    case PartPlace::AfterQualifier: {
        const size_t end = at + part.size() - 1;
        // A plural stays the noun: "api_keys".
        if (!words.endsWord(end) && !(end + 1 < letters.size() && letters[end + 1] == 's' && words.endsWord(end + 1)))
            return false;
        return endsInQualifier(row, letters.substr(0, at), &words);
    }
    }
    return false;
}

// Whether a part of the rows stands in the name's letters, as NameWords makes them (lower case, letters and
// digits only, a letter outside ASCII as a mark that no part holds): a name without one holds no part
// wherever its words end, and most names end here, before their words are made. Certain where the words
// could only read it so too: a part that counts anywhere, or a noun that ends the name right after a
// qualifier of its own.
enum class PartFound
{
    None,
    Maybe,
    Certain
};

PartFound lettersHoldAPart(QStringView written)
{
    // The parts by their first letter, and the letters that may follow it.
    // A part that counts only as the name's last word is looked for only where nothing but digits follows it,
    // and a noun that counts only after a qualifier only where one of its qualifiers ends right before it
    // ("shared key" and "redacted key" part at their "d" only then): a line of many two-word names reads
    // most of them no further.
    struct Part
    {
        std::string_view letters;
        bool last;
        const WordPart* qualified; // the row of a noun after a qualifier, or none
        uint32_t qualifierEnds; // the last letters of its qualifiers
    };
    struct Rows
    {
        std::array<std::vector<Part>, 26> parts;
        std::array<uint32_t, 26> seconds {};
        // By ASCII character: what the letters hold for it (0: nothing), its letter's bit, and the letters
        // that may follow it in a part, so that a part's first two are found as the letters are written.
        struct Character
        {
            char kept = 0;
            uint32_t bit = 0;
            uint32_t follows = 0;
        };
        std::array<Character, 128> characters {};
    };
    static const Rows& rows = *new Rows([] {
        Rows table;
        for (const WordPart& row : kWordParts) {
            const std::string_view part(row.part);
            Part entry { part, row.place == PartPlace::LastWord, nullptr, 0 };
            if (row.place == PartPlace::AfterQualifier) {
                entry.qualified = &row;
                const auto addEnd = [&](std::string_view qualifier) {
                    if (!qualifier.empty())
                        entry.qualifierEnds |= 1u << ((qualifier.back() - 'a') & 31);
                };
                std::for_each(row.qualifiers.begin(), row.qualifiers.end(), addEnd);
                std::for_each(row.wordQualifiers.begin(), row.wordQualifiers.end(), addEnd);
            }
            table.parts[size_t(part[0] - 'a')].push_back(entry);
            table.seconds[size_t(part[0] - 'a')] |= 1u << (part[1] - 'a');
        }
        for (char c = 'a'; c <= 'z'; ++c) {
            const Rows::Character letter { c, 1u << (c - 'a'), table.seconds[size_t(c - 'a')] };
            table.characters[size_t(c)] = letter;
            table.characters[size_t(c - 'a' + 'A')] = letter;
        }
        for (char c = '0'; c <= '9'; ++c)
            table.characters[size_t(c)].kept = c;
        return table;
    }());
    char small[128];
    std::string large;
    char* letters = small;
    if (written.size() > qsizetype(sizeof small)) {
        large.resize(size_t(written.size()));
        letters = large.data();
    }
    size_t length = 0;
    // Where the first two letters that may start a part stand, found as the letters are written: most
    // names hold none, and are read once.
    size_t firstPair = std::string_view::npos;
    uint32_t follows = 0; // the letters that may follow the last one in a part
    for (const char16_t u : std::u16string_view(written.utf16(), size_t(written.size()))) {
        if (u >= 0x80) {
            // A letter outside ASCII parts the letters around it, as its mark does in the name's words; after
            // a mark or at the start it parts nothing, so a name in another script is read without asking.
            if (length > 0 && letters[length - 1] != '\x01' && QChar::isLetterOrNumber(u)) {
                letters[length++] = '\x01';
                follows = 0;
            }
            continue;
        }
        const Rows::Character& character = rows.characters[u];
        if (character.kept == 0)
            continue;
        if ((follows & character.bit) && firstPair == std::string_view::npos)
            firstPair = length - 1;
        follows = character.follows;
        letters[length++] = character.kept;
    }
    if (firstPair == std::string_view::npos)
        return PartFound::None;
    for (size_t at = firstPair; at + 1 < length; ++at) {
        const unsigned first = unsigned(letters[at] - 'a');
        const unsigned second = unsigned(letters[at + 1] - 'a');
        if (first >= 26 || second >= 26 || !(rows.seconds[first] & (1u << second)))
            continue;
        const std::string_view rest(letters + at, length - at);
        for (const Part& part : rows.parts[first]) {
            // Compared by hand past the two letters that matched: most parts part at the third.
            size_t i = 2;
            while (i < part.letters.size() && i < rest.size() && rest[i] == part.letters[i])
                ++i;
            if (i < part.letters.size() || part.letters[1] != rest[1])
                continue;
            if (part.qualified) {
                if (at == 0 || !(part.qualifierEnds & (1u << ((letters[at - 1] - 'a') & 31)))
                    || !endsInQualifier(*part.qualified, { letters, at }, nullptr))
                    continue;
                // A plural's "s" may follow the noun.
                const size_t after = rest.size() - part.letters.size();
                const bool endsName = after == 0 || (after == 1 && rest.back() == 's');
                return endsName && endsInQualifier(*part.qualified, { letters, at }, nullptr, false) ? PartFound::Certain
                                                                                                  : PartFound::Maybe;
            }
            if (!part.last)
                return PartFound::Certain;
            if (std::all_of(rest.begin() + qsizetype(part.letters.size()), rest.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
                return PartFound::Maybe;
        }
    }
    return PartFound::None;
}

// Whether a name as written ("Set-Cookie", "user_otp", "api key") says a credential follows. Every
// line's names pass here: no allocation for the short ones, and each part is looked for only where its
// first letter stands.
bool isCredentialNameAsWritten(QStringView written)
{
    const PartFound found = lettersHoldAPart(written);
    if (found == PartFound::Certain)
        return true;
    if (found == PartFound::None)
        return MaskingFamilies::isSessionCookieName(written);
    const NameWords words(written);
    const std::string_view letters = words.letters();
    const auto& parts = wordPartsByFirstLetter();
    for (size_t at = 0; at < letters.size(); ++at) {
        for (const WordPart* row : parts[size_t(letters[at]) & 127]) {
            if (holdsWordPartAt(words, at, *row))
                return true;
        }
    }
    return MaskingFamilies::isSessionCookieName(written);
}

// Whether a word is one of the nouns that count only after a qualifier, or its plural.
bool isQualifiedNoun(QStringView word)
{
    // The nouns, read once from the table.
    static const std::vector<QLatin1String>& nouns = *new std::vector<QLatin1String>([] {
        std::vector<QLatin1String> words;
        for (const WordPart& row : kWordParts) {
            if (row.place == PartPlace::AfterQualifier)
                words.push_back(QLatin1String(row.part));
        }
        return words;
    }());
    // Compared by hand, in ASCII: the nouns are lower-case ASCII words.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (const QLatin1String& noun : nouns) {
        if ((word.size() != noun.size() && word.size() != noun.size() + 1)
            || (word.size() == noun.size() + 1 && lower(word.back().unicode()) != u's'))
            continue;
        qsizetype i = 0;
        while (i < noun.size() && lower(word[i].unicode()) == char16_t(noun[i].unicode()))
            ++i;
        if (i == noun.size())
            return true;
    }
    return false;
}

// Whether a name that ends in this word may be a credential's only with the word before it: "API key",
// "verification code".
Q_ALWAYS_INLINE bool endsInQualifiedNoun(QStringView word)
{
    // By a word's length, the first letters of the nouns it may be (or their plurals), a bit each, made when
    // compiled: every name after a blank is asked, and most part from all of the nouns here.
    static constexpr std::array<uint32_t, 64> firstLetters = [] {
        std::array<uint32_t, 64> table {};
        for (const WordPart& row : kWordParts) {
            if (row.place != PartPlace::AfterQualifier)
                continue;
            const std::string_view noun(row.part);
            for (const size_t size : { noun.size(), noun.size() + 1 })
                table[size % 64] |= 1u << ((noun.front() - 'a') & 31);
        }
        return table;
    }();
    const char16_t first = word.isEmpty() ? 0 : char16_t(word.front().unicode() | 0x20);
    return word.size() < 64 && first >= u'a' && first <= u'z'
        && (firstLetters[size_t(word.size())] & (1u << (first - u'a'))) && isQualifiedNoun(word);
}

// The looser parts of a query's item names.
const char* const kLooseItemParts[] = { "key", "sig", "auth", "code", "session", "ticket" };

// Item names of a URL or a query whose values never reach the log: anything that names a
// credential, and the sign-in round trip's ticket, code and state. Free text uses the looser of
// these ("key", "code", "session", "state") for much else, so they count only in a query.
bool isMaskedItemName(QStringView key)
{
    // A name of ASCII without escapes, as most are, reads as written: no decoding, no copy.
    if (key.size() <= 128
        && std::all_of(key.utf16(), key.utf16() + key.size(), [](char16_t c) { return c < 0x80 && c != u'%'; })) {
        char letters[128];
        size_t length = 0;
        for (const char16_t c : std::u16string_view(key.utf16(), size_t(key.size()))) {
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                letters[length++] = char(c);
            else if (c >= u'A' && c <= u'Z')
                letters[length++] = char(c - u'A' + u'a');
        }
        const std::string_view name(letters, length);
        return isCredentialNameAsWritten(key) || name == "state"
            || std::any_of(std::begin(kLooseItemParts), std::end(kLooseItemParts),
                [&](const char* part) { return name.find(part) != std::string_view::npos; });
    }
    const QString name = normalisedName(key.toString());
    return isCredentialNameAsWritten(QUrl::fromPercentEncoding(key.toUtf8()))
        || std::any_of(std::begin(kLooseItemParts), std::end(kLooseItemParts),
            [&](const char* part) { return name.contains(QLatin1String(part)); })
        || name == QLatin1String("state");
}

// Where a lower-case ASCII word stands in the text at or after `from`, in any case, as a caseless
// QStringView::indexOf finds it; -1 when nowhere. Qt folds every character by Unicode's simple case
// folding, and outside ASCII only "\u017F" and the Kelvin sign fold into ASCII (as "s" and "k"): a word
// without those letters is found by comparing ASCII alone, without Qt folding each character it reads.
qsizetype indexOfCaseless(QStringView text, QLatin1String word, qsizetype from = 0)
{
    const std::string_view needle(word.data(), size_t(word.size()));
    if (needle.find_first_of("sk") != std::string_view::npos)
        return text.indexOf(word, from, Qt::CaseInsensitive);
    const char16_t* chars = text.utf16();
    const qsizetype last = text.size() - word.size();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= last; ++at) {
        if (lower(chars[at]) != char16_t(needle[0]))
            continue;
        qsizetype i = 1;
        while (i < word.size() && lower(chars[at + i]) == char16_t(needle[i]))
            ++i;
        if (i == word.size())
            return at;
    }
    return -1;
}

bool isHexDigit(QChar c);
int hexValueAt(QStringView text, qsizetype from, int digits);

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
    const char16_t* chars = written.utf16();
    return isCredentialNameAsWritten(written)
        || (std::find(chars, chars + written.size(), u'\\') != chars + written.size()
            && isCredentialNameAsWritten(withoutJsonEscapes(written)));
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
    for (qsizetype at = start; at < std::min(text.size(), start + 16); ++at) {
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

// Where a JSON web token that starts at `start` ends (its header the base64url of a JSON object), with the
// dotted parts that follow it, so that none is left to look like a token of its own; -1 when none starts
// there. `resume` is where the next one may start.
qsizetype jwtEnd(QStringView text, qsizetype start, qsizetype* resume)
{
    const qsizetype size = text.size();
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
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u'e'); at >= 0;) {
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

Spelled spelledEscapeAt(QStringView text, qsizetype at);

// Every character of an address passes here: the plain ones inline, the escapes apart.
Q_ALWAYS_INLINE Spelled spelledAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    return c != u'%' ? Spelled { plainSeparator(c), 0, 1 } : spelledEscapeAt(text, at);
}

Spelled spelledEscapeAt(QStringView text, qsizetype at)
{
    const char16_t c = u'%';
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
    return { char16_t(hexValueAt(text, p, 2)), depth, p + 2 - at };
}

bool isItemSeparator(char16_t c)
{
    return c == u'&' || c == u';' || c == u'#';
}

// Where an item's value ends: at a separator spelled at the value's own depth or a shallower one. An item
// of a path segment ("/p/token%3D<v>/next?n=1") ends with its segment too, as a logged URL reads it.
qsizetype valueEnd(QStringView text, qsizetype from, int depth, bool inPath = false)
{
    for (qsizetype at = from; at < text.size();) {
        const Spelled s = spelledAt(text, at);
        if ((isItemSeparator(s.c) && s.depth <= depth) || (inPath && s.depth == 0 && (s.c == u'/' || s.c == u'?')))
            return at;
        at += s.length;
    }
    return text.size();
}

// The name as written, with its escapes as deep as URLs are followed.
QString decodedName(QStringView name)
{
    // Most names hold no escape: no trip through UTF-8.
    if (!name.contains(QLatin1Char('%')))
        return name.toString();
    QByteArray bytes = name.toUtf8();
    for (int round = 0; round < kMaxNestedUrls && bytes.contains('%'); ++round)
        bytes = QByteArray::fromPercentEncoding(bytes);
    return QString::fromUtf8(bytes);
}

bool isSecretItemName(QStringView name)
{
    return isMaskedItemName(decodedName(name));
}

// Whether the authority goes on at `c`, which would end it: a "#" in the user information's password
// ("amqp://svc:ab#<v>@mq/vh", as programs write a password unencoded), after its ":" and before any "@".
bool passwordGoesOnAt(char16_t c, bool afterColon, qsizetype userInfoEnd)
{
    return c == u'#' && afterColon && userInfoEnd < 0;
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
        bool password = false;
        for (qsizetype end = authority; end < text.size();) {
            const Spelled s = spelledAt(text, end);
            if (s.depth <= colon.depth && (s.c == u'/' || s.c == u'?' || isItemSeparator(s.c))
                && !passwordGoesOnAt(s.c, password, userInfoEnd))
                break;
            if (s.c == u'@' && s.depth <= colon.depth)
                userInfoEnd = end;
            password = password || (s.c == u':' && s.depth <= colon.depth);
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

bool isNameCharacter(char16_t c);

// The character whose spelling ends right before `at`, as spelledAt reads it from where that spelling starts.
Spelled spelledBefore(QStringView text, qsizetype at)
{
    for (qsizetype length = 3; length <= 1 + 2 * kMaxNestedUrls && length <= at; length += 2) {
        if (text[at - length] != QLatin1Char('%'))
            continue;
        if (const Spelled s = spelledAt(text, at - length); s.length == length)
            return s;
    }
    return at > 0 ? Spelled { plainSeparator(text[at - 1].unicode()), 0, 1 } : Spelled { 0, 0, 0 };
}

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

// Whether a value that a reader found is no secret (MaskingFamilies::isOrdinaryValue), unless it is a
// sign-in item's in an address.
bool isOrdinaryItemValue(QStringView text, qsizetype start, qsizetype end)
{
    return !isSignInItemInAddress(text, start, end) && MaskingFamilies::isOrdinaryValue(text, start, end);
}

// Each "name=value" item whose name is a credential's has its value masked, at whichever depth it is
// spelled: the items of a URL nested in another's value are masked as if they stood in the open.
QString maskItemValues(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype nameStart = 0;
    bool inPath = true; // up to the query or the fragment
    for (qsizetype at = 0; at < text.size();) {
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

QString masked(const QString& text, QList<Span> spans);

// A blank written as an escape ("7z%20x%20a.7z%20-p<v>", a query's "cmd=sqlplus+system/<v>@db") hides a
// client's option, and the address's "/" parts it from its program: the families read the address decoded
// (its escapes, and a query's "+", as what they stand for), and what they find is masked in place.
QString maskDecodedFamilies(const QString& url)
{
    if (!url.contains(QLatin1Char('%')) && !url.contains(QLatin1Char('+')))
        return url;
    // Written in place, a character at a time: the address may be the whole of a long line.
    QString decoded(url.size(), Qt::Uninitialized);
    QList<qsizetype> writtenAt(url.size() + 1); // where each decoded character stands in the address, then its end
    QChar* out = decoded.data();
    qsizetype* from = writtenAt.data();
    qsizetype length = 0;
    bool query = false;
    bool changed = false;
    for (qsizetype at = 0; at < url.size();) {
        Spelled s = spelledAt(url, at);
        // A byte of a character outside ASCII is left as written: the families read ASCII marks.
        if (s.length > 1 && s.c >= 0x80)
            s = { url[at].unicode(), 0, 1 };
        query = query || (s.c == u'?' && s.length == 1);
        const char16_t c = query && s.c == u'+' && s.length == 1 ? u' ' : s.c;
        changed = changed || c != url[at].unicode();
        out[length] = QChar(c);
        from[length++] = at;
        at += s.length;
    }
    if (!changed)
        return url;
    decoded.truncate(length);
    from[length] = url.size();
    QList<Span> spans;
    for (const auto& [start, end] : MaskingFamilies::secrets(decoded))
        spans.append({ writtenAt[start], writtenAt[end] });
    return masked(url, spans);
}

QString maskUrls(const QString& text, int depth)
{
    if (!text.contains(QLatin1Char('?')) && !Logging::containsText(text, QLatin1String("://")))
        return text;
    return replaceSpans(text, urlSpans(text),
        [depth](QStringView url) { return maskEncodedValues(maskDecodedFamilies(maskUrlText(url)), depth); });
}

// An authority written without its scheme ("//user:password@host/"): its user information is masked.
QList<Span> bareAuthoritySpans(const QString& text)
{
    if (!text.contains(QLatin1Char('@')) || !Logging::containsText(text, QLatin1String("//")))
        return {};
    QList<Span> spans;
    const qsizetype size = text.size();
    for (qsizetype at = text.indexOf(u"//"); at >= 0; at = text.indexOf(u"//", at)) {
        const qsizetype authority = at + 2;
        qsizetype end = authority;
        qsizetype userInfoEnd = -1;
        bool password = false;
        for (; end < size; ++end) {
            const char16_t c = text[end].unicode();
            if ((c == u'/' || c == u'?' || c == u'#' || endsFreeTextValue(c))
                && !passwordGoesOnAt(c, password, userInfoEnd))
                break;
            if (c == u'@')
                userInfoEnd = end;
            password = password || c == u':';
        }
        if (userInfoEnd > authority)
            spans.append({ authority, userInfoEnd });
        at = std::max(end, authority);
    }
    return spans;
}

// A character that may be part of an item's name in free text ("client_secret", "access_token[]").
bool isNameCharacter(char16_t c)
{
    // Every name of every line is read back through here: ASCII by a table.
    static const std::array<bool, 128> ascii = [] {
        std::array<bool, 128> table {};
        for (char16_t a = 0; a < 128; ++a)
            table[a] = QChar(a).isLetterOrNumber() || a == u'_' || a == u'-' || a == u'.' || a == u'[' || a == u']';
        return table;
    }();
    return c < 128 ? ascii[c] : QChar(c).isLetterOrNumber();
}

bool isRawNameCharacter(char16_t c)
{
    return isNameCharacter(c) || c == u'%';
}

// Whether what follows a quote, a backtick or an angle bracket in a value's word is structure rather than more
// of the value: the word's end, or the punctuation that closes what the item stands in ("\"}", "',", "\"/>").
bool closesWordAt(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return true;
    const char16_t c = text[at].unicode();
    return c <= 0x20 || c == 0x7f || endsSentence(c) || c == u'}' || c == u'/' || c == u'!' || c == u'?' || c == u'&';
}

// Where a value of free text ends: at "&" or ";" spelled at its own depth or a shallower one, at a blank or a
// control character. A quote, a backtick or an angle bracket ends it only where it closes what the item stands
// in ("</" opens a closing tag); inside the word it is part of the value ("ab\"cd", "ab<cd"). So is "#", but
// in an item of a query or a path (`query`: a fragment follows), at a depth of its own, or where it opens the
// value after a blank (a comment of an env file, YAML or INI).
qsizetype freeTextValueEnd(QStringView text, qsizetype from, int depth, bool query)
{
    const qsizetype size = text.size();
    for (qsizetype at = from; at < size;) {
        const char16_t c = text[at].unicode();
        if (c <= 0x20 || c == 0x7f)
            return at;
        if (endsFreeTextValue(c)) {
            qsizetype next = at;
            while (next < size && text[next].unicode() > 0x20 && endsFreeTextValue(text[next].unicode()))
                ++next;
            if ((c == u'<' && at + 1 < size && text[at + 1] == QLatin1Char('/')) || closesWordAt(text, next))
                return at;
            at = next;
            continue;
        }
        if (c == u'\\' && MaskingFamilies::escapedBlankAt(text, at))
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

qsizetype backslashesBefore(QStringView text, qsizetype at);

// Whether a quote after `backslashes` backslashes closes a string opened after `opening` of them. JSON in a
// JSON string escapes its quotes once ("\\\""), JSON in that three times, and so on: a string of JSON escaped
// k times opens and closes with 2^k - 1 backslashes, its own escaped characters have more of them, and a
// string it stands in has fewer.
bool closesString(qsizetype backslashes, qsizetype opening)
{
    return backslashes <= opening || (backslashes - opening) % (2 * (opening + 1)) == 0;
}

// A value in quotes that open at `at`, plain or escaped to any depth ("<v>", \"<v>\", \\\"<v>\\\" as a
// channel line quotes a message that quotes it): the span between the quotes, the closing quote's escapes
// left out; an empty span at `at` when no quote opens there. The value ends at the quote that closes the
// opening one, or at the end of the line (of the text, when `acrossLines`). Three quotes open a multi-line
// string (TOML's and scripts' """<v>""" and '''<v>'''), which ends at the three that close it or the text's end.
Span quotedValue(QStringView text, qsizetype at, bool acrossLines)
{
    const qsizetype size = text.size();
    qsizetype quote = at;
    while (quote < size && text[quote] == QLatin1Char('\\'))
        ++quote;
    if (quote >= size || (text[quote] != QLatin1Char('"') && text[quote] != QLatin1Char('\'')))
        return { at, at };
    const QChar mark = text[quote];
    const qsizetype opening = quote - at;
    if (opening == 0 && quote + 2 < size && text[quote + 1] == mark && text[quote + 2] == mark) {
        const QChar triple[] = { mark, mark, mark };
        const qsizetype close = text.indexOf(QStringView(triple, 3), quote + 3);
        return { quote + 3, close < 0 ? size : close };
    }
    const qsizetype start = quote + 1;
    qsizetype end = start;
    qsizetype backslashes = 0;
    for (; end < size && (acrossLines || text[end] != QLatin1Char('\n')); ++end) {
        if (text[end] == mark && closesString(backslashes, opening))
            break;
        backslashes = text[end] == QLatin1Char('\\') ? backslashes + 1 : 0;
    }
    if (end < size && text[end] == mark)
        end -= std::min({ backslashes, opening, end - start });
    return { start, end };
}

bool opensBracket(char16_t c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

// The length of a line break at `at`: 1 for one written, 2 for one written as an escape ("\n", as a JSON string
// writes it), 0 for none.
qsizetype lineBreakLength(QStringView text, qsizetype at)
{
    if (text[at] == QLatin1Char('\n'))
        return 1;
    return text[at] == QLatin1Char('\\') && at + 1 < text.size() && text[at + 1] == QLatin1Char('n')
            && MaskingFamilies::escapedBlankAt(text, at)
        ? 2
        : 0;
}

// The blanks that start the line that `at` stands on.
qsizetype indentationAt(QStringView text, qsizetype at)
{
    qsizetype lineStart = at;
    while (lineStart > 0 && text[lineStart - 1] != QLatin1Char('\n')
        && !(lineStart >= 2 && lineBreakLength(text, lineStart - 2) == 2))
        --lineStart;
    qsizetype indentation = 0;
    while (lineStart + indentation < at && isBlank(text[lineStart + indentation].unicode()))
        ++indentation;
    return indentation;
}

bool closesBracket(char16_t c)
{
    return c == u')' || c == u']' || c == u'}';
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
    for (; p < size; ++p) {
        const char16_t c = text[p].unicode();
        if (const qsizetype lineBreak = (c == u'\n' || c == u'\\') ? lineBreakLength(text, p) : 0; lineBreak > 0) {
            qsizetype lineStart = p + lineBreak;
            qsizetype first = lineStart;
            for (;;) {
                while (first < size && (isBlank(text[first].unicode()) || text[first] == QLatin1Char('\r')))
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
            while (end > at + 1 && (isBlank(text[end - 1].unicode()) || text[end - 1] == QLatin1Char('\r')))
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
                while (quote < size && text[quote] == QLatin1Char('\\'))
                    ++quote;
                if (quote + 1 < size && (text[quote] == QLatin1Char('"') || text[quote] == QLatin1Char('\''))
                    && (text[quote + 1] == QLatin1Char(',') || text[quote + 1] == QLatin1Char(':')
                        || closesBracket(text[quote + 1].unicode())))
                    return { at + 1, p };
            }
            const Span quoted = quotedValue(text, p, false);
            if (quoted.end == p) {
                // Backslashes that escape no quote: the run is passed over at once.
                while (p + 1 < size && text[p + 1] == QLatin1Char('\\'))
                    ++p;
                continue;
            }
            // On to the closing quote, past its escapes.
            p = quoted.end;
            while (p < size && text[p] == QLatin1Char('\\'))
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
    while (p < size && p < at + 3 && (text[p] == QLatin1Char('-') || text[p] == QLatin1Char('+') || text[p].isDigit()))
        ++p;
    while (p < size && (isBlank(text[p].unicode()) || text[p] == QLatin1Char('\r')))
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
    while (lineStart + indent < at && isBlank(text[lineStart + indent].unicode()))
        ++indent;
    qsizetype start = -1;
    qsizetype end = p;
    for (qsizetype line = p + 1; line <= size;) {
        qsizetype first = line;
        while (first < size && (isBlank(text[first].unicode()) || text[first] == QLatin1Char('\r')))
            ++first;
        const bool empty = first >= size || text[first] == QLatin1Char('\n');
        if (!empty && first - line <= indent)
            break;
        qsizetype lineEnd = first;
        while (lineEnd < size && text[lineEnd] != QLatin1Char('\n'))
            ++lineEnd;
        if (!empty) {
            if (start < 0)
                start = first;
            end = lineEnd;
            while (end > first && text[end - 1] == QLatin1Char('\r'))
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
    while (open < size
        && (isAsciiLetter(text[open].unicode()) || (text[open] >= QLatin1Char('0') && text[open] <= QLatin1Char('9'))
            || text[open] == QLatin1Char('_') || text[open] == QLatin1Char('.')))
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
        while (at < inside.end && text[at].unicode() <= 0x20)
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
        while (close < inside.end && text[close] == QLatin1Char('\\'))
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
    for (qsizetype at = skip(inside.start); at < inside.end;) {
        qsizetype after = at;
        Span name = string(at, &after);
        if (name.start == at) {
            while (after < inside.end && isNameCharacter(text[after].unicode()))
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
            while (next < inside.end && text[next] != QLatin1Char(','))
                ++next;
            qsizetype end = next;
            while (end > valueAt && text[end - 1].unicode() <= 0x20)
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
            while (known.trimmed > from && endsSentence(m_text[known.trimmed - 1].unicode()))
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
        while (start < size && m_text[start].unicode() <= 0x20)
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
    while (at < size && isBlank(text[at].unicode()))
        ++at;
    const qsizetype start = at;
    qsizetype end = start;
    for (int property = 0; property < 2 && at < size && (text[at] == QLatin1Char('!') || text[at] == QLatin1Char('&'));
         ++property) {
        const bool anchor = text[at] == QLatin1Char('&');
        qsizetype p = at + 1;
        while (p < size && p - at < 64 && text[p].unicode() > 0x20 && (!anchor || isTokenPartCharacter(text[p])))
            ++p;
        if (p == at + 1 || p >= size || (!isBlank(text[p].unicode()) && text[p] != QLatin1Char('\n')
            && text[p] != QLatin1Char('\r')))
            break;
        end = p;
        at = p;
        while (at < size && isBlank(text[at].unicode()))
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
        while (start < size && isBlank(text[start].unicode()))
            ++start;
    }
    qsizetype end = start;
    while (end < size && isNameCharacter(text[end].unicode()))
        ++end;
    if (end == start || end >= size || text[end] != QLatin1Char(':')
        || (end + 1 < size && !isBlank(text[end + 1].unicode()) && text[end + 1] != QLatin1Char('\n')
            && text[end + 1] != QLatin1Char('\r')))
        return false;
    *name = { start, end };
    *value = end + 1;
    while (*value < size && (isBlank(text[*value].unicode()) || text[*value] == QLatin1Char('\r')))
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
    for (qsizetype line = from; line < size;) {
        qsizetype first = line;
        while (first < size && isBlank(text[first].unicode()))
            ++first;
        qsizetype lineEnd = first;
        while (lineEnd < size && text[lineEnd] != QLatin1Char('\n'))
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
                while (found.end > found.start && text[found.end - 1].unicode() <= 0x20)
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
    for (qsizetype p = at; p > from;) {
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
    while (at < text.size() && text[at] != QLatin1Char('\r') && lineBreakLength(text, at) == 0)
        ++at;
    return at;
}

// Whether the line from `at` holds more than one word.
bool holdsWords(QStringView text, qsizetype at)
{
    const qsizetype end = lineEndFrom(text, at);
    bool blank = false;
    for (; at < end; ++at) {
        const bool isBlankHere = isBlank(text[at].unicode());
        if (blank && !isBlankHere)
            return true;
        blank = isBlankHere;
    }
    return false;
}

qsizetype skipBlanksFrom(QStringView text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at].unicode()))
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
    while (isListItemAt(text, at)) {
        const qsizetype start = skipBlanksFrom(text, at + 2);
        qsizetype end = lineEndFrom(text, start);
        Span member;
        qsizetype memberValue = 0;
        if (!yamlMemberAt(text, at, &member, &memberValue)) {
            Span item = quotedValue(text, start, false);
            if (item.end == start) {
                item = { start, end };
                while (item.end > item.start && isBlank(text[item.end - 1].unicode()))
                    --item.end;
            }
            if (item.end > item.start)
                spans.append(item);
        }
        // The next item: on the next line that is not blank, at the name's indentation or deeper.
        qsizetype line = end;
        for (;;) {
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

// Where a prompt's name ends when a remark in brackets stands between it and its ":" at `at` ("Password
// (again): ", "Enter keystore password (RETURN if same as keystore password): "): at the remark's "(", a blank
// before it; `at` when none stands there. The remark is read back on its line to its "(", and no further than
// the separator before it, so that a line of them is read once.
qsizetype remarkStart(QStringView text, qsizetype at)
{
    qsizetype close = at;
    while (close > 0 && isBlank(text[close - 1].unicode()))
        --close;
    if (close == 0 || text[close - 1] != QLatin1Char(')'))
        return at;
    for (qsizetype open = close - 1; open > 0; --open) {
        const char16_t c = text[open - 1].unicode();
        if (c == u'(')
            return open > 1 && isBlank(text[open - 2].unicode()) ? open - 1 : at;
        if (c == u')' || c == u':' || c == u'=' || c == u'\n' || c == u'\r')
            return at;
    }
    return at;
}

// Whether a ":" at `at` ends a credential's name ("password: x", "'apikey': x", "Set-Cookie: sid=x"),
// which ends at `nameEnd`: then the value that follows is masked as an item's. An address's "://" is not
// one, nor a header whose value names its scheme first: the authorization pass reads those.
bool isCredentialColon(QStringView text, qsizetype at, qsizetype nameStart, qsizetype nameEnd)
{
    if (at + 2 < text.size() && text[at + 1] == QLatin1Char('/') && text[at + 2] == QLatin1Char('/'))
        return false;
    const QStringView name = text.mid(nameStart, nameEnd - nameStart);
    return !name.isEmpty() && !Logging::containsText(name.toString().toLower(), QLatin1String("authorization"))
        && isCredentialNameAsWritten(name);
}

bool isProseWordCharacter(char16_t c);

// Whether the word before a noun that names a credential only after a qualifier ("key", "code", standing
// from `nameStart` to `nameEnd`), a blank between them, is its qualifier: "API key", "PIN code".
bool qualifiedByWordBefore(QStringView text, qsizetype nameStart, qsizetype nameEnd)
{
    qsizetype previousEnd = nameStart;
    while (previousEnd > 0 && isBlank(text[previousEnd - 1].unicode()))
        --previousEnd;
    if (previousEnd == nameStart)
        return false;
    qsizetype previous = previousEnd;
    while (previous > 0 && isProseWordCharacter(text[previous - 1].unicode()))
        --previous;
    return previous < previousEnd && isCredentialNameAsWritten(text.mid(previous, nameEnd - previous));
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
        for (; m_read < at; ++m_read) {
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

// "name=value" items of free text, spelled at any depth ("access_token%3D..."): the value of a name
// that says a credential follows is masked, and in a query-like list ("state=1&code=...",
// "#access_token=...", "/cb;code=...") every name that a URL's items mask. Blanks may stand round
// the "=", and a credential's name may end in ":" instead ("password: x").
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
    for (qsizetype at = 0; at < size;) {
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
        // "Password (again): x"
        const qsizetype beforeSeparator = colon ? std::max(floor, remarkStart(text, at)) : at;
        qsizetype nameEnd = beforeSeparator;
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
        const QStringView written = QStringView(text).mid(nameStart, nameEnd - nameStart);
        // "API key: <v>", "PIN code = <v>": a noun that names a credential with the word before it.
        const bool qualified
            = s.depth == 0 && endsInQualifiedNoun(written) && qualifiedByWordBefore(text, nameStart, nameEnd);
        if (colon && !qualified && !isCredentialColon(text, at, nameStart, beforeSeparator)) {
            at = next;
            continue;
        }
        const QString name = decodedName(written);
        floor = at = next;
        if (name.isEmpty() || (!qualified && !isMaskedItemName(name)))
            continue;
        const bool named = qualified || isCredentialNameAsWritten(name);
        const bool queryBefore = !colon && (isItemSeparator(before) || before == u'?');
        // A fragment may follow an item of an address; a connection string's items ("User Id=sa;Password=<v>;")
        // are parted by ";" too, and a "#" in their values is part of them.
        const bool fragmentMayFollow = before == u'/' || (queryBefore && (before != u';' || address.before(nameStart)));
        // A YAML tag or anchor before the value ("password: !!str <v>", "&pw <v>") is masked with it.
        const Span properties = colon ? yamlProperties(text, next) : Span { next, next };
        const bool inString = (before == u'"' || before == u'\'') && !(nameEnd < size && text[nameEnd] == QChar(before));
        Span value = values.after(
            properties.end, s.depth, named || queryBefore, fragmentMayFollow, inString ? nameStart - 1 : -1);
        if (properties.end > properties.start && value.end > value.start)
            value.start = properties.start;
        // An item of a path segment ("/p/token%3D<v>/next?n=1") ends with its segment, as a logged URL reads it.
        if (!colon && before == u'/') {
            for (qsizetype end = value.start; end < value.end; ++end) {
                if (text[end] == QLatin1Char('/') || text[end] == QLatin1Char('?')) {
                    value.end = end;
                    break;
                }
            }
        }
        // A mapping on the lines after a credential's name is its value, read member by member, once.
        if (colon && named && properties.end == properties.start && value.end > value.start) {
            qsizetype line = value.start;
            while (line > next && text[line - 1] != QLatin1Char('\n'))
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
                    while (value.end > value.start && isBlank(text[value.end - 1].unicode()))
                        --value.end;
                }
            }
        }
        const bool inQuery
            = queryBefore || (!colon && value.end < size && isItemSeparator(spelledAt(text, value.end).c));
        if (value.end > value.start && (inQuery || named)) {
            if (!appendObjectMembers(text, value, spans))
                spans.append(value);
            at = floor = value.end;
        }
    }
    return spans;
}

// The backslashes right before `at`.
qsizetype backslashesBefore(QStringView text, qsizetype at)
{
    qsizetype count = 0;
    while (at - count > 0 && text[at - count - 1] == QLatin1Char('\\'))
        ++count;
    return count;
}

// JSON members of free text whose name says a credential follows ({"password":"..."}, also in JSON that is
// itself in a JSON string, escaped to any depth): the value is masked.
QList<Span> jsonMemberSpans(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return {};
    QList<Span> spans;
    const qsizetype size = text.size();
    const auto skipBlanks = [&](qsizetype at) {
        while (at < size
            && (isBlank(text[at].unicode()) || text[at] == QLatin1Char('\n') || text[at] == QLatin1Char('\r')))
            ++at;
        return at;
    };
    for (qsizetype open = text.indexOf(u'"'); open >= 0;) {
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
                && text[valueEnd] != QLatin1Char('}') && text[valueEnd] != QLatin1Char(']'))
                ++valueEnd;
        }
        if (valueEnd > start && !appendObjectMembers(text, { start, valueEnd }, spans))
            spans.append({ start, valueEnd });
        open = text.indexOf(u'"', std::max(valueEnd, close) + 1);
    }
    return spans;
}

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

// A challenge's parameter at `at` ("WWW-Authenticate: Bearer realm=\"api\""): a name, "=" and its value; a
// token's own "=" only pads its end.
bool startsChallengeParameter(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size()
        && (isAsciiLetter(text[end].unicode()) || text[end] == QLatin1Char('_') || text[end] == QLatin1Char('-')))
        ++end;
    if (end == at || end + 1 >= text.size() || text[end] != QLatin1Char('='))
        return false;
    const char16_t value = text[end + 1].unicode();
    return value == u'"' || (value != u'=' && isCredentialCharacter(value));
}

// "Bearer <token>" and the value of an "Authorization:" header, in any case: the credential is masked.
QList<Span> authorizationSpans(const QString& text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    // An item's credential ("authorization=<v>&x=1") ends where the item does.
    const auto credentialAfter = [&](qsizetype at, bool item = false) {
        qsizetype end = at;
        while (end < size && isCredentialCharacter(text[end].unicode())
            && !(item && isItemSeparator(text[end].unicode())) && !MaskingFamilies::escapedBlankAt(text, end))
            ++end;
        // The escapes of a closing quote stay ("<v>\\\"").
        qsizetype credentialEnd = end;
        while (credentialEnd > at && text[credentialEnd - 1] == QLatin1Char('\\'))
            --credentialEnd;
        if (credentialEnd > at)
            spans.append({ at, credentialEnd });
        return end;
    };
    const QLatin1String bearer("bearer");
    for (qsizetype at = indexOfCaseless(text, bearer); at >= 0; at = indexOfCaseless(text, bearer, at)) {
        const bool word = at == 0 || !text[at - 1].isLetterOrNumber();
        qsizetype after = at + bearer.size();
        const qsizetype blanks = after;
        while (after < size && isBlank(text[after].unicode()))
            ++after;
        at = word && after > blanks && !startsChallengeParameter(text, after) ? credentialAfter(after)
                                                                              : at + bearer.size();
    }
    for (qsizetype at = indexOfCaseless(text, kAuthorization); at >= 0;
         at = indexOfCaseless(text, kAuthorization, at)) {
        qsizetype after = authorizationValueStart(text, at + kAuthorization.size());
        if (after < 0) {
            at += kAuthorization.size();
            continue;
        }
        const bool item = plainSeparator(text[after - 1].unicode()) == u'=';
        while (after < size && wrapsHeaderValue(text[after].unicode()))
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
    return merged;
}

// XML elements named for a credential ("<password>x</password>", "<api-key>x</api-key>"): the content
// up to the next tag, or a CDATA section's, is masked.
QList<Span> xmlElementSpans(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return {};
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
        const auto [start, end] = MaskingFamilies::elementText(text, nameEnd + 1);
        if (end > start)
            spans.append({ start, end });
        open = text.indexOf(u'<', end);
    }
    return spans;
}

// A path segment named for a credential is followed by the credential ("/token/<value>",
// "/reset-password/<value>"): that next segment is masked. An address's host is no segment.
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
            while (end < size && !endsSegment(text[end].unicode()) && !MaskingFamilies::escapedBlankAt(text, end))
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

// The longest label of a PEM block ("ENCRYPTED PRIVATE KEY") with room to spare.
constexpr qsizetype kPemLabelChars = 64;

// The kinds of private key files whose body is masked, each by the line that opens it and the line that
// ends it: PEM blocks ("-----BEGIN ... PRIVATE KEY-----", OpenSSH's too), the SSH2 form ("---- BEGIN SSH2
// ENCRYPTED PRIVATE KEY ----") and PuTTY's key files, whose private lines follow "Private-Lines: <n>".
enum class KeyFile
{
    None,
    Pem,
    PuTTY
};

// Where the body of a private key starts when the line that opens it starts at `at` (the BEGIN line in any
// case, PuTTY's line as written); -1 otherwise. Constant work: the first look asks at every "-" and "P".
qsizetype privateKeyBodyStart(QStringView text, qsizetype at, KeyFile* kind = nullptr)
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
        while (body < text.size() && isBlank(text[body].unicode()))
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
    while (body < text.size() && text[body] == QLatin1Char('-'))
        ++body;
    if (kind)
        *kind = KeyFile::Pem;
    return body;
}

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

// A private key, its lines broken or written on one line: what stands between the line that opens it and
// the line that ends it (or the end of the text, when it is cut) is masked; the lines that name it stay.
QList<Span> privateKeySpans(const QString& text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    NextMarker pemEnd(text, { QLatin1String("-----END"), QLatin1String("---- END") });
    NextMarker puttyEnd(text, { QLatin1String("Private-MAC:"), QLatin1String("Private-Hash:") });
    for (qsizetype at = 0; at < size; ++at) {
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
        while (start < end && lineEndAt(start))
            start += text[start] == QLatin1Char('\\') ? 2 : 1;
        while (end > start
            && (text[end - 1].unicode() <= 0x20
                || (end - 2 >= start && text[end - 2] == QLatin1Char('\\')
                    && (text[end - 1] == QLatin1Char('n') || text[end - 1] == QLatin1Char('r')))))
            end -= text[end - 1].unicode() <= 0x20 ? 1 : 2;
        if (end > start)
            spans.append({ start, end });
        at = std::max(next, at + 1) - 1;
    }
    return spans;
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

bool isKeyBodyCharacter(KeyFormats::Body body, char16_t c)
{
    using KeyFormats::Body;
    if (c >= 0x80)
        return false;
    const bool digit = c >= u'0' && c <= u'9';
    switch (body) {
    case Body::Alnum: return isAsciiLetterOrDigit(c);
    case Body::UpperAlnum: return digit || (c >= u'A' && c <= u'Z');
    case Body::Hex: return isHexDigit(QChar(c));
    case Body::Base64Url: return isAsciiLetterOrDigit(c) || c == u'_' || c == u'-';
    case Body::Base64UrlDot: return isAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'.';
    case Body::Base64Padded:
        return isAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'+' || c == u'/' || c == u'=';
    }
    return false;
}

// Where a key's body read from `from` ends, read no further than `limit`: its characters, and the punctuation
// of a base64 body that an address writes as escapes ("%2F", "%3D", "%2B").
qsizetype keyBodyEnd(KeyFormats::Body body, QStringView text, qsizetype from, qsizetype limit)
{
    qsizetype end = from;
    for (;;) {
        while (end < limit && isKeyBodyCharacter(body, text[end].unicode()))
            ++end;
        if (end >= limit || text[end] != QLatin1Char('%'))
            return end;
        const Spelled s = spelledAt(text, end);
        if (s.length == 1 || isAsciiLetterOrDigit(s.c) || !isKeyBodyCharacter(body, s.c))
            return end;
        end += s.length;
    }
}

// The rows of the key formats by the character their prefix starts with.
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

// Whether a key's prefix may start with the two characters at `at`: most words part from every key there.
// Constant work, asked before the keys themselves.
bool mayStartKeyAt(QStringView text, qsizetype at)
{
    // The characters that follow each first character of a prefix.
    static const std::array<std::array<bool, 128>, 128> seconds = [] {
        std::array<std::array<bool, 128>, 128> table {};
        for (const KeyFormats::Key& key : KeyFormats::kKeys)
            table[size_t(key.prefix[0]) & 127][size_t(key.prefix[1]) & 127] = true;
        return table;
    }();
    const char16_t* chars = text.utf16();
    return chars[at] < 128 && at + 1 < text.size() && chars[at + 1] < 128 && seconds[chars[at]][chars[at + 1]];
}

// Where a key of a published format that starts at `at` ends; -1 when none starts there. Keys start a
// word: the characters they are made of start none inside one. A key that falls short is given up after
// at most its format's fewest characters, so that a line of prefixes is read in linear time.
qsizetype bareKeyEnd(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    const qsizetype size = text.size();
    if (!mayStartKeyAt(text, at) || (at > 0 && isTokenPartCharacter(text[at - 1])))
        return -1;
    for (const KeyFormats::Key* key : keysByFirstCharacter()[c]) {
        // Compared by hand: most words that start like a key part from it at their second character.
        qsizetype body = at + 1;
        const char* p = key->prefix + 1;
        while (*p && body < size && text[body].unicode() == char16_t(*p)) {
            ++p;
            ++body;
        }
        if (*p)
            continue;
        const qsizetype end = keyBodyEnd(key->body, text, body, std::min(size, body + key->minimum));
        if (end - body < key->minimum)
            continue;
        return keyBodyEnd(key->body, text, end, size);
    }
    return -1;
}

// Keys of published formats are masked wherever they stand, whole.
QList<Span> bareKeySpans(const QString& text)
{
    QList<Span> spans;
    const auto& rows = keysByFirstCharacter();
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (c >= 128 || rows[c].isEmpty())
            continue;
        const qsizetype end = bareKeyEnd(text, at);
        if (end >= 0) {
            spans.append({ at, end });
            at = end - 1;
        }
    }
    return spans;
}

// A chat or webhook address whose path carries its key ("hooks.<chat>/services/T0/B0/<key>"), when the
// marker of a row starts at `at` ("/services/"): the key's span, or an empty one. The host is read back
// from the marker, so an address is found with its scheme or without it.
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
        while (hostStart > 0
            && (isAsciiLetterOrDigit(text[hostStart - 1].unicode()) || text[hostStart - 1] == QLatin1Char('.')
                || text[hostStart - 1] == QLatin1Char('-') || text[hostStart - 1] == QLatin1Char(':')))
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
        while (end < size && !endsFreeTextValue(text[end].unicode()) && text[end] != QLatin1Char('?')
            && text[end] != QLatin1Char('#') && (hook.whole || text[end] != QLatin1Char('/')))
            ++end;
        while (end > start && endsSentence(text[end - 1].unicode()))
            --end;
        return { start, end };
    }
    return { at, at };
}

QList<Span> hookKeySpans(const QString& text)
{
    QList<Span> spans;
    for (qsizetype at = text.indexOf(u'/'); at >= 0; at = text.indexOf(u'/', at + 1)) {
        const Span key = hookKeyAt(text, at);
        if (key.end > key.start) {
            spans.append(key);
            at = key.end - 1;
        }
    }
    return spans;
}

// The value of a command line's option named for a credential ("--password <v>", "-token <v>",
// "--api-key '<v>'"), when an option starts at `at`: its span, or an empty span at the end of what was
// read. Options start a word and their values are the next word, so that each word is read once. The
// "--password=<v>" form is an item of free text.
// The rest of a command line's word from `from`, its quotes left out.
Span wordValue(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    if (const Span quoted = quotedValue(text, from, false); quoted.end > from)
        return quoted;
    qsizetype end = from;
    while (end < size && !endsFreeTextValue(text[end].unicode()) && !MaskingFamilies::escapedBlankAt(text, end))
        ++end;
    return { from, end };
}

// Command lines whose options carry a password in their own way: a transfer tool's "user:password"
// ("-u bob:<v>", "--user=bob:<v>", "-ubob:<v>", "--proxy-user bob:<v>") and a database client's password
// written against its option ("mysql -p<v>"; elsewhere "-p" is a port or a flag, so only on a line that
// names such a client). `clientNamed` keeps, for the text, whether it names one (-1 before the look).
Span commandPasswordAt(QStringView text, qsizetype name, qsizetype nameEnd, bool twoDashes, int* clientNamed)
{
    const qsizetype size = text.size();
    const QStringView option = text.mid(name, nameEnd - name);
    const bool userOption = twoDashes ? option == QLatin1String("user") || option == QLatin1String("proxy-user")
                                      : option.startsWith(QLatin1Char('u')) || option.startsWith(QLatin1Char('U'));
    if (userOption) {
        qsizetype from = nameEnd;
        if (!twoDashes && option.size() > 1)
            from = name + 1; // "-ubob:<v>"
        else if (from < size && text[from] == QLatin1Char('='))
            ++from;
        else if (from < size && isBlank(text[from].unicode()))
            while (from < size && isBlank(text[from].unicode()))
                ++from;
        else if (from < size)
            return { nameEnd, nameEnd };
        const Span value = wordValue(text, from);
        const qsizetype colon = text.mid(value.start, value.end - value.start).indexOf(QLatin1Char(':'));
        if (colon < 0)
            return { value.end, value.end };
        return { value.start + colon + 1, value.end };
    }
    if (twoDashes || !option.startsWith(QLatin1Char('p')) || name + 1 >= size || isBlank(text[name + 1].unicode())
        || endsFreeTextValue(text[name + 1].unicode()))
        return { nameEnd, nameEnd };
    if (*clientNamed < 0) {
        *clientNamed = Logging::containsText(text, QLatin1String("mysql"))
            || Logging::containsText(text, QLatin1String("mariadb"));
    }
    if (!*clientNamed)
        return { nameEnd, nameEnd };
    return wordValue(text, name + 1);
}

// The value of a command line's option named for a credential ("--password <v>", "-token <v>",
// "--api-key '<v>'"), when an option starts at `at`: its span, or an empty span at the end of what was
// read. Options start a word and their values are the next word, so that each word is read once. The
// "--password=<v>" form is an item of free text.
Span optionValueAt(QStringView text, qsizetype at, int* clientNamed)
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
    const bool twoDashes = name < size && text[name] == QLatin1Char('-');
    if (twoDashes)
        ++name;
    qsizetype nameEnd = name;
    while (nameEnd < size
        && (isAsciiLetterOrDigit(text[nameEnd].unicode()) || text[nameEnd] == QLatin1Char('-')
            || text[nameEnd] == QLatin1Char('_')))
        ++nameEnd;
    if (nameEnd == name || !isAsciiLetter(text[name].unicode()))
        return { nameEnd, nameEnd };
    // "-p<v>" of a database client, whatever its letters spell.
    if (!twoDashes && text[name] == QLatin1Char('p') && nameEnd > name + 1) {
        if (const Span value = commandPasswordAt(text, name, nameEnd, false, clientNamed); value.end > value.start)
            return value;
    }
    // An item of an argument list ("[\"mysql\", \"--password\", \"<v>\"]", "- --password" then "- <v>"): the
    // next item is its value, unless it is another option.
    if (const qsizetype item = MaskingFamilies::optionListItem(text, at, nameEnd);
        item >= 0 && isCredentialNameAsWritten(text.mid(name, nameEnd - name))) {
        const Span value = wordValue(text, item - backslashesBefore(text, item));
        return value.end > value.start && text[value.start] != QLatin1Char('-') ? value : Span { item, item };
    }
    if (nameEnd >= size || !isBlank(text[nameEnd].unicode())
        || !isCredentialNameAsWritten(text.mid(name, nameEnd - name)))
        return commandPasswordAt(text, name, nameEnd, twoDashes, clientNamed);
    qsizetype value = nameEnd;
    while (value < size && isBlank(text[value].unicode()))
        ++value;
    if (value >= size || text[value] == QLatin1Char('-'))
        return { value, value };
    return wordValue(text, value);
}

QList<Span> optionValueSpans(const QString& text)
{
    QList<Span> spans;
    int clientNamed = -1;
    // The dashes found by hand: a line of many asks Qt's search once for each otherwise.
    const char16_t* chars = QStringView(text).utf16();
    const char16_t* const end = chars + text.size();
    for (const char16_t* dash = std::find(chars, end, u'-'); dash != end;) {
        const qsizetype at = dash - chars;
        const Span value = optionValueAt(text, at, &clientNamed);
        if (value.end > value.start)
            spans.append(value);
        dash = std::find(chars + std::max(value.end, at + 1), end, u'-');
    }
    return spans;
}

// Words that say what a credential is like rather than what it is: "the password is incorrect" stays.
bool isVerdictWord(QStringView word)
{
    static const QStringList& verdicts = *new QStringList([] {
        QStringList words;
        for (const char* word :
            { "a", "an", "the", "not", "no", "now", "too", "still", "already", "being", "set", "unset", "empty",
                "blank", "missing", "absent", "present", "required", "needed", "optional", "invalid", "incorrect",
                "wrong", "valid", "correct", "expired", "revoked", "null", "nil", "none", "undefined", "ok", "okay",
                "true", "false", "weak", "strong", "short", "long", "stored", "saved", "sent", "known", "unknown",
                "changed", "reset", "locked", "hidden", "masked", "redacted", "encrypted", "hashed", "used", "same",
                "different", "shown", "given", "accepted", "rejected", "ready", "pending", "configured", "unconfigured",
                "available", "unavailable", "provided", "supplied", "defined", "enabled", "disabled", "refreshed",
                "renewed", "rotated", "due", "about", "going", "to", "in", "of", "for", "from", "on", "off" })
            words << QString::fromLatin1(word);
        return words;
    }());
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); })
        && verdicts.contains(word.toString().toLower());
}

bool isProseWordCharacter(char16_t c)
{
    return QChar(c).isLetterOrNumber() || c == u'_' || c == u'-';
}

// Whether the words that end at `end` (one, or the two of "API key", "verification code") name a
// credential, blanks before `end` skipped.
bool credentialWordsBefore(QStringView text, qsizetype end)
{
    while (end > 0 && isBlank(text[end - 1].unicode()))
        --end;
    qsizetype start = end;
    while (start > 0 && isProseWordCharacter(text[start - 1].unicode()))
        --start;
    if (start == end)
        return false;
    if (isCredentialNameAsWritten(text.mid(start, end - start)))
        return true;
    return endsInQualifiedNoun(text.mid(start, end - start)) && qualifiedByWordBefore(text, start, end);
}

// A value of prose from `from`: in quotes or backticks, or the next word without the punctuation that ends
// a sentence; none when it is a word that says what the credential is like.
Span proseValue(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    while (from < size && isBlank(text[from].unicode()))
        ++from;
    if (from >= size)
        return { from, from };
    if (const Span quoted = quotedValue(text, from, false); quoted.end > from)
        return quoted;
    const QChar open = text[from];
    if (open == QLatin1Char('`')) {
        qsizetype close = from + 1;
        while (close < size && text[close] != open && text[close] != QLatin1Char('\n'))
            ++close;
        return { from + 1, close };
    }
    qsizetype end = from;
    while (end < size && !endsFreeTextValue(text[end].unicode()) && !MaskingFamilies::escapedBlankAt(text, end))
        ++end;
    while (end > from && endsSentence(text[end - 1].unicode()))
        --end;
    if (isVerdictWord(text.mid(from, end - from)))
        return { end, end };
    return { from, end };
}

// Credentials handed over in prose, when the mark that hands them over stands at `at`: "the password is <v>"
// (the blank before "is"), a value in backticks after a credential's words ("token `<v>`", "API key:
// `<v>`"), and a .netrc line's "password <v>" (at its "p", on a text that holds the file's other words).
// An empty span when none does. `netrc` keeps, for the text, whether it holds them (-1 before the look).
Span proseValueAt(QStringView text, qsizetype at, int* netrc)
{
    const qsizetype size = text.size();
    const char16_t c = text[at].unicode();
    if (isBlank(c)) {
        if (at + 2 >= size || text[at + 1] != QLatin1Char('i') || text[at + 2] != QLatin1Char('s')
            || (at + 3 < size && !isBlank(text[at + 3].unicode()) && text[at + 3] != QLatin1Char(':'))
            || !credentialWordsBefore(text, at))
            return { at, at };
        qsizetype from = at + 3;
        if (from < size && text[from] == QLatin1Char(':'))
            ++from;
        return proseValue(text, from);
    }
    if (c == u'`') {
        qsizetype before = at;
        while (before > 0 && isBlank(text[before - 1].unicode()))
            --before;
        if (before > 0
            && (plainSeparator(text[before - 1].unicode()) == u':' || text[before - 1] == QLatin1Char('=')
                || text[before - 1] == QLatin1Char('-')))
            --before;
        else if (before >= 3 && text.mid(before - 3, 3) == QLatin1String(" is"))
            before -= 2;
        if (!credentialWordsBefore(text, before))
            return { at, at };
        return proseValue(text, at);
    }
    const QLatin1String password("password");
    if (c != u'p' || (at > 0 && !isBlank(text[at - 1].unicode()) && text[at - 1] != QLatin1Char('\n'))
        || !startsWithLatin1(text, at, password, Qt::CaseSensitive) || at + password.size() >= size
        || !isBlank(text[at + password.size()].unicode()))
        return { at, at };
    if (*netrc < 0) {
        *netrc = Logging::containsText(text, QLatin1String("machine "))
            || Logging::containsText(text, QLatin1String("login "));
    }
    if (!*netrc)
        return { at, at };
    return proseValue(text, at + password.size());
}

QList<Span> proseSpans(const QString& text)
{
    QList<Span> spans;
    int netrc = -1;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (!isBlank(c) && c != u'`' && c != u'p')
            continue;
        const Span value = proseValueAt(text, at, &netrc);
        if (value.end > value.start) {
            spans.append(value);
            at = value.end;
        }
    }
    return spans;
}

// Whether a value as written is only what opens an escaped value that the folded reading reads whole: the
// backslashes before the quote they escape ("-p \"<v>\""), a YAML block's indicator before an escaped line
// break or its comment ("password: |\n    <v>"). The folded reading masks the value they open, not them.
bool opensFoldedValue(QStringView text, const Span& span)
{
    const QStringView value = text.sliced(span.start, span.end - span.start);
    const QStringView after = text.sliced(span.end);
    if (std::all_of(value.begin(), value.end(), [](QChar c) { return c == QLatin1Char('\\'); }))
        return after.startsWith(QLatin1Char('"')) || after.startsWith(QLatin1Char('\''));
    if (value.size() > 3 || (value.front() != QLatin1Char('|') && value.front() != QLatin1Char('>'))
        || !std::all_of(value.begin() + 1, value.end(),
            [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+') || c.isDigit(); }))
        return false;
    return after.startsWith(QLatin1String("\\n")) || after.startsWith(QLatin1String("\\r"))
        || after.startsWith(QLatin1String(" #"));
}

// The text with the spans masked, wherever several readers found them.
QString masked(const QString& text, QList<Span> spans)
{
    // A value masked already (as a line read again finds every one) is no ordinary value: not asked.
    spans.removeIf([&](const Span& span) {
        return span.end <= span.start || opensFoldedValue(text, span)
            || (QStringView(text).sliced(span.start, span.end - span.start) != kRedacted
                && isOrdinaryItemValue(text, span.start, span.end));
    });
    if (spans.isEmpty())
        return text;
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    QList<Span> merged;
    for (const Span& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged.append(span);
    }
    return replaceSpans(text, merged, [](QStringView) { return kRedacted; });
}

// The families that real programs write, read by their tables (core/logmaskingfamilies.h), with the
// masking's own reading of names and of keys' bodies.
QList<Span> familySpans(const QString& text)
{
    QList<Span> spans;
    for (const auto& [start, end] : MaskingFamilies::secrets(text))
        spans.append({ start, end });
    return spans;
}

} // namespace

bool MaskingFamilies::isCredentialName(QStringView name)
{
    return Utils::isCredentialName(name);
}

bool MaskingFamilies::closesString(qsizetype backslashes, qsizetype opening)
{
    return Utils::closesString(backslashes, opening);
}

bool MaskingFamilies::escapedBlankAt(QStringView text, qsizetype at)
{
    if (at + 1 >= text.size() || text[at] != QLatin1Char('\\'))
        return false;
    const char16_t c = text[at + 1].unicode();
    return (c == u't' || c == u'n' || c == u'r') && backslashesBefore(text, at) % 2 == 0;
}

bool MaskingFamilies::isKeyBodyCharacter(KeyFormats::Body body, char16_t c)
{
    return Utils::isKeyBodyCharacter(body, c);
}

namespace {

// The folded reading of a line: names read after they are normalised, as a reader of the log would read
// them. Compatibility forms are folded ("ｐａｓｓ" is "pass"), letters of other scripts that look like Latin
// ones read as those (the confusables skeleton: Cyrillic "р" is "p"), invisible marks (zero-width space,
// soft hyphen) are dropped, typographic quotes and "&quot;" are quotes, and a line break before a
// separator is a blank. Letters are folded one by one, so that every character of the folded text comes
// from one of the line's.

// A character's folding outside ASCII: kReadsAsItself, or up to three ASCII characters packed 7 bits each
// with their count at bit 21 (none for an invisible mark, which is dropped) and kUpper when a letter's
// case is to be kept as upper case ("dbPаss" keeps its words).
constexpr uint32_t kReadsAsItself = 1u << 31;
constexpr uint32_t kFolds = 1u << 30;
constexpr uint32_t kUpper = 1u << 23;

uint32_t packed(const UChar* chars, int32_t count)
{
    uint32_t fold = kFolds | uint32_t(count) << 21;
    for (int32_t i = 0; i < count; ++i)
        fold |= uint32_t(u_tolower(chars[i]) & 0x7f) << (7 * i);
    return fold;
}

bool isAsciiName(const UChar* chars, int32_t count)
{
    return count > 0 && count <= 3
        && std::all_of(chars, chars + count, [](UChar c) { return c < 0x80 && isAsciiLetterOrDigit(c); });
}

bool isCombiningMark(UChar32 code)
{
    const int8_t type = u_charType(code);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The letters a small capital stands for ("\u1D18", "\u0280", "\uA731"), by its name in the character
// database ("LATIN LETTER SMALL CAPITAL P"): the skeleton reads few of them as Latin letters. Their count.
int32_t smallCapitalLetters(UChar32 code, UChar letters[4])
{
    char name[96];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(code, U_UNICODE_CHAR_NAME, name, int32_t(sizeof name), &status);
    if (U_FAILURE(status) || length >= int32_t(sizeof name))
        return 0;
    const std::string_view written(name, size_t(length));
    for (const std::string_view prefix : { "LATIN LETTER SMALL CAPITAL ", "MODIFIER LETTER SMALL CAPITAL " }) {
        if (!written.starts_with(prefix))
            continue;
        const std::string_view capitals = written.substr(prefix.size());
        if (capitals.empty() || capitals.size() > 3
            || !std::all_of(capitals.begin(), capitals.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return 0;
        for (size_t i = 0; i < capitals.size(); ++i)
            letters[i] = UChar(capitals[i] - 'A' + 'a');
        return int32_t(capitals.size());
    }
    return 0;
}

// A letter read as the ASCII it is a compatibility form of (NFKC: "ｐ", "𝐩") or, failing that, as the
// ASCII letter it looks like (the confusables skeleton: Cyrillic "р", "Т", without the marks over it) or
// that it is a small capital of. Lower case first, so that a capital reads as its small letter does
// (Cyrillic "І" as "i", not as the "l" a capital I looks like).
uint32_t letterFold(UChar32 letter)
{
    for (const UChar32 form : { u_tolower(letter), letter }) {
        UErrorCode status = U_ZERO_ERROR;
        UChar source[4];
        int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, form);
        UChar normal[32];
        const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
        const int32_t normalLength
            = U_SUCCESS(status) ? unorm2_normalize(nfkc, source, length, normal, 32, &status) : 0;
        if (U_FAILURE(status))
            return kReadsAsItself;
        if (isAsciiName(normal, normalLength))
            return packed(normal, normalLength);
        // A checker is safe for concurrent use once made.
        static USpoofChecker* const checker = [] {
            UErrorCode made = U_ZERO_ERROR;
            USpoofChecker* opened = uspoof_open(&made);
            return U_SUCCESS(made) ? opened : nullptr;
        }();
        UChar skeleton[32];
        int32_t skeletonLength
            = checker ? uspoof_getSkeleton(checker, 0, normal, normalLength, skeleton, 32, &status) : 0;
        if (U_FAILURE(status))
            return kReadsAsItself;
        // A letter with marks reads as the letter ("\u00E1" is "a" with its accent).
        skeletonLength = int32_t(std::remove_if(skeleton, skeleton + skeletonLength, isCombiningMark) - skeleton);
        if (isAsciiName(skeleton, skeletonLength))
            return packed(skeleton, skeletonLength);
        UChar capital[4];
        if (const int32_t capitalLength = smallCapitalLetters(form, capital); capitalLength > 0)
            return packed(capital, capitalLength);
    }
    return kReadsAsItself;
}

char16_t plainQuote(char16_t c);

uint32_t computeFold(UChar32 code)
{
    // Invisible marks, and combining marks over a name's letters ("pa\u0332ss"), are dropped.
    if (u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || isCombiningMark(code))
        return kFolds;
    if (code < 0x10000) {
        if (const char16_t quote = plainQuote(char16_t(code)); quote != code)
            return packed(&quote, 1);
    }
    if (!u_isalnum(code))
        return kReadsAsItself;
    const uint32_t fold = letterFold(code);
    return fold == kReadsAsItself || !u_isupper(code) ? fold : fold | kUpper;
}

// The folding of a character, asked of the library once per character and process: a line of any script
// is folded in linear time.
uint32_t characterFold(UChar32 code)
{
    static std::atomic<uint32_t> basic[0x10000];
    // The mathematical letters and digits, the one block outside the basic plane that spells Latin.
    static std::atomic<uint32_t> mathematical[0x400];
    std::atomic<uint32_t>* slot = nullptr;
    if (code < 0x10000)
        slot = &basic[code];
    else if (code >= 0x1D400 && code < 0x1D800)
        slot = &mathematical[code - 0x1D400];
    else
        return u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ? kFolds : kReadsAsItself;
    uint32_t fold = slot->load(std::memory_order_relaxed);
    if (fold == 0) {
        fold = computeFold(code);
        slot->store(fold, std::memory_order_relaxed);
    }
    return fold;
}

// The quotes that read as '"' and '\''.
char16_t plainQuote(char16_t c)
{
    switch (c) {
    case u'\u201C':
    case u'\u201D':
    case u'\u201E':
    case u'\u201F':
    case u'\u2033':
    case u'\u00AB':
    case u'\u00BB':
    case u'\u301D':
    case u'\u301E':
    case u'\uFF02': return u'"';
    case u'\u2018':
    case u'\u2019':
    case u'\u201A':
    case u'\u201B':
    case u'\u2032':
    case u'\u2039':
    case u'\u203A':
    case u'\uFF07': return u'\'';
    default: return c;
    }
}

// The value of `digits` hexadecimal digits at `from`; -1 when they do not all stand there.
int hexValueAt(QStringView text, qsizetype from, int digits)
{
    if (from + digits > text.size())
        return -1;
    int value = 0;
    for (qsizetype p = from; p < from + digits; ++p) {
        const char16_t c = text[p].unicode();
        const int digit = c >= u'0' && c <= u'9' ? c - u'0'
            : c >= u'a' && c <= u'f'             ? c - u'a' + 10
            : c >= u'A' && c <= u'F'             ? c - u'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The backslashes that an escape may stand after: JSON escaped three times over writes seven.
constexpr qsizetype kEscapeBackslashes = 8;

UChar32 escapedAt(QStringView text, qsizetype at, qsizetype* length);

// A script's or JSON's escape after a run of backslashes at `from`: of one UTF-16 unit ("\u0077", "\\u0077",
// "\x77"), of a character by its code ("\U00000077", "\u{77}"), or of a blank or a line break ("\t", "\n",
// "\r", as JSON writes a line's breaks): the unit or the character, and in `end` where the escape ends; -1
// when none stands there.
int unitEscapeAt(QStringView text, qsizetype from, qsizetype* end)
{
    const qsizetype size = text.size();
    qsizetype p = from;
    while (p < size && text[p] == QLatin1Char('\\') && p - from < kEscapeBackslashes)
        ++p;
    if (p == from || p >= size)
        return -1;
    const char16_t letter = text[p].unicode();
    // A double quote is escaped by an odd run only: after an even one the backslashes escape each other ("C:\\"
    // then the string's closing quote). JSON escapes no single quote and no slash: "\\'" and "\\/" are a
    // script's escape written in JSON.
    if (letter == u'"' || letter == u'\'' || letter == u'/') {
        if (letter == u'"' && (p - from) % 2 == 0)
            return -1;
        *end = p + 1;
        return letter;
    }
    // A quote escaped as an entity ("\&quot;", as HTML writes JSON's "\"") at a value's edge, after a blank or
    // before what ends a value ("-p \&quot;<v>\&quot; ssh"); within a value ("ab\&quot;cd") only the entity is
    // read, and the string's readers read the escaped quote as they read JSON's.
    const auto atEdge = [&](qsizetype quoteEnd) {
        const char16_t after = quoteEnd < size ? text[quoteEnd].unicode() : u' ';
        return from == 0 || isBlank(text[from - 1].unicode()) || after <= 0x20 || after == u';' || after == u','
            || after == u'.' || after == u')' || after == u']' || after == u'}' || after == u'\\';
    };
    if (letter == u'&' && (p - from) % 2 == 1) {
        qsizetype length = 0;
        const UChar32 quote = escapedAt(text, p, &length);
        if ((quote != u'"' && quote != u'\'') || !atEdge(p + length))
            return -1;
        *end = p + length;
        return quote;
    }
    // C's and the shells' octal escape of a byte, three digits ("\075", "\012").
    if (letter >= u'0' && letter <= u'3') {
        int code = letter - u'0';
        for (qsizetype q = p + 1; q < p + 3; ++q) {
            if (q >= size || text[q].unicode() < u'0' || text[q].unicode() > u'7')
                return -1;
            code = code * 8 + (text[q].unicode() - u'0');
        }
        *end = p + 3;
        return code;
    }
    switch (letter) {
    case u't': *end = p + 1; return u'\t';
    case u'n': *end = p + 1; return u'\n';
    case u'r': *end = p + 1; return u'\r';
    case u'x': *end = p + 3; return hexValueAt(text, p + 1, 2);
    case u'U': {
        // Eight digits, read as two halves so that no value outside Unicode overflows.
        const int high = hexValueAt(text, p + 1, 4);
        const int low = hexValueAt(text, p + 5, 4);
        if (high < 0 || high > 0x10 || low < 0)
            return -1;
        *end = p + 9;
        return high << 16 | low;
    }
    case u'u': break;
    default: return -1;
    }
    if (p + 1 < size && text[p + 1] == QLatin1Char('{')) {
        int code = 0;
        qsizetype q = p + 2;
        for (; q < size && q < p + 8; ++q) {
            const int digit = hexValueAt(text, q, 1);
            if (digit < 0)
                break;
            code = code * 16 + digit;
        }
        if (q == p + 2 || q >= size || text[q] != QLatin1Char('}') || code > 0x10FFFF)
            return -1;
        *end = q + 1;
        return code;
    }
    *end = p + 5;
    return hexValueAt(text, p + 1, 4);
}

// The character that a named entity of HTML whose name starts at `at` stands for, of the marks the readers find
// a name and its value by, and in `length` the entity's with its "&"; -1 for any other.
UChar32 namedEntityAt(QStringView text, qsizetype at, qsizetype* length)
{
    static const struct
    {
        QLatin1String name;
        char16_t c;
    } entities[]
        = { { QLatin1String("quot;"), u'"' }, { QLatin1String("apos;"), u'\'' }, { QLatin1String("equals;"), u'=' },
              { QLatin1String("colon;"), u':' }, { QLatin1String("sol;"), u'/' }, { QLatin1String("commat;"), u'@' },
              { QLatin1String("lt;"), u'<' }, { QLatin1String("gt;"), u'>' }, { QLatin1String("amp;"), u'&' } };
    for (const auto& [name, c] : entities) {
        if (startsWithLatin1(text, at, name, Qt::CaseInsensitive)) {
            *length = name.size() + 1;
            return c;
        }
    }
    return -1;
}

// A character written as an escape at `at`, as scripts and JSON write it ("\u0077", a pair of surrogates
// "\ud835\udc29", "\x77", "\U00000077", "\u{77}", "\n"), as HTML does ("&#119;", "&#x77;") and as addresses do
// ("%77", "%CE%BF" for the character's UTF-8): the character, and in `length` the escape's; -1 when none stands
// there. Constant work.
UChar32 escapedAt(QStringView text, qsizetype at, qsizetype* length)
{
    const qsizetype size = text.size();
    const char16_t c = text[at].unicode();
    if (c == u'\\') {
        qsizetype end = at;
        const int unit = unitEscapeAt(text, at, &end);
        if (unit < 0 || (unit <= 0xFFFF && QChar::isLowSurrogate(char16_t(unit))))
            return -1;
        if (unit <= 0xFFFF && QChar::isHighSurrogate(char16_t(unit))) {
            qsizetype lowEnd = end;
            const int low = unitEscapeAt(text, end, &lowEnd);
            if (low < 0 || !QChar::isLowSurrogate(char16_t(low)))
                return -1;
            *length = lowEnd - at;
            return UChar32(QChar::surrogateToUcs4(char16_t(unit), char16_t(low)));
        }
        *length = end - at;
        return unit;
    }
    if (c == u'&') {
        // An entity escaped again ("&amp;#112;", "&amp;quot;") reads as the entity does.
        // `entity` is where its "&" would stand: the ";" of the last "&amp;".
        qsizetype entity = at;
        while (entity - at < 12 && startsWithLatin1(text, entity + 1, QLatin1String("amp;"), Qt::CaseInsensitive))
            entity += 4;
        if (entity + 1 >= size || text[entity + 1] != QLatin1Char('#')) {
            const UChar32 named = entity + 1 < size ? namedEntityAt(text, entity + 1, length) : -1;
            if (named >= 0) {
                *length += entity - at;
                return named;
            }
            // "&amp;" itself, however often escaped.
            if (entity == at)
                return -1;
            *length = entity + 1 - at;
            return u'&';
        }
        if (entity + 3 >= size)
            return -1;
        const qsizetype start = at;
        at = entity;
        const bool hex = text[at + 2] == QLatin1Char('x') || text[at + 2] == QLatin1Char('X');
        const qsizetype digits = at + (hex ? 3 : 2);
        qsizetype p = digits;
        UChar32 code = 0;
        for (; p < size && p - digits < 7; ++p) {
            const int digit = hex                                        ? hexValueAt(text, p, 1)
                : text[p].unicode() >= u'0' && text[p].unicode() <= u'9' ? text[p].unicode() - u'0'
                                                                         : -1;
            if (digit < 0)
                break;
            code = code * (hex ? 16 : 10) + digit;
        }
        // HTML reads a reference without its ";" too ("&#112assword").
        if (p == digits || code > 0x10FFFF)
            return -1;
        *length = p + (p < size && text[p] == QLatin1Char(';') ? 1 : 0) - start;
        return code;
    }
    if (c != u'%')
        return -1;
    // JavaScript's escape() writes a unit outside Latin-1 as "%u" and four digits, and so may any.
    if (at + 1 < size && (text[at + 1] == QLatin1Char('u') || text[at + 1] == QLatin1Char('U'))) {
        const int unit = hexValueAt(text, at + 2, 4);
        if (unit < 0 || QChar::isSurrogate(char16_t(unit)))
            return -1;
        *length = 6;
        return unit;
    }
    const int lead = hexValueAt(text, at + 1, 2);
    if (lead < 0x80) {
        *length = 3;
        return lead;
    }
    const int continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (continuations == 0 || lead > 0xF4)
        return -1;
    UChar32 code = lead & (0x3F >> continuations);
    for (int i = 1; i <= continuations; ++i) {
        const qsizetype p = at + 3 * i;
        const int byte = p < size && text[p] == QLatin1Char('%') ? hexValueAt(text, p + 1, 2) : -1;
        if (byte < 0x80 || byte > 0xBF)
            return -1;
        code = (code << 6) | (byte & 0x3F);
    }
    // The shortest form only, and no surrogate.
    static constexpr UChar32 kLeast[] = { 0, 0x80, 0x800, 0x10000 };
    if (code < kLeast[continuations] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    *length = 3 * (continuations + 1);
    return code;
}

// The blanks, line breaks, separators, quotes and element brackets by which the readers find a name and
// its value: written as an escape, each reads as itself.
bool isEscapedMark(UChar32 code)
{
    switch (code) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'=':
    case u':':
    case u'"':
    case u'\'':
    case u'<':
    case u'>':
    // An address's parts, and the items' separator.
    case u'/':
    case u'@':
    case u'&': return true;
    default: return false;
    }
}

// The run of blanks and line breaks (plain or escaped) read last by separatorFollows, up to the character that
// decides it, and whether that is a separator. Every line break of one run reads alike: a run of any length,
// however deeply indented, is read once for one text.
struct BreakRun
{
    qsizetype from = -1;
    qsizetype to = -1;
    bool separator = false;
};

// Whether a separator follows a line break after the blanks and line breaks from `from`, plain or escaped:
// "password\n: <v>", "\"password\"\n  : <v>", at any distance. Constant work but for the run's one reading.
bool separatorFollows(QStringView text, qsizetype from, BreakRun& run)
{
    if (from >= run.from && from <= run.to)
        return run.separator;
    run.from = from;
    run.separator = false;
    while (from < text.size()) {
        char16_t n = plainSeparator(text[from].unicode());
        qsizetype length = 1;
        if (n == u'\\' || n == u'&') {
            const UChar32 code = escapedAt(text, from, &length);
            if (code < 0 || !isEscapedMark(code))
                break;
            n = char16_t(code);
        }
        if (n == u':' || n == u'=') {
            run.separator = true;
            break;
        }
        if (!isBlank(n) && n != u'\n' && n != u'\r')
            break;
        from += length;
    }
    run.to = from;
    return run.separator;
}

// How an escape at `at` of the ASCII character `code`, `length` long, reads in the folded line: a letter or
// digit as itself, and so a mark above, unless an address's escape writes it ("%3D" stays for the address's
// own readers); a line break before a separator as a blank, as it reads written plain. 0 when the escape
// stays as it is written.
char16_t escapedAsciiFold(QStringView text, qsizetype at, UChar32 code, qsizetype length, BreakRun& run)
{
    if (code < 0 || code >= 0x80)
        return 0;
    if (isAsciiLetterOrDigit(char16_t(code)))
        return char16_t(code);
    const bool addressEscape
        = text[at] == QLatin1Char('%') && text[at + 1] != QLatin1Char('u') && text[at + 1] != QLatin1Char('U');
    if (addressEscape || !isEscapedMark(code))
        return 0;
    return (code == u'\n' || code == u'\r') && separatorFollows(text, at + length, run) ? u' ' : char16_t(code);
}

// Where a terminal's control sequence ends whose escape character ends at `from`: "[", parameters of digits
// and ";" (or a private "?"), and a letter; -1 when none stands there.
qsizetype controlSequenceEnd(QStringView text, qsizetype from)
{
    if (from >= text.size() || text[from] != QLatin1Char('['))
        return -1;
    qsizetype p = from + 1;
    if (p < text.size() && text[p] == QLatin1Char('?'))
        ++p;
    while (p < text.size()
        && ((text[p] >= QLatin1Char('0') && text[p] <= QLatin1Char('9')) || text[p] == QLatin1Char(';')))
        ++p;
    return p < text.size() && isAsciiLetter(text[p].unicode()) ? p + 1 : -1;
}

// How long a double quote at `at` is, as written, escaped by backslashes ("\"", "\\\"") or as HTML's entity;
// 0 for none.
qsizetype quoteLengthAt(QStringView text, qsizetype at)
{
    if (startsWithLatin1(text, at, QLatin1String("&quot;"), Qt::CaseInsensitive))
        return 6;
    qsizetype p = at;
    while (p < text.size() && text[p] == QLatin1Char('\\') && p - at < kEscapeBackslashes)
        ++p;
    return p < text.size() && text[p] == QLatin1Char('"') && (p - at) % 2 == (p == at ? 0 : 1) ? p + 1 - at : 0;
}

// Whether a quote at `at` is a CSV cell's doubled quote before or after a quoted value within the cell
// ("-p ""<v>"" ssh", in JSON "-p \"\"<v>\"\" ssh"): two quotes, no third beside them, between a blank and a
// value or after a value; in `length`, the two's. An empty string ("", [""], ":"") is none.
bool doubledQuoteAt(QStringView text, qsizetype at, qsizetype* length)
{
    const qsizetype size = text.size();
    const qsizetype quote = quoteLengthAt(text, at);
    if (quote == 0 || quoteLengthAt(text, at + quote) != quote || quoteLengthAt(text, at + 2 * quote) != 0
        || (at > 0 && text[at - 1] == QLatin1Char('"')))
        return false;
    const qsizetype pair = 2 * quote;
    const auto endsValue
        = [](char16_t c) { return c <= 0x20 || c == u',' || c == u';' || c == u')' || c == u']' || c == u'}'; };
    const char16_t before = at > 0 ? text[at - 1].unicode() : u' ';
    const char16_t after = at + pair < size ? text[at + pair].unicode() : u' ';
    const bool opens = (before == u' ' || before == u'\t') && !endsValue(after);
    const bool closes = !endsValue(before) && before != u'=' && before != u':' && before != u'(' && before != u'['
        && endsValue(after);
    if (!opens && !closes)
        return false;
    *length = pair;
    return true;
}

// How the character at `at` reads in the folded line: `count` characters into `out` (none for a mark that
// is dropped), and `length`, how many of the line's it takes. False when it reads as itself. A letter or
// digit written as an escape reads as the letter does (a name "pass\x77ord"), and so do the marks above
// ("step 3\nghp_<v>", "password\u003d<v>", "password&#61;<v>"); in an address, escapes of marks stay as
// they are written, for the address's own readers. Constant work.
bool foldAt(QStringView text, qsizetype at, char16_t out[3], int* count, qsizetype* length, BreakRun& run)
{
    const char16_t c = text[at].unicode();
    *length = 1;
    UChar32 code = c;
    bool escaped = false;
    // Most characters that fold stand outside ASCII: no escape and no line break.
    const bool inAscii = c < 0x80;
    if ((c == u'"' || c == u'\\' || c == u'&') && doubledQuoteAt(text, at, length)) {
        out[0] = u'"';
        *count = 1;
        return true;
    }
    if (c == u'"')
        return false;
    if (inAscii && (c == u'\\' || c == u'%' || c == u'&' || c == 0x1B)) {
        qsizetype escape = 1;
        code = c == 0x1B ? c : escapedAt(text, at, &escape);
        if (code == 0x1B) {
            // A terminal's colour or cursor sequence, as CI logs keep it, is no character of the line's words.
            const qsizetype end = controlSequenceEnd(text, at + escape);
            if (end < 0)
                return false;
            *count = 0;
            *length = end - at;
            return true;
        }
        if (const char16_t ascii = escapedAsciiFold(text, at, code, escape, run)) {
            out[0] = ascii;
            *count = 1;
            *length = escape;
            return true;
        }
        escaped = code >= 0x80;
        if (escaped)
            *length = escape;
    }
    if (!escaped && c == u'&')
        return false;
    if (inAscii && (c == u'\n' || c == u'\r')) {
        // A line break, with the blanks and line breaks after it, before a separator: "password\n: <v>".
        if (!separatorFollows(text, at + 1, run))
            return false;
        out[0] = u' ';
        *count = 1;
        return true;
    }
    if (!escaped && c < 0x80)
        return false;
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
        code = QChar::surrogateToUcs4(c, text[at + 1].unicode());
        *length = 2;
    }
    const uint32_t fold = characterFold(code);
    if (fold == kReadsAsItself) {
        // An escape of a character that reads as itself stays as it is written.
        if (escaped)
            *length = 1;
        return false;
    }
    *count = int((fold >> 21) & 3);
    for (int i = 0; i < *count; ++i) {
        const char16_t folded = char16_t((fold >> (7 * i)) & 0x7f);
        out[i] = (fold & kUpper) && folded >= u'a' && folded <= u'z' ? char16_t(folded - u'a' + u'A') : folded;
    }
    return true;
}

// Whether foldAt may read the character otherwise than as itself: most of a line's characters are not.
bool mayFoldCharacter(char16_t c)
{
    return c >= 0x80 || c == u'&' || c == u'\n' || c == u'\r' || c == u'\\' || c == u'%' || c == u'"' || c == 0x1B;
}

bool mayFoldAt(QStringView text, qsizetype at, BreakRun& run)
{
    const char16_t c = text[at].unicode();
    if (!mayFoldCharacter(c))
        return false;
    char16_t out[3];
    int count = 0;
    qsizetype length = 1;
    return foldAt(text, at, out, &count, &length, run);
}

// The folded reading of a line, and where its characters come from. Most characters read as one character
// of the line, the one at the same place once the changes before it are counted: only the characters that
// read as another number of characters, or from an escape, are kept, so that a long line is mapped back
// without a record of each of its characters.
class FoldedText
{
public:
    QString text;

    // Where the line's character that folded character `at` comes from starts, and where it ends.
    Span source(qsizetype at) const
    {
        const auto after = std::upper_bound(
            m_changes.begin(), m_changes.end(), at, [](qsizetype i, const Change& change) { return i < change.at; });
        if (after == m_changes.begin())
            return { at, at + 1 };
        const Change& change = *(after - 1);
        if (at < change.at + change.count)
            return { change.from, change.to };
        const qsizetype from = change.to + (at - change.at - change.count);
        return { from, from + 1 };
    }

    // Folded characters from `at` on come from the line's [from, to), `count` of them (none for a mark
    // that is dropped).
    void change(qsizetype at, int count, qsizetype from, qsizetype to) { m_changes.push_back({ at, count, from, to }); }

private:
    struct Change
    {
        qsizetype at;
        int count;
        qsizetype from;
        qsizetype to;
    };
    std::vector<Change> m_changes;
};

// The folded reading; `positions` false leaves out where its characters come from (the first look needs
// only the text).
FoldedText folded(QStringView text, bool positions = true)
{
    FoldedText result;
    // A character folds into at most three: written in place, then cut to what was written.
    result.text.resize(text.size() * 3);
    char16_t* written = reinterpret_cast<char16_t*>(result.text.data());
    qsizetype size = 0;
    const char16_t* chars = text.utf16();
    BreakRun run;
    for (qsizetype at = 0; at < text.size();) {
        char16_t out[3];
        int count = 1;
        qsizetype length = 1;
        out[0] = chars[at];
        if (mayFoldCharacter(chars[at]) && !foldAt(text, at, out, &count, &length, run)) {
            out[0] = chars[at];
            count = 1;
        }
        if (count == 1 && length == 1) {
            written[size++] = out[0];
            ++at;
            continue;
        }
        if (positions)
            result.change(size, count, at, at + length);
        for (int i = 0; i < count; ++i)
            written[size++] = out[i];
        at += length;
    }
    result.text.truncate(size);
    return result;
}

// Each pass is one plain reading of the line, and a line without its marks passes without a copy.
QString readLine(const QString& text, int depth)
{
    // Keys first: their bodies hold what the other passes read as names and paths.
    QString out = masked(text, privateKeySpans(text));
    out = masked(out, bareKeySpans(out) + hookKeySpans(out));
    out = maskUrls(out, depth);
    out = masked(out, bareAuthoritySpans(out));
    out = masked(out, familySpans(out));
    out = masked(out, authorizationSpans(out));
    out = masked(out, textItemSpans(out));
    out = masked(out, optionValueSpans(out));
    out = masked(out, jsonMemberSpans(out));
    out = masked(out, proseSpans(out));
    out = masked(out, xmlElementSpans(out));
    out = masked(out, pathSegmentSpans(out));
    return maskJwts(out);
}

// The spans of `text` that `read`, the text with spans of it masked, masks: its kept pieces between the masks
// are found in the text in their order, each at its first place after the one before.
QList<Span> maskedSpans(QStringView text, QStringView read)
{
    if (read == text)
        return {};
    QList<qsizetype> masks;
    for (qsizetype at = read.indexOf(kRedacted); at >= 0; at = read.indexOf(kRedacted, at + kRedacted.size()))
        masks.append(at);
    QList<Span> spans;
    qsizetype pieceStart = 0;
    qsizetype at = 0;
    for (qsizetype i = 0; i <= masks.size(); ++i) {
        const qsizetype pieceEnd = i < masks.size() ? masks[i] : read.size();
        const QStringView piece = read.sliced(pieceStart, pieceEnd - pieceStart);
        qsizetype found = -1;
        if (i == 0)
            found = text.startsWith(piece) ? 0 : -1;
        else if (i == masks.size())
            found = text.endsWith(piece) && text.size() - piece.size() >= at ? text.size() - piece.size() : -1;
        else if ((found = text.indexOf(piece, std::min(at + 1, text.size()))) < 0)
            found = text.indexOf(piece, at);
        if (found < 0) {
            // No reading masks otherwise; should one, what lies between the first and the last change is masked.
            qsizetype first = 0;
            while (first < text.size() && first < read.size() && text[first] == read[first])
                ++first;
            qsizetype last = 0;
            while (last < text.size() - first && last < read.size()
                && text[text.size() - 1 - last] == read[read.size() - 1 - last])
                ++last;
            return { { first, std::max(first + 1, text.size() - last) } };
        }
        if (i > 0 && found > at)
            spans.append({ at, found });
        at = found + piece.size();
        pieceStart = pieceEnd + kRedacted.size();
    }
    return spans;
}

// The line read as it reads once folded (above): every reader reads that,
// and what they mask there is masked in the line as written.
QString maskFolded(const QString& text, int depth)
{
    BreakRun run;
    if (std::none_of(text.begin(), text.end(), [&](const QChar& c) { return mayFoldAt(text, &c - text.data(), run); }))
        return text;
    const FoldedText view = folded(text);
    QList<Span> spans;
    for (const Span& span : maskedSpans(view.text, readLine(view.text, depth)))
        spans.append({ view.source(span.start).start, view.source(span.end - 1).end });
    return masked(text, spans);
}

// The folded reading first, so that no reading of the escapes as written cuts what it reads (a YAML block's
// indicator masked before its lines); then the line as written, whose readers know an escaped backslash from
// an escape and a quote escaped within a value from one that ends it.
QString maskOnce(const QString& text, int depth)
{
    return readLine(maskFolded(text, depth), depth);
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

// Whether the address whose "//" stands at `at` holds anything that only the address passes mask: user
// information, items, a fragment, or escapes and "+" that decode to what the masking reads (in its scheme
// too). An address without them is read on as any other text: its path's names and keys by the first look
// itself. `readTo` is where the last reading ended: a "//" before it stands in an address already read, so
// that a line of slashes is read once.
bool authorityMayHoldSecret(QStringView text, qsizetype at, qsizetype* readTo)
{
    if (at < *readTo)
        return false;
    const char16_t* chars = text.utf16();
    // The scheme stands before the ":" of "://".
    const qsizetype schemeEnd = at > 0 && chars[at - 1] == u':' ? at - 1 : at;
    for (qsizetype scheme = schemeEnd - 1; scheme >= 0 && isSchemeCharacter(chars[scheme]); --scheme) {
        if (chars[scheme] == u'+')
            return true;
    }
    qsizetype end = at + 2;
    for (; end < text.size() && !endsFreeTextValue(chars[end]); ++end) {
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
    *readTo = end;
    return false;
}

// Whether a name of the text is a noun that the word before it qualifies ("API key", "PIN code"). Kept out
// of the first look's loop, which asks it of every name before a separator.
bool isQualifiedByWordBefore(QStringView text, QStringView name)
{
    // A blank stands between them: most names part here, before the nouns are asked.
    const qsizetype start = name.utf16() - text.utf16();
    return start > 0 && isBlank(text[start - 1].unicode()) && endsInQualifiedNoun(name)
        && qualifiedByWordBefore(text, start, start + name.size());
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

namespace {

// What the first look at a line as written finds of its folded reading: whether it differs, for a second look
// at that, and the run of line breaks read last. Kept by the caller: the first look's own loop keeps no more.
struct FoldLook
{
    QStringView text;
    bool mayFold = false;
    BreakRun breaks;

    // Asked out of line at an ASCII character that may fold: the first look's loop passes most characters at
    // one test, and keeps its registers for that.
    Q_NEVER_INLINE void ask(qsizetype at) { mayFold = mayFoldAt(text, at, breaks); }
};

// The first look at the line as written. `fold` (when given) is told when the line has a folded reading that
// differs.
bool mayHoldSecretAsWritten(QStringView text, FoldLook* fold)
{
    // One reading: the characters that start a URL, an escape, a JSON or XML name or a path, the words
    // that start a credential or a key, the names before "=" and ":", and the marks of prose and command
    // lines that hand a credential over, each read by the reader that the masking itself uses. Names that
    // only a query's items mask count when the line holds a separator of items.
    bool separator = false;
    bool equals = false;
    int clientNamed = -1;
    int netrc = -1;
    MaskingFamilies::FirstLook families;
    qsizetype jwtResume = 0;
    qsizetype addressReadTo = 0;
    bool wide = false; // a character of the wide forms of "=" and ":" may stand in the line
    const auto& keys = keysByFirstCharacter();
    const qsizetype size = text.size();
    const auto handsOver = [&](qsizetype at) {
        const Span value = proseValueAt(text, at, &netrc);
        return value.end > value.start;
    };
    // What each ASCII character may start, so that most characters are passed over at once: a word's
    // character (kWord), the first character of a key's prefix (kKey), a character of the switch below
    // (kMark), one that the folded reading reads otherwise (kFold), a mark that the switch reads only
    // before certain characters (kPair), one at which a family of core/logmaskingfamilies.h may start
    // (kFamily).
    enum : unsigned char { kWord = 1, kKey = 2, kMark = 4, kFold = 8, kPair = 16, kFamily = 32 };
    // For the marks of kPair, the ASCII characters after them that the switch reads further: a blank
    // before "is", "pa(ss)", "au(th)", "Be(arer)", "Pr(ivate)", and a token's header "ey" or "ew".
    static const std::array<std::array<bool, 128>, 128> pairs = [] {
        std::array<std::array<bool, 128>, 128> table {};
        for (const char16_t* pair : { u" i", u"\ti", u"pa", u"au", u"aU", u"Au", u"AU", u"be", u"bE", u"Be", u"BE",
                 u"Pr", u"ey", u"ew" })
            table[pair[0]][pair[1]] = true;
        for (const auto& [first, second] : MaskingFamilies::firstLookPairs())
            table[first & 127][second & 127] = true;
        return table;
    }();
    static const std::array<unsigned char, 128> kinds = [&keys] {
        std::array<unsigned char, 128> table {};
        for (char16_t c = 0; c < 128; ++c) {
            table[c] = (isTokenPartCharacter(QChar(c)) ? kWord : 0) | (keys[c].isEmpty() ? 0 : kKey);
            if (mayFoldCharacter(c))
                table[c] |= kFold;
        }
        for (const char16_t c : u"?%</&;#=:-P \tp`aAbBe")
            table[c & 127] |= kMark;
        for (const char16_t c : MaskingFamilies::firstLookMarks())
            table[c & 127] |= kMark | kFamily;
        for (char16_t c = 0; c < 128; ++c) {
            if (std::any_of(pairs[c].begin(), pairs[c].end(), [](bool follows) { return follows; }))
                table[c] |= kPair;
        }
        return table;
    }();
    const char16_t* chars = text.utf16();
    bool inWord = false; // keys start a word: most letters are read no further
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = chars[at];
        const bool startsWord = !inWord;
        if (c < 128) {
            const unsigned char kind = kinds[c];
            inWord = kind & kWord;
            // Most characters: one test of the table, a key's first characters only where a word starts.
            if (!(kind & (startsWord ? kMark | kFold | kKey : kMark | kFold)))
                continue;
            if ((kind & kKey) && startsWord && mayStartKeyAt(text, at) && bareKeyEnd(text, at) >= 0)
                return true;
            if ((kind & kFold) && fold && !fold->mayFold)
                fold->ask(at);
            if (!(kind & kMark))
                continue;
            if ((kind & kPair) && (at + 1 >= size || chars[at + 1] >= 128 || !pairs[c][chars[at + 1]]))
                continue;
            if ((kind & kFamily) && MaskingFamilies::mayStartAt(text, at, families))
                return true;
        } else {
            inWord = false;
            wide = wide || c >= 0xFE00;
            if (fold && !fold->mayFold)
                fold->mayFold = mayFoldAt(text, at, fold->breaks);
        }
        switch (plainSeparator(c)) {
        case u'?':
        case u'%': return true;
        case u'<':
            if (isCredentialElementAt(text, at))
                return true;
            break;
        case u'/':
            // An authority ("//") whose address holds what its passes mask, a path segment named for a
            // credential, or an address that carries its key.
            if (at + 1 < size && chars[at + 1] == u'/' && authorityMayHoldSecret(text, at, &addressReadTo))
                return true;
            if (isCredentialNameAsWritten(nameBefore(text, at)))
                return true;
            if (const Span key = hookKeyAt(text, at); key.end > key.start)
                return true;
            break;
        case u'&':
        case u';':
        case u'#': separator = true; break;
        case u'=':
        case u':': {
            const QStringView name = nameBefore(text, plainSeparator(c) == u':' ? remarkStart(text, at) : at);
            if (name.isEmpty())
                break;
            if (isCredentialName(name) || isQualifiedByWordBefore(text, name))
                return true;
            equals = equals || plainSeparator(c) == u'=';
            break;
        }
        case u'-':
            if (at + 1 < size && chars[at + 1] == u'-' && privateKeyBodyStart(text, at) >= 0)
                return true;
            if (const Span value = optionValueAt(text, at, &clientNamed); value.end > value.start)
                return true;
            break;
        case u'P':
            if (at + 1 < size && chars[at + 1] == u'r' && privateKeyBodyStart(text, at) >= 0)
                return true;
            break;
        case u' ':
        case u'\t':
            // Most blanks are not followed by "is".
            if (at + 2 < size && chars[at + 1] == u'i' && chars[at + 2] == u's' && handsOver(at))
                return true;
            break;
        case u'p':
            if (startsWord && at + 8 < size && chars[at + 1] == u'a' && chars[at + 4] == u'w'
                && handsOver(at))
                return true;
            break;
        case u'`':
            if (handsOver(at))
                return true;
            break;
        case u'a':
        case u'A':
            if (at + 1 < size && (chars[at + 1] | 0x20) == u'u' && isAuthorizationHeaderAt(text, at))
                return true;
            break;
        case u'b':
        case u'B':
            if (startsWithLatin1(text, at + 1, QLatin1String("earer"), Qt::CaseInsensitive))
                return true;
            break;
        case u'e':
            // A token's header starts "ey" or "ew".
            if (at >= jwtResume && at + 1 < size && (chars[at + 1] == u'y' || chars[at + 1] == u'w')
                && jwtEnd(text, at, &jwtResume) >= 0)
                return true;
            break;
        default: break;
        }
    }
    if (!separator || !equals)
        return false;
    // Only a line with a separator of items reads the names of the query's items at all.
    for (qsizetype at = 0; at < size; ++at) {
        // The wide forms of "=" stand at 0xFE00 and above; without them, "=" is searched for at once.
        if (!wide && (at = text.indexOf(u'=', at)) < 0)
            break;
        if (chars[at] != u'=' && (chars[at] < 0xFE00 || plainSeparator(chars[at]) != u'='))
            continue;
        const QStringView name = nameBefore(text, at);
        if (!name.isEmpty() && isMaskedItemName(name))
            return true;
    }
    return false;
}

} // namespace

bool mayHoldSecret(QStringView text)
{
    FoldLook fold;
    fold.text = text;
    return mayHoldSecretAsWritten(text, &fold)
        || (fold.mayFold && mayHoldSecretAsWritten(folded(text, false).text, nullptr));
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
