#pragma once

// The rules of a public secret scanner's recommended preset, each as that scanner reports it: its pattern, read
// as the scanner's regular expressions read it, and the condition its code adds before it reports a match (a
// connection string only with a password that looks real, a registry's token only when it is no variable).
// From them, lines that a log may write: samples drawn from each rule's own pattern or from the parts of the
// strings it names, each after every context of a list a line may put before it and before a few followers.
// Shared by the masking's test, which checks that no rule reports a masked line, and the sanitized replay.
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace ScannerPreset {

inline const QString kMark = QStringLiteral("---REDACTED---");

// What a rule's code asks of a match before it reports it.
enum class Condition
{
    Always,
    BasicAuth, // a user and a password that both look real, by the scanner's own placeholders
    Connection, // a user and a password, the password looking real
    PemBody, // the key's body is base64 of a key (its first bytes an ASN.1 sequence or an OpenSSH key)
    ServiceAccountJson, // the whole text is JSON with "private_key_id" and "private_key" that holds a key's header
    NotVariable // the value does not start with "$"
};

struct Rule
{
    const char* name;
    const char* pattern; // as the scanner writes it
    const char* flags; // the scanner's: i, m, u
    Condition condition;
    const char* secret; // the group the scanner reports as the secret; nullptr: the whole match
    bool nothingBefore; // the pattern asks nothing of what stands before its match
};

// The preset's rules. Every key rule but one asks for a non-letter or a word's edge before its key; the rest
// ask for nothing.
inline const Rule kRules[] = {
    { "cloud access key id", R"(\b(A3T[A-Z0-9]|AKIA|AGPA|AIDA|AROA|AIPA|ANPA|ANVA|ASIA)[A-Z0-9]{16}\b)", "g",
        Condition::Always, nullptr, false },
    { "private key header in a service account file", R"(-----BEGIN\s?(DSA|RSA|EC|PGP|OPENSSH)?\s?PRIVATE KEY)", "gm",
        Condition::ServiceAccountJson, nullptr, true },
    { "code host token in an address", R"(https?:\/\/(.{1,256}):x-oauth-basic@github.com\/)", "g", Condition::Always,
        "1", true },
    { "registry token in a configuration", R"(_authToken=([^$].*))", "g", Condition::NotVariable, "1", true },
    { "package registry token", R"((?<!\p{L})npm_[A-Za-z0-9_]{36}(?![A-Za-z0-9_]))", "gu", Condition::Always, nullptr,
        false },
    { "chat token", R"(\b(?:xoxb|xoxp|xapp|xoxa|xoxo|xoxr)-(?:\d-)?(?:[a-zA-Z0-9]{1,40}-)+[a-zA-Z0-9]{1,40}\b)", "g",
        Condition::Always, nullptr, false },
    { "chat webhook",
        R"(https:\/\/hooks\.slack\.com\/services\/T[a-zA-Z0-9]{1,40}\/B[a-zA-Z0-9]{1,40}\/[a-zA-Z0-9]{1,40})", "gi",
        Condition::Always, nullptr, true },
    { "address with user information",
        R"((?<protocol>(?:https?|ftp|ftps)):\/\/(?<user>[-a-zA-Z0-9_]{1,256}):(?<password>[-a-zA-Z0-9_]{1,256})@[-a-zA-Z0-9%._+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b)",
        "g", Condition::BasicAuth, "password", true },
    { "model service key",
        R"(sk-(?:proj|svcacct|admin)-(?:[A-Za-z0-9_-]{74}|[A-Za-z0-9_-]{58})T3BlbkFJ(?:[A-Za-z0-9_-]{74}|[A-Za-z0-9_-]{58})\b|sk-[a-zA-Z0-9]{20}T3BlbkFJ[a-zA-Z0-9]{20})",
        "g", Condition::Always, nullptr, true },
    { "model service API key", R"((?<!\p{L})sk-ant-api0\d-[A-Za-z0-9_-]{90,128}AA(?![A-Za-z0-9_-]))", "gu",
        Condition::Always, nullptr, false },
    { "inference service key", R"((?<!\p{L})gsk_[a-zA-Z0-9]{52}(?![a-zA-Z0-9]))", "gu", Condition::Always, nullptr,
        false },
    { "model hub token", R"((?<!\p{L})hf_[a-zA-Z]{34}(?![a-zA-Z]))", "gu", Condition::Always, nullptr, false },
    { "issue tracker key", R"((?<!\p{L})lin_api_[a-zA-Z0-9_]{32,128}(?![a-zA-Z0-9_]))", "gu", Condition::Always,
        nullptr, false },
    { "wiki token", R"((?<!\p{L})ntn_[0-9]{11}[A-Za-z0-9]{35}(?![A-Za-z0-9]))", "gu", Condition::Always, nullptr,
        false },
    { "private key",
        R"(-----BEGIN[ ]?(?:(?:RSA|DSA|EC|OPENSSH|PGP) )?PRIVATE KEY(?: BLOCK)?-----\n?([A-Za-z0-9+/=\s\\]{100,10000})\n?-----END[ ]?(?:(?:RSA|DSA|EC|OPENSSH|PGP) )?PRIVATE KEY(?: BLOCK)?-----)",
        "gm", Condition::PemBody, "1", true },
    { "mail service key", R"((?<!\p{L})SG\.\w{1,128}\.\w{1,128}([-_]?)\w{1,128}(?!\w))", "gu", Condition::Always,
        nullptr, false },
    { "shop token", R"((?<!\p{L})(shppa|shpca|shpat|shpss)_[a-zA-Z0-9]{32,64}(?![a-zA-Z0-9]))", "gu", Condition::Always,
        nullptr, false },
    { "code host token", R"((?<!\p{L})(?<type>ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9_]{36}(?![A-Za-z0-9_]))", "gu",
        Condition::Always, nullptr, false },
    { "code host fine-grained token", R"((?<!\p{L})(?<type>github_pat)_[A-Za-z0-9_]{82}(?![A-Za-z0-9_]))", "gu",
        Condition::Always, nullptr, false },
    { "project token", R"((?<!\p{L})glpat-[A-Za-z0-9_-]{20,128}(?![A-Za-z0-9_-]))", "gu", Condition::Always, nullptr,
        false },
    { "dashboard cloud token", R"((?<!\p{L})glc_[A-Za-z0-9+/]{32,400}={0,2}(?![A-Za-z0-9+/=]))", "gu",
        Condition::Always, nullptr, false },
    { "dashboard service account token", R"((?<!\p{L})glsa_[A-Za-z0-9]{32}_[A-Fa-f0-9]{8}(?![A-Fa-f0-9]))", "gu",
        Condition::Always, nullptr, false },
    { "password manager token", R"((?<!\p{L})ops_(ey[A-Za-z0-9+/=]{100,1280}fQ={0,2})(?![A-Za-z0-9+/=]))", "gu",
        Condition::Always, nullptr, false },
    { "document store address",
        R"(mongodb(?:\+srv)?:\/\/(?:(?<username>[^:\/\s]{1,100}):(?<password>[^@\/\s]{1,200})@)?(?<host>[^\/\s?]{1,100})(?:\/(?<database>[^?\s]{0,100}))?(?:\?(?<options>[^\s]{0,500}))?)",
        "gi", Condition::Connection, "password", true },
    { "database address",
        R"((?:jdbc:)?mysql(?:x)?:\/\/(?:(?<username>[^:\/\s]{1,100}):(?<password>[^@\/\s]{1,200})@)?(?<host>[^\/\s?]{1,100})(?:\/(?<database>[^?\s]{0,100}))?(?:\?(?<options>[^\s]{0,500}))?)",
        "gi", Condition::Connection, "password", true },
    { "relational database address",
        R"(postgres(?:ql)?:\/\/(?:(?<username>[^:\/\s]{1,100}):(?<password>[^@\/\s]{1,200})@)?(?<host>[^\/\s?]{1,100})(?:\/(?<database>[^?\s]{0,100}))?(?:\?(?<options>[^\s]{0,500}))?)",
        "gi", Condition::Connection, "password", true },
    { "vault service token", R"((?<!\p{L})hvs\.[A-Za-z0-9_-]{90,120}(?![A-Za-z0-9_-]))", "gu", Condition::Always,
        nullptr, false },
    { "vault batch token", R"((?<!\p{L})hvb\.[A-Za-z0-9_-]{138,300}(?![A-Za-z0-9_-]))", "gu", Condition::Always,
        nullptr, false },
    { "vault recovery token", R"((?<!\p{L})hvr\.[A-Za-z0-9_-]{90,120}(?![A-Za-z0-9_-]))", "gu", Condition::Always,
        nullptr, false },
    { "hosting platform token", R"((?<!\p{L})(?<prefix>vcp|vci|vca|vcr|vck)_[A-Za-z0-9]{20,60}(?![A-Za-z0-9]))", "gu",
        Condition::Always, nullptr, false },
    { "data platform token", R"((?<!\p{L})dapi[A-Fa-f0-9]{32}(?:-[0-9])?(?![A-Fa-f0-9]))", "gu", Condition::Always,
        nullptr, false },
    { "container registry token", R"((?<!\p{L})dckr_pat_[a-zA-Z0-9_-]{27}(?![a-zA-Z0-9_-]))", "gu", Condition::Always,
        nullptr, false },
    { "design tool token", R"((?<!\p{L})figd_[A-Za-z0-9_-]{40,200}(?![A-Za-z0-9_-]))", "gu", Condition::Always, nullptr,
        false },
};

// The scanner's patterns are JavaScript's: "\s" is any Unicode blank and "." any character but a line's end.
// PCRE2 reads both as ASCII's, so they are written out; the rest reads alike.
inline QString asPcre(const char* pattern)
{
    const QString blanks
        = QStringLiteral("\\t\\n\\x{0B}\\f\\r "
                         "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    const QString written = QString::fromLatin1(pattern);
    QString out;
    bool inClass = false;
    for (qsizetype at = 0; at < written.size(); ++at) {
        const QChar c = written[at];
        if (c == QLatin1Char('\\') && at + 1 < written.size()) {
            if (written[at + 1] == QLatin1Char('s'))
                out += inClass ? blanks : QLatin1Char('[') + blanks + QLatin1Char(']');
            else
                out += written.mid(at, 2);
            ++at;
            continue;
        }
        if (c == QLatin1Char('['))
            inClass = true;
        else if (c == QLatin1Char(']'))
            inClass = false;
        if (c == QLatin1Char('.') && !inClass)
            out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
        else
            out += c;
    }
    return out;
}

inline QRegularExpression expressionOf(const Rule& rule)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (QByteArray(rule.flags).contains('i'))
        options |= QRegularExpression::CaseInsensitiveOption;
    if (QByteArray(rule.flags).contains('m'))
        options |= QRegularExpression::MultilineOption;
    return QRegularExpression(asPcre(rule.pattern), options);
}

// The scanner's placeholders and variables: a value that holds one is not reported.
inline bool looksLikeVariable(const QString& value, bool commandSubstitution)
{
    static const QList<QRegularExpression> variables = { QRegularExpression(QStringLiteral("\\$\\{[^}]{1,50}\\}")),
        QRegularExpression(QStringLiteral("\\{\\{[^}]{1,50}\\}\\}")),
        QRegularExpression(QStringLiteral("\\{[^}]{1,50}\\}")), QRegularExpression(QStringLiteral("%[A-Z_]{1,30}%")),
        QRegularExpression(QStringLiteral("\\$[A-Z_]{1,30}")) };
    static const QRegularExpression substitution(QStringLiteral("\\$\\([^)]{1,50}\\)"));
    return std::any_of(variables.begin(), variables.end(), [&](const QRegularExpression& variable) {
        return variable.match(value).hasMatch();
    }) || (commandSubstitution && substitution.match(value).hasMatch());
}

inline bool repeatsOneCharacter(const QString& value)
{
    return value.size() >= 4 && value.count(value.front()) == value.size();
}

// The address rule's: a user of two characters or more and a password of four or more, neither holding a
// placeholder.
inline bool looksReal(const QString& user, const QString& password)
{
    static const QStringList placeholders = { "localhost", "127.0.0.1", "password", "mypassword", "myusername",
        "{password}", "${password}", "{{password}}", "{username}", "${username}", "{{username}}", "YOUR_PASSWORD",
        "YOUR_USERNAME", "REPLACE_WITH_PASSWORD", "REPLACE_WITH_USERNAME" };
    const auto holdsPlaceholder = [&](const QString& value) {
        return std::any_of(placeholders.begin(), placeholders.end(),
            [&](const QString& p) { return value.contains(p, Qt::CaseInsensitive); });
    };
    return user.size() >= 2 && !looksLikeVariable(user, false) && !holdsPlaceholder(user) && password.size() >= 4
        && !looksLikeVariable(password, false) && !holdsPlaceholder(password) && !repeatsOneCharacter(password);
}

// The connection rules': a password of four or more that is no placeholder as a whole.
inline bool looksRealPassword(const QString& password)
{
    static const QStringList placeholders
        = { "localhost", "127.0.0.1", "example.com", "example.org", "test.com", "password", "username", "secret",
              "mypassword", "myusername", "root", "admin", "user", "pass", "{password}", "${password}", "{{password}}",
              "{username}", "${username}", "{{username}}", "YOUR_PASSWORD", "YOUR_USERNAME", "REPLACE_WITH_PASSWORD" };
    return password.size() >= 4 && !looksLikeVariable(password, true)
        && !placeholders.contains(password, Qt::CaseInsensitive) && !repeatsOneCharacter(password);
}

inline bool isKeyBody(const QString& body)
{
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+=*$"));
    static const QRegularExpression magic(QStringLiteral("^(MI|b3BlbnNzaC1rZXktdjE)"));
    return base64.match(body).hasMatch() && body.size() >= 100 && magic.match(body).hasMatch();
}

// Whether the rule's code reports the match in `text`.
inline bool reports(const Rule& rule, const QRegularExpressionMatch& match, const QString& text)
{
    switch (rule.condition) {
    case Condition::Always: return true;
    case Condition::BasicAuth: return looksReal(match.captured(u"user"), match.captured(u"password"));
    case Condition::Connection:
        return !match.captured(u"username").isEmpty() && !match.captured(u"password").isEmpty()
            && looksRealPassword(match.captured(u"password"));
    case Condition::PemBody: {
        static const QRegularExpression blanks(QStringLiteral("\\s|\\\\n"));
        return isKeyBody(match.captured(1).remove(blanks));
    }
    case Condition::ServiceAccountJson: {
        const QJsonObject file = QJsonDocument::fromJson(text.toUtf8()).object();
        return file.contains(u"private_key_id") && file.contains(u"private_key")
            && expressionOf(rule).match(file.value(u"private_key").toString()).hasMatch();
    }
    case Condition::NotVariable: return !match.captured(1).startsWith(QLatin1Char('$'));
    }
    return true;
}

// What the rules report in `text`, each as "rule: secret". A secret reported as the mark the masking writes for
// it ("_authToken=---REDACTED---") is the mark, not the secret: not counted.
inline QStringList findings(const QString& text)
{
    static const QList<QRegularExpression> expressions = [] {
        QList<QRegularExpression> made;
        for (const Rule& rule : kRules)
            made << expressionOf(rule);
        return made;
    }();
    QStringList found;
    for (qsizetype i = 0; i < expressions.size(); ++i) {
        const Rule& rule = kRules[i];
        for (auto it = expressions[i].globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString secret = rule.secret == nullptr        ? match.captured()
                : rule.secret[0] >= '0' && rule.secret[0] <= '9' ? match.captured(rule.secret[0] - '0')
                                                                 : match.captured(QString::fromLatin1(rule.secret));
            if (reports(rule, match, text) && !secret.startsWith(kMark))
                found << QString::fromLatin1(rule.name) + QStringLiteral(": ") + secret;
        }
    }
    return found;
}

// Draws strings that a pattern matches, reading the grammar the preset's patterns use: literals and escapes,
// classes, groups with alternatives, quantifiers; assertions read as nothing, as the sample is checked against
// the rule after. Each alternative and count is drawn from `random`, so that the samples of one pattern differ.
class Sampler
{
public:
    // The first choice of alternatives the pattern makes is drawn as `seed` says, so that seeds in a row draw
    // each of them (the preset's prefixes); the rest at random. Every fourth seed draws the fewest of each
    // count: the shortest secret the rule reports.
    Sampler(const char* pattern, quint32 seed)
        : m_pattern(QString::fromLatin1(pattern))
        , m_random(seed)
        , m_first(seed)
        , m_shortest(seed % 4 == 0)
    {
    }

    QString draw()
    {
        QString out;
        alternatives(0, m_pattern.size(), out);
        return out;
    }

private:
    // The end of the group or class that opens at `at`.
    qsizetype closing(qsizetype at) const
    {
        int depth = 0;
        bool inClass = false;
        for (qsizetype p = at; p < m_pattern.size(); ++p) {
            const QChar c = m_pattern[p];
            if (c == QLatin1Char('\\')) {
                ++p;
            } else if (inClass) {
                inClass = c != QLatin1Char(']');
                if (!inClass && m_pattern[at] == QLatin1Char('['))
                    return p;
            } else if (c == QLatin1Char('[')) {
                inClass = true;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0) {
                return p;
            }
        }
        return m_pattern.size();
    }

    void alternatives(qsizetype from, qsizetype to, QString& out)
    {
        QList<qsizetype> bars;
        for (qsizetype p = from; p < to; ++p) {
            const QChar c = m_pattern[p];
            if (c == QLatin1Char('\\'))
                ++p;
            else if (c == QLatin1Char('(') || c == QLatin1Char('['))
                p = closing(p);
            else if (c == QLatin1Char('|'))
                bars << p;
        }
        qsizetype pick = m_random.bounded(int(bars.size() + 1));
        if (!bars.isEmpty() && m_first >= 0) {
            pick = m_first % (bars.size() + 1);
            m_first = -1;
        }
        sequence(pick == 0 ? from : bars[pick - 1] + 1, pick == bars.size() ? to : bars[pick], out);
    }

    // The characters a class, or an escape of one, stands for.
    QString classOf(qsizetype from, qsizetype to) const
    {
        const bool negated = from < to && m_pattern[from] == QLatin1Char('^');
        QString members;
        for (qsizetype p = negated ? from + 1 : from; p < to; ++p) {
            QChar c = m_pattern[p];
            if (c == QLatin1Char('\\') && p + 1 < to) {
                members += escaped(m_pattern[++p]);
                continue;
            }
            if (p + 2 < to && m_pattern[p + 1] == QLatin1Char('-') && m_pattern[p + 2] != QLatin1Char(']')) {
                for (char16_t x = c.unicode(); x <= m_pattern[p + 2].unicode(); ++x)
                    members += QChar(x);
                p += 2;
                continue;
            }
            members += c;
        }
        if (!negated)
            return members;
        QString rest;
        for (const QChar c : QStringLiteral("abcXYZ0189._-+!#~%"))
            if (!members.contains(c))
                rest += c;
        return rest;
    }

    static QString escaped(QChar c)
    {
        switch (c.unicode()) {
        case u'd': return QStringLiteral("0123456789");
        case u'w': return QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
        case u's': return QStringLiteral(" ");
        case u'n': return QStringLiteral("\n");
        default: return QString(c);
        }
    }

    void sequence(qsizetype from, qsizetype to, QString& out)
    {
        for (qsizetype p = from; p < to;) {
            // One atom, then its quantifier.
            qsizetype end = p + 1;
            std::function<void(QString&)> atom;
            const QChar c = m_pattern[p];
            if (c == QLatin1Char('(')) {
                end = closing(p) + 1;
                const QStringView head = QStringView(m_pattern).sliced(p, std::min<qsizetype>(4, end - p));
                if (head.startsWith(u"(?<!") || head.startsWith(u"(?<=") || head.startsWith(u"(?!")
                    || head.startsWith(u"(?=")) {
                    atom = [](QString&) {};
                } else {
                    qsizetype inner = p + 1;
                    if (head.startsWith(u"(?:"))
                        inner = p + 3;
                    else if (head.startsWith(u"(?<"))
                        inner = m_pattern.indexOf(QLatin1Char('>'), p) + 1;
                    atom = [this, inner, end](QString& o) { alternatives(inner, end - 1, o); };
                }
            } else if (c == QLatin1Char('[')) {
                end = closing(p) + 1;
                const QString members = classOf(p + 1, end - 1);
                atom = [this, members](QString& o) { o += members[m_random.bounded(int(members.size()))]; };
            } else if (c == QLatin1Char('\\')) {
                end = p + 2;
                const QChar e = m_pattern[p + 1];
                if (e == QLatin1Char('b') || e == QLatin1Char('B')) {
                    atom = [](QString&) {};
                } else if (e == QLatin1Char('p')) {
                    end = m_pattern.indexOf(QLatin1Char('}'), p) + 1;
                    atom = [](QString& o) { o += QLatin1Char('a'); };
                } else {
                    const QString members = escaped(e);
                    atom = [this, members](QString& o) { o += members[m_random.bounded(int(members.size()))]; };
                }
            } else if (c == QLatin1Char('.')) {
                atom = [this](QString& o) { o += QStringLiteral("abcXYZ019-_")[m_random.bounded(11)]; };
            } else {
                atom = [c](QString& o) { o += c; };
            }
            int least = 1;
            int most = 1;
            if (end < to) {
                const QChar q = m_pattern[end];
                if (q == QLatin1Char('?')) {
                    least = 0;
                    ++end;
                } else if (q == QLatin1Char('*') || q == QLatin1Char('+')) {
                    least = q == QLatin1Char('+') ? 1 : 0;
                    most = least + 3;
                    ++end;
                } else if (q == QLatin1Char('{')) {
                    const qsizetype close = m_pattern.indexOf(QLatin1Char('}'), end);
                    const QStringList counts = m_pattern.mid(end + 1, close - end - 1).split(QLatin1Char(','));
                    least = counts.first().toInt();
                    most = counts.size() == 1 ? least : counts.last().isEmpty() ? least + 3 : counts.last().toInt();
                    end = close + 1;
                }
            }
            // A long run is drawn within 80 of its least: the samples stay lines a program writes.
            const int count = m_shortest ? least : least + m_random.bounded(std::min(most, least + 80) - least + 1);
            for (int i = 0; i < count; ++i)
                atom(out);
            p = end;
        }
    }

    const QString m_pattern;
    QRandomGenerator m_random;
    qint64 m_first;
    const bool m_shortest;
};

// A sample of a rule: the text a line writes and the secret in it, which the masked line must not keep.
struct Sample
{
    QString text;
    QString secret;
};

inline QString base64Body(int length, const QString& head)
{
    const QString letters = QStringLiteral("aZ3+bY4/cX5dW6eV7fU8gT9hS0iR1jQ2kP");
    QString body = head;
    for (int i = 0; body.size() < length; ++i)
        body += letters[(i * 7) % letters.size()];
    return body;
}

// Samples of a rule with nothing before its match, from the parts of what it names: its spellings (and, for a
// rule that ignores case, the whole match in upper case), with users and passwords of the characters real ones
// hold.
inline QList<Sample> partSamples(const Rule& rule)
{
    QList<Sample> samples;
    const QString name = QString::fromLatin1(rule.name);
    const QStringList passwords = { "ZX4qgQWqJ2", "q-8_Xz3vKp", "Zq8!x#Lp9v", "s3cr3t%40Pw" };
    const auto connections = [&](const QStringList& schemes, const QStringList& rests) {
        for (qsizetype s = 0; s < schemes.size(); ++s)
            for (qsizetype p = 0; p < passwords.size(); ++p)
                samples << Sample { schemes[s] + QStringLiteral("://svc-app:") + passwords[p] + QLatin1Char('@')
                        + rests[(s + p) % rests.size()],
                    passwords[p] };
    };
    if (name == QLatin1String("address with user information")) {
        for (const char* scheme : { "http", "https", "ftp", "ftps" })
            for (const QString& password : { QStringLiteral("ZX4qgQWqJ2"), QStringLiteral("q-8_Xz3vKp") })
                samples << Sample { QLatin1String(scheme) + QStringLiteral("://ci_bot-2:") + password
                        + QStringLiteral("@git.corp.example/acme/app.git"),
                    password };
    } else if (name == QLatin1String("code host token in an address")) {
        for (const char* scheme : { "http", "https" })
            for (const char* token : { "ZX4qgQWqJ2c81fLm", "ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv" })
                samples << Sample { QLatin1String(scheme) + QStringLiteral("://") + QLatin1String(token)
                        + QStringLiteral(":x-oauth-basic@github.com/acme/app.git"),
                    QLatin1String(token) };
    } else if (name == QLatin1String("registry token in a configuration")) {
        for (const char* token :
            { "ZX4qgQWqJ2c81f", "npm_jiyhzUEmKsOgiDToMqDOIwW7GmUF3qvE4Qud", "5d8a2c1e-7f3b-4a9d-b6e0-1c2f3a4b5c6d" })
            samples << Sample { QStringLiteral("_authToken=") + QLatin1String(token), QLatin1String(token) };
    } else if (name == QLatin1String("chat webhook")) {
        for (const char* path :
            { "TW5JLWIC3/B8Q11LAFL0P/oRi0edEYJMlMjG4Q2qQcrqTG", "T0A1B2C3D/B4E5F6G7H/x9Y8z7W6v5U4" })
            samples << Sample { QStringLiteral("https://hooks.slack.com/services/") + QLatin1String(path),
                QLatin1String(path) };
    } else if (name == QLatin1String("document store address")) {
        connections({ "mongodb", "mongodb+srv" },
            { "cluster0.corp.example/orders", "db01.corp.example:27017/orders?authSource=admin" });
    } else if (name == QLatin1String("database address")) {
        connections(
            { "mysql", "mysqlx", "jdbc:mysql" }, { "db01.corp.example:3306/crm?useSSL=true", "db01.corp.example/crm" });
    } else if (name == QLatin1String("relational database address")) {
        connections(
            { "postgres", "postgresql" }, { "pg01.corp.example:5432/app?sslmode=require", "pg01.corp.example/app" });
    } else if (name == QLatin1String("private key")) {
        const QString body = base64Body(160, QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASC"));
        const QString openssh = base64Body(160, QStringLiteral("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ"));
        for (const char* kind : { "", "RSA ", "EC ", "DSA ", "OPENSSH ", "PGP " }) {
            const QString key = QLatin1String(kind) == QLatin1String("OPENSSH ") ? openssh : body;
            const QString lines = key.left(64) + QLatin1Char('\n') + key.mid(64, 64) + QLatin1Char('\n') + key.mid(128);
            const QString label = QLatin1String(kind) + QStringLiteral("PRIVATE KEY")
                + (QLatin1String(kind) == QLatin1String("PGP ") ? QStringLiteral(" BLOCK") : QString());
            samples << Sample { QStringLiteral("-----BEGIN ") + label + QStringLiteral("-----\n") + lines
                    + QStringLiteral("\n-----END ") + label + QStringLiteral("-----"),
                key.left(64) };
            QString escapedLines = lines;
            samples << Sample { QStringLiteral("-----BEGIN ") + label + QStringLiteral("-----\\n")
                    + escapedLines.replace(QLatin1Char('\n'), QLatin1String("\\n")) + QStringLiteral("\\n-----END ")
                    + label + QStringLiteral("-----"),
                key.left(64) };
        }
    } else if (name == QLatin1String("private key header in a service account file")) {
        const QString body = base64Body(160, QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASC"));
        for (const char* kind : { "", "RSA ", "EC " })
            samples << Sample { QStringLiteral("-----BEGIN ") + QLatin1String(kind)
                    + QStringLiteral("PRIVATE KEY-----\n") + body + QStringLiteral("\n-----END ") + QLatin1String(kind)
                    + QStringLiteral("PRIVATE KEY-----\n"),
                body.left(64) };
    }
    if (QByteArray(rule.flags).contains('i')) {
        for (qsizetype i = 0, n = samples.size(); i < n; ++i)
            samples << Sample { samples[i].text.toUpper(), samples[i].secret.toUpper() };
    }
    return samples;
}

// Samples drawn from the rule's own pattern, each one the rule reports standing alone.
inline QList<Sample> drawnSamples(const Rule& rule, int count)
{
    const QRegularExpression expression = expressionOf(rule);
    QList<Sample> samples;
    for (quint32 seed = 1; samples.size() < count && seed < quint32(count) * 20; ++seed) {
        const QString text = Sampler(rule.pattern, seed).draw();
        const QRegularExpressionMatch match = expression.match(text + QLatin1Char(' '));
        if (match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == text.size()
            && reports(rule, match, text))
            samples << Sample { text, text };
    }
    return samples;
}

inline QList<Sample> samplesOf(const Rule& rule)
{
    const QList<Sample> parts = partSamples(rule);
    return parts.isEmpty() ? drawnSamples(rule, 12) : parts;
}

// What a line may put right before a secret: nothing, a blank, every ASCII letter and digit, "_" and "-",
// letters and other characters outside ASCII, a terminal's colour as programs write it (and as text, in caret
// notation, and after the C1 control), the log writer's own escapes, quotes, separators and words.
inline QStringList contextsBefore()
{
    QStringList contexts = { QString(), QStringLiteral(" ") };
    for (char c = 'a'; c <= 'z'; ++c)
        contexts << QString(QLatin1Char(c)) << QString(QLatin1Char(c)).toUpper();
    for (char c = '0'; c <= '9'; ++c)
        contexts << QString(QLatin1Char(c));
    contexts << QStringLiteral("_") << QStringLiteral("-") << QStringLiteral("--") << QStringLiteral("/")
             << QStringLiteral(".") << QStringLiteral("@");
    // Letters outside ASCII, and characters that are none.
    for (const char16_t c : { u'\u00E9', u'\u00DF', u'\u0436', u'\u03A9', u'\u5B57', u'\u00A0', u'\u200B', u'\u20AC',
             u'\u2014', u'\u00B7', u'\u00AB' })
        contexts << QString(QChar(c));
    contexts << QStringLiteral("\x1B[31m") << QStringLiteral("\\e[31m") << QStringLiteral("\\e[1;31m")
             << QStringLiteral("^[[31m") << QStringLiteral("\u009B31m") << QStringLiteral("\u009B1;32m")
             << QStringLiteral("\\x1B[31m") << QStringLiteral("\\x5C") << QStringLiteral("\\x09")
             << QStringLiteral("\\u001b[31m");
    contexts << QStringLiteral("\"") << QStringLiteral("'") << QStringLiteral("`") << QStringLiteral("=")
             << QStringLiteral(":") << QStringLiteral("url=") << QStringLiteral("\"url\":\"");
    contexts << QStringLiteral("ask") << QStringLiteral("mirror") << QStringLiteral("Connecting to ")
             << QStringLiteral("DB");
    return contexts;
}

// What may stand after it: the line's end, a word, the end of a JSON member, a bracket.
inline QStringList followers()
{
    return { QString(), QStringLiteral(" done"), QStringLiteral("\"}"), QStringLiteral(")") };
}

// Every line of the rule: each sample after each context, before each follower in turn (every follower after
// no context).
inline void forEachLine(const Rule& rule, const std::function<void(const QString& line, const Sample&)>& take)
{
    const QStringList before = contextsBefore();
    const QStringList after = followers();
    const QList<Sample> samples = samplesOf(rule);
    for (qsizetype s = 0; s < samples.size(); ++s) {
        const Sample& sample = samples[s];
        for (qsizetype c = 0; c < before.size(); ++c) {
            const QString& context = before[c];
            for (qsizetype f = 0; f < after.size(); ++f) {
                if (c > 0 && f != (c + s) % after.size())
                    continue;
                const QString& follower = after[f];
                if (rule.condition == Condition::ServiceAccountJson) {
                    // The rule reads a whole file of JSON: the context stands inside the key's string.
                    const QJsonObject file { { "type", "service_account" }, { "private_key_id", "3f1c2b9a" },
                        { "private_key", context + sample.text + follower } };
                    take(QString::fromUtf8(QJsonDocument(file).toJson(QJsonDocument::Compact)), sample);
                } else {
                    take(context + sample.text + follower, sample);
                }
            }
        }
    }
}

} // namespace ScannerPreset
