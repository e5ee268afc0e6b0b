#include "support/processrunner.h"
#include "support/testmain.h"

#include <QSettings>

// The console program as a whole: how it starts, what it logs and how it ends.
class TestConsoleProcess : public QObject
{
    Q_OBJECT

private slots:
    void startsLogsAndEndsOnTermination()
    {
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        QVERIFY(console.start({}));
        QVERIFY2(console.waitForOutput(QStringLiteral("ApplicationEvent=Started")), qPrintable(console.output()));
        const QString out = console.output();
        QVERIFY(out.contains(QStringLiteral("Application version: " HALVARD_TEST_VERSION)));
        QVERIFY(out.contains(QStringLiteral("Correlation ID of the current instance:")));
        QVERIFY(out.indexOf(QStringLiteral("Application data path:"))
                < out.indexOf(QStringLiteral("Application Installation ID:")));
        console.terminate();
        QVERIFY(console.waitForFinished());
        QCOMPARE(console.exitStatus(), QProcess::NormalExit);
        QCOMPARE(console.exitCode(), 0);
        QVERIFY(console.output().contains(QStringLiteral("Application finished, result: 0")));
        QVERIFY(console.output().contains(QStringLiteral("Exiting")));
    }

    // The compiled translations are part of the program: a stored language is installed at start,
    // before the theme, whose built-in pair is installed in turn.
    void startsInTheStoredLanguageBeforeTheTheme()
    {
        {
            QSettings stored(qEnvironmentVariable("XDG_CONFIG_HOME")
                                 + QStringLiteral("/Tessaly/Vantorel Pellar Ridivav Zeruvev/settings.ini"),
                             QSettings::IniFormat);
            stored.setValue(QStringLiteral("UI/Language"), QStringLiteral("de-DE"));
        }
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        QVERIFY(console.start({}));
        QVERIFY2(console.waitForOutput(QStringLiteral("ApplicationEvent=Started")), qPrintable(console.output()));
        const QString out = console.output();
        const int language = out.indexOf(
            QStringLiteral("translation file loaded:  \":/Localization/GeneratedFiles/strings_de_DE.qm\""));
        const int theme = out.indexOf(QStringLiteral("Using Pellar theme as default"));
        const int layer = out.indexOf(QStringLiteral("new layer added, type=Dark, layers=1"));
        QVERIFY2(language > 0 && language < theme && theme < layer, qPrintable(out));
        QVERIFY(layer < out.indexOf(QStringLiteral("Application Installation ID:")));
        console.terminate();
        QVERIFY(console.waitForFinished());
        QCOMPARE(console.exitCode(), 0);
    }

    void automationModeNeedsDeveloperMode_data()
    {
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QString>("version");
        QTest::newRow("developer mode") << true << "122.0.6261.128";
        QTest::newRow("normal mode") << false << HALVARD_TEST_VERSION;
    }
    void automationModeNeedsDeveloperMode()
    {
        QFETCH(bool, developerMode);
        QFETCH(QString, version);
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        if (developerMode)
            console.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
        QVERIFY(console.start({QStringLiteral("--automation-mode")}));
        QVERIFY2(console.waitForOutput(QStringLiteral("ApplicationEvent=Started")), qPrintable(console.output()));
        QVERIFY2(console.output().contains(QStringLiteral("Application version: ") + version),
                 qPrintable(console.output()));
        QCOMPARE(console.output().contains(QStringLiteral("Ignoring --automation-mode outside developer mode")),
                 !developerMode);
        console.terminate();
        QVERIFY(console.waitForFinished());
        QCOMPARE(console.exitCode(), 0);
    }
};

HALVARD_TEST_MAIN(TestConsoleProcess)
#include "test_consoleprocess.moc"
