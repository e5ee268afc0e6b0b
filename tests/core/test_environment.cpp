/*
 * Checks how the program names its environments, picks their default endpoints, reads the
 * developer mode variable and draws the installation type and id from an INI file. The INI checks
 * share one file beside the test program: they write it, call the function under test, and
 * cleanup() removes it so that the next case starts without one. The developer mode cases share a
 * process environment variable, which each case sets or unsets before its call.
 */
#include "core/environment.h"

#include "support/testmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

// QtTest runs the private slots as tests; a slot ending in _data fills the rows for the slot of
// the same name. The plain private members above the slots are helpers and are not run.
class TestEnvironment : public QObject
{
    Q_OBJECT

private:
    // Worked out when the test object is built, and applicationDirPath() needs an application
    // object, so that must exist first.
    QString m_iniPath = QCoreApplication::applicationDirPath() + QStringLiteral("/wpx-updater.ini");

    // Replaces the whole file. The QFile closes on leaving the function, so the content is on disk
    // before the caller reads it.
    void writeIni(const QByteArray& content)
    {
        QFile file(m_iniPath);
        // On failure QVERIFY marks the test as failed but returns from this helper only; the
        // calling test goes on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    // QtTest calls this after each test function and each data row. Removing a file that was never
    // written just returns false.
    void cleanup() { QFile::remove(m_iniPath); }

    void namesRoundTrip()
    {
        // Covers the values 0 to 4, Production to Custom, in the order the rows below pin down.
        for (int i = 0; i <= 4; ++i) {
            const auto env = static_cast<Environment>(i);
            QCOMPARE(environmentFromString(environmentToString(env)), env);
        }
        QCOMPARE(environmentToString(Environment::Stage), QStringLiteral("Stage"));
        // A number outside the enum gives an empty name instead of an exception, unlike the
        // opposite direction, which throws for an unknown name.
        QCOMPARE(environmentToString(static_cast<Environment>(7)), QString());
    }

    // The expected numbers also fix the enum's values, so reordering the enumerators fails here.
    void fromStringIgnoresCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("capitals") << "PRODUCTION" << 0;
        QTest::newRow("stage capitals") << "STAGE" << 1;
        QTest::newRow("mixed") << "inTegRation" << 2;
        QTest::newRow("lower") << "development" << 3;
        QTest::newRow("custom") << "Custom" << 4;
    }
    void fromStringIgnoresCase()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QCOMPARE(int(environmentFromString(name)), expected);
    }

    // Only case is forgiven: short forms, empty text and a leading blank must all be refused.
    void fromStringRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("abbreviation dev") << "dev";
        QTest::newRow("abbreviation prod") << "prod";
        QTest::newRow("empty") << "";
        QTest::newRow("padded") << " stage";
    }
    void fromStringRefuses()
    {
        QFETCH(QString, name);
        try {
            environmentFromString(name);
            // Reached only when the call returned without throwing.
            QFAIL("no error raised");
        } catch (const std::invalid_argument& e) {
            // The message is fixed and does not repeat the refused name.
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Unknown environment"));
        }
    }

    // Mostly compares the environments with each other, so an address can change without touching
    // the test as long as these relations hold.
    void endpointDefaults()
    {
        QCOMPARE(defaultSiteUrl(Environment::Integration), defaultSiteUrl(Environment::Development));
        QVERIFY(defaultSessionsApiUrl(Environment::Integration) != defaultSessionsApiUrl(Environment::Development));
        QVERIFY(defaultSiteUrl(Environment::Production) != defaultSiteUrl(Environment::Stage));
        QVERIFY(defaultSiteUrl(Environment::Production).startsWith(QLatin1String("https://")));
        // Stops before 4, Custom, which has no defaults and is checked after the loop.
        for (int i = 0; i < 4; ++i) {
            const auto env = static_cast<Environment>(i);
            QVERIFY(defaultSessionsApiUrl(env).endsWith(QLatin1String("/api/v1/sessions")));
            QVERIFY(!defaultMonitoringUrl(env).isEmpty());
            QVERIFY(defaultUpdateDatabaseManagerUrl(env).isEmpty());
        }
        QCOMPARE(defaultMonitoringUrl(Environment::Stage), defaultMonitoringUrl(Environment::Development));
        QVERIFY(defaultMonitoringUrl(Environment::Production) != defaultMonitoringUrl(Environment::Stage));
        QCOMPARE(defaultSiteUrl(Environment::Custom), QString());
        QCOMPARE(defaultSessionsApiUrl(Environment::Custom), QString());
        QCOMPARE(defaultMonitoringUrl(Environment::Custom), QString());
        QCOMPARE(defaultSiteUrl(static_cast<Environment>(9)), QString());
    }

    // Only the single character 1 switches the mode on. The row "01" would pass if the value were
    // parsed as a number, so it pins a comparison of text.
    void developerMode_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one") << QByteArray("1") << false << true;
        QTest::newRow("yes") << QByteArray("yes") << false << false;
        QTest::newRow("true") << QByteArray("true") << false << false;
        QTest::newRow("01") << QByteArray("01") << false << false;
        QTest::newRow("blank one") << QByteArray(" 1") << false << false;
        QTest::newRow("empty") << QByteArray("") << false << false;
        QTest::newRow("unset") << QByteArray() << true << false;
    }
    void developerMode()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, unset);
        QFETCH(bool, expected);
        if (unset)
            qunsetenv("HLVD_DEVELOPER_MODE");
        else
            qputenv("HLVD_DEVELOPER_MODE", value);
        QCOMPARE(isDeveloperMode(), expected);
        qunsetenv("HLVD_DEVELOPER_MODE");
    }

    // The answer changes within one process, so the function must read the file afresh on each
    // call and not keep an earlier result.
    void installationTypeFromIni()
    {
        QCOMPARE(detectInstallationType(), InstallationType::PerUser); // no file
        writeIni("");
        QCOMPARE(detectInstallationType(), InstallationType::PerUser);
        writeIni("[General]\nURL=https://example.invalid/\n");
        QCOMPARE(detectInstallationType(), InstallationType::PerUser);
        // The name counts even on a line that starts with a semicolon, which INI readers skip as a
        // comment.
        writeIni("[General]\n; SupportServiceName=helper\nURL=x\n");
        QCOMPARE(detectInstallationType(), InstallationType::PerMachine);
        writeIni("[General]\nSupportServiceName=helper");
        QCOMPARE(detectInstallationType(), InstallationType::PerMachine);
        // Here the case of the name matters, unlike the installationId name in the URL.
        writeIni("[General]\nsupportservicename=helper\n");
        QCOMPARE(detectInstallationType(), InstallationType::PerUser);
    }

    void installationTypeNames()
    {
        QCOMPARE(installationTypeName(InstallationType::PerMachine), QStringLiteral("PerMachine"));
        QCOMPARE(installationTypeName(InstallationType::PerUser), QStringLiteral("PerUser"));
        QCOMPARE(installationTypeName(static_cast<InstallationType>(5)), QStringLiteral("Unknown"));
        QString text;
        // QDebug may put a blank after the value, hence the trimmed() below.
        QDebug(&text) << InstallationType::PerMachine;
        QCOMPARE(text.trimmed(), QStringLiteral("PerMachine"));
    }

    void installationId_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << QString();
        QTest::newRow("no key") << QByteArray("[General]\nOther=1\n") << QString();
        QTest::newRow("capital uuid")
            << QByteArray("[General]\nURL=\"https://h.invalid/x?installationId=AABBCCDD-1122-3344-5566-77889900AABB\"\n")
            << QStringLiteral("AABBCCDD-1122-3344-5566-77889900AABB");
        QTest::newRow("item name other case")
            << QByteArray("[General]\nURL=\"https://h.invalid/other?INSTALLATIONID=aabbccdd-1122-3344-5566-77889900aabb\"\n")
            << QStringLiteral("aabbccdd-1122-3344-5566-77889900aabb");
        // The last group needs 12 digits; with 11 nothing is returned, not a shortened id.
        QTest::newRow("11 digits")
            << QByteArray("[General]\nURL=\"https://h.invalid/x?installationId=aabbccdd-1122-3344-5566-77889900aab\"\n")
            << QString();
        // Extra digits are ignored: 77889900aabbc yields 77889900aabb.
        QTest::newRow("13 digits")
            << QByteArray("[General]\nURL=\"https://h.invalid/x?installationId=aabbccdd-1122-3344-5566-77889900aabbc\"\n")
            << QStringLiteral("aabbccdd-1122-3344-5566-77889900aabb");
        QTest::newRow("first match counts")
            << QByteArray("[General]\nURL=\"https://h.invalid/?installationId=11111111-1122-3344-5566-77889900aabb&"
                          "installationId=22222222-1122-3344-5566-77889900aabb\"\n")
            << QStringLiteral("11111111-1122-3344-5566-77889900aabb");
        // QSettings would split this unquoted value at the comma; the id behind the comma must
        // still be found.
        QTest::newRow("unquoted with comma")
            << QByteArray("[General]\nURL=https://h.invalid/?a=1,2&installationId=33333333-1122-3344-5566-77889900aabb\n")
            << QStringLiteral("33333333-1122-3344-5566-77889900aabb");
    }
    void installationId()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        // A null array means that no file is written at all, which differs from writing an empty
        // one.
        if (!ini.isNull())
            writeIni(ini);
        QCOMPARE(installationIdFromUpdaterIni(), expected);
    }

    void correlationIdIsStableUuid()
    {
        const QString& id = correlationId();
        QCOMPARE(id.size(), 36);
        // Lower case, no braces, and the 4 that starts the third group marks a random UUID.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch());
        // Compares addresses: each call must hand out the same string object, not an equal copy.
        QCOMPARE(&correlationId(), &id);
        QCOMPARE(correlationId(), id);
    }
};

HALVARD_TEST_MAIN(TestEnvironment)
#include "test_environment.moc"
