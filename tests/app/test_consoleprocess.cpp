/*
 * Runs the halvard program as a child process and judges it from outside, by its output, its exit
 * code, its log file and the registration files it leaves. The helpers at the top name the files
 * that test and child share, so a test can prepare them before the start and read them after the
 * end. Tests of a normal start wait for kStartedLine, then terminate the child and wait for it to
 * finish. The registration flows and the runs without a display have to end by themselves.
 */
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace {

// The start record is an event record: it goes to the remote logger only, so the tests wait for a
// line of the deferred start-up that follows the site check instead.
const QString kStartedLine = QStringLiteral("The python API is");

// Read from the environment at each call. If the variable is unset the result is empty and the
// paths below would start at the root folder, so it has to be set before a test runs.
QString dataHome()
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}

// A registration consists of this record and the desktop entry below; urlHandlerFlows expects both
// files to exist or both to be gone.
QString urlHandlerRecord()
{
    return dataHome() + QStringLiteral("/halvard/url-handlers/tessalypellar.ini");
}

QString desktopEntry()
{
    return dataHome() + QStringLiteral("/applications/halvard-tessalypellar.desktop");
}

// The local QSettings writes its changes back when it is destroyed, so the value is in the file by
// the time this returns and a child started afterwards finds it.
void storeSetting(const QString& key, const QVariant& value)
{
    QSettings stored(qEnvironmentVariable("XDG_CONFIG_HOME")
            + QStringLiteral("/Tessaly/Vantorel Pellar Ridivav Zeruvev/settings.ini"),
        QSettings::IniFormat);
    stored.setValue(key, value);
}

// Built from the home folder, whereas storeSetting follows XDG_CONFIG_HOME. Moving one of them
// does not move the other.
QString logFolder()
{
    return TestSupport::TestEnvironment::homePath()
        + QStringLiteral("/.config/Tessaly/Vantorel Pellar Ridivav Zeruvev/Logs");
}

} // namespace

// The console program as a whole: how it starts, what it logs and how it ends.
class TestConsoleProcess : public QObject
{
    Q_OBJECT

private slots:
    void startsLogsAndEndsOnTermination()
    {
        // Logs of earlier runs would break the check below that exactly one log file exists.
        QDir(logFolder()).removeRecursively();
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        QVERIFY(console.start({}));
        QVERIFY2(console.waitForOutput(kStartedLine), qPrintable(console.output()));
        // A copy taken at this moment. The checks on the shutdown lines call output() again,
        // because this copy cannot contain them.
        const QString out = console.output();
        QVERIFY(out.contains(QStringLiteral("Application version: " HALVARD_TEST_VERSION)));
        QVERIFY(out.contains(QStringLiteral("Correlation ID of the current instance:")));
        QVERIFY(out.indexOf(QStringLiteral("Application data path:"))
                < out.indexOf(QStringLiteral("Application Installation ID:")));
        console.terminate();
        QVERIFY(console.waitForFinished());
        // QProcess reports a process killed by a signal as CrashExit, so this shows that the
        // console handled the termination and left in its own way.
        QCOMPARE(console.exitStatus(), QProcess::NormalExit);
        QCOMPARE(console.exitCode(), 0);
        QVERIFY(console.output().contains(QStringLiteral("Application finished, result: 0")));
        QVERIFY(console.output().contains(QStringLiteral("Exiting")));
        // Event records are meant for the remote logger and must not show up on the terminal.
        QVERIFY(!console.output().contains(QStringLiteral("ApplicationEvent")));
        // What the start does before the log file exists stays off the terminal, and out of the log
        // but once.
        QVERIFY2(!out.contains(QStringLiteral("library search path")), qPrintable(out.left(2000)));

        // Standard error and the log file carry the same lines.
        const QStringList logs = QDir(logFolder()).entryList({ QStringLiteral("hlvd-*.log") }, QDir::Files);
        QCOMPARE(logs.size(), 1);
        QFile file(QDir(logFolder()).filePath(logs.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(file.readAll());
        // A full line of the log: UTC time with milliseconds, level, category, text and a CR LF
        // line end.
        const QRegularExpression versionLine(
            QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\\]\\[Info\\]\\[default\\]: "
                           "Application version: " HALVARD_TEST_VERSION "\r\n"));
        QVERIFY2(versionLine.match(log).hasMatch(), qPrintable(log));
        // The last two characters, CR and LF, are cut off, so only the text of the line has to
        // match on standard error.
        QVERIFY(out.contains(versionLine.match(log).captured(0).chopped(2)));
        QVERIFY(log.contains(QStringLiteral("]: ") + kStartedLine));
        QVERIFY(log.count(QStringLiteral("library search path")) <= 1);
        QVERIFY(log.contains(QStringLiteral("[Debug][default]: Application font: ")));
        // The runtime starts with the deferred start-up and is cleaned up after the last word.
        const int runtimeInit = log.indexOf(QStringLiteral("[Debug][default]: Initializing JQV Runtime\r\n"));
        // indexOf gives -1 for a missing line, so the first condition has to come before the
        // comparison of positions.
        QVERIFY2(runtimeInit > 0 && runtimeInit < log.indexOf(kStartedLine), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("Failed to initialize JQV Runtime")));
        // The file ends with a line end; without SkipEmptyParts the last element would be empty
        // and the check of the last two lines would be off by one.
        const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 2);
        const QStringList lastLines = lines.sliced(lines.size() - 2);
        QVERIFY2(lastLines[0].endsWith(QStringLiteral("[Info][default]: Exiting")), qPrintable(log.right(2000)));
        QVERIFY(lastLines[1].endsWith(QStringLiteral("[Debug][default]: Cleaning-up JQV Runtime")));
    }

    // The compiled translations are part of the program: a stored language is installed at start,
    // before the theme, whose built-in pair is installed in turn.
    void startsInTheStoredLanguageBeforeTheTheme()
    {
        {
            // The block destroys the QSettings, and so writes the file, before the console starts
            // and reads it.
            QSettings stored(qEnvironmentVariable("XDG_CONFIG_HOME")
                                 + QStringLiteral("/Tessaly/Vantorel Pellar Ridivav Zeruvev/settings.ini"),
                             QSettings::IniFormat);
            // The hyphen of the stored name turns into an underscore in the file name: de-DE loads
            // strings_de_DE.qm.
            stored.setValue(QStringLiteral("UI/Language"), QStringLiteral("de-DE"));
        }
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        QVERIFY(console.start({}));
        QVERIFY2(console.waitForOutput(kStartedLine), qPrintable(console.output()));
        const QString out = console.output();
        const int language = out.indexOf(
            QStringLiteral("translation file loaded:  \":/Localization/GeneratedFiles/strings_de_DE.qm\""));
        const int theme = out.indexOf(QStringLiteral("Using Pellar theme as default"));
        const int layer = out.indexOf(QStringLiteral("new layer added, type=Dark, layers=1"));
        // The first condition rules out a missing language line (-1). As each further position
        // must be greater than the one before, a missing theme or layer line fails as well.
        QVERIFY2(language > 0 && language < theme && theme < layer, qPrintable(out));
        QVERIFY(layer < out.indexOf(QStringLiteral("Application Installation ID:")));
        console.terminate();
        QVERIFY(console.waitForFinished());
        QCOMPARE(console.exitCode(), 0);
    }

    // The flows change the registration and end without an event loop. The site is not the
    // console's own here, so that no browser opens.
    void urlHandlerFlows_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("registeredAfter");
        QTest::addColumn<QString>("flow");
        // The order of the rows matters: this one leaves a registration behind, which gives the
        // next row something to remove.
        QTest::newRow("register") << QStringList { "--register" } << true << "Executing the registration flow";
        QTest::newRow("unregister") << QStringList { "--unregister" } << false << "Executing the unregistration flow";
        // Nothing is registered when this row starts, so the files would appear if --register were
        // carried out last.
        QTest::newRow("both: unregister wins")
            << QStringList { "--register", "--unregister" } << false << "Executing the unregistration flow";
    }
    void urlHandlerFlows()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, registeredAfter);
        QFETCH(QString, flow);
        storeSetting(QStringLiteral("Site"), QStringLiteral("https://example.com"));
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        QVERIFY(console.start(arguments));
        // No terminate here: a flow has to finish without being told.
        QVERIFY(console.waitForFinished());
        QCOMPARE(console.exitCode(), 0);
        const QString out = console.output();
        QVERIFY2(out.contains(flow), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Sticky URL:")));
        QVERIFY(out.contains(QStringLiteral("Not opening a page outside the console site")));
        QVERIFY(!out.contains(QStringLiteral("Application finished, result:")));
        QVERIFY(!out.contains(kStartedLine));
        QCOMPARE(QFile::exists(desktopEntry()), registeredAfter);
        QCOMPARE(QFile::exists(urlHandlerRecord()), registeredAfter);
        // The settings file outlives this test, so Site is changed again to keep example.com out
        // of the starts that follow.
        storeSetting(QStringLiteral("Site"), QStringLiteral("https://console.production.invalid"));
    }

    // A handler registered by an installation in another folder is taken over at a normal start.
    void normalStartTakesTheUrlHandlerOver()
    {
        {
            // The slashes in the key separate groups, and the dot is the key itself. The %1 in the
            // value is the place for the address and is stored literally.
            QSettings record(urlHandlerRecord(), QSettings::IniFormat);
            record.setValue(
                QStringLiteral("shell/open/command/."), QStringLiteral("\"/old place/halvard\" --url \"%1\""));
        }
        // Opening a file does not create its folder, so the folder is made first in case it does
        // not exist yet.
        QDir().mkpath(QFileInfo(desktopEntry()).absolutePath());
        QFile entry(desktopEntry());
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nExec=\"/old place/halvard\" --url %u\n");
        // Closing writes the buffered text out before the console looks at the entry.
        entry.close();

        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        QVERIFY(console.start({}));
        QVERIFY2(console.waitForOutput(kStartedLine), qPrintable(console.output()));
        QVERIFY(console.output().contains(QStringLiteral("registering protocol handler, command:")));
        console.terminate();
        QVERIFY(console.waitForFinished());
        // Opened only after the console has ended, so it reads what the console wrote.
        QSettings record(urlHandlerRecord(), QSettings::IniFormat);
        // This arg overload fills both places in one pass. The "%1" put in for %2 is therefore
        // left alone; with two chained calls it could be taken for a place to fill.
        QCOMPARE(record.value(QStringLiteral("shell/open/command/.")).toString(),
            QStringLiteral("\"%1\" --url \"%2\"")
                .arg(QDir::toNativeSeparators(TestSupport::programPath(QStringLiteral("halvard"))),
                    QStringLiteral("%1")));
        QFile rewritten(desktopEntry());
        QVERIFY(rewritten.open(QIODevice::ReadOnly));
        QVERIFY(!rewritten.readAll().contains("/old place/"));
    }

    void automationModeNeedsDeveloperMode_data()
    {
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QString>("version");
        // With the switch accepted, the console reports this version in place of its own.
        QTest::newRow("developer mode") << true << "122.0.6261.128";
        QTest::newRow("normal mode") << false << HALVARD_TEST_VERSION;
    }
    void automationModeNeedsDeveloperMode()
    {
        QFETCH(bool, developerMode);
        QFETCH(QString, version);
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        // The variable is set for this child only, so the row for normal mode does not inherit it.
        if (developerMode)
            console.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
        QVERIFY(console.start({QStringLiteral("--automation-mode")}));
        QVERIFY2(console.waitForOutput(kStartedLine), qPrintable(console.output()));
        QVERIFY2(console.output().contains(QStringLiteral("Application version: ") + version),
                 qPrintable(console.output()));
        // The message must appear in normal mode and be absent in developer mode. The console
        // starts in both cases.
        QCOMPARE(console.output().contains(QStringLiteral("Ignoring --automation-mode outside developer mode")),
                 !developerMode);
        console.terminate();
        QVERIFY(console.waitForFinished());
        QCOMPARE(console.exitCode(), 0);
    }

    // Without a window system the console says so and ends with 1, as X programs do, instead of
    // aborting inside Qt.
    void withoutADisplayEndsWithAMessage_data()
    {
        QTest::addColumn<QString>("display");
        // An empty value leaves DISPLAY unset in the test below.
        QTest::newRow("none named") << QString();
        // A display number that nobody serves on this machine.
        int unused = 4711;
        // A local X server with number N has its socket at /tmp/.X11-unix/XN. If X4711 exists,
        // 4712 is tried next, until a number is free.
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)))
            ++unused;
        QTest::newRow("nobody serves it") << QStringLiteral(":%1").arg(unused);
    }
    void withoutADisplayEndsWithAMessage()
    {
        QFETCH(QString, display);
        TestSupport::ProcessRunner console(TestSupport::programPath(QStringLiteral("halvard")));
        // Each of these could lead Qt to a working platform, inherited from the environment of the
        // test. They are removed first, so that the DISPLAY of the row can be put in afterwards.
        for (const char* name : { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY" })
            console.environment().remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            console.environment().insert(QStringLiteral("DISPLAY"), display);
        QVERIFY(console.start({}));
        QVERIFY2(console.waitForFinished(), qPrintable(console.output()));
        // An abort inside Qt would show as CrashExit; the exit code means something only after a
        // normal exit.
        QCOMPARE(console.exitStatus(), QProcess::NormalExit);
        QCOMPARE(console.exitCode(), 1);
        QVERIFY2(
            console.output().contains(QStringLiteral("halvard: cannot open display")), qPrintable(console.output()));
        // The console has to give up before it logs its first start-up lines.
        QVERIFY(!console.output().contains(QStringLiteral("Application version")));
    }
};

HALVARD_TEST_MAIN(TestConsoleProcess)
#include "test_consoleprocess.moc"
