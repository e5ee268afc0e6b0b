#pragma once

#include "core/credentialfamilies.h"
#include "core/credentialwords.h"
#include "core/masking/text.h"

#include <cstdint>
#include <string_view>

// Whether a name says a credential follows: its words read against core/credentialwords.h, a web framework's
// session cookie against core/credentialfamilies.h, an address's item names. A new word for a secret is a row of
// those tables, not code here. Every reader asks this room; it asks none of them.
namespace Utils::Masking {

// Whether a name as written ("Set-Cookie", "user_otp", "api key") says a credential follows. Every
// line's names pass here: no allocation for the short ones, and each part is looked for only where its
// first letter stands.
bool isCredentialNameAsWritten(QStringView written);

// Whether a word is one of the nouns that count only after a qualifier, or its plural.
bool isQualifiedNoun(QStringView word);

// Whether a name that ends in this word may be a credential's only with the word before it: "API key",
// "verification code".
Q_ALWAYS_INLINE bool endsInQualifiedNoun(QStringView word)
{
    // By a word's length, the first letters of the nouns it may be (or their plurals), a bit each, made when
    // compiled: every name after a blank is asked, and most part from all of the nouns here.
    static constexpr std::array<uint32_t, 64> firstLetters = [] {
        std::array<uint32_t, 64> table {};
        for (const CredentialWords::WordPart& row : CredentialWords::kWordParts) {
            if (row.place != CredentialWords::PartPlace::AfterQualifier)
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

// A name that says a credential follows, as written or with its JSON escapes read.
bool isCredentialName(QStringView written);

// The name as written, with its escapes as deep as URLs are followed.
QString decodedName(QStringView name);

// Whether the word before a noun that names a credential only after a qualifier ("key", "code", standing
// from `nameStart` to `nameEnd`), a blank between them, is its qualifier: "API key", "PIN code".
bool qualifiedByWordBefore(QStringView text, qsizetype nameStart, qsizetype nameEnd);

// The reading behind isSessionCookieName, of a name that its first test leaves.
bool isSessionCookieNameAsRead(QStringView name);

// Whether a name, as written, is a web framework's session cookie. Every name of every line is asked: most
// are passed over inline by their length and their first and last characters, as no row could read them.
inline bool isSessionCookieName(QStringView name)
{
    using CredentialFamilies::CookieMatch;
    // The fewest characters of a name that a row may read: of every row, and by the name's first character
    // (a prefix's rows) and by its last (the others'), 0 where no row may.
    struct Shortest
    {
        qsizetype any = 0;
        std::array<uint16_t, 128> starting {};
        std::array<uint16_t, 128> ending {};
    };
    static constexpr Shortest shortest = [] {
        Shortest table;
        table.any = 0xFFFF;
        const auto least = [&](uint16_t& slot, size_t size) {
            if (slot == 0 || size < slot)
                slot = uint16_t(size);
            table.any = std::min(table.any, qsizetype(size));
        };
        for (const CredentialFamilies::SessionCookie& cookie : CredentialFamilies::kSessionCookies) {
            const std::string_view written = cookie.name;
            if (cookie.match == CookieMatch::Prefix)
                least(table.starting[size_t(written.front()) & 127], written.size() + size_t(cookie.minimum));
            else
                least(table.ending[size_t(written.back()) & 127],
                    written.size() + (cookie.match == CookieMatch::Suffix ? 1 : 0));
        }
        return table;
    }();
    if (name.size() < shortest.any || name.front().unicode() >= 128 || name.back().unicode() >= 128)
        return false;
    const uint16_t starting = shortest.starting[name.front().unicode()];
    const uint16_t ending = shortest.ending[name.back().unicode()];
    return ((starting != 0 && name.size() >= starting) || (ending != 0 && name.size() >= ending))
        && isSessionCookieNameAsRead(name);
}

// Whether a name counts what a row of core/credentialwords.h marks as counted ("max_tokens", "tokens_used",
// "totalTokenCount") rather than naming one of them: a whole number after it is the count.
bool namesACount(QStringView written);

// Whether a credential's name names where the credential is kept or fetched ("token_url", "password-file"):
// its last word is a noun of core/credentialwords.h's places.
bool namesAPlace(QStringView written);

// Item names of a URL or a query whose values never reach the log (names.cpp says which).
bool isMaskedItemName(QStringView key);

} // namespace Utils::Masking
