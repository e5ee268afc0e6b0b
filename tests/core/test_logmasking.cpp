// The log's masking: URLs and free text as the console, the engine and pages write them, the cheap first
// look that lets most lines pass unread, and the cost of hostile lines.
#include "core/logmasking.h"

#include "core/credentialwords.h"
#include "core/keyformats.h"
#include "core/logging.h"

#include "support/keybodies.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace {

// The pieces of the grammar by which a line names a credential and hands over its value: the names, what
// may stand between a name and its separator, the separators, and how the value is written. Every
// combination is a line the first look must let in whenever the masking would change it.
QStringList credentialNames()
{
    return { "authorization", "Authorization", "AUTHORIZATION", "proxy-authorization", "X-Authorization", "password",
        "PassWord", "access_token", "api-key", "apikey", "client secret", "Set-Cookie", "sid", "user_otp",
        "private_key", "pass\\u0077ord", "code", "state", "footprint", "passw\\u03bfrd", "pass\\x77ord",
        "pass&#119;ord", "passw%CE%BFrd", "PIN code", "API key", QStringLiteral("\u1D18\u1D00\uA731\uA731"),
        QStringLiteral("pa\u0332ss") };
}

QStringList beforeNames()
{
    return { "", "at ", "\"", "'", "{\"", "\\\"", "a&", "/", "https://h.invalid/p/", "//h/", "a\\n" };
}

QStringList betweenNameAndSeparator()
{
    return { "", " ", "  ", "\t", "\"", "'", "\\", "\\\\", "\"\"", "\\\"", "\"\\\"", "\\ ", " \\", "\" ", " \"", "%22",
        "\\u0022", "&quot;", "\"]", "\\n" };
}

QStringList separators()
{
    return { "=", ":", " = ", ": ", "%3D", "%3A", QStringLiteral("\uFF1A"), QStringLiteral("\uFF1D"), "=>", "\\u003a",
        "/", "&#61;" };
}

QStringList values()
{
    return { "SECRET1", "\"SECRET1\"", "'SECRET1'", "\\\"SECRET1\\\"", " SECRET1", "\nSECRET1", "Basic SECRET1",
        "\"Digest response=\\\"SECRET1\\\"\"", "", "('admin', 'SECRET1')", "|\n  SECRET1",
        "sk_live_xoxb-1234567890SECRET1+x://h.invalid/" };
}

QStringList afterValues()
{
    return { "", " end", "&n=1", "\"}" };
}

// The console's own road for a line: its message handler, installed while this lives, writes the log file
// and hands each line's remote record to this sink.
class ConsoleLog : public Logging::RemoteRecordSink
{
public:
    ConsoleLog()
    {
        m_previous = qInstallMessageHandler(Logging::messageHandler);
        if (Logging::currentLogFilePath().isEmpty()) {
            const QString dataPath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
            QDir().mkpath(dataPath);
            Logging::initLogFile(dataPath, nullptr);
        }
        Logging::setRemoteRecordSink(this);
    }
    ~ConsoleLog() override
    {
        Logging::setRemoteRecordSink(nullptr);
        qInstallMessageHandler(m_previous);
    }
    void feed(const QJsonObject& record) override { m_records << record; }

    bool ready() const { return !Logging::currentLogFilePath().isEmpty(); }

    // The text logged as a channel line: what the file holds after the line's prefix, and the remote
    // record's message. Empty when the line did not arrive whole.
    QStringList logged(const QString& text)
    {
        static const QLoggingCategory channel("FrontendChannelApiV2");
        Logging::flushLogFile();
        const qsizetype before = fileText().size();
        m_records.clear();
        qCInfo(channel).noquote() << text;
        Logging::flushLogFile();
        QCoreApplication::processEvents();
        const QString written = QString::fromUtf8(fileText().mid(before));
        const QString prefix = QStringLiteral("[Info][FrontendChannelApiV2]: ");
        const qsizetype at = written.indexOf(prefix);
        if (at < 0 || !written.endsWith(QLatin1String("\r\n")) || m_records.size() != 1)
            return {};
        const QString inFile = written.mid(at + prefix.size()).chopped(2);
        return { inFile, m_records.first().value(QStringLiteral("Message")).toString() };
    }

private:
    static QByteArray fileText()
    {
        QFile file(Logging::currentLogFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QtMessageHandler m_previous = nullptr;
    QList<QJsonObject> m_records;
};

// Checks a line through the console's road: neither the file nor the record holds "SECRET", and each
// kept part of the line is in both.
void checkMaskedThroughTheConsole(const QString& text, const QStringList& kept)
{
    ConsoleLog log;
    QVERIFY(log.ready());
    const QStringList logged = log.logged(text);
    QCOMPARE(logged.size(), 2);
    for (const QString& line : logged) {
        QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
        for (const QString& part : kept)
            QVERIFY2(line.contains(part), qPrintable(part + QStringLiteral(" in ") + line));
    }
}

} // namespace

class TestLogMasking : public QObject
{
    Q_OBJECT

private slots:
    void sanitizeUrlForLog_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("token any case") << "https://h.invalid/p?ToKeN=abc&x=1"
                                        << "https://h.invalid/p?ToKeN=---REDACTED---&x=1";
        QTest::newRow("names that hold a credential word") << "https://h.invalid/p?tokens=abc&topic=t"
                                                           << "https://h.invalid/p?tokens=---REDACTED---&topic=t";
        QTest::newRow("ticket, code, vrm-token") << "https://h.invalid/?ticket=1&code=2&vrm-token=3"
                                                 << "https://h.invalid/?ticket=---REDACTED---&code=---REDACTED---"
                                                    "&vrm-token=---REDACTED---";
        QTest::newRow("sign-in items") << "https://h.invalid/cb?access_token=a&id_token=b&refresh_token=c&state=d"
                                       << "https://h.invalid/cb?access_token=---REDACTED---&id_token=---REDACTED---"
                                          "&refresh_token=---REDACTED---&state=---REDACTED---";
        QTest::newRow("password") << "https://h.invalid/?user=u&password=p"
                                  << "https://h.invalid/?user=u&password=---REDACTED---";
        QTest::newRow("fragment token") << "https://h.invalid/#before aaa.bbb_1.c-c after"
                                        << "https://h.invalid/#before ---REDACTED--- after";
        QTest::newRow("fragment credential") << "https://h.invalid/cb#access_token=opaque&expires_in=3600"
                                             << "https://h.invalid/cb#access_token=---REDACTED---&expires_in=3600";
        QTest::newRow("user info removed") << "https://user:secret@h.invalid/path"
                                           << "https://h.invalid/path";
        QTest::newRow("markers stay encoded") << "https://h.invalid/#<meta>ApplicationEvent=Started</meta>"
                                              << "https://h.invalid/#%3Cmeta%3EApplicationEvent=Started%3C/meta%3E";
        QTest::newRow("nothing to mask") << "https://h.invalid/a/b?q=1#top"
                                         << "https://h.invalid/a/b?q=1#top";
        QTest::newRow("key behind an encoded &") << "https://h.invalid/?next=a%26vrm-token%3DSECRET1&x=1"
                                                 << "https://h.invalid/?next=a%26vrm-token%3D---REDACTED---&x=1";
        QTest::newRow("key behind a doubly encoded &") << "https://h.invalid/?next=a%2526code%253DSECRET1"
                                                       << "https://h.invalid/?next=a%2526code%253D---REDACTED---";
        QTest::newRow("encoded relative link") << "https://h.invalid/?next=%2Fcb%3Fx%3D1%26code%3DSECRET1"
                                               << "https://h.invalid/?next=%2Fcb%3Fx%3D1%26code%3D---REDACTED---";
        // As deep as URLs are followed into one another.
        QTest::newRow("key behind an & encoded four times")
            << "https://h.invalid/?next=a%25252526code%2525253DSECRET1"
            << "https://h.invalid/?next=a%25252526code%2525253D---REDACTED---";
    }
    void sanitizeUrlForLog()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(Utils::sanitizeUrlForLog(QUrl(url)).toDisplayString(), expected);
    }

    // Lines that the engine and pages write quote URLs in free text.
    void sanitizeTextForLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused navigation")
            << "Not allowed to load local resource: file:///x/r?vrm-token=SECRET1"
            << "Not allowed to load local resource: file:///x/r?vrm-token=---REDACTED---";
        QTest::newRow("quoted URL, sentence goes on")
            << "from frame with URL 'http://site.localhost:1/?vrm-token=SECRET1'. The frame"
            << "from frame with URL 'http://site.localhost:1/?vrm-token=---REDACTED---'. The frame";
        QTest::newRow("full stop after the URL") << "failed at http://h.invalid/?code=SECRET1."
                                                 << "failed at http://h.invalid/?code=---REDACTED---.";
        QTest::newRow("query on its own") << "search: ?vrm-token=SECRET1&tab=2"
                                          << "search: ?vrm-token=---REDACTED---&tab=2";
        QTest::newRow("user info") << "proxy http://u:SECRET1@h.invalid/p failed"
                                   << "proxy http://---REDACTED---@h.invalid/p failed";
        QTest::newRow("user info of a nested URL")
            << "go https://h.invalid/?next=https%3A%2F%2Fu%3ASECRET1%40g.invalid%2F"
            << "go https://h.invalid/?next=https%3A%2F%2F---REDACTED---%40g.invalid%2F";
        QTest::newRow("scheme cut off") << "at ://h.invalid/cb?code=SECRET1 now"
                                        << "at ://h.invalid/cb?code=---REDACTED--- now";
        QTest::newRow("encoded twice, in a path") << "e:///a/token%2536token%253DSECRET1/p;v=2"
                                                  << "e:///a/token%2536token%253D---REDACTED---;v=2";
        QTest::newRow("control character ends a URL")
            << QStringLiteral("v://u\x04i@d/?code=SECRET1") << QStringLiteral("v://u\x04i@d/?code=---REDACTED---");
        QTest::newRow("token of many parts") << "at https://h.invalid/#a1.b2.c3.d4.SECRET1 now"
                                             << "at https://h.invalid/#---REDACTED--- now";
        QTest::newRow("fragment") << "at https://h.invalid/cb#access_token=SECRET1&expires_in=1, done"
                                  << "at https://h.invalid/cb#access_token=---REDACTED---&expires_in=1, done";
        QTest::newRow("token-shaped fragment") << "at https://h.invalid/#a1.SECRET1.c3 now"
                                               << "at https://h.invalid/#---REDACTED--- now";
        QTest::newRow("encoded & inside a value") << "go https://h.invalid/?next=a%26code%3DSECRET1"
                                                  << "go https://h.invalid/?next=a%26code%3D---REDACTED---";
        QTest::newRow("separators encoded four times")
            << "go https://h.invalid/?next=a%25252526code%2525253DSECRET1 now"
            << "go https://h.invalid/?next=a%25252526code%2525253D---REDACTED--- now";
        QTest::newRow("JSON web token outside a URL") << "bearer eyJhbGciOi.eyJzdWIi.SECRET1 given"
                                                      << "bearer ---REDACTED--- given";
        QTest::newRow("JSON web token with dotted parts after it") << "at https://h.invalid/#eyJa.SECRET1..c.d now"
                                                                   << "at https://h.invalid/#---REDACTED--- now";
        QTest::newRow("two URLs") << "http://a.invalid/?code=SECRET1 -> http://b.invalid/?ticket=SECRET2"
                                  << "http://a.invalid/?code=---REDACTED--- -> http://b.invalid/?ticket=---REDACTED---";
        // Header names quoted or escaped before their separator, as a page's string literals write them.
        QTest::newRow("escaped colon after the header's name") << "Authorization\\: Basic SECRET1 sent"
                                                               << "Authorization\\: Basic ---REDACTED--- sent";
        QTest::newRow("escaped backslash after the header's name") << "authorization\\\\: SECRET1"
                                                                   << "authorization\\\\: ---REDACTED---";
        QTest::newRow("quotes after the header's name") << "\"Authorization\"\": SECRET1"
                                                        << "\"Authorization\"\": ---REDACTED---";
        QTest::newRow("escaped quote after the header's name") << "Authorization\"\\\": SECRET1"
                                                               << "Authorization\"\\\": ---REDACTED---";
        QTest::newRow("blank before the colon") << "AUTHORIZATION\\ :  Negotiate SECRET1"
                                                << "AUTHORIZATION\\ :  Negotiate ---REDACTED---";
        QTest::newRow("header as an item") << "sent authorization=Basic SECRET1&n=1"
                                           << "sent authorization=Basic ---REDACTED---&n=1";
        QTest::newRow("single-quoted header") << "{'Authorization': 'Basic SECRET1'}"
                                              << "{'Authorization': 'Basic ---REDACTED---'}";
        // The families: each masked where it stands, the rest of the line kept.
        QTest::newRow("JSON name with escaped letters") << "{\"pass\\u0077ord\":\"SECRET1\",\"n\":1}"
                                                        << "{\"pass\\u0077ord\":\"---REDACTED---\",\"n\":1}";
        QTest::newRow("escaped JSON name in a JSON string") << "\"{\\\"api\\\\u005fkey\\\":\\\"SECRET1\\\"}\""
                                                            << "\"{\\\"api\\\\u005fkey\\\":\\\"---REDACTED---\\\"}\"";
        QTest::newRow("JSON in an encoded path") << "url=https://h.invalid/a/%7B%22password%22:%22SECRET1%22%7D, type=0"
                                                 << "url=https://h.invalid/a/---REDACTED---, type=0";
        QTest::newRow("quoted name in an encoded fragment") << "at https://h.invalid/#%27token%27%3A%20SECRET1 now"
                                                            << "at https://h.invalid/#---REDACTED--- now";
        QTest::newRow("digest response") << "Authorization: Digest username=\"bob\", realm=\"r\", uri=\"/\", "
                                            "response=\"SECRET1\", qop=auth"
                                         << "Authorization: Digest username=\"bob\", realm=\"r\", uri=\"/\", "
                                            "response=\"---REDACTED---\", qop=auth";
        QTest::newRow("full-width colon")
            << QStringLiteral("password\uFF1ASECRET1 ok") << QStringLiteral("password\uFF1A---REDACTED--- ok");
        QTest::newRow("full-width equals sign")
            << QStringLiteral("access_token\uFF1DSECRET1 ok") << QStringLiteral("access_token\uFF1D---REDACTED--- ok");
        QTest::newRow("option and value") << "run --password SECRET1 --user bob"
                                          << "run --password ---REDACTED--- --user bob";
        QTest::newRow("option and quoted value") << "run --api-key \"SECRET1 two\" -v"
                                                 << "run --api-key \"---REDACTED---\" -v";
        QTest::newRow("option with equals sign") << "run --token=SECRET1 -v"
                                                 << "run --token=---REDACTED--- -v";
        QTest::newRow("option of one dash") << "run -secret SECRET1"
                                            << "run -secret ---REDACTED---";
        QTest::newRow("private key on lines") << "key:\n-----BEGIN RSA PRIVATE KEY-----\nMIIE/SECRET1+a=\nSECRET2\n"
                                                 "-----END RSA PRIVATE KEY-----\ndone"
                                              << "key:\n-----BEGIN RSA PRIVATE KEY-----\n---REDACTED---\n"
                                                 "-----END RSA PRIVATE KEY-----\ndone";
        QTest::newRow("private key on one line") << "k=\"-----BEGIN PRIVATE KEY-----\\nMIIE/SECRET1\\n-----END "
                                                    "PRIVATE KEY-----\" done"
                                                 << "k=\"-----BEGIN PRIVATE KEY-----\\n---REDACTED---\\n-----END "
                                                    "PRIVATE KEY-----\" done";
        QTest::newRow("private key cut off") << "-----BEGIN EC PRIVATE KEY----- MHcCAQEE SECRET1"
                                             << "-----BEGIN EC PRIVATE KEY----- ---REDACTED---";
        QTest::newRow("code host tokens")
            << "t ghp_SECRET1abcdefghijABCDEFGHIJ0123456789 and "
               "gho_SECRET2abcdefghijABCDEFGHIJ0123456789, ghs_SECRET3abcdefghijABCDEFGHIJ0123456"
            << "t ---REDACTED--- and ---REDACTED---, ---REDACTED---";
        QTest::newRow("fine-grained code host token") << "github_pat_11SECRET1_abcdefghijklmnopqrstuv x"
                                                      << "---REDACTED--- x";
        QTest::newRow("chat token") << "slack xoxb-1234-SECRET1-abcdef ok"
                                    << "slack ---REDACTED--- ok";
        QTest::newRow("cloud key") << "key AIzaSECRET1abcdefghijklmnopqrstuvwxyz0123"
                                   << "key ---REDACTED---";
        QTest::newRow("payment keys") << "sk_live_SECRET1abcdef0123456789 rk_live_SECRET2abcdef0123456789"
                                      << "---REDACTED--- ---REDACTED---";
        QTest::newRow("prefixes inside words") << "a_ghp_x mask_live_y footprint xoxb-1"
                                               << "a_ghp_x mask_live_y footprint xoxb-1";
        // Header maps as programs print them: the value wrapped in brackets, parentheses or braces.
        QTest::newRow("header value in brackets") << "Authorization: [Basic SECRET1]"
                                                  << "Authorization: [Basic ---REDACTED---]";
        QTest::newRow("quoted header value in brackets") << "Authorization: ['Basic SECRET1']"
                                                         << "Authorization: ['Basic ---REDACTED---']";
        QTest::newRow("header map of lists") << "{'Authorization': ['Basic SECRET1']}"
                                             << "{'Authorization': ['Basic ---REDACTED---']}";
        QTest::newRow("header value in parentheses") << "Authorization: (Basic SECRET1)"
                                                     << "Authorization: (Basic ---REDACTED---)";
        QTest::newRow("header value in braces") << "Authorization: {Basic SECRET1}"
                                                << "Authorization: {Basic ---REDACTED---}";
        QTest::newRow("proxy header value in brackets") << "Proxy-Authorization: [Negotiate SECRET1]"
                                                        << "Proxy-Authorization: [Negotiate ---REDACTED---]";
        QTest::newRow("printed header map") << "map[Authorization:[Basic SECRET1] Accept:[*/*]]"
                                            << "map[Authorization:[Basic ---REDACTED---] Accept:[*/*]]";
        QTest::newRow("JSON member escaped twice")
            << "\"x\": \"{\\\\\\\"client_secret\\\\\\\" : \\\\\\\"SECRET1\\\\\\\"}\""
            << "\"x\": \"{\\\\\\\"client_secret\\\\\\\" : \\\\\\\"---REDACTED---\\\\\\\"}\"";
        // Credential names by their word parts, in every naming style.
        QTest::newRow("environment variable") << "DB_PASS=SECRET1 DB_USER=bob"
                                              << "DB_PASS=---REDACTED--- DB_USER=bob";
        QTest::newRow("camel case") << "dbPass=SECRET1, dbUser=bob"
                                    << "dbPass=---REDACTED---, dbUser=bob";
        QTest::newRow("header of a key") << "X-Auth-Key: SECRET1"
                                         << "X-Auth-Key: ---REDACTED---";
        QTest::newRow("access key header") << "x-access-key:SECRET1"
                                           << "x-access-key:---REDACTED---";
        QTest::newRow("subscription key header") << "Ocp-Apim-Subscription-Key: SECRET1"
                                                 << "Ocp-Apim-Subscription-Key: ---REDACTED---";
        QTest::newRow("JSON members of short names")
            << "{\"user\":\"bob\",\"pass\":\"SECRET1\",\"auth\":\"SECRET2\"}"
            << "{\"user\":\"bob\",\"pass\":\"---REDACTED---\",\"auth\":\"---REDACTED---\"}";
        QTest::newRow("session cookie of a script host") << "Cookie: theme=dark; PHPSESSID=SECRET1"
                                                         << "Cookie: theme=dark; PHPSESSID=---REDACTED---";
        QTest::newRow("session cookie of a servlet host") << "JSESSIONID=SECRET1 user=bob"
                                                          << "JSESSIONID=---REDACTED--- user=bob";
        QTest::newRow("sign-in response") << "SAMLResponse=SECRET1"
                                          << "SAMLResponse=---REDACTED---";
        QTest::newRow("verification code") << "verification_code: SECRET1"
                                           << "verification_code: ---REDACTED---";
        QTest::newRow("pin") << "card pin=SECRET1"
                             << "card pin=---REDACTED---";
        QTest::newRow("signature item") << "sig=SECRET1 x-signature: SECRET2"
                                        << "sig=---REDACTED--- x-signature: ---REDACTED---";
        QTest::newRow("api key in camel case") << "{apiKey: 'SECRET1'}"
                                               << "{apiKey: '---REDACTED---'}";
        // Names read after they are normalised.
        QTest::newRow("full-width name") << QStringLiteral(
            "\uFF50\uFF41\uFF53\uFF53\uFF57\uFF4F\uFF52\uFF44=SECRET1 ok")
                                         << QStringLiteral(
                                                "\uFF50\uFF41\uFF53\uFF53\uFF57\uFF4F\uFF52\uFF44=---REDACTED--- ok");
        QTest::newRow("zero-width space in the name")
            << QStringLiteral("pass\u200Bword=SECRET1 ok") << QStringLiteral("pass\u200Bword=---REDACTED--- ok");
        QTest::newRow("soft hyphen in the name")
            << QStringLiteral("api\u00ADkey: SECRET1") << QStringLiteral("api\u00ADkey: ---REDACTED---");
        QTest::newRow("Cyrillic letters in the name") << QStringLiteral("\u0440\u0430ssword=SECRET1 ok")
                                                      << QStringLiteral("\u0440\u0430ssword=---REDACTED--- ok");
        QTest::newRow("typographic quotes") << QStringLiteral("{\u201Cpassword\u201D: \u201CSECRET1\u201D}")
                                            << QStringLiteral("{\u201Cpassword\u201D: \u201C---REDACTED---\u201D}");
        QTest::newRow("quotes as an entity") << "{&quot;token&quot;:&quot;SECRET1&quot;}"
                                             << "{&quot;token&quot;:&quot;---REDACTED---&quot;}";
        QTest::newRow("line break before the separator") << "password\n: SECRET1"
                                                         << "password\n: ---REDACTED---";
        // Keys by their published formats, wherever they stand.
        QTest::newRow("cloud access key ids") << "ids AKIAABCDEFGHIJKLMNOP and ASIAABCDEFGHIJKLMNOP."
                                              << "ids ---REDACTED--- and ---REDACTED---.";
        QTest::newRow("code host token") << "t=glpat-SECRET1abcdefghijklmn"
                                         << "t=---REDACTED---";
        QTest::newRow("package registry token") << "npm_SECRET1abcdefghijklmnopqrstuvwxyz0123 set"
                                                << "---REDACTED--- set";
        QTest::newRow("model service keys") << "sk-SECRET1abcdefghijklmnopqrstuv sk-proj-SECRET2abcdefghijklmnop_-x"
                                            << "---REDACTED--- ---REDACTED---";
        QTest::newRow("model hub token") << "hf_SECRET1abcdefghijklmnopqrstuvwxyz"
                                         << "---REDACTED---";
        QTest::newRow("chat app token") << "xapp-1-A0SECRET1-1234567890-abcdef0123"
                                        << "---REDACTED---";
        QTest::newRow("chat webhook") << "post to https://hooks.slack.com/services/T000/B000/SECRET1 failed"
                                      << "post to https://hooks.slack.com/services/---REDACTED--- failed";
        QTest::newRow("webhook without a scheme") << "hook discord.com/api/webhooks/123/SECRET1?wait=true"
                                                  << "hook discord.com/api/webhooks/---REDACTED---?wait=true";
        QTest::newRow("bot address") << "GET https://api.telegram.org/bot123:SECRET1/sendMessage"
                                     << "GET https://api.telegram.org/bot---REDACTED---/sendMessage";
        QTest::newRow("web token, header with blanks")
            << "t eyAiYWxnIjogIkhTMjU2IiwgInR5cCI6ICJKV1QiIH0.eyJzdWIiOiIxIn0.SECRET1 end"
            << "t ---REDACTED--- end";
        QTest::newRow("web token, header with line breaks") << "t ewogICJhbGciOiAiUlMyNTYiCn0.eyJzdWIiOiIxIn0.SECRET1"
                                                            << "t ---REDACTED---";
        QTest::newRow("key file of a terminal program")
            << "PuTTY-User-Key-File-3: ssh-ed25519\nPublic-Lines: 1\nAAAAC3Nz\nPrivate-Lines: 1\nSECRET1AAAA\n"
               "Private-MAC: 0a1b"
            << "PuTTY-User-Key-File-3: ssh-ed25519\nPublic-Lines: 1\nAAAAC3Nz\nPrivate-Lines: 1\n---REDACTED---\n"
               "Private-MAC: 0a1b";
        QTest::newRow("SSH2 private key")
            << "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nP2/SECRET1\n---- END SSH2 "
               "ENCRYPTED PRIVATE KEY ----"
            << "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n---REDACTED---\n---- END SSH2 "
               "ENCRYPTED PRIVATE KEY ----";
        // Command lines, configuration lines and prose.
        QTest::newRow("transfer tool's user") << "curl -u bob:SECRET1 https://h.invalid/"
                                              << "curl -u bob:---REDACTED--- https://h.invalid/";
        QTest::newRow("database client's password") << "mysql -uroot -pSECRET1 shop"
                                                    << "mysql -uroot -p---REDACTED--- shop";
        QTest::newRow(".netrc line") << "machine h.invalid login bob password SECRET1"
                                     << "machine h.invalid login bob password ---REDACTED---";
        QTest::newRow("value in backticks") << "use the token `SECRET1` to sign in"
                                            << "use the token `---REDACTED---` to sign in";
        QTest::newRow("the password is") << "the password is SECRET1."
                                         << "the password is ---REDACTED---.";
        QTest::newRow("two words and is") << "Your API key is: SECRET1"
                                          << "Your API key is: ---REDACTED---";
        // Faults that no row caught.
        QTest::newRow("restricted payment key alone") << "rk_live_SECRET1abcdef0123456789"
                                                      << "---REDACTED---";
        QTest::newRow("small colon") << QStringLiteral("password\uFE55SECRET1 ok")
                                     << QStringLiteral("password\uFE55---REDACTED--- ok");
        QTest::newRow("small equals sign")
            << QStringLiteral("token\uFE66SECRET1 ok") << QStringLiteral("token\uFE66---REDACTED--- ok");
        QTest::newRow("digest response, capitalised")
            << "Authorization: Digest Username=\"bob\", Response=\"SECRET1\", RESPONSE=SECRET2"
            << "Authorization: Digest Username=\"bob\", Response=\"---REDACTED---\", RESPONSE=---REDACTED---";
        QTest::newRow("JSON encoded twice in a path")
            << "at https://h.invalid/p/%257B%2522password%2522%253A%2522SECRET1%2522%257D now"
            << "at https://h.invalid/p/---REDACTED--- now";
        QTest::newRow("masked once stays") << "url=https://h.invalid/?code=---REDACTED---, type=1"
                                           << "url=https://h.invalid/?code=---REDACTED---, type=1";
        QTest::newRow("no URL") << "Are you sure? sessionId=abc"
                                << "Are you sure? sessionId=abc";
        // Lines the console writes all the time: the cheap look finds nothing to mask in them.
        QTest::newRow("session state") << "Session state changed: session=5 state=Connected peer=ws-042"
                                       << "Session state changed: session=5 state=Connected peer=ws-042";
        QTest::newRow("channel event") << "dispatchEvent: detail=QJsonObject({\"app\":\"a1\",\"properties\":"
                                          "{\"rcAreaRect\":{\"h\":720,\"w\":1280}},\"type\":\"app-properties\"}); done"
                                       << "dispatchEvent: detail=QJsonObject({\"app\":\"a1\",\"properties\":"
                                          "{\"rcAreaRect\":{\"h\":720,\"w\":1280}},\"type\":\"app-properties\"}); done";
    }
    void sanitizeTextForLog()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Utils::sanitizeTextForLog(text), expected);
        // Masked once, a line is masked for good: a second pass changes nothing.
        QCOMPARE(Utils::sanitizeTextForLog(expected), expected);
        // The first cheap look lets no line with a secret pass unread.
        if (text != expected)
            QVERIFY(Utils::mayHoldSecret(text));
    }

    // Lines that hold the word parts of credentials' names and no secret stay as they were written.
    void ordinaryLinesStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* line : { "keyboard layout changed", "passed: 3 of 3", "session 4711 started", "token count 3",
                 "Session state changed: session=5 state=Connected key=F5", "primary key: id", "error code: 42",
                 "author: bob", "pinned: true", "sidebar: open", "bypass: true", "passenger count: 2",
                 "the password is incorrect", "Token is expired.", "password changed", "sk-learn 1.2",
                 "Upload aborted, no API key is configured", "triggerSessionAction: sessionId=S1, action=ZoomIn",
                 "Window geometry restored 1280x800 at 0,0 on screen 0", "hotkey: F5", "keys: 3" })
            QTest::newRow(line) << QString::fromLatin1(line);
        QTest::newRow("Cyrillic prose") << QStringLiteral("\u0441\u0435\u0441\u0441\u0438\u044F: 5");
    }
    void ordinaryLinesStayWhole()
    {
        QFETCH(QString, text);
        QCOMPARE(Utils::sanitizeTextForLog(text), text);
        QCOMPARE(Utils::maskSecrets(text), text);
    }

    // JSON in a JSON string in a JSON message, to any depth: every depth's escapes are read and the value
    // is masked, with its quotes and their escapes kept.
    void jsonEscapedToAnyDepth_data()
    {
        QTest::addColumn<int>("depth");
        for (int depth = 1; depth <= 6; ++depth)
            QTest::addRow("depth %d", depth) << depth;
    }
    void jsonEscapedToAnyDepth()
    {
        QFETCH(int, depth);
        QString text = QStringLiteral(R"({"client_secret" : "SECRET1", "n": 1})");
        for (int level = 0; level < depth; ++level)
            text = QString::fromUtf8(QJsonDocument(QJsonObject { { "x", text } }).toJson(QJsonDocument::Compact));
        QString expected = text;
        expected.replace(QLatin1String("SECRET1"), QLatin1String("---REDACTED---"));
        QCOMPARE(Utils::sanitizeTextForLog(text), expected);
    }

    // The cheap first look: the console's everyday lines pass without the masking's work; a line
    // that may hold a secret never does.
    void cheapFirstLook_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mayHoldSecret");
        QTest::newRow("session state") << "Session state changed: session=5 state=Connected peer=ws-042" << false;
        QTest::newRow("channel event") << "dispatchEvent: detail=QJsonObject({\"app\":\"a1\",\"properties\":"
                                          "{\"rcAreaRect\":{\"h\":720,\"w\":1280}},\"type\":\"app-properties\"})"
                                       << false;
        QTest::newRow("a word holding a short name") << "footprint: 3, spinner=on" << false;
        QTest::newRow("query name with a separator") << "state=v1&x=2" << true;
        QTest::newRow("JSON credential") << "{\"type\":\"x\",\"refresh_token\" : \"v\"}" << true;
        QTest::newRow("escaped JSON credential") << "\"{\\\"password\\\":\\\"v\\\"}\"" << true;
        QTest::newRow("XML credential") << "<otp>123456</otp>" << true;
        QTest::newRow("path segment") << "GET /token/v" << true;
        QTest::newRow("authority") << "at //u:p@h" << true;
        // An address is read as any text unless it holds what only the address passes mask.
        QTest::newRow("plain address") << "open-link: https://help.example.com/article/42 opened" << false;
        QTest::newRow("address with user information") << "at https://u:p@h.invalid/x" << true;
        QTest::newRow("address with a loose item name in its path") << "see https://h.invalid/cb/code=v" << true;
        QTest::newRow("address with a fragment") << "see https://h.invalid/cb#a.b.c" << true;
        QTest::newRow("address with a form blank") << "see https://h.invalid/a/x=the+password+is+v" << true;
        QTest::newRow("address with its key in the path") << "see https://h.invalid/token/v" << true;
        QTest::newRow("bearer") << "sent BeArEr v" << true;
        QTest::newRow("web token") << "x eyJhbGciOi.eyJzdWIi.c2ln" << true;
    }
    void cheapFirstLook()
    {
        QFETCH(QString, text);
        QFETCH(bool, mayHoldSecret);
        QCOMPARE(Utils::mayHoldSecret(text), mayHoldSecret);
        if (!mayHoldSecret)
            QCOMPARE(Utils::sanitizeTextForLog(text), text);
        else
            QVERIFY(Utils::sanitizeTextForLog(text) != text);
    }

    // A page writes what it likes: no shape of a long line makes the masking's cost grow faster than
    // its length. The bound is far above what a loaded machine needs and far below what a cost that
    // grows with the square of the length takes (well over a minute for the first row).
    void maskingCostStaysLinear_data()
    {
        QTest::addColumn<QString>("text");
        constexpr int n = 400000;
        const auto repeated = [](const char* part, int count) { return QString::fromLatin1(part).repeated(count); };
        QTest::newRow("letters, then a query") << QString(n, QLatin1Char('a')) + QStringLiteral("?x=1");
        QTest::newRow("letters, then an address") << QString(n, QLatin1Char('a')) + QStringLiteral("://h/?x=1");
        QTest::newRow("token starts") << repeated("eyJ", n / 3);
        QTest::newRow("a long dotted run") << QStringLiteral("http://h/#") + QString(n, QLatin1Char('a')) + ".b";
        QTest::newRow("many short parts") << QStringLiteral("http://h/#") + repeated("a.", n / 2);
        QTest::newRow("addresses") << repeated("a://", n / 4);
        QTest::newRow("nested addresses") << QStringLiteral("http://h/?") + repeated("a%3A%2F%2F", n / 10);
        QTest::newRow("escapes") << QStringLiteral("http://h/?") + repeated("%25", n / 3);
        QTest::newRow("items") << repeated("a=", n / 2);
        QTest::newRow("items of a query name") << repeated("code=", n / 5);
        QTest::newRow("encoded items") << repeated("a%3D", n / 4);
        QTest::newRow("JSON names") << repeated("\"a\":", n / 4);
        QTest::newRow("bearer") << repeated("bearer ", n / 7);
        QTest::newRow("authorities without a scheme") << repeated("//a@", n / 4);
    }
    void maskingCostStaysLinear()
    {
        QFETCH(QString, text);
        // A shape that made the masking go over the text again and again would hold this row until the
        // test's watchdog ends it; what each shape costs is measured by the masking's cost test and bench.
        const QString masked = Utils::sanitizeTextForLog(text);
        QVERIFY(!masked.isEmpty());
    }

    // A JSON member's bare value ends at a comma and a free-text item's value at "&": on a line that
    // alternates them, each reading's mask swallows the mark that ended the other's value, and the next
    // reading masks one piece more. A line still changing after four readings is masked whole.
    void lineStillChangingAfterFourReadingsIsMaskedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("values ended by alternating marks")
            << "sent \"pwd\":SECRET1&SECRET2,SECRET3&SECRET4,SECRET5&SECRET6,SECRET7&SECRET8,SECRET9 done";
        QTest::newRow("found by a search") << "\"pwd\":&,\\;,\\&,?;,SECRET1@";
    }
    void lineStillChangingAfterFourReadingsIsMaskedWhole()
    {
        QFETCH(QString, text);
        QVERIFY(Utils::mayHoldSecret(text));
        QCOMPARE(Utils::sanitizeTextForLog(text), QStringLiteral("---REDACTED---"));
    }

    // The first look is a look for what the masking reads: no line that the masking changes passes it
    // unread, whichever way the line spells a credential's name, its separator and its value.
    void firstLookSeesWhatTheMaskingMasks()
    {
        qsizetype lines = 0;
        qsizetype masked = 0;
        QStringList passed;
        qsizetype passedCount = 0;
        for (const QString& before : beforeNames()) {
            for (const QString& name : credentialNames()) {
                for (const QString& between : betweenNameAndSeparator()) {
                    for (const QString& separator : separators()) {
                        const QString head = before + name + between + separator;
                        for (const QString& value : values()) {
                            for (const QString& after : afterValues()) {
                                const QString line = head + value + after;
                                ++lines;
                                if (Utils::maskSecrets(line) == line)
                                    continue;
                                ++masked;
                                if (Utils::mayHoldSecret(line))
                                    continue;
                                if (++passedCount <= 20)
                                    passed << line;
                            }
                        }
                    }
                }
            }
        }
        qInfo().noquote() << lines << "lines," << masked << "masked";
        QVERIFY2(passed.isEmpty(),
            qPrintable(QStringLiteral("%1 masked lines passed the first look, among them:\n").arg(passedCount)
                + passed.join(QLatin1Char('\n'))));
        // The grammar reaches the masking: most of its lines hold a credential it masks.
        QVERIFY(masked > lines / 10);
    }

    // The readers that took the wrong character for the value, through the console's handler, file and
    // remote record: a value that opens with a bracket or a YAML block indicator, a value in escaped quotes,
    // a name written as escapes, a two-word name, and the names the table spells in other ways.
    void readersTakeTheWholeValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a client's auth tuple")
            << "get(url, auth=('admin', 'SECRET1')) sent" << QStringList { "get(url, auth=(", ")) sent" };
        // Both sides of the bracket hold the mark: a reading that ends at the bracket leaves the second.
        QTest::newRow("a tuple with a bracket in a string")
            << "auth=('admin', 'SECRET1)SECRET2') next=1" << QStringList { "auth=(", ") next=1" };
        QTest::newRow("a list in a JSON member")
            << "{\"auth\": [\"admin\", \"SECRET1\"], \"n\": 1}" << QStringList { "{\"auth\": [", "], \"n\": 1}" };
        QTest::newRow("a quoted name and a tuple")
            << "{'password': ('SECRET1', 'SECRET2')}" << QStringList { "{'password': (", ")}" };
        QTest::newRow("a YAML block") << "private_key: |\n  MIIEvQIBADANSECRET1\n  SECRET2\nnext: 1"
                                      << QStringList { "private_key: |\n  ", "\nnext: 1" };
        QTest::newRow("a folded YAML block, indented") << "db:\n  password: >-\n    SECRET1\n\n    SECRET2\n  user: bob"
                                                       << QStringList { "db:\n  password: >-\n    ", "\n  user: bob" };
        QTest::newRow("escaped quotes after a colon") << "sent {\\\"text\\\":\\\"Pass:\\\\\\\"SECRET1\\\\\\\"\\\"}"
                                                      << QStringList { "Pass:\\\\\\\"", "\\\\\\\"\\\"}" };
        QTest::newRow("escaped quotes after an equals sign")
            << "oauth_token=\\\"SECRET1\\\" done" << QStringList { "oauth_token=\\\"", "\\\" done" };
        QTest::newRow("quotes escaped once")
            << "token=\\\"SECRET1\\\" user=\\\"bob\\\"" << QStringList { "token=\\\"", "\\\" user=\\\"bob\\\"" };
        QTest::newRow("escaped quotes after an option")
            << "run --password \\\"SECRET1\\\" -v" << QStringList { "run --password \\\"", "\\\" -v" };
        QTest::newRow("escaped quotes in prose")
            << "the password is \\\"SECRET1\\\"." << QStringList { "the password is \\\"", "\\\"." };
        QTest::newRow("a lookalike written as a JSON escape")
            << "passw\\u03bfrd=SECRET1 ok" << QStringList { "passw\\u03bfrd=", " ok" };
        QTest::newRow("a lookalike's UTF-8 percent-encoded")
            << "passw%CE%BFrd=SECRET1 ok" << QStringList { "passw%CE%BFrd=", " ok" };
        QTest::newRow("a mathematical letter as escaped surrogates")
            << "{\"\\ud835\\udc29assword\": \"SECRET1\"}" << QStringList { "\\ud835\\udc29assword\": \"", "\"}" };
        QTest::newRow("a letter as a hexadecimal escape")
            << "pass\\x77ord=SECRET1 ok" << QStringList { "pass\\x77ord=", " ok" };
        QTest::newRow("a letter as a character reference")
            << "pass&#119;ord: SECRET1, api&#x5F;key=SECRET2 ok"
            << QStringList { "pass&#119;ord: ", ", api&#x5F;key=", " ok" };
        QTest::newRow("pin as the first word")
            << "pin_code=SECRET1 PIN code: SECRET2 ok" << QStringList { "pin_code=", " PIN code: ", " ok" };
        QTest::newRow("two-word names before a separator")
            << "API key: SECRET1, verification code = SECRET2 ok"
            << QStringList { "API key: ", ", verification code = ", " ok" };
        QTest::newRow("a chat key after a payment key's prefix, before an address")
            << "at sk_live_xoxb-1234567890SECRET1+x://h.invalid/ ok"
            << QStringList { "at sk_live_", "//h.invalid/ ok" };
        QTest::newRow("small capitals") << QStringLiteral("\u1D18\u1D00\uA731\uA731\u1D21\u1D0F\u0280\u1D05=SECRET1 ok")
                                        << QStringList { QStringLiteral(
                                                             "\u1D18\u1D00\uA731\uA731\u1D21\u1D0F\u0280\u1D05="),
                                               " ok" };
        QTest::newRow("combining marks") << QStringLiteral("pa\u0332s\u0332sword=SECRET1 t\u00F3ken: SECRET2 ok")
                                         << QStringList { QStringLiteral("pa\u0332s\u0332sword="),
                                                QStringLiteral(" t\u00F3ken: "), " ok" };
        // Spellings that every test passed with when the masking was made to miss them.
        QTest::newRow("the plural of a qualified noun")
            << "api_keys=SECRET1 apiKeys: SECRET2 ok" << QStringList { "api_keys=", " apiKeys: ", " ok" };
        QTest::newRow("a database client other than the first")
            << "mariadb -uroot -pSECRET1 shop" << QStringList { "mariadb -uroot -p", " shop" };
        QTest::newRow("a .netrc line without a login")
            << "machine h.invalid password SECRET1" << QStringList { "machine h.invalid password " };
        QTest::newRow("a look-alike capital letter in a name")
            << QStringLiteral("db\u0420ass=SECRET1 ok") << QStringList { QStringLiteral("db\u0420ass="), " ok" };
        // Punctuation inside an unquoted value is part of it; what closes the item's quotes or tag, a blank and
        // a query's fragment still end it.
        QTest::newRow("a '#' inside a value and one that begins it")
            << "password=ab#SECRET1 ansible_become_pass=#SECRET2 ok"
            << QStringList { "password=", " ansible_become_pass=", " ok" };
        QTest::newRow("a quote, angle brackets and a backtick inside a value")
            << "password=ab\"SECRET1 secret=ab>SECRET2 passwd=ab`SECRET3 api_key=ab'SECRET4 token=ab<SECRET5 ok"
            << QStringList { "password=", " secret=", " passwd=", " api_key=", " token=", " ok" };
        QTest::newRow("an item in quotes, a list and a tag")
            << "[\"--user=bob\",\"--password=SECRET1\"] '--token=SECRET2', <p>secret=SECRET3</p> ok"
            << QStringList { "[\"--user=bob\",\"--password=", "\"] '--token=", "', <p>secret=", "</p> ok" };
        QTest::newRow("a fragment after a query's or a path's item")
            << "see https://h.invalid/cb?code=SECRET1#section and https://h.invalid/a/password=SECRET2#frag now"
            << QStringList { "?code=", "#section and https://h.invalid/a/password=", "#frag now" };
        // Values written over lines, and the wrappers round a value.
        QTest::newRow("a tuple over lines")
            << "auth=(\n  'admin',\n  'SECRET1'\n)\nsent" << QStringList { "auth=(", ")\nsent" };
        QTest::newRow("a YAML block after a comment")
            << "password: | # set by ops\n  SECRET1\n  SECRET2\nnext: 1"
            << QStringList { "password: | # set by ops\n  ", "\nnext: 1" };
        QTest::newRow("a YAML tag and an anchor")
            << "password: !!str SECRET1\ntoken: &tk SECRET2\nnext: 1"
            << QStringList { "password: ", "\ntoken: ", "\nnext: 1" };
        QTest::newRow("a CDATA section as an element's text")
            << "<password><![CDATA[SECRET1]]></password> ok" << QStringList { "<password><![CDATA[", "]]></password> ok" };
        QTest::newRow("TOML's multi-line strings")
            << "password = \"\"\"SECRET1\nSECRET2\"\"\"\ntoken = '''SECRET3'''\nnext = 1"
            << QStringList { "password = \"\"\"", "\"\"\"\ntoken = '''", "'''\nnext = 1" };
        // Beside the rows made from the table of qualified nouns: names as programs write them.
        QTest::newRow("qualified nouns as programs write them")
            << "STORAGE_ACCOUNT_KEY=SECRET1 X-Api-Key: SECRET2, ssh_key=SECRET3 LICENSE_KEY=SECRET4 webhookKey: "
               "SECRET5 consumer key = SECRET6 SMS_CODE=SECRET7 ok"
            << QStringList { "STORAGE_ACCOUNT_KEY=", " X-Api-Key: ", ", ssh_key=", " LICENSE_KEY=", " webhookKey: ",
                   " consumer key = ", " SMS_CODE=", " ok" };
    }
    void readersTakeTheWholeValue()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // Lines that write their blanks, line breaks, separators, quotes and element brackets as escapes, as JSON
    // encoders and scripts write them: each escape is read as the character it stands for, so that a key after
    // an escaped line break starts a word, a name after one is a name, and a separator or a bracket written
    // as an escape ends the name before it. The names written in the two spellings of a character's code too.
    void escapedMarksAreRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a token after escaped line breaks")
            << "{\"msg\":\"step 3 done\\nghp_SECRET1aB3cD4eF5gaB3cD4eF5gaB3c\\nstep 4\"}"
            << QStringList { "{\"msg\":\"step 3 done\\n---REDACTED---\\nstep 4\"}" };
        QTest::newRow("keys after an escaped tab")
            << "{\"env\":\"GITLAB_TOKEN\\tglpat-SECRET1aB3_cD4-eFaB3\\tSTRIPE\\tsk_live_SECRET1aB3cD4eF5g\"}"
            << QStringList { "GITLAB_TOKEN\\t---REDACTED---\\tSTRIPE\\t---REDACTED---\"}" };
        QTest::newRow("keys after escaped carriage returns and line breaks")
            << "{\"out\":\"slack: ok\\r\\nxoxb-SECRET1-1234-aB3cD4\\r\\nAKIASECRET1234567890\\r\\nya29.SECRET1aB3_cD4-eFaB3_cD4-eFaB3_\\r\\n\"}"
            << QStringList {
                   "{\"out\":\"slack: ok\\r\\n---REDACTED---\\r\\n---REDACTED---\\r\\n---REDACTED---\\r\\n\"}" };
        QTest::newRow("keys that start with the escape's letter")
            << "{\"log\":\"generated:\\nAGE-SECRET-KEY-1AB3CD4EF5GAB3CD4EF5GAB3CD4EF5GAB3CD4EF5GAB3CD4EF5GA\\nnpm_SECRET1aB3cD4eF5gaB3cD4eF5gaB3cD4eF5g\\tdone\"}"
            << QStringList { "{\"log\":\"generated:\\n---REDACTED---\\n---REDACTED---\\tdone\"}" };
        QTest::newRow("a JSON member written over escaped line breaks")
            << "{\"payload\":\"{\\n  \\\"password\\\"\\n  : \\\"SECRET1\\\"\\n}\"}"
            << QStringList { "{\"payload\":\"{\\n  \\\"password\\\"\\n  : \\\"", "\\\"\\n}\"}" };
        QTest::newRow("a name after an escaped line break, its value in the escaped ones")
            << "{\"msg\":\"cookie set\\nsid=SECRET1\\nuser=bob\"}"
            << QStringList { "{\"msg\":\"cookie set\\nsid=", "user=bob\"}" };
        QTest::newRow("escaped tabs round a separator")
            << "{\"config\":\"[db]\\n\\tpassword\\t=\\tSECRET1\\n\\tuser\\t=\\tbob\"}"
            << QStringList { "{\"config\":\"[db]\\n\\tpassword\\t=\\t---REDACTED---\\n\\tuser\\t=\\tbob\"}" };
        QTest::newRow("an escaped line break before the separator")
            << "{\"msg\":\"password\\r\\n: SECRET1\"}" << QStringList { "{\"msg\":\"password\\r\\n: ---REDACTED---\"}" };
        QTest::newRow("a client and a statement after escaped line breaks")
            << "{\"script\":\"set -e\\ndocker login -u ci -p SECRET1 registry.invalid\\nCREATE USER app\\nIDENTIFIED BY "
               "'SECRET2';\"}"
            << QStringList { "{\"script\":\"set -e\\ndocker login -u ci -p ---REDACTED--- registry.invalid\\nCREATE USER "
                             "app\\nIDENTIFIED BY '---REDACTED---';\"}" };
        QTest::newRow("an escaped equals sign")
            << "{\"form\":\"user=bob\\u0026password\\u003dSECRET1\"}"
            << QStringList { "{\"form\":\"user=bob\\u0026password\\u003d---REDACTED---\"}" };
        QTest::newRow("an equals sign as a character reference")
            << "<input value=\"password&#61;SECRET1\"> <input value=\"api_key&#x3D;SECRET2\">"
            << QStringList { "<input value=\"password&#61;---REDACTED---\"> <input value=\"api_key&#x3D;---REDACTED---\">" };
        QTest::newRow("escaped quotes and colon")
            << "sent {\"password\\u0022\\u003a\\u0022SECRET1\"} ok"
            << QStringList { "sent {\"password\\u0022\\u003a\\u0022---REDACTED---\"} ok" };
        QTest::newRow("an element written with escaped brackets")
            << "{\"body\":\"\\u003cpassword\\u003eSECRET1\\u003c/password\\u003e\"}"
            << QStringList { "{\"body\":\"\\u003cpassword\\u003e---REDACTED---\\u003c/password\\u003e\"}" };
        QTest::newRow("a letter by its code in eight digits")
            << "print(\"\\U00000070assword=SECRET1\") ok" << QStringList { "print(\"\\U00000070assword=", "\") ok" };
        QTest::newRow("a letter by its code in braces")
            << "{ \"pass\\u{77}ord\": \"SECRET1\" } ok" << QStringList { "{ \"pass\\u{77}ord\": \"", "\" } ok" };
        // An escaped tab or line break ends an unquoted value in every reader, as the character does; one after
        // an escaped backslash is no escape of its own.
        QTest::newRow("an item's value before an escaped tab")
            << "{\"log\":\"password=SECRET1\\tuser=bob\"}"
            << QStringList { "{\"log\":\"password=---REDACTED---\\tuser=bob\"}" };
        QTest::newRow("an option's value before an escaped line break")
            << "{\"cmd\":\"run --password SECRET1\\nnext\"}"
            << QStringList { "{\"cmd\":\"run --password ---REDACTED---\\nnext\"}" };
        QTest::newRow("a value in prose before an escaped carriage return")
            << "{\"msg\":\"the password is SECRET1\\r\\nnext\"}"
            << QStringList { "{\"msg\":\"the password is ---REDACTED---\\r\\nnext\"}" };
        QTest::newRow("a record's bare value before an escaped line break")
            << "{\"msg\":\"name=password value=SECRET1\\nnext\"}"
            << QStringList { "{\"msg\":\"name=password value=---REDACTED---\\nnext\"}" };
        QTest::newRow("a statement's bare password before an escaped line break")
            << "{\"sql\":\"ALTER USER bob IDENTIFIED BY SECRET1\\nnext\"}"
            << QStringList { "{\"sql\":\"ALTER USER bob IDENTIFIED BY ---REDACTED---\\nnext\"}" };
        QTest::newRow("clients' words before escaped tabs and line breaks")
            << "{\"sh\":\"docker login -u ci -p SECRET1\\nsqlplus system/SECRET2\\tmysql -uroot -pSECRET3\\nnext\"}"
            << QStringList {
                   "{\"sh\":\"docker login -u ci -p ---REDACTED---\\nsqlplus system/---REDACTED---\\tmysql -uroot "
                   "-p---REDACTED---\\nnext\"}"
               };
        QTest::newRow("a header's credential and a path's token before escaped line breaks")
            << "{\"msg\":\"Authorization: Bearer SECRET1\\nGET /reset-password/SECRET2\\nnext\"}"
            << QStringList {
                   "{\"msg\":\"Authorization: Bearer ---REDACTED---\\nGET /reset-password/---REDACTED---\\nnext\"}"
               };
        QTest::newRow("a prompt's answer on its line before an escaped line break")
            << "{\"m\":\"[sudo] password for bob: SECRET1\\nok\"}"
            << QStringList { "{\"m\":\"[sudo] password for bob: ---REDACTED---\\nok\"}" };
        QTest::newRow("an escaped backslash before a t or an n")
            << "{\"cfg\":\"password=Ab\\\\nSECRET1 token=C:\\\\temp\\\\SECRET2 ok\"}"
            << QStringList { "{\"cfg\":\"password=---REDACTED--- token=---REDACTED--- ok\"}" };
    }
    void escapedMarksAreRead()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // The clients of the families' table as command lines and argument lists write them: by a path, with
    // ".exe", in capitals, with options before the subcommand, as a list's items, under a container manifest's
    // command.
    void clientsAsTheyAreWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a path and a global option")
            << "+ /usr/bin/docker --config /etc/ci login -u ci -p SECRET1 registry.h.invalid"
            << QStringList { "+ /usr/bin/docker --config /etc/ci login -u ci -p ", " registry.h.invalid" };
        QTest::newRow("a program with .exe before its subcommand")
            << "C:\\ci> docker.exe login -u ci -p SECRET1 registry.h.invalid"
            << QStringList { "docker.exe login -u ci -p ", " registry.h.invalid" };
        QTest::newRow("a program with .exe") << "PsExec64.exe \\\\h.invalid -u bob -p SECRET1 cmd.exe"
                                             << QStringList { "PsExec64.exe \\\\h.invalid -u bob -p ", " cmd.exe" };
        QTest::newRow("a slashed password after .exe") << "sqlplus.exe system/SECRET1@orcl @setup.sql"
                                                       << QStringList { "sqlplus.exe system/", "@orcl @setup.sql" };
        QTest::newRow("capitals") << "DOCKER LOGIN -U CI -P SECRET1 REGISTRY.H.INVALID"
                                  << QStringList { "DOCKER LOGIN -U CI -P ", " REGISTRY.H.INVALID" };
        QTest::newRow("a script's argument list")
            << "subprocess.run(['sshpass', '-p', 'SECRET1', 'ssh', 'bob@h.invalid'])"
            << QStringList { "subprocess.run(['sshpass', '-p', '", "', 'ssh', 'bob@h.invalid'])" };
        QTest::newRow("a JSON argument list")
            << "spawn {\"argv\":[\"docker\",\"login\",\"-p\",\"SECRET1\",\"r.invalid\"]}"
            << QStringList { "[\"docker\",\"login\",\"-p\",\"", "\",\"r.invalid\"]}" };
        QTest::newRow("an argument list in a JSON string")
            << "{\"msg\":\"exec [\\\"docker\\\", \\\"login\\\", \\\"-p\\\", \\\"SECRET1\\\"]\"}"
            << QStringList { "\\\"-p\\\", \\\"", "\\\"]\"}" };
        QTest::newRow("a container manifest's command and args")
            << "containers:\n- name: push\n  command: [\"docker\"]\n  args: [\"login\", \"-u\", \"ci\", \"-p\", "
               "\"SECRET1\", \"r.invalid\"]"
            << QStringList { "args: [\"login\", \"-u\", \"ci\", \"-p\", \"", "\", \"r.invalid\"]" };
    }
    void clientsAsTheyAreWritten()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // An address as a frame's message quotes it: a key's body with its base64 punctuation escaped is read
    // whole, and a client's command line written with escaped blanks is masked where its password stands.
    void addressesReadWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a chat cookie's escaped slash")
            << "url=https://h.invalid/api/auth?d=xoxd-Yi8fHt2KqW9zR0aLm4vTc%2BSECRET1%2FpQ%3D%3D&team=T1, type=0"
            << QStringList { "url=https://h.invalid/api/auth?d=", "&team=T1, type=0" };
        QTest::newRow("a token's escaped equals sign")
            << QStringLiteral("url=https://h.invalid/wiki/rest?t=ATATT3xFfGF0")
                + QStringLiteral("T1oNvK8cY2bM4qW7").repeated(7) + QStringLiteral("%3DSECRET1A&v=2, type=0")
            << QStringList { "url=https://h.invalid/wiki/rest?t=", "&v=2, type=0" };
        QTest::newRow("a client's option behind escaped blanks")
            << "url=https://h.invalid/run?cmd=7z%20x%20backup.7z%20-pSECRET1%20-o/tmp&n=1, type=0"
            << QStringList { "?cmd=7z%20x%20backup.7z%20-p", "%20-o/tmp&n=1, type=0" };
        QTest::newRow("a slashed password in a path")
            << "url=https://h.invalid/exec/sqlplus%20system/SECRET1@orcl, type=0"
            << QStringList { "url=https://h.invalid/exec/sqlplus%20system/", "@orcl, type=0" };
        QTest::newRow("a query's blanks written as +")
            << "url=https://h.invalid/run?cmd=sqlplus+system/SECRET1@orcl&n=1, type=0"
            << QStringList { "?cmd=sqlplus+system/", "@orcl&n=1, type=0" };
        // The option's value ends the address: masked to its last character, and no further.
        QTest::newRow("a client's option that ends the address")
            << "proxy: fetching http://build.invalid/exec?c=sshpass%20-pSECRET1 (attempt 2)"
            << QStringList { "proxy: fetching http://build.invalid/exec?c=sshpass%20-p---REDACTED--- (attempt 2)" };
        QTest::newRow("a client's option that ends a request's path")
            << "10.0.0.5 - - [17/Dec/2026:16:40:02 +0000] \"GET /run?cmd=7z%20x%20b.7z%20-pSECRET1 HTTP/1.1\" 200 512"
            << QStringList { "\"GET /run?cmd=7z%20x%20b.7z%20-p---REDACTED--- HTTP/1.1\" 200 512" };
    }
    void addressesReadWhole()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // Every qualifier of a noun that names a credential only after one ("api key", "verification code"), as the
    // table holds them, in the naming styles a line writes.
    void qualifiedNounsAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        using namespace Utils::CredentialWords;
        for (const WordPart& row : kWordParts) {
            if (row.place != PartPlace::AfterQualifier)
                continue;
            QStringList qualifiers;
            for (const auto& list : { QList(row.qualifiers.begin(), row.qualifiers.end()),
                     QList(row.wordQualifiers.begin(), row.wordQualifiers.end()) }) {
                for (const std::string_view qualifier : list) {
                    if (!qualifier.empty())
                        qualifiers << QString::fromLatin1(qualifier.data(), qsizetype(qualifier.size()));
                }
            }
            const QString noun = QString::fromLatin1(row.part);
            const QString capitalNoun = noun.left(1).toUpper() + noun.mid(1);
            for (const QString& qualifier : std::as_const(qualifiers)) {
                const QString capitalQualifier = qualifier.left(1).toUpper() + qualifier.mid(1);
                const QStringList names { qualifier + QLatin1Char('_') + noun + QLatin1Char('='),
                    QLatin1Char(' ') + qualifier + capitalNoun + QStringLiteral(": "),
                    QStringLiteral(", ") + capitalQualifier + QLatin1Char(' ') + noun + QStringLiteral(" = ") };
                QString text;
                for (qsizetype i = 0; i < names.size(); ++i)
                    text += names[i] + QStringLiteral("SECRET%1").arg(i + 1);
                QTest::addRow("%s %s", qPrintable(qualifier), row.part)
                    << text + QStringLiteral(" ok") << names + QStringList { QStringLiteral(" ok") };
            }
        }
    }
    void qualifiedNounsAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // Every key format of the table, its body of each kind of character it may hold: masked whole.
    void keyFormatsAreMaskedWhole_data()
    {
        QTest::addColumn<QString>("text");
        for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys)
            QTest::addRow("%s", key.prefix)
                << QString::fromLatin1(key.prefix) + TestSupport::keyBody(key.body, key.minimum + 6);
    }
    void keyFormatsAreMaskedWhole()
    {
        QFETCH(QString, text);
        ConsoleLog log;
        QVERIFY(log.ready());
        const QString logged = QStringLiteral("sent ---REDACTED--- end");
        QCOMPARE(log.logged(QStringLiteral("sent ") + text + QStringLiteral(" end")), (QStringList { logged, logged }));
    }

    // Lines at the edges of the readers mended here: a bracket, a YAML block, an escape, a small capital,
    // "pin" and a two-word name that name no credential stay as they were written.
    void ordinaryLinesAtTheReadersEdgesStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* line : { "author=(bob) items=[1,2] pinned: [a]", "description: |\n  just text\nend: 1",
                 "spin code: 3", "pin_count=2 pinned=true", "error code: 42, primary key: id",
                 "path C:\\x64\\build\\user opened", "caf&#233; opened", "menu (File, Edit) it's open",
                 "https://el.wikipedia.invalid/wiki/%CE%9A%CF%89%CE%B4%CE%B9%CE%BA%CF%8C%CF%82",
                 "{\"msg\":\"step 3 done\\nstep 4 of 5\\tok\\r\\nnpm_config_cache=/tmp/npm\\ttotal: 3\\n\"}",
                 "{\"path\":\"C:\\\\temp\\\\new\\\\tokens\\\\readme.txt\"}",
                 "{\"html\":\"\\u003cb\\u003eSign in\\u003c/b\\u003e \\u003cp\\u003epassword\\u003c/p\\u003e\"}",
                 "{\"msg\":\"the \\u0022password\\u0022 field is required\\npin_count\\u003d2 \\u{1F600} \\U0001F600\"}",
                 "password: # not set\nuser: bob", "token = # none",
                 // What the rules keep after a name stays whole before an escaped line break, as before a real one.
                 "{\"msg\":\"signature=sha256RSA\\nnext\"}",
                 "{\"msg\":\"step 1\\nthe password is incorrect\\nstep 2\"}" })
            QTest::addRow("%s", qPrintable(QString::fromLatin1(line).replace(QLatin1Char('\n'), QLatin1Char('/'))))
                << QString::fromLatin1(line);
        QTest::newRow("small capitals") << QStringLiteral("\u1D1B\u029C\u1D07 \u1D07\u0274\u1D05: 5");
        QTest::newRow("marks") << QStringLiteral("na\u0308ive: 1, r\u00E9sum\u00E9=2");
    }
    void ordinaryLinesAtTheReadersEdgesStayWhole()
    {
        QFETCH(QString, text);
        QCOMPARE(Utils::sanitizeTextForLog(text), text);
        QCOMPARE(Utils::maskSecrets(text), text);
    }
};

HALVARD_TEST_MAIN(TestLogMasking)
#include "test_logmasking.moc"
