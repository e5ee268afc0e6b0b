// The log's masking: URLs and free text as the console, the engine and pages write them, the cheap first
// look that lets most lines pass unread, and the cost of hostile lines.
#include "core/logmasking.h"

#include "core/credentialfamilies.h"
#include "core/credentialwords.h"
#include "core/keyformats.h"
#include "core/logging.h"
#include "core/masking/budget.h"
#include "core/pagelog.h"

#include "scannerpreset.h"
#include "support/escapedspellings.h"
#include "support/hostilelines.h"
#include "support/keybodies.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <QRegularExpression>
#include <QStandardPaths>
#include <cstring>
#include <functional>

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
        // The file continues a record after a line break with a tab, and writes a control character
        // (or a backslash that would read as one) as \xHH.
        QString inFile
            = written.mid(at + prefix.size()).chopped(2).replace(QLatin1String("\r\n\t"), QLatin1String("\n"));
        static const QRegularExpression escaped(QStringLiteral("\\\\x([0-9A-F]{2})"));
        QString readBack;
        qsizetype from = 0;
        for (const QRegularExpressionMatch& match : escaped.globalMatch(inFile)) {
            readBack += QStringView(inFile).sliced(from, match.capturedStart() - from);
            readBack += QChar(match.captured(1).toUShort(nullptr, 16));
            from = match.capturedEnd();
        }
        readBack += QStringView(inFile).sliced(from);
        return { readBack, m_records.first().value(QStringLiteral("Message")).toString() };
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

// The log text fuzz target's dictionary: its entries, with their escapes ("\\", "\"", "\xNN") read.
QStringList fuzzDictionary()
{
    QFile file(qEnvironmentVariable("HALVARD_SOURCE_DIR") + QStringLiteral("/fuzz/dict/log_text.dict"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.size() < 2 || !line.startsWith('"') || !line.endsWith('"'))
            continue;
        QByteArray bytes;
        for (qsizetype at = 1; at + 1 < line.size(); ++at) {
            if (line[at] == '\\' && at + 3 < line.size() && line[at + 1] == 'x') {
                bytes += char(line.mid(at + 2, 2).toInt(nullptr, 16));
                at += 3;
            } else if (line[at] == '\\' && at + 2 < line.size()) {
                bytes += line[++at];
            } else {
                bytes += line[at];
            }
        }
        entries << QString::fromUtf8(bytes);
    }
    return entries;
}

// Checks that a line reaches the log file and the remote record as `expected`, to the letter.
void checkLoggedAs(const QString& text, const QString& expected)
{
    ConsoleLog log;
    QVERIFY(log.ready());
    QCOMPARE(log.logged(text), (QStringList { expected, expected }));
}

// Checks a line that holds no secret through the console's road: the file and the record hold it byte for byte.
void checkWholeThroughTheConsole(const QString& text)
{
    checkLoggedAs(text, text);
}

const QString kRedacted = QStringLiteral("---REDACTED---");

// How a line is written by what its reading took.
enum Written
{
    Spent, // its work ran out: masked from its first place
    Whole, // as it stands, within its work
    Read, // as its readers read it, within its work
};

QString fromTable(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A container manifest's "command" and "args", in either order, as block or flow lists, their items bare or in
// double quotes.
QString argumentLists(const QString& program, const QStringList& arguments, bool argsFirst, bool block, bool quoted)
{
    const auto list = [&](const QString& key, const QStringList& items) {
        QStringList written;
        for (const QString& item : items)
            written << (quoted ? QLatin1Char('"') + item + QLatin1Char('"') : item);
        if (block)
            return QStringLiteral("  ") + key + QStringLiteral(":\n  - ") + written.join(QStringLiteral("\n  - "));
        return QStringLiteral("  ") + key + QStringLiteral(": [") + written.join(QStringLiteral(", "))
            + QLatin1Char(']');
    };
    const QString command = list(QStringLiteral("command"), { program });
    const QString args = list(QStringLiteral("args"), arguments);
    return QStringLiteral("containers:\n- name: job\n  image: tools:1\n")
        + (argsFirst ? args + QLatin1Char('\n') + command : command + QLatin1Char('\n') + args);
}

// A container's "command" and "args" as a JSON object on one line writes them, in either order.
QString jsonArgumentLists(const QString& program, const QStringList& arguments, bool argsFirst)
{
    const QString command = QStringLiteral("\"command\":[\"") + program + QStringLiteral("\"]");
    const QString args
        = QStringLiteral("\"args\":[\"") + arguments.join(QStringLiteral("\",\"")) + QStringLiteral("\"]");
    return QStringLiteral("{\"name\":\"job\",")
        + (argsFirst ? args + QStringLiteral(",\"image\":\"tools:1\",") + command : command + QLatin1Char(',') + args)
        + QLatin1Char('}');
}

// A deployment's chart values and the workflow that ships it, as a CI job prints them: names of secrets,
// references to them and mappings under their names, and no secret.
const char* const kDeploymentWithoutASecret = R"(# values.yaml of the billing-api chart
replicaCount: 2
image:
  repository: registry.example.invalid/billing/api
  tag: 1.4.2
  pullPolicy: IfNotPresent
imagePullSecrets:
  - name: regcred
podLabels:
  app: billing-api
envFrom:
  - secretRef:
      name: billing-env
env:
  - name: DB_PASSWORD
    valueFrom:
      secretKeyRef:
        name: billing-db
        key: password
  - name: SMTP_PASSWORD
    valueFrom:
      secretKeyRef:
        name: billing-smtp
        key: password
resources:
  limits:
    memory: 512Mi
auth:
  method: oauth2
  password: ~
token:
  ttl: 3600
---
# .github/workflows/deploy.yml
on: push
jobs:
  deploy:
    runs-on: ubuntu-latest
    timeout-minutes: 10
    steps:
      - uses: actions/checkout@v4
      - name: Deploy
        run: helm upgrade --install billing-api ./chart --set image.tag=1.4.2)";

// Checks that the row's line written as a JSON string, as JSON in JSON, with HTML's escapes and with JSON's
// escaped slashes is masked, through the console's road, of every secret that the line as it stands is masked of.
void checkEscapedSpellingsOfTheRow()
{
    QFETCH(QString, text);
    ConsoleLog log;
    QVERIFY(log.ready());
    const QStringList left
        = TestSupport::secretsLeftWhenEscaped(text, [&](const QString& line) { return log.logged(line); });
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
}

// The largest share of its work that a row of the tables took, and the row's name.
struct LargestShare
{
    double share = 0;
    QString row;
};
LargestShare& largestShare()
{
    static LargestShare largest;
    return largest;
}

// Checks that the row's line is read within its work: no real line is written as one that spent it.
void checkWorkOfTheRow()
{
    QFETCH(QString, text);
    const QString masked = Utils::sanitizeTextForLog(text);
    const Utils::MaskingWork work = Utils::lastMaskingWork();
    QVERIFY(work.budget > 0);
    const double share = double(work.used) / double(work.budget);
    if (share > largestShare().share)
        largestShare() = { share, QString::fromUtf8(QTest::currentDataTag()) };
    QVERIFY2(work.used < work.budget, qPrintable(QStringLiteral("%1 of %2").arg(work.used).arg(work.budget)));
}

// The names that the credential words' table makes, as a line writes them: a part that counts anywhere as it
// stands, one that counts only as the last word after another word, a noun after each of its qualifiers.
QStringList credentialNamesOfTheTable(bool lastWords = true)
{
    using namespace Utils::CredentialWords;
    QStringList names;
    for (const WordPart& row : kWordParts) {
        const QString part = QString::fromLatin1(row.part);
        switch (row.place) {
        case PartPlace::Anywhere: names << part; break;
        case PartPlace::LastWord:
            if (lastWords)
                names << QStringLiteral("db_") + part;
            break;
        case PartPlace::AfterQualifier:
            for (const auto& list : { QList(row.qualifiers.begin(), row.qualifiers.end()),
                     QList(row.wordQualifiers.begin(), row.wordQualifiers.end()) }) {
                for (const std::string_view qualifier : list) {
                    if (!qualifier.empty())
                        names << fromTable(qualifier) + QLatin1Char('_') + part;
                }
            }
            break;
        }
    }
    return names;
}

// The names that count a part the table marks as counted, in the shapes a model's client writes them: the
// plural after the words of a limit or a use, before "used", and the part before "count", in each naming style.
QStringList counterNamesOfTheTable()
{
    QStringList names;
    for (const Utils::CredentialWords::WordPart& row : Utils::CredentialWords::kWordParts) {
        if (!row.counted)
            continue;
        const QString part = QString::fromLatin1(row.part);
        const QString capital = part.left(1).toUpper() + part.mid(1);
        for (const char* prefix : { "max_", "max_new_", "prompt_", "completion_", "total_", "input_", "output_" })
            names << QLatin1String(prefix) + part + QLatin1Char('s');
        names << part + QStringLiteral("s_used") << part + QStringLiteral("s") << QStringLiteral("max") + capital + 's'
              << QStringLiteral("MAX_") + part.toUpper() + QLatin1Char('S') << part + QStringLiteral("_count")
              << QStringLiteral("total") + capital + QStringLiteral("Count");
    }
    return names;
}

// Lines drawn by `draw`: none that the masking changes passes the first look, and more than `least` are changed,
// so that the draws reach the readers. Says the first few let by.
void checkFirstLookOnDrawn(int lines, const std::function<QString()>& draw, qsizetype least)
{
    QStringList passed;
    qsizetype masked = 0;
    for (int i = 0; i < lines; ++i) {
        const QString line = draw();
        const bool changed = Utils::maskSecrets(line) != line;
        masked += changed ? 1 : 0;
        if (changed && !Utils::mayHoldSecret(line) && passed.size() < 5)
            passed << line;
    }
    QVERIFY2(passed.isEmpty(),
        qPrintable(QStringLiteral("masked lines let by the first look:\n") + passed.join(QLatin1Char('\n'))));
    QVERIFY(masked > least);
}

// What a public scanner's preset finds in a masked line, and, where `secret` is one (the preset reports it in the
// line as written), the pieces of it the line keeps (any six characters of it in a row): empty when the line is
// clean.
QStringList scannerFindingsIn(const QString& masked, const QString& secret, bool reported)
{
    QStringList found = ScannerPreset::findings(masked);
    for (qsizetype at = 0; reported && at + std::min<qsizetype>(6, secret.size()) <= secret.size(); ++at) {
        const QString piece = secret.mid(at, 6);
        if (masked.contains(piece)) {
            found << QStringLiteral("kept: ") + piece;
            break;
        }
    }
    return found;
}

// Whether a drawn key is shorter than the masking's format for its prefix, where it reads as a word. The preset's
// patterns of two formats take parts of any length (a mail service's dotted parts, a chat token's dashed ones);
// the masking reads a key from its table's fewest characters on, so that words that start alike stay whole.
bool shorterThanItsFormat(const QString& key)
{
    const Utils::KeyFormats::Key* format = nullptr;
    for (const Utils::KeyFormats::Key& row : Utils::KeyFormats::kKeys) {
        if (key.startsWith(QLatin1String(row.prefix))
            && (format == nullptr || std::strlen(row.prefix) > std::strlen(format->prefix)))
            format = &row;
    }
    return format != nullptr && key.size() - qsizetype(std::strlen(format->prefix)) < format->minimum;
}
} // namespace

class TestLogMasking : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase()
    {
        if (largestShare().share > 0)
            qInfo().noquote() << "largest share of a line's work taken by a row of the tables:"
                              << QString::number(100 * largestShare().share, 'f', 3) << "% (" << largestShare().row
                              << ")";
    }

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
        QTest::newRow("token in capitals") << "https://h.invalid/p?TOKEN=a&Token=b&n=1"
                                           << "https://h.invalid/p?TOKEN=---REDACTED---&Token=---REDACTED---&n=1";
        // A credential in a path segment, its "=" and the marks round its value encoded: only that segment
        // changes, and the address keeps its place.
        QTest::newRow("encoded item in a path") << "https://h.invalid/p/token%3Dabc%2FX"
                                                << "https://h.invalid/p/token%3D---REDACTED---";
        QTest::newRow("encoded item in a path on the Site, query and fragment after it")
            << "https://console.production.invalid/a%2Bb/token%3Dab%2Bc%25d%2FX/next?tab=2&x=a%2Bb#top"
            << "https://console.production.invalid/a%2Bb/token%3D---REDACTED---/next?tab=2&x=a%2Bb#top";
        QTest::newRow("encoded item in a path, with a port")
            << "http://site.localhost:8443/hub/token%3D%2FSECRET1%2B%25/next?n=1#sec"
            << "http://site.localhost:8443/hub/token%3D---REDACTED---/next?n=1#sec";
        QTest::newRow("a segment's parameter ends with its segment")
            << "https://h.invalid/p;token=SECRET1/q?n=1"
            << "https://h.invalid/p;token=---REDACTED---/q?n=1";
        QTest::newRow("URL as a path segment")
            << "https://h.invalid/r/https%3A%2F%2Fg.invalid%2F%3Fcode%3DSECRET1/z"
            << "https://h.invalid/r/https%3A%2F%2Fg.invalid%2F%3Fcode%3D---REDACTED---/z";
    }
    void sanitizeUrlForLog()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(Utils::sanitizeUrlForLog(QUrl(url)).toDisplayString(), expected);
    }

    // Whatever it masks, the copy names the same place: a valid URL of the same scheme, host and port, with
    // as many path segments.
    void sanitizedUrlKeepsItsPlace_data() { sanitizeUrlForLog_data(); }
    void sanitizedUrlKeepsItsPlace()
    {
        QFETCH(QString, url);
        const QUrl original(url);
        const QUrl masked = Utils::sanitizeUrlForLog(original);
        QVERIFY2(masked.isValid(), qPrintable(masked.errorString()));
        QCOMPARE(masked.scheme(), original.scheme());
        QCOMPARE(masked.host(), original.host());
        QCOMPARE(masked.port(), original.port());
        QCOMPARE(masked.path(QUrl::FullyEncoded).count(QLatin1Char('/')),
            original.path(QUrl::FullyEncoded).count(QLatin1Char('/')));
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
                                                  << "e:///a/token%2536token%253D---REDACTED---/p;v=2";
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

    // The sign-in round trip's items in an address that a line quotes, whole or relative, are masked whatever
    // their values, as a logged URL has them; in prose, and under longer names, those words name no
    // credential and the line stays as it was written.
    void signInItemsInAnAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a plain word") << "Fetch finished loading: GET \"https://h.invalid/api/v1/session?token=plain\"."
                                      << "Fetch finished loading: GET "
                                         "\"https://h.invalid/api/v1/session?token=---REDACTED---\".";
        QTest::newRow("small numbers")
            << "Navigated to http://site.localhost:8080/?ticket=1&code=2&vrm-token=3"
            << "Navigated to "
               "http://site.localhost:8080/?ticket=---REDACTED---&code=---REDACTED---&vrm-token=---REDACTED---";
        QTest::newRow("a record's number in a relative address")
            << "127.0.0.1 - - [17/Dec/2026:16:40:01 +0000] \"GET /api/status?ticket=INC0012345 HTTP/1.1\" 200 512"
            << "127.0.0.1 - - [17/Dec/2026:16:40:01 +0000] \"GET /api/status?ticket=---REDACTED--- HTTP/1.1\" 200 512";
        QTest::newRow("a record's number in capitals' item") << "GET /api/status?Ticket=INC0012345&page=2"
                                                             << "GET /api/status?Ticket=---REDACTED---&page=2";
        QTest::newRow("a form's body")
            << "POST body: ticket=1&code=2&vrm-token=3"
            << "POST body: ticket=---REDACTED---&code=---REDACTED---&vrm-token=---REDACTED---";
        QTest::newRow("behind an encoded &") << "redirect to https://h.invalid/login?next=%2Fcb%3Fcode%3D12%26tab%3D2"
                                             << "redirect to https://h.invalid/login?next=%2Fcb%3Fcode%3D---REDACTED---"
                                                "%26tab%3D2";
        QTest::newRow("behind an & encoded twice") << "go https://h.invalid/?next=a%2526code%253D2 now"
                                                   << "go https://h.invalid/?next=a%2526code%253D---REDACTED--- now";
        QTest::newRow("in a fragment") << "loaded https://h.invalid/cb#code=plain&x=1"
                                       << "loaded https://h.invalid/cb#code=---REDACTED---&x=1";
        for (const char* line :
            { "Reply code=2 from the server", "see ticket=INC0012345 in the desk", "error code=2; retry", "token=plain",
                "GET /api/status?error_code=2&page=3 HTTP/1.1", "https://h.invalid/?x-vrm-token=plain&n=1" })
            QTest::newRow(line) << QString::fromLatin1(line) << QString::fromLatin1(line);
    }
    void signInItemsInAnAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        checkLoggedAs(text, expected);
    }

    // An address that a line quotes keeps its place when a path segment's item is masked: the segments and the
    // query after it stay as written. A connection string's value is no path's and goes on over its "/".
    void addressInALineKeepsItsPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the view's line, the item's marks encoded")
            << "URL changed to \"http://site.localhost:41605/hub/token%3DSECRET1%2FX/next?n=1#top\""
            << "URL changed to \"http://site.localhost:41605/hub/token%3D---REDACTED---/next?n=1#top\"";
        QTest::newRow("the load's line on the Site")
            << "load finished, error code: 404, last page URL: "
               "\"https://console.production.invalid/a%2Bb/token%3Dab%2BSECRET1%25d%2FX/next?tab=2&x=a%2Bb#top\""
            << "load finished, error code: 404, last page URL: "
               "\"https://console.production.invalid/a%2Bb/token%3D---REDACTED---/next?tab=2&x=a%2Bb#top\"";
        QTest::newRow("a relative address's segment") << "GET /cb/access_token=SECRET1a2b/next?n=1 HTTP/1.1"
                                                      << "GET /cb/access_token=---REDACTED---/next?n=1 HTTP/1.1";
        QTest::newRow("an address's segment") << "at https://h.invalid/p/password=Ab1SECRET/x?n=1 now"
                                              << "at https://h.invalid/p/password=---REDACTED---/x?n=1 now";
        QTest::newRow("a connection string") << "Server=db;Pwd=ab/SECRET1 ok"
                                             << "Server=db;Pwd=---REDACTED--- ok";
    }
    void addressInALineKeepsItsPlace()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        checkLoggedAs(text, expected);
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
        // Each "//" of a run of slashes starts an authority for the masking: an empty user's password in quotes.
        QTest::newRow("four slashes, a quote opening the password") << "at https:////:\"SECRET1@h" << true;
        QTest::newRow("four slashes, a quote ending the password") << "at a////:SECRET1\"@" << true;
        // An address is read as any text unless it holds what only the address passes mask.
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
        QTest::newRow("a connection string's PWD, no folder")
            << "connecting with Driver={ODBC Driver 18 for SQL Server};Server=tcp:db01,1433;UID=sa;PWD=SECRET1;"
               "Database=app;Encrypt=yes"
            << QStringList { "Server=tcp:db01,1433;UID=sa;PWD=", ";Database=app;Encrypt=yes" };
        QTest::newRow("a recovery key")
            << "Personal recovery key: SECRET1-Q4PT-7RW2-LMX8-3HD6-K9ZE\nStore it in a safe place."
            << QStringList { "Personal recovery key: ", "\nStore it in a safe place." };
        // A plain word is what a user may type after a name whose last word names a password.
        QTest::newRow("plain words after prefixed names of a password")
            << "loaded settings: dbUser=app dbPassword=Secretword mysql_pwd=letmein db_password=Hunter port=3306"
            << QStringList { "loaded settings: dbUser=app dbPassword=---REDACTED--- mysql_pwd=---REDACTED--- "
                             "db_password=---REDACTED--- port=3306" };
        // Each alone on its line: the first look must let each in by itself.
        QTest::newRow("a capitalised API Key") << "API Key: SECRET1" << QStringList { "API Key: " };
        QTest::newRow("a capitalised Recovery Code")
            << "Two-factor authentication enabled. Recovery Code: SECRET1-7c2e"
            << QStringList { "Two-factor authentication enabled. Recovery Code: " };
        QTest::newRow("a capitalised License Key") << "License Key = SECRET1" << QStringList { "License Key = " };
        QTest::newRow("a CDATA section on the line after its tag")
            << "<datasource>\n  <user>app</user>\n  <password>\n    <![CDATA[SECRET1]]>\n  </password>\n</datasource>"
            << QStringList { "<user>app</user>\n  <password>\n    <![CDATA[", "]]>\n  </password>\n</datasource>" };
        QTest::newRow("an INSERT's value right after a line break in its row")
            << "INSERT INTO users (id, login, password) VALUES\n(1, 'bob',\n'SECRET1'),\n(2, 'eve',\n'SECRET2');"
            << QStringList { "VALUES\n(1, 'bob',\n'", "'),\n(2, 'eve',\n'", "');" };
        QTest::newRow("a YAML tag and an anchor together") << "db:\n  password: !!str &pw SECRET1\n  user: app"
                                                           << QStringList { "db:\n  password: ", "\n  user: app" };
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
        // A prompt whose name has a remark in brackets, answered on its line or on the next.
        QTest::newRow("a prompt's remark in brackets")
            << "Username (leave blank to use 'bob'): bob\nPassword: SECRET1\nPassword (again): SECRET2\nSuperuser "
               "created successfully."
            << QStringList { "Username (leave blank to use 'bob'): bob\nPassword: ", "\nPassword (again): ",
                   "\nSuperuser created successfully." };
        QTest::newRow("a prompt's remark in brackets, answered on the next line")
            << "Password (again): \nSECRET1\nEnter keystore password (RETURN if same as keystore password):  \nSECRET2"
            << QStringList { "Password (again): \n",
                   "\nEnter keystore password (RETURN if same as keystore password):  \n" };
        // A credential's value that is a call of a wrapper: its arguments hold the secret.
        QTest::newRow("a wrapper's call as a credential's value")
            << "session = aiohttp.ClientSession(auth=aiohttp.BasicAuth('svc', 'SECRET1'), timeout=timeout)\n"
               "requests.get(url, auth=HTTPBasicAuth(\"svc\", \"SECRET2\"), timeout=10)"
            << QStringList { "session = aiohttp.ClientSession(auth=", ", timeout=timeout)\nrequests.get(url, auth=",
                   ", timeout=10)" };
        QTest::newRow("a wrapper's call over lines")
            << "client = httpx.Client(\n    auth=httpx.BasicAuth(\n        'svc',\n        'SECRET1',\n    ),\n    "
               "timeout=10,\n)"
            << QStringList { "client = httpx.Client(\n    auth=", ",\n    timeout=10,\n)" };
        // A "#" inside an address's password and a connection string's, as inside other values.
        QTest::newRow("a '#' inside an address's password")
            << "Connecting to amqp://svc:ab#SECRET1@mq.h.invalid:5672/vh (attempt 2)"
            << QStringList { "Connecting to amqp://", "@mq.h.invalid:5672/vh (attempt 2)" };
        QTest::newRow("a '#' inside a password of an authority without its scheme")
            << "proxy=//svc:ab#SECRET1@proxy.h.invalid:3128 refused"
            << QStringList { "proxy=//", "@proxy.h.invalid:3128 refused" };
        QTest::newRow("a '#' inside a connection string's password")
            << "Server=db.h.invalid;Database=app;User Id=sa;Password=ab#SECRET1;Encrypt=true\n"
               "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db;UID=sa;PWD=x#SECRET2;"
            << QStringList { "Server=db.h.invalid;Database=app;User Id=sa;Password=", ";Encrypt=true\n",
                   "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db;UID=sa;PWD=", ";" };
        // A "?" inside an address's password, as a "#": the query starts after the host.
        QTest::newRow("a '?' inside an address's password")
            << "connecting to mongodb://app:ab?SECRET1@mongo01.h.invalid:27017/admin?replicaSet=rs0"
            << QStringList { "connecting to mongodb://", "@mongo01.h.invalid:27017/admin?replicaSet=rs0" };
        QTest::newRow("a '?' inside a password after the address's name")
            << "DATABASE_URL=mysql://crm:x7?SECRET1@db01.h.invalid:3306/crm"
            << QStringList { "DATABASE_URL=mysql://", "@db01.h.invalid:3306/crm" };
        QTest::newRow("a '?' inside a password of an authority without its scheme")
            << "proxy=//svc:ab?SECRET1@proxy.h.invalid:3128 refused"
            << QStringList { "proxy=//", "@proxy.h.invalid:3128 refused" };
        QTest::newRow("a '?' inside an address's password in a JSON string")
            << "{\"dsn\":\"postgres://app:ab?SECRET1@pg01.h.invalid:5432/app?sslmode=require\"}"
            << QStringList { "{\"dsn\":\"postgres://", "@pg01.h.invalid:5432/app?sslmode=require\"}" };
        // A quote, "<" or backquote inside an address's password, as a "?": the "@" after it ends the password.
        QTest::newRow("a double quote inside an address's password")
            << "connect mysql://crm:ab\"SECRET1@db01.h.invalid:3306/crm"
            << QStringList { "connect mysql://", "@db01.h.invalid:3306/crm" };
        QTest::newRow("a quote inside a password after the address's name")
            << "DATABASE_URL=mysql://crm:ab'SECRET1@db01.h.invalid:3306/crm"
            << QStringList { "DATABASE_URL=mysql://", "@db01.h.invalid:3306/crm" };
        QTest::newRow("a '<' inside an address's password")
            << "connecting to mongodb://app:ab<SECRET1@mongo01.h.invalid:27017/admin"
            << QStringList { "connecting to mongodb://", "@mongo01.h.invalid:27017/admin" };
        QTest::newRow("a backquote inside an address's password")
            << "psql postgres://u:ab`SECRET1@h.invalid/db" << QStringList { "psql postgres://", "@h.invalid/db" };
        QTest::newRow("a quote inside a password of an authority without its scheme")
            << "proxy=//svc:ab'SECRET1@proxy.h.invalid:3128 refused"
            << QStringList { "proxy=//", "@proxy.h.invalid:3128 refused" };
        // Each of those characters, in each place of the password, in an address and an authority alone.
        for (const char16_t quote : { u'"', u'\'', u'<', u'`' }) {
            for (const QString& password : { QStringLiteral("SECRET1%1SECRET2"), QStringLiteral("SECRET1%1"),
                     QStringLiteral("%1SECRET1"), QStringLiteral("SECRET1#%1SECRET2?") }) {
                const QString written = password.arg(QChar(quote));
                QTest::addRow("%s in an address", qPrintable(written))
                    << QStringLiteral("connect redis://svc:%1@cache.h.invalid:6379/0 ok").arg(written)
                    << QStringList { "connect redis://", "@cache.h.invalid:6379/0 ok" };
                QTest::addRow("%s in an authority alone", qPrintable(written))
                    << QStringLiteral("proxy=//svc:%1@proxy.h.invalid:3128 refused").arg(written)
                    << QStringList { "proxy=//", "@proxy.h.invalid:3128 refused" };
            }
        }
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
        // A long option named for a credential as its own item: its value is the next item.
        QTest::newRow("a long option as its own item of an argument list")
            << "{\"argv\":[\"mysql\",\"--password\",\"SECRET1\",\"-e\",\"SELECT 1\"]}"
            << QStringList { "{\"argv\":[\"mysql\",\"--password\",\"", "\",\"-e\",\"SELECT 1\"]}" };
        QTest::newRow("a long option's item after global options")
            << "exec: [\"helm\", \"--debug\", \"registry\", \"login\", \"r.h.invalid\", \"--username\", \"ci\", "
               "\"--password\", \"SECRET1\"]"
            << QStringList { "\"--username\", \"ci\", \"--password\", \"", "\"]" };
        QTest::newRow("a long option's item in a JSON string")
            << "{\"msg\":\"spawn [\\\"mongosh\\\", \\\"--username\\\", \\\"bob\\\", \\\"--password\\\", "
               "\\\"SECRET1\\\"]\"}"
            << QStringList { "\\\"--password\\\", \\\"", "\\\"]\"}" };
        QTest::newRow("a long option's item in a container manifest's block lists")
            << "containers:\n- name: migrate\n  image: mysql:8\n  command:\n  - mysql\n  args:\n  - --host\n  - db\n"
               "  - --password\n  - SECRET1\n  - shop"
            << QStringList { "  args:\n  - --host\n  - db\n  - --password\n  - ", "\n  - shop" };
        QTest::newRow("a long option's item in args before command")
            << "containers:\n- name: migrate\n  args:\n  - --password\n  - SECRET1\n  command:\n  - mysql"
            << QStringList { "  args:\n  - --password\n  - ", "\n  command:\n  - mysql" };
    }
    void clientsAsTheyAreWritten()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // A client's password attached to its option in quotes, as a shell script quotes what it holds: every row of
    // the table that reads an attached value, in both quotes, as written and inside a JSON string; and the
    // database clients that take "-p<v>" as real scripts write them.
    void attachedValuesInQuotesAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        using namespace Utils::CredentialFamilies;
        for (const CommandPassword& command : kCommandPasswords) {
            const bool attached = command.carries == Carries::Attached || command.carries == Carries::NextOrAttached
                || (command.carries == Carries::AfterPercent && command.option.size() == 2);
            if (!attached)
                continue;
            const QString program = fromTable(command.program);
            const QString option = fromTable(command.option);
            const QString value = command.carries == Carries::AfterPercent ? QStringLiteral("bob%") : QString();
            for (const QString& quote : { QStringLiteral("\""), QStringLiteral("'") }) {
                const QString written = QStringLiteral("ran ") + program + QLatin1Char(' ') + option + quote + value
                    + QStringLiteral("SECRET1") + quote + QStringLiteral(" h.invalid");
                // In a JSON string a double quote is escaped.
                const QString inJson = QStringLiteral("{\"cmd\":\"")
                    + QString(written).replace(QLatin1String("\""), QLatin1String("\\\"")) + QStringLiteral("\"}");
                QTest::addRow("%s %s%s", qPrintable(program), qPrintable(option), qPrintable(quote))
                    << written << QString(written).replace(QLatin1String("SECRET1"), kRedacted);
                QTest::addRow("%s %s%s in a JSON string", qPrintable(program), qPrintable(option), qPrintable(quote))
                    << inJson << QString(inJson).replace(QLatin1String("SECRET1"), kRedacted);
            }
        }
        const auto line = [](const char* text) {
            const QString written = QString::fromLatin1(text);
            QTest::newRow(text) << written << QString(written).replace(QLatin1String("SECRET1"), kRedacted);
        };
        line("mysqldump -u backup -p\"SECRET1\" --all-databases > /backup/all.sql");
        line("mysql -u root -p'SECRET1' shop < schema.sql");
        line("+ mysqladmin -h db01 -u root -p\"SECRET1\" status");
        line("mariadb -h db01 -u app -p'SECRET1' -e 'SHOW DATABASES'");
        line("{\"cmd\":\"mysql -u root -p\\\"SECRET1\\\" shop\"}");
        line("{\"cmd\":\"mariadb-dump -u backup -p'SECRET1' --all-databases\"}");
        line("docker exec db mysql -uroot -p\"SECRET1\" -e \"SELECT 1\"");
    }
    void attachedValuesInQuotesAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QVERIFY(Utils::mayHoldSecret(text));
        checkLoggedAs(text, expected);
    }

    // A client's option as an item of a container manifest's argument lists, its "command" before or after its
    // "args", each a block or a flow list, its items quoted or bare: every row of the table that takes an option,
    // the program's first word under "command" and its other words as the first arguments.
    void argumentListsInEitherOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        using namespace Utils::CredentialFamilies;
        for (const CommandPassword& command : kCommandPasswords) {
            if (command.option.empty())
                continue;
            const QString option = fromTable(command.option);
            QStringList words = fromTable(command.program).split(QLatin1Char(' '));
            const QString program = words.takeFirst();
            QStringList arguments = words;
            // A value that no reader takes for a name (a tuple's "<v>" reads as one when it says "secret").
            const QString value = command.carries == Carries::AfterPercent ? QStringLiteral("bob%Hx7qV2pLm9")
                                                                           : QStringLiteral("Hx7qV2pLm9");
            if (command.carries == Carries::Attached)
                arguments << option + value;
            else
                arguments << option << value;
            arguments << QStringLiteral("h.invalid");
            for (const bool argsFirst : { false, true }) {
                const QString json = jsonArgumentLists(program, arguments, argsFirst);
                QTest::addRow("%s %s, %s, JSON", qPrintable(fromTable(command.program)), qPrintable(option),
                    argsFirst ? "args first" : "command first")
                    << json << QString(json).replace(QLatin1String("Hx7qV2pLm9"), kRedacted);
                for (const bool block : { true, false }) {
                    for (const bool quoted : { false, true }) {
                        const QString text = argumentLists(program, arguments, argsFirst, block, quoted);
                        QTest::addRow("%s %s, %s, %s, %s", qPrintable(fromTable(command.program)), qPrintable(option),
                            argsFirst ? "args first" : "command first", block ? "block" : "flow",
                            quoted ? "quoted" : "bare")
                            << text << QString(text).replace(QLatin1String("Hx7qV2pLm9"), kRedacted);
                    }
                }
            }
        }
        // Containers as their manifests write them, the arguments before the command.
        const auto manifest = [](const char* name, const char* text) {
            const QString written = QString::fromLatin1(text);
            QTest::newRow(name) << written << QString(written).replace(QLatin1String("SECRET1"), kRedacted);
        };
        manifest("a cache's probe",
            "containers:\n"
            "  - name: ping\n"
            "    image: redis:7.2\n"
            "    args:\n"
            "    - -h\n"
            "    - redis-master.cache.svc\n"
            "    - -a\n"
            "    - SECRET1\n"
            "    - ping\n"
            "    command:\n"
            "    - redis-cli");
        manifest("a registry sign-in job",
            "containers:\n"
            "  - name: login\n"
            "    image: docker:24-cli\n"
            "    args: [\"login\", \"-u\", \"ci\", \"-p\", \"SECRET1\", \"registry.example\"]\n"
            "    command: [\"docker\"]\n"
            "restartPolicy: OnFailure");
        manifest("a directory lookup with its image between",
            "containers:\n"
            "- name: ldap-check\n"
            "  args: [-x, -H, \"ldaps://dc01.corp.example\", -D, \"cn=reader,dc=corp,dc=example\", -w, SECRET1, -b, "
            "\"dc=corp,dc=example\"]\n"
            "  image: bitnami/openldap:2.6\n"
            "  command: [ldapsearch]");
        manifest("a key store's init container",
            "initContainers:\n"
            "  - name: import-cert\n"
            "    image: eclipse-temurin:21-jre\n"
            "    args:\n"
            "      - -importcert\n"
            "      - -noprompt\n"
            "      - -alias\n"
            "      - corp-ca\n"
            "      - -file\n"
            "      - /certs/ca.crt\n"
            "      - -keystore\n"
            "      - /stores/truststore.jks\n"
            "      - -storepass\n"
            "      - \"SECRET1\"\n"
            "    command:\n"
            "      - /opt/java/openjdk/bin/keytool\n"
            "    volumeMounts:\n"
            "      - name: stores\n"
            "        mountPath: /stores");
        manifest("a message broker's publisher",
            "- name: publish\n"
            "  args: ['-h', 'mqtt.corp.example', '-u', 'sensor01', '-P', 'SECRET1', '-t', 'plant/temp', '-m', '21.5']\n"
            "  command: ['mosquitto_pub']");
        manifest("a wrapper as the command",
            "containers:\n"
            "- name: sync\n"
            "  command: [\"/usr/bin/env\", \"LC_ALL=C\"]\n"
            "  args: [\"sshpass\", \"-p\", \"SECRET1\", \"rsync\", \"-a\", \"/data\", \"bob@backup01:/b\"]");
        manifest("a long option as a bare item of a flow list",
            "containers:\n"
            "- name: migrate\n"
            "  args: [--host, db01, --password, SECRET1, shop]\n"
            "  command: [mysql]");
        manifest("a long option as a quoted item of a block list",
            "containers:\n"
            "- name: migrate\n"
            "  args:\n"
            "  - \"--password\"\n"
            "  - \"SECRET1\"\n"
            "  command:\n"
            "  - \"mysql\"");
        manifest("a pod as an admission hook logs it",
            "admission review: {\"kind\":\"Pod\",\"containers\":[{\"name\":\"probe\",\"image\":\"redis:7\","
            "\"args\":[\"-h\",\"redis-master\",\"-a\",\"SECRET1\",\"ping\"],\"command\":[\"redis-cli\"]}]}");
        manifest("a long option before the command",
            "containers:\n"
            "- name: migrate\n"
            "  args:\n"
            "  - --host=db01\n"
            "  - --user=app\n"
            "  - --password\n"
            "  - SECRET1\n"
            "  - shop\n"
            "  command:\n"
            "  - mysql");
    }
    void argumentListsInEitherOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QVERIFY(Utils::mayHoldSecret(text));
        checkLoggedAs(text, expected);
    }

    // Argument lists that hold no secret stay whole: an option that the program of the command takes no value
    // for (a row of the table reads it for another program), the command before or after the arguments.
    void argumentListsWithoutASecretStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        using namespace Utils::CredentialFamilies;
        QStringList programs;
        for (const CommandPassword& command : kCommandPasswords) {
            if (!command.option.empty() && !programs.contains(fromTable(command.program)))
                programs << fromTable(command.program);
        }
        for (const QString& name : std::as_const(programs)) {
            QStringList options;
            for (const CommandPassword& command : kCommandPasswords) {
                if (fromTable(command.program) == name)
                    options << fromTable(command.option);
            }
            // An option of another row's program that this one does not take.
            QString other;
            for (const CommandPassword& command : kCommandPasswords) {
                if (!command.option.empty() && !options.contains(fromTable(command.option), Qt::CaseInsensitive)) {
                    other = fromTable(command.option);
                    break;
                }
            }
            QStringList arguments = name.split(QLatin1Char(' '));
            const QString program = arguments.takeFirst();
            arguments << other << QStringLiteral("/srv/data") << QStringLiteral("h.invalid");
            for (const bool argsFirst : { false, true }) {
                QTest::addRow("%s %s, %s, JSON", qPrintable(name), qPrintable(other),
                    argsFirst ? "args first" : "command first")
                    << jsonArgumentLists(program, arguments, argsFirst);
                for (const bool block : { true, false }) {
                    QTest::addRow("%s %s, %s, %s", qPrintable(name), qPrintable(other),
                        argsFirst ? "args first" : "command first", block ? "block" : "flow")
                        << argumentLists(program, arguments, argsFirst, block, true);
                }
            }
        }
        QTest::newRow("a file copy's archive flag")
            << QStringLiteral("containers:\n- name: sync\n  args:\n  - -a\n  - /data\n  - backup01:/b\n  command:\n"
                              "  - rsync");
        QTest::newRow("a command whose arguments are another mapping's")
            << QStringLiteral("- name: a\n  args: [\"-a\", \"/data\"]\n  image: busybox\n- name: b\n  command: "
                              "[\"redis-cli\"]");
        // Another container's client does not name the program of these arguments, whichever list comes first.
        QTest::newRow("a file copy's archive flag after another container's client, its arguments first")
            << QStringLiteral("containers:\n- name: cache\n  command: [\"redis-cli\"]\n  args: [\"-h\", \"redis\", "
                              "\"ping\"]\n- name: sync\n  args: [\"-a\", \"/data\", \"backup01:/b\"]\n  command: "
                              "[\"rsync\"]");
        QTest::newRow("a file copy's archive flag after another container's client, its command first")
            << QStringLiteral("containers:\n- name: cache\n  command:\n  - redis-cli\n  args:\n  - ping\n- name: "
                              "sync\n  command:\n  - rsync\n  args:\n  - -a\n  - /data\n  - backup01:/b");
        QTest::newRow("a port after the command's arguments")
            << QStringLiteral("args: [\"run\", \"-p\", \"8080:80\", \"nginx\"]\ncommand: [\"docker\"]");
    }
    void argumentListsWithoutASecretStayWhole()
    {
        QFETCH(QString, text);
        QCOMPARE(Utils::maskSecrets(text), text);
        checkWholeThroughTheConsole(text);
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

    // The formats that public secret scanners flag, each as a line a program writes, no credential's name before
    // the key: the key is masked and the rest of the line stays, in the log file and the remote record alike.
    void scannedFormatsInRealLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("secrets");
        const auto row = [](const char* name, const char* text, const QStringList& secrets) {
            QTest::newRow(name) << QString::fromUtf8(text) << secrets;
        };
        row("a code host's classic token",
            "checkout: fetching submodules with ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv as ci-bot",
            { "ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv" });
        row("a classic token with '_' in its body",
            "checkout: fetching submodules with ghp_HsDdF0zpUm_5LMHjMcyPVeekadCkL4HgNHyV as ci-bot",
            { "ghp_HsDdF0zpUm_5LMHjMcyPVeekadCkL4HgNHyV" });
        row("a code host's OAuth, user, server and refresh tokens",
            "app: gho_Q2wE4rT6yU8iO0pA1sD3fG5hJ7kL9zXcVb12 ghu_Mn3Bv5Cx7Zl9Kj1Hg3Fd5Sa7Po9Iu2Yt4Re6 "
            "ghs_Wq8Er6Ty4Ui2Op0As9Df7Gh5Jk3Lz1Xc2Vb4 ghr_Pl0Ok9Ij8Uh7Yg6Tf5Rd4Es3Wa2Qz1Xs2Cd3 ready",
            { "gho_Q2wE4rT6yU8iO0pA1sD3fG5hJ7kL9zXcVb12", "ghu_Mn3Bv5Cx7Zl9Kj1Hg3Fd5Sa7Po9Iu2Yt4Re6",
                "ghs_Wq8Er6Ty4Ui2Op0As9Df7Gh5Jk3Lz1Xc2Vb4", "ghr_Pl0Ok9Ij8Uh7Yg6Tf5Rd4Es3Wa2Qz1Xs2Cd3" });
        row("a code host's token in an address's user information",
            "git: fetching https://ZX4qgQWqJ2c81fLm:x-oauth-basic@github.com/acme/app.git",
            { "ZX4qgQWqJ2c81fLm:x-oauth-basic" });
        row("a fine-grained token",
            "[sync] mirror set up with "
            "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",
            { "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" });
        row("a project token", "clone of app.git with glpat-3XSlzF7XUwPnBFsGIEhv failed: 403",
            { "glpat-3XSlzF7XUwPnBFsGIEhv" });
        row("a package registry's token",
            "npm notice publishing @acme/ui@2.4.1 as npm_jiyhzUEmKsOgiDToMqDOIwW7GmUF3qvE4Qud",
            { "npm_jiyhzUEmKsOgiDToMqDOIwW7GmUF3qvE4Qud" });
        row("a package registry's token with '_' in its body",
            "npm notice publishing @acme/ui@2.4.1 as npm_Rybl3ZqQBYC5_UGH5rP3jl5sFVSH9u7GSJeg",
            { "npm_Rybl3ZqQBYC5_UGH5rP3jl5sFVSH9u7GSJeg" });
        row("a chat bot's token",
            "notify: posting to #deploys as xoxb-568963053727-8925684604464-KzW7G2SQSqhUppdedxqif3Jf",
            { "xoxb-568963053727-8925684604464-KzW7G2SQSqhUppdedxqif3Jf" });
        row("a chat service's user, app, workspace, refresh and legacy tokens",
            "notify: xoxp-568963053727-8925684604464-8925684604464-KzW7G2SQSqhUppdedxqif3Jf "
            "xapp-1-A0123456789-8925684604464-KzW7G2SQSqhUppdedxqif3Jf xoxa-2-568963053727-KzW7G2SQSqhUppdedxqif3Jf "
            "xoxr-568963053727-KzW7G2SQSqhUppdedxqif3Jf xoxo-568963053727-KzW7G2SQSqhUppdedxqif3Jf rotated",
            { "xoxp-568963053727-8925684604464-8925684604464-KzW7G2SQSqhUppdedxqif3Jf",
                "xapp-1-A0123456789-8925684604464-KzW7G2SQSqhUppdedxqif3Jf",
                "xoxa-2-568963053727-KzW7G2SQSqhUppdedxqif3Jf", "xoxr-568963053727-KzW7G2SQSqhUppdedxqif3Jf",
                "xoxo-568963053727-KzW7G2SQSqhUppdedxqif3Jf" });
        row("a chat webhook",
            "notify: POST https://hooks.slack.com/services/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 200",
            { "TW5JLWIC3/B8Q11LAFL0P/oRi0edEYJMlMjG4Q2qQcrqTG" });
        row("a mail service's key",
            "mailer: relay set up with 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",
            { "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" });
        row("a shop's access token of letters and digits",
            "shop: app installed with shpat_72cu3D24JjNWoPRJW3Sdq311zBediVVK",
            { "shpat_72cu3D24JjNWoPRJW3Sdq311zBediVVK" });
        row("a shop's custom app and partner tokens",
            "shop: shpca_9Hk2Lm4Np6Qr8St0Uv2Wx4Yz6Ab8Cd0E and shppa_3Fg5Hi7Jk9Lm1No3Pq5Rs7Tu9Vw1Xy3Z installed",
            { "shpca_9Hk2Lm4Np6Qr8St0Uv2Wx4Yz6Ab8Cd0E", "shppa_3Fg5Hi7Jk9Lm1No3Pq5Rs7Tu9Vw1Xy3Z" });
        row("a shop's shared secret", "shop: webhook signed with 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",
            { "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" });
        row("a dashboard cloud's token",
            "agent: remote_write with glc_r3uKSKhGy3ILknKWxucAAmY0XTgltUuUidNCzPWmO8u6v6ncFKoVa4TLagoV== ready",
            { "glc_r3uKSKhGy3ILknKWxucAAmY0XTgltUuUidNCzPWmO8u6v6ncFKoVa4TLagoV==" });
        row("a dashboard's service account token",
            "provisioning dashboards with glsa_uXRBq55SgYmlh3UzQYkbgnHxAUcv8IJD_447f6cd2",
            { "glsa_uXRBq55SgYmlh3UzQYkbgnHxAUcv8IJD_447f6cd2" });
        row("a model service's project key",
            "llm: client ready "
            "(sk-proj-"
            "lxTaUGJ1S6W7wN41MfN23KUiseNFJ26ukEn6UzDpMUu7jXYqcdcmfbuK5DMNXQYLW9i27d7jHPT3BlbkFJlo6KqthijDITAYU0SLide0AB"
            "xyqoaQgIIkLnIMnf44siHg5i4LHFgmtd0BrxmJi2PqRCDxYLiU)",
            { "sk-proj-"
              "lxTaUGJ1S6W7wN41MfN23KUiseNFJ26ukEn6UzDpMUu7jXYqcdcmfbuK5DMNXQYLW9i27d7jHPT3BlbkFJlo6KqthijDITAYU0SLide0"
              "ABxyqoaQgIIkLnIMnf44siHg5i4LHFgmtd0BrxmJi2PqRCDxYLiU" });
        row("a model service's API key",
            "llm: fallback client with "
            "sk-ant-api03-"
            "NZ5mKlXh4TxiOFiiGDTgU9X5YI6IrRo0caUXt1F8MLTAGbIGzoeLxode0blZmz8FBq8q759UURc90nLPFRceUYQw9pQctAA",
            { "sk-ant-api03-"
              "NZ5mKlXh4TxiOFiiGDTgU9X5YI6IrRo0caUXt1F8MLTAGbIGzoeLxode0blZmz8FBq8q759UURc90nLPFRceUYQw9pQctAA" });
        row("an inference service's key", "llm: routing to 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",
            { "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" });
        row("a model hub's token", "hub: downloading weights with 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",
            { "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" });
        row("an issue tracker's key with '_' in its body",
            "tracker: sync as lin_api_VhU8yyfSgnxYG3_AaCdsUBr82MkDfEvs done",
            { "lin_api_VhU8yyfSgnxYG3_AaCdsUBr82MkDfEvs" });
        row("a wiki's integration token", "wiki: export with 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",
            { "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" });
        row("a password manager's service account token",
            "op: loaded "
            "ops_eyJfTU77zcDe4wEnp2unH2jjSbDZ8knCsggerXaC/"
            "l6lbwLrzUyqHcpkHrCB3IO9Ls6APx7rI+wk1eankXxl0o5hZwhPgX9zbiwVkTl8pJhOJOAwGfQ== for ci",
            { "ops_eyJfTU77zcDe4wEnp2unH2jjSbDZ8knCsggerXaC/"
              "l6lbwLrzUyqHcpkHrCB3IO9Ls6APx7rI+wk1eankXxl0o5hZwhPgX9zbiwVkTl8pJhOJOAwGfQ==" });
        row("a vault's service token",
            "vault: renewed "
            "hvs.whN44q1Opg3K8coBfGlR1TxupxvUOW8v7boY64WZwQVYsdr0tH9BLnkL9hCl0KZkffmAfkNfEvSSyLgsxCCNE14NbgGaXAQ "
            "ttl=768h",
            { "hvs.whN44q1Opg3K8coBfGlR1TxupxvUOW8v7boY64WZwQVYsdr0tH9BLnkL9hCl0KZkffmAfkNfEvSSyLgsxCCNE14NbgGaXAQ" });
        row("a vault's batch token",
            "vault: issued "
            "hvb."
            "U14gPOnDX7ULhWjT3CLuIuiwXbAtPOZfIUu9CBdmDaqfy4rZwfToSKp8buGHXBhu10VLw1NtNfPXi53we9PudkJj9gbKUWH7vCwbBQdzOL"
            "7c27uALUd6iKpOm4ajlOJQ3pQuB7FXsOyL",
            { "hvb."
              "U14gPOnDX7ULhWjT3CLuIuiwXbAtPOZfIUu9CBdmDaqfy4rZwfToSKp8buGHXBhu10VLw1NtNfPXi53we9PudkJj9gbKUWH7vCwbBQdz"
              "OL7c27uALUd6iKpOm4ajlOJQ3pQuB7FXsOyL" });
        row("a vault's recovery token",
            "vault: generated "
            "hvr.BxAADGBZTIF3xcMXLV7CMkKuVt34knt3ZZM3c7YQx4rjmpHhBIk1pPyBrT2oV7ZbiLt2CrGaJaSjjeZ2wHeqZew8CNBcK3K for "
            "the operator",
            { "hvr.BxAADGBZTIF3xcMXLV7CMkKuVt34knt3ZZM3c7YQx4rjmpHhBIk1pPyBrT2oV7ZbiLt2CrGaJaSjjeZ2wHeqZew8CNBcK3K" });
        row("a hosting platform's personal token", "deploy: linked project acme-web with vcp_ufrtAoEqEMZZnHFIU3tOYALC",
            { "vcp_ufrtAoEqEMZZnHFIU3tOYALC" });
        row("a hosting platform's integration token", "deploy: integration vci_5KPhjJFCfjhwlp1HS12bnVOx installed",
            { "vci_5KPhjJFCfjhwlp1HS12bnVOx" });
        row("a hosting platform's app token", "deploy: app access vca_VBMl88T7uGg7y5Emf4lah154 granted",
            { "vca_VBMl88T7uGg7y5Emf4lah154" });
        row("a hosting platform's refresh token", "deploy: refreshed with vcr_4kZqEJ6AhuvWqkBoco4FAlWW",
            { "vcr_4kZqEJ6AhuvWqkBoco4FAlWW" });
        row("a hosting platform's API key", "deploy: calling the API with vck_UST72ZTo3mygo8Il3CKtOD7N (team acme)",
            { "vck_UST72ZTo3mygo8Il3CKtOD7N" });
        row("a data platform's token", "jobs: submitted run 8812 with dapic9a43fbca813c121854c8508d683eec3",
            { "dapic9a43fbca813c121854c8508d683eec3" });
        row("a container registry's token",
            "login: registry.example.invalid accepted dckr_pat_mEanawLOGrntMtGWh4v6zHjFt4A",
            { "dckr_pat_mEanawLOGrntMtGWh4v6zHjFt4A" });
        row("a design tool's token", "design: export of frame 12:3 with figd_e0zLQ2hECsLQKXt7K32c9L35GI0UNg9Z3T7pOp9J",
            { "figd_e0zLQ2hECsLQKXt7K32c9L35GI0UNg9Z3T7pOp9J" });
        row("a cloud's secret access key", "aws_secret_access_key = q8HXxDxfYImQhFgpd+jigl7j9QilxwgGgyN1oG/l",
            { "q8HXxDxfYImQhFgpd+jigl7j9QilxwgGgyN1oG/l" });
        row("a cloud's secret access key in a JSON record",
            "{\"Credentials\": {\"AccessKeyId\": \"ASIA9TA1IGOAXR8W6M9P\", \"SecretAccessKey\": "
            "\"q8HXxDxfYImQhFgpd+jigl7j9QilxwgGgyN1oG/l\"}}",
            { "ASIA9TA1IGOAXR8W6M9P", "q8HXxDxfYImQhFgpd+jigl7j9QilxwgGgyN1oG/l" });
        row("a cloud's access key id", "s3: upload signed by AKIA9TA1IGOAXR8W6M9P", { "AKIA9TA1IGOAXR8W6M9P" });
        row("a cloud's service account file",
            "{\"type\": \"service_account\", \"project_id\": \"acme-prod\", \"private_key_id\": \"3f1c2b\", "
            "\"private_key\": "
            "\"-----BEGIN PRIVATE "
            "KEY-----\\nMIIEvQIBgaZle2I6lfN5SgGPDv5YYcZdqaQ8LIXwaHNiJClm4CczbKgsMOwoNovjPrMczn5w8c5GxAYRGv0Ut908g/"
            "oc8TBLmC8I+LTUAB/2Sg0Eei3uOsfzNEV6hWss\\n-----END PRIVATE KEY-----\\n\"}",
            { "3f1c2b",
                "-----BEGIN PRIVATE "
                "KEY-----\\nMIIEvQIBgaZle2I6lfN5SgGPDv5YYcZdqaQ8LIXwaHNiJClm4CczbKgsMOwoNovjPrMczn5w8c5GxAYRGv0Ut908g/"
                "oc8TBLmC8I+LTUAB/2Sg0Eei3uOsfzNEV6hWss\\n-----END PRIVATE KEY-----\\n" });
        row("a private key",
            "-----BEGIN RSA PRIVATE "
            "KEY-----\nMIIEvQIBgaZle2I6lfN5SgGPDv5YYcZdqaQ8LIXwaHNiJClm4CczbKgsMOwoNovjPrMczn5w8c5GxAYRG\nv0Ut908g/"
            "oc8TBLmC8I+LTUAB/2Sg0Eei3uOsfzNEV6hWss\n-----END RSA PRIVATE KEY-----",
            { "MIIEvQIBgaZle2I6lfN5SgGPDv5YYcZdqaQ8LIXwaHNiJClm4CczbKgsMOwoNovjPrMczn5w8c5GxAYRG\nv0Ut908g/"
              "oc8TBLmC8I+LTUAB/2Sg0Eei3uOsfzNEV6hWss" });
        row("a package registry's configuration", "//registry.npmjs.org/:_authToken=ZX4qgQWqJ2c81f",
            { "ZX4qgQWqJ2c81f" });
        row("an address's user information", "git: fetching https://deploy:ZX4qgQWqJ2@git.corp.example/acme/app.git",
            { "deploy:ZX4qgQWqJ2" });
        row("a document store's address", "connecting to mongodb+srv://app:ZX4qgQWqJ2@cluster0.corp.example/orders",
            { "app:ZX4qgQWqJ2" });
        row("a file server's address", "mirror: ftp://deploy:ZX4qgQWqJ2@files.corp.example/pub/releases",
            { "deploy:ZX4qgQWqJ2" });
        row("a database's address for a driver", "jdbc:mysql://crm:ZX4qgQWqJ2@db01.corp.example:3306/crm?useSSL=true",
            { "crm:ZX4qgQWqJ2" });
        row("a database's document store address", "shell: mysqlx://crm:ZX4qgQWqJ2@db01.corp.example:33060/crm",
            { "crm:ZX4qgQWqJ2" });
        row("a database's address", "DATABASE_URL=postgres://app:ZX4qgQWqJ2@pg01.corp.example:5432/app?sslmode=require",
            { "app:ZX4qgQWqJ2" });
        // A key glued after a digit, "_" or "-": no letter stands before it.
        row("a key after a version's digit", "release v2ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv tagged",
            { "ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv" });
        row("a key after a variable's name", "env: GITHUB_TOKEN_ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv exported",
            { "ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv" });
        row("a key after a header's dash", "proxy: forwarding x-ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv upstream",
            { "ghp_JTwXzvFrGjuxYIkjiMWGQuTNWBLfckxOlXxv" });
        row("a key after an option's dashes",
            "notify --xoxb-568963053727-8925684604464-KzW7G2SQSqhUppdedxqif3Jf #deploys",
            { "xoxb-568963053727-8925684604464-KzW7G2SQSqhUppdedxqif3Jf" });
    }
    void scannedFormatsInRealLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, secrets);
        QString expected = text;
        for (const QString& secret : std::as_const(secrets))
            expected.replace(secret, QStringLiteral("---REDACTED---"));
        checkLoggedAs(text, expected);
    }

    // The same lines as a JSON string, as JSON in JSON, with HTML's escapes and with JSON's escaped slashes: no
    // run of a secret's letters and digits is left in the file or the record.
    void scannedFormatsEscaped_data() { scannedFormatsInRealLines_data(); }
    void scannedFormatsEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, secrets);
        static const QRegularExpression run(QStringLiteral("[A-Za-z0-9]{6,}"));
        ConsoleLog log;
        QVERIFY(log.ready());
        for (const auto& [spelling, escaped] : TestSupport::escapedSpellings(text)) {
            const QStringList logged = log.logged(escaped);
            QVERIFY2(logged.size() == 2, spelling);
            for (const QString& secret : std::as_const(secrets)) {
                for (auto match = run.globalMatch(secret); match.hasNext();) {
                    const QString piece = match.next().captured();
                    for (const QString& line : logged)
                        QVERIFY2(
                            !line.contains(piece), qPrintable(QLatin1String(spelling) + QStringLiteral(": ") + line));
                }
            }
        }
    }

    // Every key format of the table wherever a line writes it: alone, in prose, in a JSON string, after a
    // terminal's colour, after a zero-width space, and glued after a digit, "_" or "-" (no letter stands before
    // it). The key is masked whole and what stands round it stays.
    void keyFormatsAreMaskedWhereverTheyStand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const std::pair<const char*, QString> places[] = { { "alone", QStringLiteral("%1") },
            { "in prose", QStringLiteral("the deploy used %1 for the release") },
            { "in a JSON string", QStringLiteral("{\"level\":\"info\",\"msg\":\"sent %1 upstream\"}") },
            { "after a colour", QStringLiteral("\x1b[32m%1\x1b[0m done") },
            { "after a zero-width space", QStringLiteral("sent \u200b%1 upstream") },
            { "after a digit", QStringLiteral("release v2%1 tagged") }, { "after _", QStringLiteral("env CI_%1 set") },
            { "after -", QStringLiteral("header x-%1 sent") }, { "after --", QStringLiteral("notify --%1 done") } };
        for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
            const QString written = QString::fromLatin1(key.prefix) + TestSupport::keyBody(key.body, key.minimum + 6);
            for (const auto& [place, line] : places)
                QTest::addRow("%s %s", key.prefix, place)
                    << line.arg(written) << line.arg(QStringLiteral("---REDACTED---"));
        }
    }
    void keyFormatsAreMaskedWhereverTheyStand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        checkLoggedAs(text, expected);
    }

    // A key's prefix glued after a digit, "_" or "-" without its full body behind it is a word's part, and stays:
    // every format of the table one character short, and words that start as keys do.
    void gluedPrefixesWithoutAKeyStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        using Utils::KeyFormats::kKeys;
        for (const Utils::KeyFormats::Key& key : kKeys) {
            // A shorter prefix reads a longer one's rest as its body ("sk-" of "sk-proj-"), and a token's header
            // ("eyJ") starts a token of its own: such a line holds another reader's secret.
            const QLatin1String prefix(key.prefix);
            if (prefix.endsWith(QLatin1String("eyJ"))
                || std::any_of(std::begin(kKeys), std::end(kKeys), [&](const Utils::KeyFormats::Key& other) {
                       return prefix != QLatin1String(other.prefix) && prefix.startsWith(QLatin1String(other.prefix));
                   }))
                continue;
            const QString part = prefix + TestSupport::keyBody(key.body, key.minimum - 1);
            for (const char* glue : { "v2", "CI_", "x-" })
                QTest::addRow("%s after %s", key.prefix, glue)
                    << QStringLiteral("sent %1%2 end").arg(QLatin1String(glue), part);
        }
        for (const char* line : { "build_sk-linux-x86_64 done", "GET /v2/dapi-docs/index.html", "tag=v1-ghp_cleanup",
                 "env HF_HOME=/data/hf_cache", "config: use_npm_cache=true", "pod web-sk-7d9f8b6c5-x2x4z ready",
                 "table user_key-value_pairs created", "file 2026-12-17_AKIA.csv written",
                 "task-scheduler-worker-pool-thread-42 started", "please ask-the-release-manager-before-merging",
                 "mask-the-rest-of-the-line-from-its-first-place" })
            QTest::newRow(line) << QString::fromLatin1(line);
    }
    void gluedPrefixesWithoutAKeyStayWhole()
    {
        QFETCH(QString, text);
        checkWholeThroughTheConsole(text);
    }

    // Lines that hold no secret after a credential's name, through the console's handler, file and remote
    // record, byte for byte: a bracket left open before the lines after it, a mapping under the name (its
    // first member is no value of the name's), a null, a measure and a prompt's remark in place of its answer.
    void linesWithoutASecretStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a bracket left open before lines of output") << "auth=(\nconnected to db01\nsession 3 ready";
        QTest::newRow("a list left open before a JSON record")
            << "token=[\n{\"level\":\"info\",\"msg\":\"connected\",\"host\":\"db01\"}\nsession 3 ready";
        QTest::newRow("a list left open before a JSON record, in a JSON message")
            << "{\"msg\":\"token=[\\n{\\\"level\\\":\\\"info\\\"}\\nsession 3 ready\"}";
        QTest::newRow("a bracket left open in a JSON message")
            << "{\"level\":\"debug\",\"msg\":\"auth=(\",\"host\":\"db01\"}";
        QTest::newRow("a bracket left open inside a JSON message's words")
            << "{\"level\":\"debug\",\"msg\":\"sent auth=(\",\"host\":\"db01\"} "
               "{\\\"msg\\\":\\\"sent token=[\\\",\\\"n\\\":1}";
        QTest::newRow("a secret's reference") << "secretKeyRef:\n  name: db-cred\n  key: password";
        QTest::newRow("a list of references at the name's indentation") << "imagePullSecrets:\n- name: x";
        QTest::newRow("a method under auth") << "auth:\n  method: oauth2\n  enabled: true";
        QTest::newRow("a lifetime under token") << "token:\n  ttl: 3600";
        QTest::newRow("a deployment's chart values and its workflow") << QString::fromLatin1(kDeploymentWithoutASecret);
        QTest::newRow("YAML's null") << "redis:\n  password: ~\n  port: 6379";
        QTest::newRow("Python's null") << "db settings: host=db01 user=app password: None";
        QTest::newRow("a prompt's remark") << "Enter passphrase for key '/home/bob/.ssh/id_ed25519': (cancelled)";
        QTest::newRow("a rate") << "eval: 128 tokens in 3.1 s, tokens_per_second=41.2";
        // What a program writes after a prompt that got no typed answer, and a child element's layout.
        QTest::newRow("a prompt's next line of words") << "$ sudo -k ls\nPassword:\nSorry, try again.\nPassword:";
        QTest::newRow("a prompt's next line of words in a JSON message")
            << "{\"msg\":\"Password (again): \\nThis password is too common.\"}";
        QTest::newRow("blanks before a child element") << "<AdministratorPassword>\n  <PlainText>true</PlainText>";
        // A "?" after a port's digits or an IPv6 host opens the query, whose items may hold an "@".
        QTest::newRow("a query after a port") << "GET https://api.h.invalid:8443?next=bob@h.invalid 302";
        QTest::newRow("a query after a port, without the scheme") << "cdn=//cdn.h.invalid:8080?ref=bob@h.invalid ok";
        QTest::newRow("a query after an IPv6 host") << "redirect to http://[::1]?user=bob@h.invalid";
        // A quote, "<" or backquote after an address's port or host ends it when no "@" follows before a blank or
        // another end: the "@" of a mail address further on is not the address's.
        QTest::newRow("a port's digits before a quote, a mail address after it")
            << "{\"url\":\"https://h.invalid:8443\",\"mail\":\"a@h.invalid\"}";
        QTest::newRow("letters after the host's colon before a quote, a mail address after it")
            << "{\"url\":\"https://h.invalid:abc\",\"mail\":\"a@h.invalid\"}";
        QTest::newRow("a quoted address with its port, a mail address after a blank")
            << "'http://h.invalid:80' and bob@h.invalid";
        QTest::newRow("an address in angle brackets, a mail address later")
            << "see <http://h.invalid:abc> or write to bob@h.invalid";
        QTest::newRow("a port's digits before a quote, an @ right after it")
            << "curl 'http://h.invalid:8080'@body.json";
        QTest::newRow("a quote after an IPv6 host, an @ after it") << "\"http://[::1]:ab\"@bob";
        QTest::newRow("a quote after the path, an @ after it") << "'http://h.invalid:ab/x'@bob";
    }
    void linesWithoutASecretStayWhole()
    {
        QFETCH(QString, text);
        checkWholeThroughTheConsole(text);
    }

    // A password of digits before its "?" reads as a port until the "@" comes before any "=".
    void digitsBeforeAQuestionMarkInAPassword()
    {
        checkLoggedAs(QStringLiteral("DATABASE_URL=mysql://crm:2026?5678@db01.h.invalid:3306/crm"),
            QStringLiteral("DATABASE_URL=mysql://---REDACTED---@db01.h.invalid:3306/crm"));
    }

    // Secrets beside those lines' shapes stay masked: a mapping's member named for a credential, a record's value
    // in a mapping under a credential's name, a bracket that goes on over indented lines without closing, one
    // left open on its line, in a JSON message, and the password a prompt's line answers.
    void secretsBesideTheirShapesStayMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a password under auth")
            << "auth:\n  method: basic\n  password: SECRET1\nport: 5432"
            << QStringList { "auth:\n  method: basic\n  password: ", "\nport: 5432" };
        QTest::newRow("a record's value under token, nested too")
            << "token:\n  type: Bearer\n  value: SECRET1\n  refresh:\n    value: \"SECRET2\"\nnext: 1"
            << QStringList { "token:\n  type: Bearer\n  value: ", "\n  refresh:\n    value: \"", "\"\nnext: 1" };
        QTest::newRow("a list of values under credentials")
            << "credentials:\n- name: db\n  value: SECRET1\nnext: 1" << QStringList { "- name: db\n  value: ", "\nnext: 1" };
        QTest::newRow("a tuple over indented lines, left open")
            << "auth=(\n    'admin',\n    'SECRET1'\nsent" << QStringList { "auth=(", "\nsent" };
        QTest::newRow("a tuple left open on its line")
            << "auth=('admin', 'SECRET1\nconnected to db01" << QStringList { "auth=(", "\nconnected to db01" };
        QTest::newRow("a list left open in a JSON message")
            << "{\"msg\":\"token=[\\\"SECRET1\\\", \\\"SECRET2\\\"\",\"host\":\"db01\"}"
            << QStringList { "{\"msg\":\"token=[", "\",\"host\":\"db01\"}" };
        QTest::newRow("a list over lines in a JSON message")
            << "{\"msg\":\"token=[\\n  \\\"SECRET1\\\"\\n]\\nconnected\"}"
            << QStringList { "{\"msg\":\"token=[", "]\\nconnected\"}" };
        QTest::newRow("a prompt answered") << "Enter passphrase for key '/home/bob/.ssh/id_ed25519': SECRET1"
                                            << QStringList { "Enter passphrase for key '/home/bob/.ssh/id_ed25519': " };
        QTest::newRow("a list of tokens under their name")
            << "tokens:\n  - SECRET1\n  - \"SECRET2\"\n  - name: ci\n    token: SECRET3\nnext: 1"
            << QStringList { "tokens:\n  - ", "\n  - \"", "\"\n  - name: ci\n    token: ", "\nnext: 1" };
        QTest::newRow("a list of tokens at the name's indentation, in a JSON message")
            << "{\"msg\":\"api_keys:\\n- SECRET1\\n- SECRET2\\nport: 8080\"}"
            << QStringList { "api_keys:\\n- ", "\\n- ", "\\nport: 8080" };
        QTest::newRow("a prompt's one-word answer on the next line") << "Password: \nSECRET1\nlogged in"
                                                                   << QStringList { "Password: \n", "\nlogged in" };
        QTest::newRow("a YAML scalar on the next line, indented")
            << "db:\n  password:\n    SECRET1 SECRET2\n  port: 5432" << QStringList { "  password:\n    ", "\n  port: 5432" };
        QTest::newRow("a typed password of digits and a point")
            << "db_password=41.2 PIN=12.34" << QStringList { "db_password=---REDACTED--- PIN=---REDACTED---" };
    }
    void secretsBesideTheirShapesStayMasked()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // A hash of Ruby, Perl or PHP names a credential by its key and "=>": its value is masked, quoted or not,
    // through the console's handler, file and remote record; the rest of the line stays as written.
    void hashArrowsNameACredential_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto add = [](const QString& text) {
            QString expected = text;
            for (const QString& secret : { QStringLiteral("SECRET1"), QStringLiteral("SECRET2") })
                expected.replace(secret, QStringLiteral("---REDACTED---"));
            QTest::addRow("%s", qPrintable(text)) << text << expected;
        };
        for (const char* line : { "secret_access_key => 'SECRET1'", ":password => 'SECRET1'", "'password' => 'SECRET1'",
                 "\"api_key\" => \"SECRET1\"", "password=>SECRET1 sent",
                 // A Rails application's parameters as its log writes them, a PHP configuration array, a Perl
                 // connection's attributes and a Ruby mailer's settings.
                 "Parameters: {\"utf8\"=>\"\u2713\", \"authenticity_token\"=>\"SECRET1\", \"user\"=>{\"email\"=>"
                 "\"bob@example.com\", \"password\"=>\"SECRET2\"}, \"commit\"=>\"Sign in\"}",
                 "'mysql' => ['driver' => 'mysql', 'host' => '127.0.0.1', 'port' => '3306', 'username' => 'forge', "
                 "'password' => 'SECRET1', 'charset' => 'utf8mb4'],",
                 "my %attr = (dsn => 'dbi:Pg:dbname=app', user => 'app', password => 'SECRET1', AutoCommit => 1);",
                 "smtp_settings: {:address=>\"smtp.example.com\", :user_name=>\"app\", :password=>\"SECRET1\", "
                 ":authentication=>:login}",
                 "{\"msg\":\"config: {\\\"password\\\" => \\\"SECRET1\\\"}\"}", "'API key' => 'SECRET1'" })
            add(QString::fromUtf8(line));
        // Every name of the table, in each quoting of a hash's key and of its value.
        for (const QString& name : credentialNamesOfTheTable()) {
            for (const char* shape : { "%1 => 'SECRET1',", "'%1' => 'SECRET1',", "\"%1\" => \"SECRET1\",",
                     ":%1 => \"SECRET1\",", "%1=>SECRET1 sent" })
                add(QString::fromLatin1(shape).arg(name));
        }
    }
    void hashArrowsNameACredential()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        checkLoggedAs(text, expected);
    }
    void hashArrowRowsEscaped_data() { hashArrowsNameACredential_data(); }
    void hashArrowRowsEscaped() { checkEscapedSpellingsOfTheRow(); }

    // What a credential's word names without holding one stays whole, byte for byte, through the console: a count
    // of a model's tokens, a place where the credential is kept or fetched, a loose word of a query's names inside
    // another word, a plain state after a name.
    void countsPlacesAndWordsStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* line : { "max_tokens=4096", "prompt_tokens=512 completion_tokens=88", "tokens_used: 1823",
                 "{\"max_tokens\":2048,\"temperature\":0.2}",
                 // A model's client: its request's settings, its usage, and the same counts as another service
                 // writes them.
                 "POST /v1/chat/completions {\"model\":\"gpt-4o-mini\",\"max_tokens\":2048,\"temperature\":0.2,"
                 "\"stream\":false}",
                 "{\"id\":\"chatcmpl-9x\",\"object\":\"chat.completion\",\"usage\":{\"prompt_tokens\":512,"
                 "\"completion_tokens\":88,\"total_tokens\":600}}",
                 "\"usageMetadata\": {\"promptTokenCount\": 812, \"candidatesTokenCount\": 157, "
                 "\"totalTokenCount\": 969}",
                 "llm: model=llama3 max_new_tokens=256 tokens_per_second=41 input_tokens=1024",
                 "$ vllm serve meta-llama/Llama-3-8B --max-tokens 4096 --port 8000",
                 "'max_tokens' => 4096, 'temperature' => 0.2", "token_url: https://id.corp.example/oauth2/token",
                 "--password-file /etc/app/pass", "--password-file=/etc/app/pass",
                 "$ restic backup --password-file ~/.config/restic/pass /srv",
                 "{\"token_url\":\"https:\\/\\/id.corp.example\\/oauth2\\/token\",\"client_id\":\"console\"}",
                 "TOKEN_ENDPOINT=https://login.corp.example/common/oauth2/v2.0/token",
                 "secrets.password_file: C:\\app\\db.pass", "https://jira.example/issues/?jql=assignee\\u003dtech",
                 "{\"request\":\"GET /rest/api/2/search?assignee\\u003dtech\\u0026status\\u003dopen\"}",
                 "GET /orders?consignment=PX-4471&encoded=base64 200", "auth: ok",
                 "health: {\"db\":\"ok\",\"auth\":\"ok\",\"cache\":\"ok\"}" })
            QTest::addRow("%s", qPrintable(QString::fromUtf8(line))) << QString::fromUtf8(line);
        // Every counter's name, after each separator and in a JSON object beside another member.
        int shape = 0;
        for (const QString& name : counterNamesOfTheTable()) {
            for (const QString& text :
                { name + QStringLiteral("=4096"), name + QStringLiteral(": 1823"),
                    QStringLiteral("{\"%1\":2048,\"temperature\":0.2}").arg(name),
                    QStringLiteral("'%1' => 512,").arg(name), QStringLiteral("--%1 4096").arg(name).replace('_', '-') })
                QTest::addRow("%s", qPrintable(text)) << text;
        }
        // Every credential's name of the table before every noun of a place, in turn an address, a file's path
        // after an option, attached to it, and an address in a JSON string.
        for (const QString& name : credentialNamesOfTheTable(false)) {
            for (const std::string_view noun : Utils::CredentialWords::kPlaceNouns) {
                const QString named = name + QLatin1Char('_') + fromTable(noun);
                const QString option = QString(named).replace(QLatin1Char('_'), QLatin1Char('-'));
                const QString text = QStringList { named + QStringLiteral("=https://id.corp.example/oauth2/v1"),
                    QStringLiteral("--") + option + QStringLiteral(" /etc/app/db.pass"),
                    QStringLiteral("--") + option + QStringLiteral("=./conf/db.pass"),
                    QStringLiteral("{\"%1\":\"https:\\/\\/vault.corp.example\\/v1\\/app\"}").arg(named) }[shape++ % 4];
                QTest::addRow("%s", qPrintable(text)) << text;
            }
        }
        // Every loose part of a query's names inside another word, in a query and in a JSON string's escapes.
        for (const std::string_view part : Utils::CredentialWords::kLooseItemParts) {
            const QString word = QStringLiteral("re") + fromTable(part) + QStringLiteral("ing");
            for (const QString& text : { QStringLiteral("GET /items?%1=tech&status=open").arg(word),
                     QStringLiteral("{\"q\":\"%1\\u003dtech\\u0026n\\u003d1\"}").arg(word) })
                QTest::addRow("%s", qPrintable(text)) << text;
        }
    }
    void countsPlacesAndWordsStayWhole()
    {
        QFETCH(QString, text);
        checkWholeThroughTheConsole(text);
    }

    // The secrets beside those shapes stay masked: a number after a credential's name that counts nothing (a
    // password of digits), a value after a place's name that is no place, an address that carries a user's
    // password, a loose part at an edge of a query's name, a word that is no state.
    void secretsBesideCountsPlacesAndWordsStayMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto add = [](const QString& text) {
            QString expected = text;
            expected.replace(QStringLiteral("SECRET1"), QStringLiteral("---REDACTED---"));
            QTest::addRow("%s", qPrintable(text)) << text << expected;
        };
        for (const char* line : { "max_tokens=4096 api_token=SECRET1", "auth: SECRET1", "token_url: SECRET1",
                 "{\"max_tokens\":2048,\"api_key\":\"SECRET1\"}", "--password SECRET1 --password-file /etc/app/pass",
                 "password_file: SECRET1", "{\"max_tokens\":4096,\"tokens\":\"SECRET1\"}" })
            add(QString::fromUtf8(line));
        for (const auto& [text, expected] :
            { std::pair { "password=1234", "password=---REDACTED---" }, { "pin: 4096", "pin: ---REDACTED---" },
                { "{\"password\":2048,\"n\":1}", "{\"password\":---REDACTED---,\"n\":1}" },
                { "{\"password\":2048,3}", "{\"password\":---REDACTED---" },
                { "'password' => 1234,", "'password' => ---REDACTED---," },
                { "token_url: https://svc:SECRET1@id.corp.example/token", "token_url: ---REDACTED---" },
                { "token_url: https://id.corp.example/token?client_secret=SECRET1",
                    "token_url: https://id.corp.example/token?client_secret=---REDACTED---" },
                { "--password /etc/app/pass", "--password ---REDACTED---" } })
            QTest::addRow("%s", text) << QString::fromUtf8(text) << QString::fromUtf8(expected);
        // A number after each counted part's own name, singular: a token of digits.
        for (const Utils::CredentialWords::WordPart& row : Utils::CredentialWords::kWordParts) {
            if (row.counted) {
                add(QString::fromLatin1(row.part) + QStringLiteral("=SECRET1"));
                QTest::addRow("%s=4096", row.part) << QString::fromLatin1(row.part) + QStringLiteral("=4096")
                                                   << QString::fromLatin1(row.part) + QStringLiteral("=---REDACTED---");
            }
        }
        for (const QString& name : counterNamesOfTheTable())
            add(name + QStringLiteral("=SECRET1"));
        for (const std::string_view noun : Utils::CredentialWords::kPlaceNouns)
            add(QStringLiteral("password_") + fromTable(noun) + QStringLiteral(": SECRET1"));
        // A loose part that a query's name starts or ends with, or holds as a word.
        for (const std::string_view part : Utils::CredentialWords::kLooseItemParts) {
            const QString loose = fromTable(part);
            for (const QString& name :
                { loose, QStringLiteral("x_") + loose, QStringLiteral("my") + loose, loose + QStringLiteral("id") })
                add(QStringLiteral("GET /cb?%1=SECRET1&n=1").arg(name));
        }
    }
    void secretsBesideCountsPlacesAndWordsStayMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        checkLoggedAs(text, expected);
    }

    // Every reader reads the line folded: escapes that the last readings left as written are read as what they
    // stand for, and the secret is masked in place in the line as written.
    void foldedLineIsReadByEveryReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        // A YAML block inside a JSON string: the block's lines, not its indicator.
        QTest::newRow("a YAML block in a JSON string")
            << "{\"values\":\"db:\\n  password: |\\n    SECRET1\\n  user: bob\\n\"}"
            << QStringList { "{\"values\":\"db:\\n  password: |\\n    ---REDACTED---\\n  user: bob\\n\"}" };
        QTest::newRow("a folded YAML block in a JSON string")
            << "{\"values\":\"registry:\\n  token: >-\\n    SECRET1\\n    SECRET2\\n  ttl: 60\"}"
            << QStringList { "{\"values\":\"registry:\\n  token: >-\\n    ---REDACTED---\\n  ttl: 60\"}" };
        QTest::newRow("a YAML block with a comment in a JSON string")
            << "{\"values\":\"db:\\n  password: |- # from the vault\\n    SECRET1\\n\"}"
            << QStringList { "{\"values\":\"db:\\n  password: |- # from the vault\\n    ---REDACTED---\\n\"}" };
        // A value in escaped quotes after a client's option or SQL's words.
        QTest::newRow("a client's option, its value in escaped quotes")
            << "{\"level\":\"info\",\"cmd\":\"sshpass -p \\\"SECRET1\\\" ssh deploy@h.invalid\"}"
            << QStringList {
                   "{\"level\":\"info\",\"cmd\":\"sshpass -p \\\"---REDACTED---\\\" ssh deploy@h.invalid\"}"
               };
        QTest::newRow("SQL's words, the value in escaped quotes")
            << "{\"sql\":\"CREATE USER 'app'@'%' IDENTIFIED BY \\\"SECRET1\\\";\",\"ms\":3}"
            << QStringList { "{\"sql\":\"CREATE USER 'app'@'%' IDENTIFIED BY \\\"---REDACTED---\\\";\",\"ms\":3}" };
        QTest::newRow("a role's password in escaped quotes")
            << "{\"stmt\":\"ALTER ROLE app WITH LOGIN PASSWORD \\\"SECRET1\\\";\"}"
            << QStringList { "{\"stmt\":\"ALTER ROLE app WITH LOGIN PASSWORD \\\"---REDACTED---\\\";\"}" };
        QTest::newRow("a script's escaped single quotes")
            << "console.log('exec: sshpass -p \\'SECRET1\\' rsync -a dist/ web:/srv')"
            << QStringList { "console.log('exec: sshpass -p \\'---REDACTED---\\' rsync -a dist/ web:/srv')" };
        QTest::newRow("JSON in JSON's escaped quotes")
            << "{\"event\":\"{\\\"cmd\\\":\\\"mysql -u root --password=\\\\\\\"SECRET1\\\\\\\" shop\\\"}\"}"
            << QStringList { "{\"event\":\"{\\\"cmd\\\":\\\"mysql -u root --password=\\\\\\\"---REDACTED---\\\\\\\" "
                             "shop\\\"}\"}" };
        QTest::newRow("a CSV cell's doubled quotes")
            << "2026-03-01T10:00:00Z,deploy,\"sshpass -p \"\"SECRET1\"\" ssh web01\",0"
            << QStringList { "2026-03-01T10:00:00Z,deploy,\"sshpass -p \"\"---REDACTED---\"\" ssh web01\",0" };
        QTest::newRow("SQL in a CSV cell")
            << "42,\"ALTER USER app IDENTIFIED BY \"\"SECRET1\"\";\",1"
            << QStringList { "42,\"ALTER USER app IDENTIFIED BY \"\"---REDACTED---\"\";\",1" };
        // An address whose slashes or "@" are escaped.
        QTest::newRow("an address with escaped slashes")
            << "{\"dsn\":\"https:\\/\\/svc:SECRET1@db.h.invalid\\/app\"}"
            << QStringList { "{\"dsn\":\"https:\\/\\/---REDACTED---@db.h.invalid\\/app\"}" };
        QTest::newRow("an address with its slashes and its @ as JSON escapes")
            << "{\"dsn\":\"amqp:\\u002f\\u002fsvc:SECRET1\\u0040mq.h.invalid\\u002fvh\"}"
            << QStringList { "{\"dsn\":\"amqp:\\u002f\\u002f---REDACTED---\\u0040mq.h.invalid\\u002fvh\"}" };
        QTest::newRow("an address with its slashes as character references")
            << "<a href=\"https:&#x2F;&#x2F;svc:SECRET1&#x40;h.invalid&#x2F;\">"
            << QStringList { "<a href=\"https:&#x2F;&#x2F;---REDACTED---&#x40;h.invalid&#x2F;\">" };
        QTest::newRow("an address with HTML's named entities")
            << "<td>https&colon;&sol;&sol;svc:SECRET1&commat;h.invalid&sol;</td>"
            << QStringList { "<td>https&colon;&sol;&sol;---REDACTED---&commat;h.invalid&sol;</td>" };
        // Escapes of other languages.
        QTest::newRow("octal escapes of a separator, a line break and a letter")
            << "printf 'password\\075SECRET1\\012ghp_SECRET2aB3cD4eF5gaB3cD4eF5gaB3c\\012\\160asswd=SECRET3\\n'"
            << QStringList {
                   "printf 'password\\075---REDACTED---\\012---REDACTED---\\012\\160asswd=---REDACTED---\\n'"
               };
        QTest::newRow("HTML's named separators")
            << "<input value=\"password&equals;SECRET1\"> <li>api_key&colon; SECRET2</li>"
            << QStringList {
                   "<input value=\"password&equals;---REDACTED---\"> <li>api_key&colon; ---REDACTED---</li>"
               };
        QTest::newRow("a client's option with its quotes as entities")
            << "<pre>sshpass -p &quot;SECRET1 SECRET2&quot; ssh web01</pre>"
            << QStringList { "<pre>sshpass -p ", " ssh web01</pre>" };
        QTest::newRow("an entity escaped twice")
            << "<input value=\"&amp;#112;assword=SECRET1\">"
            << QStringList { "<input value=\"&amp;#112;assword=---REDACTED---\">" };
        QTest::newRow("a character reference without its ';'")
            << "<input value=\"&#112assword=SECRET1&#38token=SECRET2\">"
            << QStringList { "<input value=\"&#112assword=---REDACTED---&#38token=---REDACTED---\">" };
        QTest::newRow("JavaScript's escape()") << "saved escape('pass%u0077ord%u003dSECRET1')"
                                               << QStringList { "saved escape('pass%u0077ord%u003d---REDACTED---')" };
        // A terminal's colour and cursor sequences as CI logs keep them.
        QTest::newRow("colours between an option and its value")
            << QStringLiteral("\x1b[32mINFO\x1b[0m + mysql -uroot -p\x1b[1mSECRET1\x1b[0m shop")
            << QStringList { QStringLiteral("\x1b[32mINFO\x1b[0m + mysql -uroot -p\x1b[1m---REDACTED---\x1b[0m shop") };
        QTest::newRow("a colour inside a name")
            << QStringLiteral("\x1b[36mDB_PASS\x1b[0mWORD=SECRET1 ok")
            << QStringList { QStringLiteral("\x1b[36mDB_PASS\x1b[0mWORD=---REDACTED--- ok") };
        QTest::newRow("a cursor sequence as a JSON escape inside a name")
            << "{\"log\":\"\\u001b[2K\\u001b[1Gapi\\u001b[1m_key\\u001b[0m: SECRET1\"}"
            << QStringList { "{\"log\":\"\\u001b[2K\\u001b[1Gapi\\u001b[1m_key\\u001b[0m: ---REDACTED---\"}" };
    }
    void foldedLineIsReadByEveryReader()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        checkMaskedThroughTheConsole(text, kept);
    }

    // What the fold reads that holds no secret stays as written, byte for byte.
    void ordinaryLinesWithFoldedEscapesStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty strings") << "{\"a\":\"\",\"b\":[\"\"],\"c\":\"x\"} id = \"\"";
        QTest::newRow("empty passwords") << "{\"password\":\"\",\"user\":\"bob\"} password=\"\" user=bob -p \"\" ssh h";
        QTest::newRow("a CSV cell's quoted word") << "7,\"he said \"\"hi\"\" to me\",ok";
        QTest::newRow("TOML's multi-line string") << "description = \"\"\"\nfirst\"\"\"";
        QTest::newRow("HTML's entities") << "Tom &amp; Jerry &lt;b&gt;ok&lt;/b&gt; &commat;bob &sol; 3&colon;4";
        QTest::newRow("a test runner's colours") << QStringLiteral("\x1b[32mPASS\x1b[0m test_login (0.2s) \x1b[2K");
        QTest::newRow("a path ending in an escaped backslash") << "{\"path\":\"C:\\\\temp\\\\\",\"next\":\"x\"}";
        QTest::newRow("a quoted word in a JSON string")
            << "{\"msg\":\"the \\\"password\\\" field is required\",\"path\":\"\\/account\\/password\"}";
        QTest::newRow("octal escapes of a file's mode") << "chmod \\0755 done, \\101 \\012 ok";
    }
    void ordinaryLinesWithFoldedEscapesStayWhole()
    {
        QFETCH(QString, text);
        QCOMPARE(Utils::sanitizeTextForLog(text), text);
        QCOMPARE(Utils::maskSecrets(text), text);
    }

    // The tables' own hand-written secret lines, written inside other text as programs write them: each masks
    // every secret that the line as it stands masks.
    void textRowsEscaped_data() { sanitizeTextForLog_data(); }
    void textRowsEscaped() { checkEscapedSpellingsOfTheRow(); }
    void readerRowsEscaped_data() { readersTakeTheWholeValue_data(); }
    void readerRowsEscaped() { checkEscapedSpellingsOfTheRow(); }
    void escapedMarkRowsEscaped_data() { escapedMarksAreRead_data(); }
    void escapedMarkRowsEscaped() { checkEscapedSpellingsOfTheRow(); }
    void clientRowsEscaped_data() { clientsAsTheyAreWritten_data(); }
    void clientRowsEscaped() { checkEscapedSpellingsOfTheRow(); }
    void addressRowsEscaped_data() { addressesReadWhole_data(); }
    void addressRowsEscaped() { checkEscapedSpellingsOfTheRow(); }
    void foldedRowsEscaped_data() { foldedLineIsReadByEveryReader_data(); }
    void foldedRowsEscaped() { checkEscapedSpellingsOfTheRow(); }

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

    // Lines drawn from the log text fuzz target's pieces (its dictionary and the hostile lines' pieces) laid out
    // by the grammar above, any piece repeated (a long run of line breaks, blanks or escapes between a name and
    // its separator, a long record): every line that the first look lets by is one the reading leaves as it is.
    void firstLookIsNeverLooserThanTheReading()
    {
        const QStringList pieces = fuzzDictionary() + TestSupport::HostileLines::pieces();
        QVERIFY(pieces.size() > TestSupport::HostileLines::pieces().size());
        const QStringList runs = { "\n", "\r\n", " ", "\t", "\\n", "\"", "\\" };
        const QStringList quotes = { "", "\"", "'", "\\\"" };
        QRandomGenerator random(1717);
        const auto pick = [&](const QStringList& from) { return from[random.bounded(from.size())]; };
        // A piece of the slot's own, or now and then any of the target's, repeated now and then.
        const auto draw = [&](const QStringList& slot) {
            const QString piece = random.bounded(4) == 0 ? pick(pieces) : pick(slot);
            return random.bounded(4) == 0 ? piece.repeated(2 + random.bounded(40)) : piece;
        };
        constexpr int kLines = 4000;
        // The draws reach the readers: most of their lines hold a secret.
        checkFirstLookOnDrawn(
            kLines,
            [&] {
                const QString quote = pick(quotes);
                return draw(pieces) + draw(beforeNames()) + quote + pick(credentialNames()) + quote + draw(runs)
                    + draw(betweenNameAndSeparator()) + draw(separators()) + draw(values()) + draw(afterValues())
                    + draw(pieces);
            },
            kLines / 4);
    }

    // Addresses drawn from the pieces of an authority (schemes, runs of slashes, users, quotes, passwords, "@",
    // hosts and what ends them): every line that the first look lets by is one the masking leaves as it is.
    void firstLookReadsEveryAuthority()
    {
        const QStringList schemes = { "", "https:", "a", "x+y:", "s3:", " " };
        const QStringList slashes = { "/", "//", "///", "////", "/////", "\\/\\/" };
        const QStringList users = { "", "u", "user.name", "%75", "u:" };
        const QStringList quotes = { "", "\"", "'", "<", "`", "\\\"" };
        const QStringList passwords = { "SECRET1", "S3CRET", "12", "" };
        const QStringList ends = { "@h", "@", "@h/p", "h", "/x@h", " @h", "@h?x=1", "@[::1]" };
        QRandomGenerator random(4242);
        const auto pick = [&](const QStringList& from) { return from[random.bounded(from.size())]; };
        constexpr int kLines = 20000;
        checkFirstLookOnDrawn(
            kLines,
            [&] {
                return pick({ "", "at ", "see " }) + pick(schemes) + pick(slashes) + pick(users)
                    + pick({ ":", "", ":" }) + pick(quotes) + pick(passwords) + pick(quotes) + pick(ends)
                    + pick({ "", " end", "\"" });
            },
            kLines / 10);
    }

    // A reading charged for what it reads ends once the line's work is spent, however its loops are written: a
    // loop that spends without asking, and a reading that goes on after a spent one, are ended at their next step.
    void spentWorkEndsEveryReading()
    {
        using namespace Utils::Masking;
        const LineWork work(10);
        qint64 steps = 0;
        bool ended = false;
        try {
            for (;;) {
                spend(1);
                ++steps;
            }
        } catch (const WorkSpent&) {
            ended = true;
        }
        QVERIFY(ended);
        QCOMPARE(steps, kWorkPerLine + 10 * kWorkPerCharacter);
        QVERIFY(work.spent());
        bool endedAgain = false;
        try {
            spend(1);
        } catch (const WorkSpent&) {
            endedAgain = true;
        }
        QVERIFY(endedAgain);
    }

    // Lines whose readings went on after the work was spent, or read one run again from each of its starts: each
    // ends, and is written as the masking writes a line that spent its work or as it stands.
    void linesThatOutranTheirWorkEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("masked"); // Spent, Whole, or Read: within its work, as its readers read it
        // A page's console message as it came: an INSERT's bare value in which the work ran out, after lines of
        // escaped names and addresses that spent it.
        const QString insert = QStringLiteral("\\u0070assword=v ").repeated(215) + QStringLiteral("a://b:c?d@").repeated(1057)
            + QStringLiteral(" INSERT INTO u (name, password) VALUES (") + QString(940, QLatin1Char('x'))
            + QLatin1Char(')');
        QTest::newRow("an INSERT's bare value as the work ran out") << insert << int(Spent);
        QTest::newRow("the same quoted by a channel message")
            << QStringLiteral("{\"type\":\"x\",\"m\":\"%1\"}").arg(insert) << int(Spent);
        // Ordinary hyphenated words: each "sk-" after a letter wakes the keys whose mark no word holds.
        constexpr qsizetype kSize = 100000;
        using TestSupport::HostileLines::fill;
        for (const char* run : { "task-", "ask-", "Xsk-proj-", "\u0455sk-", "task-1-risk-assessment-desk-kiosk-flask-mask-ask-" })
            QTest::addRow("'%s' repeated", run) << fill(QString::fromUtf8(run), kSize) << int(Whole);
        // Every prefix of a key that stands after a letter, repeated after a letter and after a look-alike one: a
        // run that a format's body reads on over ("apypi-<body>a...") is a key of it.
        for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
            const QString prefix = QString::fromLatin1(key.prefix);
            if (!key.mark && !(prefix.size() >= Utils::KeyFormats::kMarkPrefixLength && prefix.contains(QLatin1Char('-'))))
                continue;
            for (const QString& before : { QStringLiteral("a"), QStringLiteral("\u0455") })
                QTest::addRow("'%s' after '%s' repeated", key.prefix, qPrintable(before))
                    << fill(before + prefix, kSize) << int(Read);
        }
    }
    void linesThatOutranTheirWorkEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, masked);
        const QString written = Utils::sanitizeTextForLog(text);
        const Utils::MaskingWork work = Utils::lastMaskingWork();
        if (masked == Spent) {
            QVERIFY(work.used >= work.budget);
            QCOMPARE(written, Utils::maskWhenWorkSpent(text));
            QVERIFY(!written.contains(QLatin1String("xxxxxx")));
        } else {
            if (masked == Whole)
                QCOMPARE(written, text);
            QVERIFY2(work.used < work.budget, qPrintable(QStringLiteral("%1 of %2").arg(work.used).arg(work.budget)));
        }
        QCOMPARE(Utils::maskSecrets(text), written);
    }

    // A key after a long run of its glued prefixes is found as before: what a run's reading keeps of it gives every
    // later start of the run the same end.
    void keyAfterARunOfItsPrefixesIsMasked()
    {
        const QString key = QStringLiteral("sk-proj-") + TestSupport::keyBody(Utils::KeyFormats::Body::Base64Url, 58)
            + QStringLiteral("T3BlbkFJ") + TestSupport::keyBody(Utils::KeyFormats::Body::Base64Url, 58);
        const QString text = QStringLiteral("deploy ") + TestSupport::HostileLines::fill(QStringLiteral("flask-"), 20000)
            + QStringLiteral(" then ask") + key + QStringLiteral(" done");
        const QString written = Utils::sanitizeTextForLog(text);
        QVERIFY(written.endsWith(QStringLiteral(" then ask---REDACTED--- done")));
        QVERIFY(!written.contains(QLatin1String("T3BlbkFJ")));
        QVERIFY(written.startsWith(QStringLiteral("deploy flask-flask-")));
    }

    // An address's query of many items is read once: every item kept as it stands, a credential's value masked.
    void longQueryIsReadWithinItsWork()
    {
        const QString items = TestSupport::HostileLines::fill(QStringLiteral("a=b&"), 100000);
        const QUrl url(QStringLiteral("https://h.example/p?") + items + QStringLiteral("token=SECRET1&x"));
        const QString written = Utils::sanitizeUrlForLog(url).toString(QUrl::FullyEncoded);
        const Utils::MaskingWork work = Utils::lastMaskingWork();
        QVERIFY2(work.used < work.budget, qPrintable(QStringLiteral("%1 of %2").arg(work.used).arg(work.budget)));
        QCOMPARE(written, QStringLiteral("https://h.example/p?") + items + QStringLiteral("token=---REDACTED---&x"));
        QCOMPARE(Logging::pageAddress(url).left(40), written.left(40));
        QVERIFY(!Logging::pageAddress(url).contains(QLatin1String("SECRET1")));
    }

    // A page's address in the log is read no further than a page's text: one of a megabyte is cut before it is
    // masked, its credential masked, and the characters left out counted from the whole.
    void longPageAddressIsCutBeforeItIsMasked()
    {
        const QString whole = QStringLiteral("https://h.example/p?token=SECRET1&")
            + TestSupport::HostileLines::fill(QStringLiteral("a=b&"), 1000000) + QStringLiteral("x");
        const QUrl url(whole);
        const QString written = Logging::pageAddress(url);
        const Utils::MaskingWork work = Utils::lastMaskingWork();
        QCOMPARE(work.budget, Utils::Masking::kWorkPerLine + Utils::Masking::kWorkPerCharacter * Logging::kPageTextChars);
        QVERIFY(written.startsWith(QStringLiteral("https://h.example/p?token=---REDACTED---&a=b&")));
        QVERIFY(!written.contains(QLatin1String("SECRET1")));
        static const QRegularExpression tail(QStringLiteral("\\.\\.\\.\\[(\\d+) more characters\\]$"));
        const QRegularExpressionMatch left = tail.match(written);
        QVERIFY2(left.hasMatch(), qPrintable(written.right(60)));
        const qsizetype shown = left.capturedStart() ;
        // The mask is longer than what it stands for: the count is of the masked address.
        QCOMPARE(shown + left.captured(1).toLongLong(), whole.size() + kRedacted.size() - 7);
    }

    // What a line that spends its work keeps holds nothing its whole reading masks: a value that a name after it
    // designates, read back from that name, is masked with what follows.
    void lineThatSpendsItsWorkKeepsNoValueReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept"); // what stays before the mask, where the row says
        const QString tail = TestSupport::HostileLines::fill(QStringLiteral("--password "), 33000)
            + QString(33000, QLatin1Char('\n')) + TestSupport::HostileLines::fill(QStringLiteral("--password "), 33000)
            + QStringLiteral("=x");
        QTest::newRow("sign-in items without their address")
            << QStringLiteral("back with code=SECRET1&state=abc ") + tail << QString();
        QTest::newRow("an element's value before its name")
            << QStringLiteral("<property value=\"SECRET1\" name=\"password\"/> ") + tail << QString();
        QTest::newRow("a YAML record's value before its name")
            << QStringLiteral("env:\n- value: SECRET1\n  name: password\n") + tail << QString();
        QTest::newRow("a JSON record's value before its name")
            << QStringLiteral("{\"value\": \"SECRET1\", \"name\": \"password\"} ") + tail << QString();
        // The reading of what stands before the place has work for the whole line: the words before it stay.
        QTest::newRow("words and a separator of items before a key's name")
            << QStringLiteral("keep this & that, then api_key=SECRET1 ") + tail << QStringLiteral("keep this & that, then ");
    }
    void lineThatSpendsItsWorkKeepsNoValueReadBack()
    {
        QFETCH(QString, text);
        const QString written = Utils::sanitizeTextForLog(text);
        const Utils::MaskingWork work = Utils::lastMaskingWork();
        QVERIFY(work.used >= work.budget);
        QVERIFY2(!written.contains(QLatin1String("SECRET1")), qPrintable(written.left(120)));
        QVERIFY(written.endsWith(kRedacted));
        QVERIFY(!Utils::maskWhenWorkSpent(text).contains(QLatin1String("SECRET1")));
        QVERIFY(!Utils::maskSecrets(text).contains(QLatin1String("SECRET1")));
        // What the whole reading of the values' part alone keeps, the spent line keeps too.
        const QString head = text.left(text.indexOf(QLatin1String("--password")));
        QVERIFY(Utils::maskSecrets(head).startsWith(written.chopped(kRedacted.size())));
        QFETCH(QString, kept);
        QVERIFY2(written.startsWith(kept), qPrintable(written.left(120)));
    }

    // A line whose reading spends its work is written up to the word where a secret may first start, and masked
    // from there: a line of repeated options before a run of line breaks, written and as escapes, whose reading
    // went over the run for each option; the words before it stay, and so do the options that the first look
    // had read as none before the work ran out.
    void lineThatSpendsItsWorkIsMaskedFromItsFirstPlace_data()
    {
        QTest::addColumn<QString>("text");
        const QString before = QStringLiteral("page said: ");
        for (const qsizetype size : { qsizetype(100000), qsizetype(1000000) }) {
            for (const QString& lineBreak : { QStringLiteral("\n"), QStringLiteral("\\n") }) {
                const QString text = before + TestSupport::HostileLines::fill(QStringLiteral("--password "), size / 2)
                    + TestSupport::HostileLines::fill(lineBreak, size / 2) + QStringLiteral("=SECRET1");
                QTest::addRow("options then line breaks '%s', %lld characters",
                    qPrintable(lineBreak == QLatin1String("\n") ? QStringLiteral("LF") : lineBreak),
                    qint64(text.size()))
                    << text;
            }
        }
    }
    void lineThatSpendsItsWorkIsMaskedFromItsFirstPlace()
    {
        QFETCH(QString, text);
        const QString mask = QStringLiteral("---REDACTED---");
        const QString masked = Utils::sanitizeTextForLog(text);
        const Utils::MaskingWork work = Utils::lastMaskingWork();
        QVERIFY(work.used >= work.budget);
        QVERIFY(masked.startsWith(QStringLiteral("page said: ")));
        QVERIFY(masked.endsWith(mask));
        QVERIFY(text.startsWith(masked.chopped(mask.size())));
        QVERIFY(!masked.contains(QLatin1String("SECRET1")));
        // Its first look stopped where the work ran out, well before the line's end.
        QVERIFY(masked.size() < text.size() / 2);
        QCOMPARE(Utils::maskWhenWorkSpent(text), masked);
        QCOMPARE(Utils::maskSecrets(text), masked);
    }

    // What a line that spends its work is written as keeps only what the masking keeps: drawn as the first look's
    // lines above, each line's words before its first place are words the masking leaves, and a line without such
    // a place is one the masking leaves whole.
    void workSpentKeepsOnlyWhatTheMaskingKeeps()
    {
        const QStringList pieces = fuzzDictionary() + TestSupport::HostileLines::pieces();
        const QStringList runs = { "\n", "\r\n", " ", "\t", "\\n", "\"", "\\" };
        const QStringList quotes = { "", "\"", "'", "\\\"" };
        // Secrets whose masks start before the mark that the first look reads: a numbered key's digits before its
        // ":", an address's user before its password.
        const QStringList readBack = { QStringLiteral("123456789:AA") + TestSupport::keyBody(Utils::KeyFormats::Body::Base64Url, 34),
            QStringLiteral("//user:SECRET1@h"), QStringLiteral("x 98765432:AA") + TestSupport::keyBody(Utils::KeyFormats::Body::Base64Url, 31),
            // Values that a name after them designates: a query's sign-in items, a record's value member.
            QStringLiteral("code=SECRET1&state=abc "), QStringLiteral("<property value=\"SECRET1\" name=\"password\"/>"),
            QStringLiteral("\n- value: SECRET1\n  name: password\n") };
        QRandomGenerator random(1919);
        const auto pick = [&](const QStringList& from) { return from[random.bounded(from.size())]; };
        const auto draw = [&](const QStringList& slot) {
            const QString piece = random.bounded(4) == 0 ? pick(pieces) : pick(slot);
            return random.bounded(4) == 0 ? piece.repeated(2 + random.bounded(40)) : piece;
        };
        const QString mask = QStringLiteral("---REDACTED---");
        QStringList wrong;
        qsizetype kept = 0;
        constexpr int kLines = 4000;
        for (int i = 0; i < kLines; ++i) {
            const QString quote = pick(quotes);
            const QString line = draw(pieces) + pick(readBack) + draw(beforeNames()) + quote + pick(credentialNames())
                + quote + draw(runs) + draw(betweenNameAndSeparator()) + draw(separators()) + draw(values())
                + draw(afterValues()) + draw(pieces);
            const QString masked = Utils::maskSecrets(line);
            const QString spent = Utils::maskWhenWorkSpent(line);
            // A line still changing after the masking's last reading is masked whole, whatever its words.
            const bool right = spent == line
                ? masked == line
                : masked == mask || (spent.endsWith(mask) && masked.startsWith(spent.chopped(mask.size())));
            kept += spent.size() > mask.size() ? 1 : 0;
            if (!right && wrong.size() < 5)
                wrong << QStringLiteral("%1\n  masked: %2\n  spent:  %3").arg(line, masked, spent);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // The draws keep words before the first place in many lines.
        QVERIFY(kept > kLines / 10);
    }

    // Keys of a format with a mark no word holds (a fixed mark in the body, a long prefix with a dash) are masked
    // wherever they stand: after a letter of a word, after a colour written as text in each spelling, after a C1
    // control's parameters, after the log writer's escape of a backslash.
    void markedKeysAreMaskedAfterALetter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const std::pair<const char*, QString> places[] = { { "after a word", QStringLiteral("please ask%1 now") },
            { "after a colour as text", QStringLiteral("\\e[31m%1\\e[0m done") },
            { "after a colour in caret notation", QStringLiteral("^[[31m%1^[[0m done") },
            { "after a C1 control", QStringLiteral("\u009b31m%1 done") },
            { "after an escaped backslash", QStringLiteral("path \\x5C%1 done") },
            { "after a colour escaped in JSON", QStringLiteral("{\"m\":\"\\u001b[31m%1\"}") } };
        for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
            const QString prefix = QString::fromLatin1(key.prefix);
            const int half = key.minimum / 2 + 4;
            QString written;
            if (key.mark)
                written = prefix + TestSupport::keyBody(key.body, half) + QLatin1String(key.mark)
                    + TestSupport::keyBody(key.body, half);
            else if (prefix.size() >= Utils::KeyFormats::kMarkPrefixLength && prefix.contains(QLatin1Char('-')))
                written = prefix + TestSupport::keyBody(key.body, key.minimum + 6);
            else
                continue;
            for (const auto& [place, line] : places)
                QTest::addRow("%s %s", key.prefix, place)
                    << line.arg(written) << line.arg(QStringLiteral("---REDACTED---"));
        }
        // The service's own spellings of its project and service account keys.
        for (const char* kind : { "sk-proj-", "sk-svcacct-", "sk-admin-" }) {
            const QString key = QLatin1String(kind) + TestSupport::keyBody(Utils::KeyFormats::Body::Base64Url, 58)
                + QStringLiteral("T3BlbkFJ") + TestSupport::keyBody(Utils::KeyFormats::Body::Base64Url, 58);
            QTest::addRow("%s after a word", kind)
                << QStringLiteral("task%1 done").arg(key) << QStringLiteral("task---REDACTED--- done");
        }
    }
    void markedKeysAreMaskedAfterALetter()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QVERIFY(Utils::mayHoldSecret(text));
        QCOMPARE(Utils::sanitizeTextForLog(text), expected);
    }

    // A colour written as text reads as the colour it stands for: a key of any format after one is masked, and the
    // colour stays as written.
    void keysAfterAColourWrittenAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const std::pair<const char*, QString> places[] = { { "\\e", QStringLiteral("sent \\e[1;31m%1\\e[0m") },
            { "^[", QStringLiteral("sent ^[[31m%1^[[0m") }, { "CSI", QStringLiteral("sent \u009b31m%1") } };
        for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
            const QString written = QString::fromLatin1(key.prefix) + TestSupport::keyBody(key.body, key.minimum + 6);
            for (const auto& [place, line] : places)
                QTest::addRow("%s after %s", key.prefix, place)
                    << line.arg(written) << line.arg(QStringLiteral("---REDACTED---"));
        }
    }
    void keysAfterAColourWrittenAsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        checkLoggedAs(text, expected);
    }

    // A public secret scanner's recommended preset, each rule with its samples after every context a line may put
    // before a secret (ScannerPreset::contextsBefore: ASCII letters, digits, "_" and "-", letters and marks outside
    // ASCII, a terminal's colour as written and as text, the log writer's escapes, quotes, separators, words):
    // every sample stands alone as a secret the rule reports, and no rule reports the line once masked, by the
    // masking or by the log's reading of a line (its first look first), nor is any of the secret kept. The rules
    // that ask for nothing before their match and the key rules alike.
    void scannerPresetFindsNothingMasked_data()
    {
        QTest::addColumn<int>("rule");
        for (int i = 0; i < int(std::size(ScannerPreset::kRules)); ++i)
            QTest::newRow(ScannerPreset::kRules[i].name) << i;
    }
    void scannerPresetFindsNothingMasked()
    {
        QFETCH(int, rule);
        const ScannerPreset::Rule& scanned = ScannerPreset::kRules[rule];
        const QList<ScannerPreset::Sample> samples = ScannerPreset::samplesOf(scanned);
        QVERIFY(samples.size() >= 3);
        QStringList failures;
        qsizetype lines = 0;
        const QString name = QString::fromLatin1(scanned.name) + QStringLiteral(": ");
        ScannerPreset::forEachLine(scanned, [&](const QString& line, const ScannerPreset::Sample& sample) {
            if (!scanned.nothingBefore && shorterThanItsFormat(sample.text))
                return;
            const QStringList asWritten = ScannerPreset::findings(line);
            const bool reported = std::any_of(
                asWritten.begin(), asWritten.end(), [&](const QString& found) { return found.startsWith(name); });
            // Standing first, the sample is a secret the rule reports.
            if (!reported
                && (line.startsWith(sample.text) || line.contains(QLatin1String("\"private_key\":\"-----")))
                && failures.size() < 12)
                failures << QStringLiteral("not reported as written: ") + line;
            ++lines;
            for (const QString& masked : { Utils::maskSecrets(line), Utils::sanitizeTextForLog(line) }) {
                const QStringList found = scannerFindingsIn(masked, sample.secret, reported);
                if (!found.isEmpty() && failures.size() < 12)
                    failures << found.join(QStringLiteral(", ")) + QStringLiteral(" in ") + masked;
            }
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Most drawn keys are as long as the masking's formats: the rule is read in every context.
        QVERIFY(lines >= samples.size() / 2 * qsizetype(ScannerPreset::contextsBefore().size()));
    }

    // Real lines with such secrets, through the console's handler: the file and the remote record hold nothing a
    // rule of the preset reports, and the rest of the line stays.
    void scannerPresetOnRealLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QStringList>("kept");
        const auto row = [](const char* name, const char* text, const char* secret, const QStringList& kept) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(secret) << kept;
        };
        row("a registry's address in a package manager's error",
            "npm ERR! 401 Unauthorized - GET https://ci_bot-2:q-8_Xz3vKp@registry.corp.example/@acme%2fui",
            "q-8_Xz3vKp", { "npm ERR! 401 Unauthorized - GET https://", "registry.corp.example/@acme%2fui" });
        row("a coloured connection line",
            "\x1B[32mINFO\x1B[0m connecting to "
            "mongodb://orders:Zq8!x#Lp9v@db01.corp.example:27017/orders?authSource=admin",
            "Zq8!x#Lp9v", { "INFO", "connecting to mongodb://", "db01.corp.example:27017/orders" });
        row("a remote listed after its name",
            "originhttps://ZX4qgQWqJ2c81fLm:x-oauth-basic@github.com/acme/app.git (fetch)", "ZX4qgQWqJ2c81fLm",
            { "github.com/acme/app.git (fetch)" });
        row("a configuration's key glued to its scope", "npm config list: @acme:registry_authToken=ZX4qgQWqJ2c81f",
            "ZX4qgQWqJ2c81f", { "npm config list: @acme:registry" });
        row("a driver's address in upper case", "JDBC URL JDBC:MYSQL://CRM:ZX4QGQWQJ2@DB01.CORP.EXAMPLE/CRM",
            "ZX4QGQWQJ2", { "JDBC URL JDBC:MYSQL://", "DB01.CORP.EXAMPLE/CRM" });
        row("a webhook after a colour written as text",
            "notify: \\e[33mhttps://hooks.slack.com/services/T0A1B2C3D/B4E5F6G7H/x9Y8z7W6v5U4\\e[0m", "x9Y8z7W6v5U4",
            { "notify: " });
        row("a database address in a word", "envDATABASE_URLpostgresql://app:ZX4qgQWqJ2@pg01.corp.example:5432/app",
            "ZX4qgQWqJ2", { "pg01.corp.example:5432/app" });
        row("a cloud role's unique id", "sts: assumed role AROA9TA1IGOAXR8W6M9P:ci-session for deploy",
            "AROA9TA1IGOAXR8W6M9P", { "sts: assumed role ", ":ci-session for deploy" });
        row("a cloud user's unique id in JSON", "{\"UserId\": \"AIDA4XQ7ZK2MPL9RT3VB\", \"Account\": \"123456789012\"}",
            "AIDA4XQ7ZK2MPL9RT3VB", { "{\"UserId\": \"", "\"Account\": \"123456789012\"}" });
    }
    void scannerPresetOnRealLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        QFETCH(QStringList, kept);
        QVERIFY(!ScannerPreset::findings(text).isEmpty());
        ConsoleLog log;
        QVERIFY(log.ready());
        const QStringList logged = log.logged(text);
        QCOMPARE(logged.size(), 2);
        for (const QString& line : logged) {
            QVERIFY2(scannerFindingsIn(line, secret, true).isEmpty(), qPrintable(line));
            for (const QString& part : kept)
                QVERIFY2(line.contains(part), qPrintable(part + QStringLiteral(" in ") + line));
        }
    }

    // Readers read a line whole, however long a real line makes the part they read: a name's separator on a later
    // line, deeply indented; a record's members aligned; an ORM's INSERT of many columns, its password late.
    void readersReadAnyLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("a quoted name, then seventeen line breaks")
            << QStringLiteral("{\"password\"") + QString(17, QLatin1Char('\n')) + QStringLiteral(": \"SECRET1\"}")
            << QStringList { "{\"password\"\n", "\n: \"", "\"}" };
        QTest::newRow("a quoted name, its colon deeply indented")
            << QStringLiteral("config = {\n  \"db\": {\n    \"password\"\n                      : \"SECRET1\"\n  }\n}")
            << QStringList { "\"password\"\n", "                      : \"" };
        QTest::newRow("a name, its colon deeply indented")
            << QStringLiteral("db:\n  password\n                      : SECRET1\n  port: 5432")
            << QStringList { "  password\n", "port: 5432" };
        QTest::newRow("a name, its colon after escaped line breaks and indentation")
            << QStringLiteral("{\"msg\":\"db:\\n  password\\n                      : SECRET1\\n  port: 5432\"}")
            << QStringList { "password\\n", "port: 5432" };
        QTest::newRow("a record's members aligned on their colons")
            << QStringLiteral("env: [{\"name\"               : \"DB_PASSWORD\", \"value\"              : \"SECRET1\", "
                              "\"mountPathOverride\"  : \"/etc/db\"}]")
            << QStringList { "\"DB_PASSWORD\"", "\"mountPathOverride\"  : \"/etc/db\"" };
        QTest::newRow("an ORM's INSERT of twenty-two columns, the password late")
            << QStringLiteral(
                   "DEBUG sql: INSERT INTO \"accounts_user\" (\"id\", \"username\", \"first_name\", "
                   "\"last_name\", \"email\", \"phone_number\", \"date_of_birth\", \"address_line1\", "
                   "\"address_line2\", \"city\", \"postal_code\", \"country_code\", \"is_staff\", "
                   "\"is_active\", \"is_superuser\", \"date_joined\", \"last_login\", \"preferred_language\", "
                   "\"timezone\", \"avatar_url\", \"password\", \"marketing_opt_in\") VALUES (42, 'jdoe', "
                   "'Jane', 'Doe', 'jdoe@example.com', '+1 555 0100', '1990-04-01', '1 Main St', NULL, "
                   "'Springfield', '12345', 'US', false, true, false, '2024-05-01 10:00:00', NULL, 'en', "
                   "'UTC', NULL, 'SECRET1', false)")
            << QStringList { "\"password\", \"marketing_opt_in\") VALUES (42, 'jdoe'", "'UTC', NULL, '", "', false)" };
        QTest::newRow("a client's subcommand after a CI job's global options")
            << QStringLiteral(
                   "+ docker --config /home/runner/work/_temp/docker-config-1a2b3c4d --tlsverify --tlscacert "
                   "/home/runner/.docker/ca.pem --tlscert /home/runner/.docker/cert.pem --tlskey "
                   "/home/runner/.docker/key.pem login -u ci -p SECRET1 registry.example.com")
            << QStringList { "--tlskey /home/runner/.docker/key.pem login -u ci -p ", " registry.example.com" };
        // Seventy columns: the password is the sixty-ninth.
        QString columns;
        QString row;
        for (int column = 1; column <= 70; ++column) {
            const bool password = column == 69;
            columns += (column > 1 ? QStringLiteral(", ") : QString())
                + (password ? QStringLiteral("password_hash") : QStringLiteral("field_%1").arg(column));
            row += (column > 1 ? QStringLiteral(", ") : QString())
                + (password ? QStringLiteral("'SECRET1'") : QStringLiteral("'v%1'").arg(column));
        }
        QTest::newRow("an INSERT of seventy columns")
            << QStringLiteral("INSERT INTO legacy_accounts (%1) VALUES (%2);").arg(columns, row)
            << QStringList { "password_hash, field_70) VALUES ('v1'", "'v68', '", "', 'v70');" };
    }
    void readersReadAnyLength()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        QVERIFY(Utils::mayHoldSecret(text));
        checkMaskedThroughTheConsole(text, kept);
    }

    // The same shapes that name no credential stay whole, byte for byte, through the console.
    void longShapesWithoutASecretStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a name, its colon deeply indented")
            << QStringLiteral("db:\n  port\n                      : 5432\n  host: db01");
        QTest::newRow("a record's members aligned on their colons")
            << QStringLiteral("env: [{\"name\"               : \"LOG_LEVEL\", \"value\"              : \"debug\"}]");
        QString columns;
        QString row;
        for (int column = 1; column <= 70; ++column) {
            columns += (column > 1 ? QStringLiteral(", ") : QString()) + QStringLiteral("field_%1").arg(column);
            row += (column > 1 ? QStringLiteral(", ") : QString()) + QStringLiteral("'v%1'").arg(column);
        }
        QTest::newRow("an INSERT of seventy columns")
            << QStringLiteral("INSERT INTO legacy_accounts (%1) VALUES (%2);").arg(columns, row);
    }
    void longShapesWithoutASecretStayWhole()
    {
        QFETCH(QString, text);
        checkWholeThroughTheConsole(text);
    }

    // Every row of the tables, real lines all, is read within its work: none is written as a line that spent it
    // (the largest share taken is printed when the test ends).
    void sanitizeTextForLogWork_data() { sanitizeTextForLog_data(); }
    void sanitizeTextForLogWork() { checkWorkOfTheRow(); }
    void signInItemsInAnAddressWork_data() { signInItemsInAnAddress_data(); }
    void signInItemsInAnAddressWork() { checkWorkOfTheRow(); }
    void addressInALineKeepsItsPlaceWork_data() { addressInALineKeepsItsPlace_data(); }
    void addressInALineKeepsItsPlaceWork() { checkWorkOfTheRow(); }
    void ordinaryLinesStayWholeWork_data() { ordinaryLinesStayWhole_data(); }
    void ordinaryLinesStayWholeWork() { checkWorkOfTheRow(); }
    void cheapFirstLookWork_data() { cheapFirstLook_data(); }
    void cheapFirstLookWork() { checkWorkOfTheRow(); }
    void readersTakeTheWholeValueWork_data() { readersTakeTheWholeValue_data(); }
    void readersTakeTheWholeValueWork() { checkWorkOfTheRow(); }
    void escapedMarksAreReadWork_data() { escapedMarksAreRead_data(); }
    void escapedMarksAreReadWork() { checkWorkOfTheRow(); }
    void clientsAsTheyAreWrittenWork_data() { clientsAsTheyAreWritten_data(); }
    void clientsAsTheyAreWrittenWork() { checkWorkOfTheRow(); }
    void attachedValuesInQuotesAreMaskedWork_data() { attachedValuesInQuotesAreMasked_data(); }
    void attachedValuesInQuotesAreMaskedWork() { checkWorkOfTheRow(); }
    void argumentListsInEitherOrderWork_data() { argumentListsInEitherOrder_data(); }
    void argumentListsInEitherOrderWork() { checkWorkOfTheRow(); }
    void argumentListsWithoutASecretStayWholeWork_data() { argumentListsWithoutASecretStayWhole_data(); }
    void argumentListsWithoutASecretStayWholeWork() { checkWorkOfTheRow(); }
    void addressesReadWholeWork_data() { addressesReadWhole_data(); }
    void addressesReadWholeWork() { checkWorkOfTheRow(); }
    void qualifiedNounsAreMaskedWork_data() { qualifiedNounsAreMasked_data(); }
    void qualifiedNounsAreMaskedWork() { checkWorkOfTheRow(); }
    void keyFormatsAreMaskedWholeWork_data() { keyFormatsAreMaskedWhole_data(); }
    void keyFormatsAreMaskedWholeWork() { checkWorkOfTheRow(); }
    void scannedFormatsInRealLinesWork_data() { scannedFormatsInRealLines_data(); }
    void scannedFormatsInRealLinesWork() { checkWorkOfTheRow(); }
    void keyFormatsAreMaskedWhereverTheyStandWork_data() { keyFormatsAreMaskedWhereverTheyStand_data(); }
    void keyFormatsAreMaskedWhereverTheyStandWork() { checkWorkOfTheRow(); }
    void gluedPrefixesWithoutAKeyStayWholeWork_data() { gluedPrefixesWithoutAKeyStayWhole_data(); }
    void gluedPrefixesWithoutAKeyStayWholeWork() { checkWorkOfTheRow(); }
    void linesWithoutASecretStayWholeWork_data() { linesWithoutASecretStayWhole_data(); }
    void linesWithoutASecretStayWholeWork() { checkWorkOfTheRow(); }
    void secretsBesideTheirShapesStayMaskedWork_data() { secretsBesideTheirShapesStayMasked_data(); }
    void secretsBesideTheirShapesStayMaskedWork() { checkWorkOfTheRow(); }
    void hashArrowsNameACredentialWork_data() { hashArrowsNameACredential_data(); }
    void hashArrowsNameACredentialWork() { checkWorkOfTheRow(); }
    void countsPlacesAndWordsStayWholeWork_data() { countsPlacesAndWordsStayWhole_data(); }
    void countsPlacesAndWordsStayWholeWork() { checkWorkOfTheRow(); }
    void secretsBesideCountsPlacesAndWordsStayMaskedWork_data() { secretsBesideCountsPlacesAndWordsStayMasked_data(); }
    void secretsBesideCountsPlacesAndWordsStayMaskedWork() { checkWorkOfTheRow(); }
    void foldedLineIsReadByEveryReaderWork_data() { foldedLineIsReadByEveryReader_data(); }
    void foldedLineIsReadByEveryReaderWork() { checkWorkOfTheRow(); }
    void ordinaryLinesWithFoldedEscapesStayWholeWork_data() { ordinaryLinesWithFoldedEscapesStayWhole_data(); }
    void ordinaryLinesWithFoldedEscapesStayWholeWork() { checkWorkOfTheRow(); }
    void ordinaryLinesAtTheReadersEdgesStayWholeWork_data() { ordinaryLinesAtTheReadersEdgesStayWhole_data(); }
    void ordinaryLinesAtTheReadersEdgesStayWholeWork() { checkWorkOfTheRow(); }
    void readersReadAnyLengthWork_data() { readersReadAnyLength_data(); }
    void readersReadAnyLengthWork() { checkWorkOfTheRow(); }
    void markedKeysAreMaskedAfterALetterWork_data() { markedKeysAreMaskedAfterALetter_data(); }
    void markedKeysAreMaskedAfterALetterWork() { checkWorkOfTheRow(); }
    void keysAfterAColourWrittenAsTextWork_data() { keysAfterAColourWrittenAsText_data(); }
    void keysAfterAColourWrittenAsTextWork() { checkWorkOfTheRow(); }
};

HALVARD_TEST_MAIN(TestLogMasking)
#include "test_logmasking.moc"
