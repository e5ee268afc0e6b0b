#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/keyformats.h"
#include "core/scannerpreset.h"
#include "logreadback.h"
#include "support/freeports.h"
#include "support/keybodies.h"
#include "support/processrunner.h"
#include "support/testmain.h"

using namespace TestSupport;

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A key of the format, as long as its fewest characters and up to a dozen more.
QString drawnKey(const Utils::KeyFormats::Key& format, QRandomGenerator& random)
{
    return QString::fromLatin1(format.prefix) + keyBody(format.body, format.minimum + int(random.bounded(13)));
}

// Formats drawn from the table, each once. An address's user ends at a "/", so a key that may hold one is not
// drawn for an address.
QList<const Utils::KeyFormats::Key*> drawnFormats(int count, bool inAnAddress, QRandomGenerator& random)
{
    QList<const Utils::KeyFormats::Key*> candidates;
    for (const Utils::KeyFormats::Key& format : Utils::KeyFormats::kKeys) {
        if (!inAnAddress || format.body != Utils::KeyFormats::Body::Base64Padded)
            candidates << &format;
    }
    QList<const Utils::KeyFormats::Key*> drawn;
    while (drawn.size() < count && !candidates.isEmpty())
        drawn << candidates.takeAt(qsizetype(random.bounded(quint32(candidates.size()))));
    return drawn;
}

} // namespace

// The real update program reads an updater.ini that carries a secret (in the update address as its user, as its
// user with a password word or in its query, or in a plain value) and logs what it read and where it downloads
// from; the log, which every user of the machine may read, is read back.
class TestUpdaterLogMasking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void configurationSecretsStayOutOfTheLog_data();
    void configurationSecretsStayOutOfTheLog();

private:
    QString appFolder() const { return m_root.filePath(QStringLiteral("app")); }
    QString programData() const { return m_root.filePath(QStringLiteral("programdata")); }
    QString logFolder() const { return programData() + QStringLiteral("/Zazizor Irazure Zozided"); }
    // An address on loopback where nothing listens: the download the check starts ends at once.
    QString local(const QString& pathAndQuery) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_closedPort).arg(pathAndQuery);
    }

    QTemporaryDir m_root;
    quint16 m_closedPort = 0;
};

void TestUpdaterLogMasking::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QList<quint16> ports = freeLoopbackPorts(1);
    QCOMPARE(ports.size(), 1);
    m_closedPort = ports.first();
    // The program reads updater.ini beside itself: a copy of it, as installed.
    QVERIFY(QDir().mkpath(appFolder()));
    QVERIFY(QFile::copy(programPath(QStringLiteral("Updater")), QDir(appFolder()).filePath(QStringLiteral("Updater"))));
    // With the update cache folder in place the check goes on to download the update information.
    QVERIFY(QDir().mkpath(programData() + QStringLiteral("/Tessaly/Vantorel Pellar Ridivav Zeruvev")));
    for (const char* folder : { "home", "tmp" })
        QVERIFY(QDir(m_root.path()).mkpath(QString::fromLatin1(folder)));
}

// Each row reads the log of its own run only.
void TestUpdaterLogMasking::init()
{
    QDir logs(logFolder());
    for (const QString& name : logs.entryList({ QStringLiteral("Updater-*.log") }, QDir::Files))
        QVERIFY(logs.remove(name));
}

void TestUpdaterLogMasking::configurationSecretsStayOutOfTheLog_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("upgradeCode");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("secrets");
    // Message texts that the log holds: what the lines keep of the address and the values.
    QTest::addColumn<QStringList>("kept");

    const QString code = QStringLiteral("{6A1F2B3C-1111-4A5B-9C0D-1234567890AB}");
    const QString version = QStringLiteral("1.0.0");
    const auto addressKept = [](const QString& address) {
        return QStringList { QStringLiteral("UpdateInfoUrl: \"%1\"").arg(address),
            QStringLiteral("Starting download, url=\"%1\"").arg(address) };
    };

    // As a user writes them.
    const QString ghp = QStringLiteral("ghp_") + keyBody(Utils::KeyFormats::Body::Base64Url, 36);
    QTest::newRow("code host token as the user")
        << QStringLiteral("https://%1@updates.example.invalid/info.json").arg(ghp) << code << version
        << QStringList { ghp } << addressKept(QStringLiteral("https://updates.example.invalid/info.json"));
    QTest::newRow("code host token as the user, with the password word")
        << QStringLiteral("https://%1:x-oauth-basic@github.com/corp/app/info.json").arg(ghp) << code << version
        << QStringList { ghp } << addressKept(QStringLiteral("https://github.com/corp/app/info.json"));
    QTest::newRow("code host token in the query")
        << local(QStringLiteral("/info.json?token=") + ghp) << code << version << QStringList { ghp }
        << addressKept(local(QStringLiteral("/info.json?token=") + ScannerPreset::kMark));
    QTest::newRow("code host token after the version")
        << local(QStringLiteral("/info.json")) << code << QStringLiteral("1.0.0 ") + ghp << QStringList { ghp }
        << (addressKept(local(QStringLiteral("/info.json")))
               << QStringLiteral("ProductVersion: 1.0.0 ") + ScannerPreset::kMark);
    const QString glpat = QStringLiteral("glpat-") + keyBody(Utils::KeyFormats::Body::Base64Url, 20);
    QTest::newRow("deploy token as the password of a word")
        << QStringLiteral("https://gitlab-ci-token:%1@gitlab.example.invalid/corp/app/-/raw/main/info.json").arg(glpat)
        << code << version << QStringList { glpat }
        << addressKept(QStringLiteral("https://gitlab.example.invalid/corp/app/-/raw/main/info.json"));
    const QString accessKey = QStringLiteral("AKIA") + keyBody(Utils::KeyFormats::Body::UpperAlnum, 16);
    const QString signature = keyBody(Utils::KeyFormats::Body::Hex, 64);
    QTest::newRow("pre-signed address of a bucket")
        << local(QStringLiteral("/bucket/info.json?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=%1"
                                "%2F20240101%2Fus-east-1%2Fs3%2Faws4_request&X-Amz-Signature=%3")
                     .arg(accessKey, signature))
        << code << version << QStringList { accessKey, signature }
        << QStringList { QStringLiteral("UpdateInfoUrl: \"") + local(QStringLiteral("/bucket/info.json?")),
               QStringLiteral("Starting download, url=\"") + local(QStringLiteral("/bucket/info.json?")) };
    const QString bot = QStringLiteral("xoxb-") + keyBody(Utils::KeyFormats::Body::Base64Url, 24);
    QTest::newRow("chat token pasted as the upgrade code")
        << local(QStringLiteral("/info.json")) << bot << version << QStringList { bot }
        << QStringList { QStringLiteral("UpgradeCode: ") + ScannerPreset::kMark,
               QStringLiteral("Upgrade code: \"") + ScannerPreset::kMark + '"' };

    // Drawn from the masking's table of key formats, in each place. A fixed seed: a failing row is the same row
    // in the next run.
    QRandomGenerator random(5150);
    constexpr int kFormatsPerPlace = 6;
    for (const auto* format : drawnFormats(kFormatsPerPlace, true, random)) {
        const QString key = drawnKey(*format, random);
        QTest::addRow("%s as the user", format->prefix)
            << local(QStringLiteral("/info.json")).replace(QStringLiteral("://"), QStringLiteral("://%1@").arg(key))
            << code << version << QStringList { key } << addressKept(local(QStringLiteral("/info.json")));
    }
    for (const auto* format : drawnFormats(kFormatsPerPlace, true, random)) {
        const QString key = drawnKey(*format, random);
        QTest::addRow("%s as the user, with a password word", format->prefix)
            << local(QStringLiteral("/corp/info.json"))
                   .replace(QStringLiteral("://"), QStringLiteral("://%1:x-oauth-basic@").arg(key))
            << code << version << QStringList { key } << addressKept(local(QStringLiteral("/corp/info.json")));
    }
    // The item's name tells nothing in some rows: the key is known by its form.
    const QStringList names { QStringLiteral("token"), QStringLiteral("access_token"), QStringLiteral("ref") };
    for (const auto* format : drawnFormats(kFormatsPerPlace, true, random)) {
        const QString key = drawnKey(*format, random);
        const QString name = names.at(qsizetype(random.bounded(quint32(names.size()))));
        QTest::addRow("%s in the query as %s", format->prefix, qPrintable(name))
            << local(QStringLiteral("/info.json?channel=Stable&%1=%2").arg(name, key)) << code << version
            << QStringList { key }
            << addressKept(local(QStringLiteral("/info.json?channel=Stable&%1=%2").arg(name, ScannerPreset::kMark)));
    }
    for (const auto* format : drawnFormats(kFormatsPerPlace, false, random)) {
        const QString key = drawnKey(*format, random);
        QTest::addRow("%s after the version", format->prefix)
            << local(QStringLiteral("/info.json")) << code << QStringLiteral("1.0.0 ") + key << QStringList { key }
            << QStringList { QStringLiteral("ProductVersion: 1.0.0 ") + ScannerPreset::kMark };
    }
}

void TestUpdaterLogMasking::configurationSecretsStayOutOfTheLog()
{
    QFETCH(QString, url);
    QFETCH(QString, upgradeCode);
    QFETCH(QString, version);
    QFETCH(QStringList, secrets);
    QFETCH(QStringList, kept);

    const QByteArray ini = "InstallationScope=user\nUpdateInfoUrl=" + url.toUtf8()
        + "\nProductCode={00000000-0000-0000-0000-000000000001}\nUpgradeCode=" + upgradeCode.toUtf8()
        + "\nProductVersion=" + version.toUtf8() + "\n";
    QVERIFY(writeFile(QDir(appFolder()).filePath(QStringLiteral("updater.ini")), ini));

    ProcessRunner updater(QDir(appFolder()).filePath(QStringLiteral("Updater")));
    updater.environment().insert(QStringLiteral("HLVD_PROGRAMDATA_DIR"), programData());
    updater.environment().insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    updater.environment().insert(QStringLiteral("TMPDIR"), m_root.filePath(QStringLiteral("tmp")));
    updater.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    updater.environment().remove(QStringLiteral("HLVD_DEVELOPER_MODE"));
    QVERIFY(updater.start({ QStringLiteral("check"), QStringLiteral("--channel"), QStringLiteral("Stable") }));
    QVERIFY(updater.waitForFinished());
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    // Nothing answers at the address, or the address is refused for the user it names.
    QCOMPARE(updater.exitCode(), 1);

    const QString log = LogReadBack::logsIn(logFolder());
    QVERIFY2(log.contains(QStringLiteral("Downloading update info")), qPrintable(log));
    for (const QString& secret : secrets) {
        const QString kept = LogReadBack::keptPiece(secret, log);
        QVERIFY2(kept.isEmpty(), qPrintable(kept + QStringLiteral(" in\n") + log));
    }
    for (const QString& text : kept)
        QVERIFY2(log.contains(text), qPrintable(text + QStringLiteral(" not in\n") + log));
    const QStringList findings = ScannerPreset::findings(log);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join('\n')));

    // The records keep their form (a record's further lines start with a tab); only what a secret was is changed.
    static const QRegularExpression record(QStringLiteral(
        "^(\\[Check\\]\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d\\d:\\d\\d\\]\\[\\d+\\]"
        "\\[[DIWCF]\\]\\[[\\w.]+\\]\\[\\w*\\] |\\t).*\\r$"));
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 5);
    for (const QString& line : lines)
        QVERIFY2(record.match(line).hasMatch(), qPrintable(line));
}

HALVARD_TEST_MAIN(TestUpdaterLogMasking)
#include "test_updaterlogmasking.moc"
