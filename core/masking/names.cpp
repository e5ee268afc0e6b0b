#include "core/masking/names.h"

#include "core/credentialfamilies.h"
#include "core/credentialwords.h"
#include "core/masking/text.h"
#include "core/masking/words.h"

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

// The loops over a name's letters charge no work: the reading that found the name charged its length.

using CredentialWords::kLooseItemParts;
using CredentialWords::kWordParts;
using CredentialWords::PartPlace;
using CredentialWords::WordPart;

using namespace CredentialFamilies;

namespace {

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

// The name's letters and digits, lower case, and where its words end. Letters outside ASCII are part of
// no word part; the folded reading of a line (core/masking/fold.h) reads them as the letters they look like.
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
        // Found once: every place of a part that counts only as the last word asks it.
        size_t end = m_length;
        while (end > 0 && m_letters[end - 1] >= '0' && m_letters[end - 1] <= '9')
            --end;
        if (end > 0) {
            size_t start = end - 1;
            while (start > 0 && !m_ends[start - 1])
                --start;
            m_lastWord = { m_letters + start, end - start };
        }
    }

    std::string_view letters() const { return { m_letters, m_length }; }
    bool endsWord(size_t at) const { return m_ends[at] != 0; }

    // Whether `visit` holds for a word and the word after it (empty after the last), in their order.
    template <typename Visit> bool anyWord(Visit visit) const
    {
        std::string_view word;
        for (size_t start = 0, at = 0; at < m_length; ++at) {
            if (!m_ends[at])
                continue;
            const std::string_view next(m_letters + start, at + 1 - start);
            if (!word.empty() && visit(word, next))
                return true;
            word = next;
            start = at + 1;
        }
        return !word.empty() && visit(word, std::string_view());
    }

    // The last word of letters (words of digits after it do not count: "pass2").
    std::string_view lastWord() const { return m_lastWord; }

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
    std::string_view m_lastWord;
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

PartFound lettersHoldAPart(QStringView written, bool* escaped)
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
        if (character.kept == 0) {
            // A backslash may escape a letter, as JSON writes one: the caller reads the name again unescaped.
            if (u == u'\\' && escaped)
                *escaped = true;
            continue;
        }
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

// isCredentialNameAsWritten, telling in `escaped` (when given) whether the name holds a backslash.
bool holdsCredentialName(QStringView written, bool* escaped)
{
    const PartFound found = lettersHoldAPart(written, escaped);
    if (found == PartFound::Certain)
        return true;
    if (found == PartFound::None)
        return isSessionCookieName(written);
    const NameWords words(written);
    const std::string_view letters = words.letters();
    const auto& parts = wordPartsByFirstLetter();
    for (size_t at = 0; at < letters.size(); ++at) {
        for (const WordPart* row : parts[size_t(letters[at]) & 127]) {
            if (holdsWordPartAt(words, at, *row))
                return true;
        }
    }
    return isSessionCookieName(written);
}

} // namespace

bool isCredentialNameAsWritten(QStringView written)
{
    return holdsCredentialName(written, nullptr);
}

bool namesACount(QStringView written)
{
    return NameWords(written).anyWord([](std::string_view word, std::string_view next) {
        return std::any_of(std::begin(kWordParts), std::end(kWordParts), [&](const WordPart& row) {
            const std::string_view part(row.part);
            // "max_tokens", "tokens_used"; "token_count", "totalTokenCount".
            return row.counted && word.starts_with(part)
                && ((word.size() == part.size() + 1 && word.back() == 's')
                    || (word.size() == part.size() && next == "count"));
        });
    });
}

bool namesAPlace(QStringView written)
{
    const NameWords words(written);
    const std::string_view last = words.lastWord();
    return std::any_of(std::begin(CredentialWords::kPlaceNouns), std::end(CredentialWords::kPlaceNouns),
               [&](std::string_view noun) { return last == noun; })
        && isCredentialName(written);
}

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

namespace {

// Whether a looser part stands in the name at an edge of one of its words ("sesskey", "authcode", "x_sig"):
// inside a word it is a piece of another ("assignee" holds "sig", "encoded" holds "code").
bool holdsLooseItemPart(QStringView written)
{
    const NameWords words(written);
    const std::string_view letters = words.letters();
    return std::any_of(std::begin(kLooseItemParts), std::end(kLooseItemParts), [&](std::string_view part) {
        for (size_t at = letters.find(part); at != std::string_view::npos; at = letters.find(part, at + 1)) {
            if (at == 0 || words.endsWord(at - 1) || words.endsWord(at + part.size() - 1))
                return true;
        }
        return false;
    });
}

} // namespace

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
            || (std::any_of(std::begin(kLooseItemParts), std::end(kLooseItemParts),
                    [&](std::string_view part) { return name.find(part) != std::string_view::npos; })
                && holdsLooseItemPart(key));
    }
    const QString decoded = QUrl::fromPercentEncoding(key.toUtf8());
    return isCredentialNameAsWritten(decoded) || holdsLooseItemPart(decoded)
        || normalisedName(key.toString()) == QLatin1String("state");
}

// A name as JSON may spell it, letters escaped ("pass\u0077ord", and "pass\\u0077ord" in JSON inside a
// JSON string): each escape read as the letter it stands for, other backslashes left out.
QString withoutJsonEscapes(QStringView name)
{
    QString out;
    const qsizetype size = name.size();
    for (qsizetype at = 0; at < size && spend(1);) {
        if (name[at] != QLatin1Char('\\')) {
            out += name[at++];
            continue;
        }
        qsizetype p = at;
        while (p < size && name[p] == QLatin1Char('\\') && spend(1))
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

bool isCredentialName(QStringView written)
{
    bool escaped = false;
    return holdsCredentialName(written, &escaped)
        || (escaped && isCredentialNameAsWritten(withoutJsonEscapes(written)));
}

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

bool qualifiedByWordBefore(QStringView text, qsizetype nameStart, qsizetype nameEnd)
{
    qsizetype previousEnd = nameStart;
    while (previousEnd > 0 && isBlank(text[previousEnd - 1].unicode()) && spend(1))
        --previousEnd;
    if (previousEnd == nameStart)
        return false;
    qsizetype previous = previousEnd;
    while (previous > 0 && isProseWordCharacter(text[previous - 1].unicode()) && spend(1))
        --previous;
    return previous < previousEnd && isCredentialNameAsWritten(text.mid(previous, nameEnd - previous));
}

bool isSessionCookieNameAsRead(QStringView name)
{
    // The rows by the character a name starts with (a prefix's rows) or ends with (the others'), so that
    // a name is compared with few.
    static const std::array<std::array<QList<const SessionCookie*>, 128>, 2>& rows
        = *new std::array<std::array<QList<const SessionCookie*>, 128>, 2>([] {
              std::array<std::array<QList<const SessionCookie*>, 128>, 2> table;
              for (const SessionCookie& cookie : kSessionCookies) {
                  const QLatin1String written = latin(cookie.name);
                  if (cookie.match == CookieMatch::Prefix)
                      table[0][written.front().unicode() & 127].append(&cookie);
                  else
                      table[1][written.back().unicode() & 127].append(&cookie);
              }
              return table;
          }());
    if (name.isEmpty() || name.front().unicode() >= 128 || name.back().unicode() >= 128)
        return false;
    for (const auto* candidates : { &rows[0][name.front().unicode()], &rows[1][name.back().unicode()] }) {
        for (const SessionCookie* row : *candidates) {
            const SessionCookie& cookie = *row;
            const QLatin1String written = latin(cookie.name);
            switch (cookie.match) {
            case CookieMatch::Whole:
                if (name.size() == written.size() && name == written)
                    return true;
                break;
            case CookieMatch::Suffix:
                // The suffix's first character ("_", ".") is the one most names part from it at.
                if (name.size() > written.size() && name[name.size() - written.size()] == written.front()
                    && name.endsWith(written))
                    return true;
                break;
            case CookieMatch::Prefix:
                if (name.size() >= written.size() + cookie.minimum && name.startsWith(written)
                    && std::all_of(name.begin() + written.size(), name.end(),
                        [&](QChar c) { return isKeyBodyCharacter(cookie.body, c.unicode()); }))
                    return true;
                break;
            }
        }
    }
    return false;
}

} // namespace Utils::Masking
