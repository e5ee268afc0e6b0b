#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/logcapture.h"
#include "support/testmain.h"
#include "updater/updaterconfigurationimpl.h"

using Scope = UpdaterConfiguration::InstallationScope;

class TestUpdaterConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void readsAllKeys_data();
    void readsAllKeys();
    void failures_data();
    void failures();
    void missingFile();
    void packageTrustDefaultsAndOverrides();

private:
    QString write(const QByteArray& text);
    QTemporaryDir m_dir;
};

QString TestUpdaterConfiguration::write(const QByteArray& text)
{
    const QString path = m_dir.filePath(QStringLiteral("updater.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        return QString();
    }
    return path;
}

void TestUpdaterConfiguration::readsAllKeys_data()
{
    QTest::addColumn<QByteArray>("scopeText");
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<QString>("scopeLog");
    QTest::newRow("machine") << QByteArray("machine") << Scope::Machine << "InstallationScope: Machine";
    QTest::newRow("Machine") << QByteArray("Machine") << Scope::Machine << "InstallationScope: Machine";
    QTest::newRow("USER") << QByteArray("USER") << Scope::User << "InstallationScope: User";
}

void TestUpdaterConfiguration::readsAllKeys()
{
    QFETCH(QByteArray, scopeText);
    QFETCH(Scope, scope);
    QFETCH(QString, scopeLog);
    // One value for every row: the rows write the same file.
    static const QByteArray password = TestSupport::plantedValue("pw").toLatin1();
    const QString path = write("InstallationScope=" + scopeText
        + "\nUpdateInfoUrl=https://user:" + password + "@updates.example.invalid/info.json\n"
          "ProductCode={PRODUCT}\nUpgradeCode=\nProductVersion=1.2.3.4\n");
    UpdaterConfigurationImpl configuration(path);
    TestSupport::LogCapture log;
    QVERIFY(configuration.readFromFile());
    QCOMPARE(configuration.installationScope(), scope);
    QCOMPARE(
        configuration.updateInfoUrl(), QUrl(QStringLiteral("https://user:%1@updates.example.invalid/info.json").arg(password)));
    QCOMPARE(configuration.productCode(), QStringLiteral("{PRODUCT}"));
    QCOMPARE(configuration.upgradeCode(), QString()); // present, empty
    QCOMPARE(configuration.productVersion(), QStringLiteral("1.2.3.4"));

    QVERIFY(log.contains(QStringLiteral("Reading from file, path=\"%1\"").arg(path)));
    QVERIFY(log.contains(scopeLog));
    // The address's user goes too: a token may stand there.
    QVERIFY(log.contains(QStringLiteral("UpdateInfoUrl: \"https://updates.example.invalid/info.json\"")));
    QVERIFY(!log.contains(QString::fromLatin1(password)));
    QVERIFY(log.contains(QStringLiteral("ProductVersion: 1.2.3.4")));
}

void TestUpdaterConfiguration::failures_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray rest = "UpdateInfoUrl=https://u.invalid/i\nProductCode=P\nUpgradeCode=U\nProductVersion=1.0\n";
    QTest::newRow("no scope") << rest << "Failed to read InstallationScope";
    QTest::newRow("other scope") << "InstallationScope=everyone\n" + rest << "Invalid InstallationScope";
    QTest::newRow("no url") << QByteArray("InstallationScope=user\nProductCode=P\nUpgradeCode=U\nProductVersion=1\n")
                            << "Failed to read UpdateInfoUrl";
    QTest::newRow("no product code") << QByteArray(
        "InstallationScope=user\nUpdateInfoUrl=x\nUpgradeCode=U\nProductVersion=1\n")
                                     << "Failed to read \"ProductCode\"";
    QTest::newRow("no version") << QByteArray("InstallationScope=user\nUpdateInfoUrl=x\nProductCode=P\nUpgradeCode=U\n")
                                << "Failed to read \"ProductVersion\"";
    QTest::newRow("keys in a section") << QByteArray("[General2]\nInstallationScope=user\n") + rest
                                       << "Failed to read InstallationScope";
}

void TestUpdaterConfiguration::failures()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    UpdaterConfigurationImpl configuration(write(text));
    TestSupport::LogCapture log;
    QVERIFY(!configuration.readFromFile());
    QVERIFY2(log.contains(message), qPrintable(log.messages().join('\n')));
    if (QByteArray(QTest::currentDataTag()) == "no version") {
        // What was read before the failure stays stored.
        QCOMPARE(configuration.productCode(), QStringLiteral("P"));
        QCOMPARE(configuration.upgradeCode(), QStringLiteral("U"));
        QCOMPARE(configuration.updateInfoUrl(), QUrl(QStringLiteral("x")));
    }
}

void TestUpdaterConfiguration::missingFile()
{
    UpdaterConfigurationImpl configuration(m_dir.filePath(QStringLiteral("absent.ini")));
    TestSupport::LogCapture log;
    QVERIFY(!configuration.readFromFile());
    QVERIFY(log.contains(QStringLiteral("Failed to read InstallationScope")));
    QCOMPARE(configuration.installationScope(), Scope::User);
    QVERIFY(configuration.updateInfoUrl().isEmpty());
    // Without a path the file next to the program is read; the test folder has none.
    UpdaterConfigurationImpl beside;
    QVERIFY(!beside.readFromFile());
    QVERIFY(log.contains(QStringLiteral("/updater.ini\"")));
}

void TestUpdaterConfiguration::packageTrustDefaultsAndOverrides()
{
    const QByteArray base = "InstallationScope=user\nUpdateInfoUrl=https://u.invalid/"
                            "i\nProductCode=P\nUpgradeCode=U\nProductVersion=1.0\n";
    UpdaterConfigurationImpl defaults(write(base));
    QVERIFY(defaults.readFromFile());
    // The build pins no publisher by default.
    QVERIFY(defaults.packageTrustPolicy().publisherSha256.isEmpty());
    QVERIFY(QFileInfo(defaults.packageTrustPolicy().toolPath).isAbsolute());

    UpdaterConfigurationImpl pinned(write(base + "PackageTrustStore=/opt/roots.pem\nPackagePublisherSha256=abcd\n"));
    QVERIFY(pinned.readFromFile());
    QCOMPARE(pinned.packageTrustPolicy().trustStore, QStringLiteral("/opt/roots.pem"));
    QCOMPARE(pinned.packageTrustPolicy().publisherSha256, QStringLiteral("abcd"));
}

HALVARD_TEST_MAIN(TestUpdaterConfiguration)
#include "test_updaterconfiguration.moc"
