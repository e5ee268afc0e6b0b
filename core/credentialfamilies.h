#pragma once

#include "core/keyformats.h"

#include <string_view>

// The families of lines in which real programs write a credential without naming it where the masking's
// names are read: in records that name it in one member and hold it in another, in SQL, on the command
// lines of common clients, after a prompt, as a web framework's session cookie. One row each, as the key
// formats are; the log's masking reads its families by these rows, and a new spelling is a new row.
namespace Utils::CredentialFamilies {

// Records that name a credential in one member and hold it in another: an HTTP archive's
// {"name": "password", "value": ...}, XML configuration's <add key="ApiKey" value="..."/>, a container
// environment list's "- name: API_TOKEN" then "value: ...", "name=authorization value=...". Members are
// read in any case; a record is an object, a tag, a tuple, an item of a YAML list or a line.
inline constexpr std::string_view kNamingMembers[] = { "name", "key" };
inline constexpr std::string_view kValueMembers[] = { "value" };

// Authentication schemes that stand before a credential in a header's value ("Basic <v>"): the scheme stays.
inline constexpr std::string_view kSchemes[]
    = { "basic", "bearer", "digest", "negotiate", "ntlm", "token", "apikey", "hoba", "mutual", "aws4-hmac-sha256" };

// SQL that sets a password: the words before its literal, in any case, "*" standing for any one word.
// `bare` when the password may stand unquoted ("IDENTIFIED BY tiger").
struct SqlPassword
{
    std::string_view words;
    bool bare;
};

inline constexpr SqlPassword kSqlPasswords[] = {
    { "identified by", true }, // "CREATE USER bob IDENTIFIED BY '<v>'", and bare: "IDENTIFIED BY <v>"
    { "identified with * by", true }, // "IDENTIFIED WITH caching_sha2_password BY '<v>'"
    { "identified by * replace", true }, // the old password after the new one
    { "password", false }, // "WITH PASSWORD '<v>'", "PASSWORD = N'<v>'", "PASSWORD('<v>')"
    { "password for * =", false }, // "SET PASSWORD FOR 'bob'@'localhost' = '<v>'"
};

// The password options of common command-line clients: the program (its words as written before the
// option, in any case) and the option (as written), and how the option carries the password.
enum class Carries
{
    NextWord, // "-p <v>", "--opt=<v>"
    Attached, // "/p:<v>", "-p<v>"
    NextOrAttached,
    AfterPercent, // "-U user%<v>"
    AfterSlash, // "sqlplus user/<v>@db": the program's first word, the option empty
};

struct CommandPassword
{
    std::string_view program;
    std::string_view option;
    Carries carries;
};

inline constexpr CommandPassword kCommandPasswords[] = {
    // Container registries and cloud command lines.
    { "docker login", "-p", Carries::NextWord },
    { "podman login", "-p", Carries::NextWord },
    { "buildah login", "-p", Carries::NextWord },
    { "oc login", "-p", Carries::NextWord },
    { "az login", "-p", Carries::NextWord },
    { "cf login", "-p", Carries::NextWord },
    // Remote shells, desktops and management interfaces.
    { "sshpass", "-p", Carries::NextOrAttached },
    { "xfreerdp", "/p:", Carries::Attached },
    { "wlfreerdp", "/p:", Carries::Attached },
    { "sdl-freerdp", "/p:", Carries::Attached },
    { "xfreerdp", "/pth:", Carries::Attached },
    { "rdesktop", "-p", Carries::NextWord },
    { "ipmitool", "-P", Carries::NextWord },
    { "psexec", "-p", Carries::NextWord },
    { "psexec64", "-p", Carries::NextWord },
    { "schtasks", "/rp", Carries::NextWord },
    { "schtasks", "/p", Carries::NextWord },
    // Directories, databases and message brokers.
    { "ldapsearch", "-w", Carries::NextWord },
    { "ldapadd", "-w", Carries::NextWord },
    { "ldapmodify", "-w", Carries::NextWord },
    { "ldapdelete", "-w", Carries::NextWord },
    { "ldapmodrdn", "-w", Carries::NextWord },
    { "ldapcompare", "-w", Carries::NextWord },
    { "ldapwhoami", "-w", Carries::NextWord },
    { "ldapexop", "-w", Carries::NextWord },
    { "ldappasswd", "-w", Carries::NextWord },
    { "ldappasswd", "-s", Carries::NextWord },
    { "ldappasswd", "-a", Carries::NextWord },
    { "redis-cli", "-a", Carries::NextWord },
    { "keydb-cli", "-a", Carries::NextWord },
    { "sqlcmd", "-P", Carries::NextOrAttached },
    { "bcp", "-P", Carries::NextOrAttached },
    { "osql", "-P", Carries::NextOrAttached },
    { "isql", "-P", Carries::NextOrAttached },
    { "mongo", "-p", Carries::NextWord },
    { "mongosh", "-p", Carries::NextWord },
    { "mongodump", "-p", Carries::NextWord },
    { "mongorestore", "-p", Carries::NextWord },
    { "mongoexport", "-p", Carries::NextWord },
    { "mongoimport", "-p", Carries::NextWord },
    { "sqlplus", "", Carries::AfterSlash },
    { "expdp", "", Carries::AfterSlash },
    { "impdp", "", Carries::AfterSlash },
    { "mosquitto_pub", "-P", Carries::NextWord },
    { "mosquitto_sub", "-P", Carries::NextWord },
    // File shares.
    { "smbclient", "-U", Carries::AfterPercent },
    { "smbclient", "--user", Carries::AfterPercent },
    { "rpcclient", "-U", Carries::AfterPercent },
    { "smbcacls", "-U", Carries::AfterPercent },
    { "smbget", "-U", Carries::AfterPercent },
    { "net", "-U", Carries::AfterPercent },
    // Keys, key stores and archives.
    { "ssh-keygen", "-N", Carries::NextWord },
    { "ssh-keygen", "-P", Carries::NextWord },
    { "openssl", "-k", Carries::NextWord },
    { "keytool", "-storepass", Carries::NextWord },
    { "keytool", "-keypass", Carries::NextWord },
    { "keytool", "-srcstorepass", Carries::NextWord },
    { "keytool", "-deststorepass", Carries::NextWord },
    { "keytool", "-srckeypass", Carries::NextWord },
    { "keytool", "-destkeypass", Carries::NextWord },
    { "jarsigner", "-storepass", Carries::NextWord },
    { "jarsigner", "-keypass", Carries::NextWord },
    { "zip", "-P", Carries::NextWord },
    { "unzip", "-P", Carries::NextWord },
    { "7z", "-p", Carries::Attached },
    { "7za", "-p", Carries::Attached },
    { "unrar", "-p", Carries::Attached },
    { "rar", "-hp", Carries::Attached },
    { "rar", "-p", Carries::Attached },
};

// Prompts answered on the same line ("Enter passphrase for key '/k': <v>"): the prompt's words, in any case,
// starting a word; the answer is what follows the next ": " on the line, up to the line's end.
inline constexpr std::string_view kPrompts[] = { "password for", "passphrase for", "pass phrase", "pin for",
    "passphrase (", "passphrase again", "password again", "passcode for" };

// Web frameworks' session cookies by their published names, written as they are (a name of another case is
// another name: the console's own "sessionId" names a support session, which its lines carry).
enum class CookieMatch
{
    Whole,
    Suffix,
    Prefix, // followed by at least `minimum` characters of `body`
};

struct SessionCookie
{
    std::string_view name;
    CookieMatch match;
    KeyFormats::Body body = KeyFormats::Body::Alnum;
    int minimum = 0;
};

inline constexpr SessionCookie kSessionCookies[] = {
    { "sessionid", CookieMatch::Whole },
    { "ASP.NET_SessionId", CookieMatch::Whole },
    { ".ASPXAUTH", CookieMatch::Whole },
    { "SESSION", CookieMatch::Whole },
    { "MoodleSession", CookieMatch::Whole },
    { "_session", CookieMatch::Suffix }, // "laravel_session", "_gitlab_session", "ci_session", "_app_session"
    { ".session", CookieMatch::Suffix }, // "rack.session"
    { ".Session", CookieMatch::Suffix }, // ".AspNetCore.Session"
    { "ASPSESSIONID", CookieMatch::Prefix, KeyFormats::Body::UpperAlnum, 8 },
    { "SESS", CookieMatch::Prefix, KeyFormats::Body::Hex, 32 },
    { "SSESS", CookieMatch::Prefix, KeyFormats::Body::Hex, 32 },
    { "wordpress_logged_in_", CookieMatch::Prefix, KeyFormats::Body::Hex, 32 },
    { "wordpress_sec_", CookieMatch::Prefix, KeyFormats::Body::Hex, 32 },
    { "remember_web_", CookieMatch::Prefix, KeyFormats::Body::Hex, 32 },
    { "_shibsession_", CookieMatch::Prefix, KeyFormats::Body::Alnum, 16 },
};

// The names of methods, schemes and algorithms ("auth=kerberos", "signature=sha256RSA", "token_type":
// "Bearer"), in any case: no secret, except after a name whose noun is what a user types ("db_password=plain";
// "password_encryption" names a method). Small numbers, dates, a Windows SID and a setting's state are no secret
// after any name; a plain word is none after a name of a token, a cookie or a code, nor as a path's segment, but
// may be one after a name of a password.
inline constexpr std::string_view kMethodWords[] = { "basic", "bearer", "digest", "negotiate", "ntlm", "kerberos",
    "oauth", "oauth1", "oauth2", "saml", "saml2", "oidc", "openid", "ldap", "sso", "mfa", "2fa", "totp", "hotp", "sms",
    "email", "none", "anonymous", "plain", "login", "cram-md5", "scram-sha-1", "scram-sha-256", "xoauth2", "gssapi",
    "external", "jwt", "mac", "md5", "sha1", "sha224", "sha256", "sha384", "sha512", "hmac-sha1", "hmac-sha256",
    "hmac-sha512", "sha1rsa", "sha256rsa", "sha384rsa", "sha512rsa", "sha256ecdsa", "rsa-sha1", "rsa-sha256",
    "rsa-sha512", "ecdsa-sha256", "rs256", "rs384", "rs512", "hs256", "hs384", "hs512", "es256", "es384", "es512",
    "ps256", "ps384", "ps512", "eddsa", "ed25519", "ssh-rsa", "ssh-ed25519", "aes", "aes128", "aes256", "aes-128-gcm",
    "aes-256-gcm", "chacha20-poly1305" };
// The words of a setting's state, no secret after any name.
inline constexpr std::string_view kSettingStates[] = { "true", "false", "null", "undefined", "yes", "no", "on", "off",
    "ok", "enabled", "disabled", "required", "optional" };

// The name parts of what a person chooses and types: after such a name a plain word may be the secret.
inline constexpr std::string_view kTypedParts[]
    = { "pass", "pwd", "pw", "secret", "phrase", "pin", "credential", "creds" };

} // namespace Utils::CredentialFamilies
