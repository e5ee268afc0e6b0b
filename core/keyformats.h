#pragma once

#include <string_view>

// The published formats of service keys and of addresses that carry their key, as public secret-scanning
// rule sets describe them: one row each. The log's masking reads keys by these rows wherever they stand;
// a new format is a new row.
namespace Utils::KeyFormats {

// The characters a key's body is made of.
enum class Body
{
    Alnum, // letters and digits
    UpperAlnum, // upper-case letters and digits
    Hex, // hexadecimal digits, either case
    Base64Url, // letters, digits, "_" and "-"
    Base64UrlDot, // the same and ".", for keys of dotted parts
    Base64Padded, // letters, digits, "_", "-", "+", "/" and "="
};

struct Key
{
    const char* prefix; // written as it stands, in this case
    Body body;
    int minimum; // the fewest characters of the body that make a key
    // A mark that every key of the format holds in its body, written as it stands, or none. A key that holds its
    // format's mark is masked wherever it stands, glued to a word too: no word holds the prefix and the mark.
    const char* mark = nullptr;
};

// A prefix this long that holds a "-" is itself a mark that no word holds: its key is masked wherever it stands.
inline constexpr int kMarkPrefixLength = 16;

inline constexpr Key kKeys[] = {
    // Cloud access key ids, and the unique ids of the same cloud's groups, users, roles, instance profiles, managed
    // policies and their versions, which public scanners flag alike.
    { "AKIA", Body::UpperAlnum, 16 },
    { "ASIA", Body::UpperAlnum, 16 },
    { "ABIA", Body::UpperAlnum, 16 },
    { "ACCA", Body::UpperAlnum, 16 },
    { "A3T", Body::UpperAlnum, 17 },
    { "AGPA", Body::UpperAlnum, 16 },
    { "AIDA", Body::UpperAlnum, 16 },
    { "AROA", Body::UpperAlnum, 16 },
    { "AIPA", Body::UpperAlnum, 16 },
    { "ANPA", Body::UpperAlnum, 16 },
    { "ANVA", Body::UpperAlnum, 16 },
    // A cloud's API keys and OAuth client secrets and access tokens.
    { "AIza", Body::Base64Url, 30 },
    { "GOCSPX-", Body::Base64Url, 24 },
    { "ya29.", Body::Base64Url, 30 },
    // Code hosts.
    { "ghp_", Body::Base64Url, 30 },
    { "gho_", Body::Base64Url, 30 },
    { "ghu_", Body::Base64Url, 30 },
    { "ghs_", Body::Base64Url, 30 },
    { "ghr_", Body::Base64Url, 30 },
    { "github_pat_", Body::Base64Url, 20 },
    { "glpat-", Body::Base64Url, 20 },
    { "gldt-", Body::Base64Url, 20 },
    { "glrt-", Body::Base64Url, 20 },
    { "glptt-", Body::Base64Url, 20 },
    { "GR1348941", Body::Base64Url, 20 },
    // Package registries.
    { "npm_", Body::Base64Url, 36 },
    { "pypi-AgEIcHlwaS5vcmc", Body::Base64Url, 50 },
    { "rubygems_", Body::Hex, 48 },
    { "dckr_pat_", Body::Base64Url, 27 },
    // Model and AI services.
    { "sk-proj-", Body::Base64Url, 20, "T3BlbkFJ" },
    { "sk-", Body::Base64Url, 20, "T3BlbkFJ" },
    { "hf_", Body::Alnum, 30 },
    // Chat services' bot, user and app tokens.
    { "xoxb-", Body::Base64Url, 10 },
    { "xoxa-", Body::Base64Url, 10 },
    { "xoxp-", Body::Base64Url, 10 },
    { "xoxo-", Body::Base64Url, 10 },
    { "xoxs-", Body::Base64Url, 10 },
    { "xoxr-", Body::Base64Url, 10 },
    { "xoxe-", Body::Base64Url, 10 },
    { "xapp-", Body::Base64Url, 20 },
    // Payment services' secret and restricted keys and webhook secrets.
    { "sk_live_", Body::Alnum, 16 },
    { "sk_test_", Body::Alnum, 16 },
    { "rk_live_", Body::Alnum, 16 },
    { "rk_test_", Body::Alnum, 16 },
    { "whsec_", Body::Alnum, 24 },
    { "sq0atp-", Body::Base64Url, 22 },
    { "sq0csp-", Body::Base64Url, 40 },
    // Mail and messaging APIs.
    { "SG.", Body::Base64UrlDot, 60 },
    { "key-", Body::Hex, 32 },
    { "SK", Body::Hex, 32 },
    // Hosting, shops, databases and work tools.
    { "shpat_", Body::Alnum, 32 },
    { "shpss_", Body::Alnum, 32 },
    { "shpca_", Body::Alnum, 32 },
    { "shppa_", Body::Alnum, 32 },
    { "dop_v1_", Body::Hex, 64 },
    { "doo_v1_", Body::Hex, 64 },
    { "dor_v1_", Body::Hex, 64 },
    { "dapi", Body::Hex, 32 },
    { "pscale_tkn_", Body::Base64Url, 32 },
    { "lin_api_", Body::Base64Url, 32 },
    { "ntn_", Body::Alnum, 40 },
    { "PMAK-", Body::Base64Url, 59 },
    { "ATATT3", Body::Base64Padded, 100 },
    { "figd_", Body::Base64Url, 40 },
    { "glsa_", Body::Base64Url, 32 },
    { "glc_", Body::Base64Padded, 32 },
    { "hvs.", Body::Base64Url, 24 },
    { "hvb.", Body::Base64Url, 24 },
    { "hvr.", Body::Base64Url, 24 },
    { "sntrys_", Body::Base64Padded, 50 },
    { "AGE-SECRET-KEY-1", Body::UpperAlnum, 50 },
    // Chat clients' session tokens and configuration tokens.
    { "xoxc-", Body::Base64Url, 10 },
    { "xoxd-", Body::Base64Padded, 20 },
    { "xoxe.", Body::Base64Url, 20 },
    // More of the code hosts' tokens: CI job, incoming mail, agent, OAuth application, feature flag client,
    // feed and SCIM tokens.
    { "glcbt-", Body::Base64Url, 20 },
    { "glimt-", Body::Base64Url, 20 },
    { "glagent-", Body::Base64Url, 50 },
    { "gloas-", Body::Base64Url, 64 },
    { "glffct-", Body::Base64Url, 20 },
    { "glft-", Body::Base64Url, 20 },
    { "glsoat-", Body::Base64Url, 20 },
    { "dckr_oat_", Body::Base64Url, 27 },
    { "sgp_", Body::Base64Url, 40 },
    { "bkua_", Body::Alnum, 40 },
    { "CCIPAT_", Body::Base64Url, 40 },
    // Model services.
    { "gsk_", Body::Alnum, 50 },
    { "pplx-", Body::Alnum, 48 },
    { "r8_", Body::Alnum, 37 },
    { "xai-", Body::Alnum, 80 },
    { "api_org_", Body::Alnum, 34 },
    // Cloud, hosting and database platforms.
    { "LTAI", Body::Alnum, 20 },
    { "AKID", Body::Alnum, 32 },
    { "HRKU-AA", Body::Base64Url, 58 },
    { "fo1_", Body::Base64Url, 43 },
    { "sbp_", Body::Hex, 40 },
    { "sb_secret_", Body::Base64Url, 30 },
    { "rnd_", Body::Alnum, 32 },
    { "napi_", Body::Alnum, 64 },
    { "pscale_pw_", Body::Base64UrlDot, 32 },
    { "pscale_oauth_", Body::Base64UrlDot, 32 },
    { "pul-", Body::Hex, 40 },
    { "dp.pt.", Body::Alnum, 40 },
    { "dp.st.", Body::Base64UrlDot, 40 },
    { "dp.sa.", Body::Alnum, 40 },
    { "dp.ct.", Body::Alnum, 40 },
    { "tskey-", Body::Base64Url, 30 },
    { "dt0c01.", Body::Base64UrlDot, 80 },
    { "NRAK-", Body::UpperAlnum, 27 },
    { "sntryu_", Body::Hex, 64 },
    { "AKCp", Body::Alnum, 69 },
    { "cmVmdGtu", Body::Base64Url, 56 },
    { "ops_ey", Body::Base64Padded, 102 },
    { "sk.eyJ", Body::Base64UrlDot, 80 },
    // Package registries, mail, payment and work tools.
    { "oy2", Body::Alnum, 43 },
    { "CLOJARS_", Body::Alnum, 60 },
    { "rdme_", Body::Alnum, 70 },
    { "pnu_", Body::Alnum, 36 },
    { "xkeysib-", Body::Base64Url, 64 },
    { "shippo_live_", Body::Hex, 40 },
    { "shippo_test_", Body::Hex, 40 },
    { "duffel_live_", Body::Base64Url, 43 },
    { "duffel_test_", Body::Base64Url, 43 },
    { "FLWSECK-", Body::Hex, 32 },
    { "FLWSECK_TEST-", Body::Hex, 32 },
    { "EZAK", Body::Alnum, 54 },
    { "tfp_", Body::Base64UrlDot, 59 },
    { "CFPAT-", Body::Base64Url, 43 },
    { "fio-u-", Body::Base64Url, 64 },
    { "ico-", Body::Alnum, 32 },
    // Hosting platforms' personal, integration, app, refresh and API tokens.
    { "vcp_", Body::Alnum, 20 },
    { "vci_", Body::Alnum, 20 },
    { "vca_", Body::Alnum, 20 },
    { "vcr_", Body::Alnum, 20 },
    { "vck_", Body::Alnum, 20 },
};

// Chat and webhook addresses whose path carries their key: after the marker, on a host that ends in the
// row's host, the rest of the path is the key (`whole` true), or the run up to the next "/".
struct Hook
{
    const char* host;
    const char* marker; // starts with "/"
    bool whole;
};

inline constexpr Hook kHooks[] = {
    { "hooks.slack.com", "/services/", true },
    { "hooks.slack.com", "/workflows/", true },
    { "hooks.slack.com", "/triggers/", true },
    { "discord.com", "/api/webhooks/", true },
    { "discordapp.com", "/api/webhooks/", true },
    { "webhook.office.com", "/webhookb2/", true },
    { "outlook.office.com", "/webhook/", true },
    { "api.telegram.org", "/bot", false },
    { "api.telegram.org", "/file/bot", false },
    { "hooks.zapier.com", "/hooks/catch/", true },
    { "maker.ifttt.com", "/with/key/", false },
    { "open.feishu.cn", "/open-apis/bot/v2/hook/", false },
    { "open.larksuite.com", "/open-apis/bot/v2/hook/", false },
};

// Keys that start with their owner's number: a chat service's bot tokens ("<bot id>:AA<key>"). The number
// is `fewest` to `most` digits that start a word, then the marker, then the body.
struct NumberedKey
{
    int fewest;
    int most;
    std::string_view marker; // written as it stands; starts with a character no digit is
    Body body;
    int minimum;
};

inline constexpr NumberedKey kNumberedKeys[] = {
    { 6, 12, ":AA", Body::Base64Url, 30 },
};

} // namespace Utils::KeyFormats
