#pragma once

#include <array>
#include <string_view>

// The words of credentials' names, as data: the masking reads a name as a credential's when it holds one
// of these parts where its row says. A new part or qualifier is a new row or entry.
namespace Utils::CredentialWords {

// The word parts that say a name is a credential's, in every naming style ("DB_PASS", "X-Auth-Key",
// "apiKey", "PHPSESSID", "client secret"). A name is read as its letters and digits in lower case, cut
// into words at blanks, punctuation, a change of case ("camelCase") and between letters and digits.
enum class PartPlace
{
    Anywhere, // the part may stand anywhere in the name's letters ("csrftoken", "user_password")
    LastWord, // short parts that other words hold too: only as the name's last word ("user_otp", "DB_PASS")
    AfterQualifier, // a noun that names a credential only after a qualifier ("api key", "verification code")
};

struct WordPart
{
    const char* part;
    PartPlace place;
    // For AfterQualifier: the qualifiers, standing right before the noun in the name's letters.
    std::array<std::string_view, 24> qualifiers {};
    // And those that count only where they start a word, being the end of common words ("spin code").
    std::array<std::string_view, 4> wordQualifiers {};
    // Whether the part as a plural word of a name, or before the word "count", names how many of them a
    // text holds: a model's text is measured in tokens ("max_tokens", "tokens_used", "totalTokenCount").
    bool counted = false;
};

inline constexpr WordPart kWordParts[] = {
    { "password", PartPlace::Anywhere },
    { "passwd", PartPlace::Anywhere },
    { "passphrase", PartPlace::Anywhere },
    { "passcode", PartPlace::Anywhere },
    { "pwd", PartPlace::Anywhere },
    { "secret", PartPlace::Anywhere },
    { .part = "token", .place = PartPlace::Anywhere, .counted = true },
    { "credential", PartPlace::Anywhere },
    { "cookie", PartPlace::Anywhere },
    { "signature", PartPlace::Anywhere },
    { "authorization", PartPlace::Anywhere },
    { "assertion", PartPlace::Anywhere },
    { "verifier", PartPlace::Anywhere },
    { "samlresponse", PartPlace::Anywhere },
    // A web server's session cookies ("PHPSESSID", "JSESSIONID"); the console's own "sessionId" names a
    // support session, which its lines and records are meant to carry.
    { "sessid", PartPlace::Anywhere },
    { "jsessionid", PartPlace::Anywhere },
    { "pass", PartPlace::LastWord },
    { "pw", PartPlace::LastWord },
    { "auth", PartPlace::LastWord },
    { "creds", PartPlace::LastWord },
    { "sid", PartPlace::LastWord },
    { "sess", PartPlace::LastWord },
    { "sig", PartPlace::LastWord },
    { "otp", PartPlace::LastWord },
    { "totp", PartPlace::LastWord },
    { "hotp", PartPlace::LastWord },
    { "pin", PartPlace::LastWord },
    { "cvv", PartPlace::LastWord },
    { "cvc", PartPlace::LastWord },
    { "jwt", PartPlace::LastWord },
    { "key", PartPlace::AfterQualifier,
        { "api", "access", "secret", "private", "subscription", "auth", "master", "signing", "encryption", "decryption",
            "client", "app", "consumer", "account", "storage", "shared", "license", "session", "hmac", "webhook", "ssh",
            "recovery", "integration" } },
    { "code", PartPlace::AfterQualifier,
        { "verification", "verify", "confirmation", "auth", "otp", "mfa", "sms", "security", "access", "activation",
            "recovery", "backup", "login" },
        { "pin" } },
};

// The looser parts of a query's item names ("?sig=", "&authcode=", "sesskey="): in a query, a name that holds
// one at an edge of one of its words names a credential. Free text uses them for much else.
inline constexpr std::string_view kLooseItemParts[] = { "key", "sig", "auth", "code", "session", "ticket" };

// The nouns that, after a credential's words, name where it is kept or fetched ("token_url", "password_file",
// "--password-file"): a value there that is an address or a path is that place, no secret.
inline constexpr std::string_view kPlaceNouns[] = { "url", "uri", "endpoint", "file", "path", "dir" };

} // namespace Utils::CredentialWords
