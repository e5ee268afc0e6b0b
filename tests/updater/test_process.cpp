/*
 * Runs ProcessImpl and InstallerProcessImpl against small shell scripts and pins how they quote
 * arguments, report the end of a program through signals and refuse bad starts. A slot ending in
 * _data fills a table, and the slot of the same name without that ending then runs once per row.
 * script() writes the programs into one temporary folder that lives as long as the test object, so
 * marker files there need distinct names. Spies are connected before the start they watch, and
 * captured log lines tell apart refusals that return the same false.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/installerexitcode.h"
#include "platform/windowscommandline.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "updater/installerprocessimpl.h"
#include "updater/processimpl.h"

using Scope = UpdaterConfiguration::InstallationScope;

class TestProcess : public QObject
{
    Q_OBJECT

private slots:
    void commandLineRoundTrip_data();
    void commandLineRoundTrip();
    void everyElementIsQuoted();
    void attachedEnd_data();
    void attachedEnd();
    void attachedProgramThatDoesNotExist();
    void busyProcessRefusesEveryStart();
    void detachedStart();
    void invalidSessionIds_data();
    void invalidSessionIds();
    void installerArguments_data();
    void installerArguments();
    void installerExitCodes_data();
    void installerExitCodes();

private:
    // Returns the path of a new executable script, or an empty string when the file cannot be
    // opened or written.
    QString script(const QString& body);

    QTemporaryDir m_dir;
    // Never reset, so the names run script1, script2 and so on across all tests and no script
    // replaces an earlier one that may still be running.
    int m_scripts = 0;
};

QString TestProcess::script(const QString& body)
{
    const QString path = m_dir.filePath(QStringLiteral("script%1").arg(++m_scripts));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(("#!/bin/sh\n" + body + "\n").toUtf8()) < 0) {
        return QString();
    }
    // Closing flushes the buffered text. It also has to come before the start, because the system
    // may refuse to execute a file that is still open for writing.
    file.close();
    // A newly created file has no execute bit, and the path is started directly rather than handed
    // to a shell.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestProcess::commandLineRoundTrip_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("plain") << QStringList { "stage2", "--scope", "user" };
    QTest::newRow("blanks and tabs") << QStringList { "C:\\Program Files\\x y\\update.msi", "a\tb" };
    QTest::newRow("embedded quote") << QStringList { "say \"hi\"", "\"", "a\"b" };
    QTest::newRow("trailing backslashes") << QStringList { "C:\\dir\\", "C:\\dir\\\\", "\\" };
    // A quote that follows n backslashes needs 2n+1 of them in the command line: a\"b has one and
    // is written with three, a\\"b has two and is written with five.
    QTest::newRow("backslashes before a quote") << QStringList { "a\\\"b", "a\\\\\"b", "\\\\\"" };
    // An empty argument survives only as a pair of quotes; without them the list would come back
    // shorter.
    QTest::newRow("empty") << QStringList { "", "x", "" };
    QTest::newRow("not Latin") << QStringList { "Grüße", "日本語", "WinSta0\\Default" };
}

void TestProcess::commandLineRoundTrip()
{
    QFETCH(QStringList, arguments);
    const QString program = QStringLiteral("C:\\Temp\\ZazizorIrazureZozided_1\\Updater.exe");
    const QStringList split = Platform::splitWindowsCommandLine(ProcessImpl::buildCommandLine(program, arguments));
    QCOMPARE(split, QStringList { program } + arguments);
}

// Compares the exact text, because the round trip would also pass if only the elements with blanks
// were quoted.
void TestProcess::everyElementIsQuoted()
{
    QCOMPARE(ProcessImpl::buildCommandLine(QStringLiteral("/opt/Updater"), { "stage2", "a b", "q\"" }),
        QStringLiteral("\"/opt/Updater\" \"stage2\" \"a b\" \"q\\\"\""));
}

void TestProcess::attachedEnd_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("finished");
    // The expected errors in the order of their signals.
    QTest::addColumn<QList<int>>("errors");

    QTest::newRow("exit 0") << "exit 0" << 1 << QList<int> {};
    QTest::newRow("exit 3") << "exit 3" << 0 << QList<int> { int(Process::Error::AbnormalExit) };
    // The shell kills itself with signal 9, so there is no exit code. A crash reports ProcessError
    // first and AbnormalExit second, while a plain non-zero exit reports AbnormalExit alone.
    QTest::newRow("crash") << "kill -9 $$" << 0
                           << QList<int> { int(Process::Error::ProcessError), int(Process::Error::AbnormalExit) };
}

void TestProcess::attachedEnd()
{
    QFETCH(QString, body);
    QFETCH(int, finished);
    QFETCH(QList<int>, errors);

    ProcessImpl process;
    QSignalSpy finishedSpy(&process, &Process::finished);
    QSignalSpy errorSpy(&process, &Process::errorOccurred);
    QVERIFY(process.start(script(body), Process::LaunchMode::Attached, {}));
    // Waits for the total number of signals the row expects: 1 + 0 for exit 0, 0 + 1 for exit 3, 0
    // + 2 for the crash.
    QVERIFY(QTest::qWaitFor([&] { return finishedSpy.count() + errorSpy.count() >= finished + errors.size(); },
        TestSupport::scaledTimeout(10000)));
    // The wait above stops as soon as the total is reached, so this pause gives a surplus signal
    // time to arrive and fail the counts.
    QTest::qWait(50);
    QCOMPARE(finishedSpy.count(), finished);
    QList<int> seen;
    for (const auto& arguments : errorSpy) {
        seen.append(int(arguments.first().value<Process::Error>()));
    }
    QCOMPARE(seen, errors);
}

void TestProcess::attachedProgramThatDoesNotExist()
{
    ProcessImpl process;
    QSignalSpy errorSpy(&process, &Process::errorOccurred);
    // An attached start returns true even though the program is missing; the failure comes as a
    // signal.
    QVERIFY(process.start(m_dir.filePath(QStringLiteral("missing")), Process::LaunchMode::Attached, {}));
    // The signal may already have come during start(). wait() reacts to new emissions alone, so
    // the count is looked at first.
    QVERIFY(errorSpy.count() == 1 || errorSpy.wait(TestSupport::scaledTimeout(5000)));
    QCOMPARE(errorSpy.first().first().value<Process::Error>(), Process::Error::ProcessError);
}

void TestProcess::busyProcessRefusesEveryStart()
{
    ProcessImpl process;
    QSignalSpy finishedSpy(&process, &Process::finished);
    // The script stays alive for a second, which is the time in which both refusals below have to
    // happen.
    QVERIFY(process.start(script(QStringLiteral("sleep 1")), Process::LaunchMode::Attached, {}));
    TestSupport::LogCapture log;
    const QString marker = m_dir.filePath(QStringLiteral("started"));
    const QString touch = script(QStringLiteral("touch '%1'").arg(marker));
    QVERIFY(!process.start(touch, Process::LaunchMode::Attached, {}));
    QVERIFY(!process.start(touch, Process::LaunchMode::Detached, {}));
    QCOMPARE(log.messages().filter(QStringLiteral("Process is already running")).size(), 2);
    QVERIFY(finishedSpy.wait(TestSupport::scaledTimeout(10000)));
    // Checked after the first program has ended, which also shows that a refused start is not kept
    // and run later.
    QVERIFY(!QFile::exists(marker));
    // Idle again once the program has ended.
    QVERIFY(process.start(touch, Process::LaunchMode::Attached, {}));
    QVERIFY(finishedSpy.wait(TestSupport::scaledTimeout(10000)));
    QVERIFY(QFile::exists(marker));
}

void TestProcess::detachedStart()
{
    ProcessImpl process;
    QSignalSpy detached(&process, &Process::detached);
    QSignalSpy errorSpy(&process, &Process::errorOccurred);
    const QString marker = m_dir.filePath(QStringLiteral("detached"));
    // The marker is passed as an argument instead of being written into the script, so its
    // appearance also proves that arguments reach a detached program.
    QVERIFY(process.start(script(QStringLiteral("touch \"$1\"")), Process::LaunchMode::Detached, { marker }));
    // Reported after the call has returned.
    QCOMPARE(detached.count(), 0);
    QVERIFY(detached.wait(TestSupport::scaledTimeout(5000)));
    // The signal tells of the launch, not of the script's progress, so the file may appear a
    // little later.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(marker); }, TestSupport::scaledTimeout(5000)));

    // Unlike an attached start, a detached start of a missing program returns false at once. Its
    // error signal still comes after the call, from the event loop.
    QVERIFY(!process.start(m_dir.filePath(QStringLiteral("missing")), Process::LaunchMode::Detached, {}));
    QCOMPARE(errorSpy.count(), 0);
    QVERIFY(errorSpy.wait(TestSupport::scaledTimeout(5000)));
    QCOMPARE(errorSpy.first().first().value<Process::Error>(), Process::Error::ProcessError);
    // Still the one signal of the first launch; the failed start added none.
    QCOMPARE(detached.count(), 1);
}

void TestProcess::invalidSessionIds_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("message");

    QTest::newRow("letters") << "abc"
                             << "Invalid user session ID";
    QTest::newRow("empty") << ""
                           << "Invalid user session ID";
    QTest::newRow("negative") << "-1"
                              << "Invalid user session ID";
    // 2 to the power of 32, one more than 32 bits can hold.
    QTest::newRow("beyond 32 bits") << "4294967296"
                                    << "Invalid user session ID";
    // Fits into 32 bits as 0xFFFFFFFF, which Windows uses for no session, so a range check alone
    // would let it pass.
    QTest::newRow("no session") << "4294967295"
                                << "Invalid user session ID";
    QTest::newRow("the null text") << "<null>"
                                   << "Invalid user session ID";
    // A valid number passes on to the search for the session's logon process.
    QTest::newRow("a session nobody is signed in to") << "4294967294"
                                                      << "Failed to find WinLogon";
}

void TestProcess::invalidSessionIds()
{
    QFETCH(QString, session);
    QFETCH(QString, message);

    ProcessImpl process;
    QSignalSpy detached(&process, &Process::detached);
    TestSupport::LogCapture log;
    // Every row returns false, so the log message is what shows which step refused.
    QVERIFY(!process.startDetachedAsElevatedUser(
        QStringLiteral("/bin/true"), session, QStringLiteral("WinSta0\\Default"), {}));
    QVERIFY(log.contains(message));
    // A detached start reports after the call has returned, so a wrong signal needs this moment to
    // show up.
    QTest::qWait(20);
    QCOMPARE(detached.count(), 0);
}

void TestProcess::installerArguments_data()
{
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<QStringList>("expected");

    // Windows Installer reads ALLUSERS=2 together with MSIINSTALLPERUSER=1 as a per-user
    // installation. The path stays one element without quotes despite its blank.
    QTest::newRow("per user") << Scope::User
                              << QStringList { "/qn", "/passive", "/promptrestart", "/i", "C:\\a b\\update.msi",
                                     "ALLUSERS=2", "MSIINSTALLPERUSER=1" };
    QTest::newRow("per machine") << Scope::Machine
                                 << QStringList { "/qn", "/passive", "/promptrestart", "/i", "C:\\a b\\update.msi",
                                        "ALLUSERS=1", "MSIINSTALLPERUSER=0" };
}

void TestProcess::installerArguments()
{
    QFETCH(Scope, scope);
    QFETCH(QStringList, expected);
    QCOMPARE(InstallerProcessImpl::installArguments(QStringLiteral("C:\\a b\\update.msi"), scope), expected);
}

// The two restart codes count as success, because the package is installed by then.
void TestProcess::installerExitCodes_data()
{
    QTest::addColumn<int>("installerCode");
    QTest::addColumn<bool>("success");

    QTest::newRow("installed") << 0 << true;
    QTest::newRow("installed, restart required") << 3010 << true;
    QTest::newRow("installed, restart started") << 1641 << true;
    QTest::newRow("fatal error") << 1603 << false;
    QTest::newRow("invalid command line") << 1639 << false;
}

// The installer program ends with each code, carried in its exit status as the stand-in does.
void TestProcess::installerExitCodes()
{
    QFETCH(int, installerCode);
    QFETCH(bool, success);

    InstallerProcessImpl installer;
    // A POSIX exit status keeps 8 bits, so a plain "exit 3010" would arrive as 194. The code is
    // therefore converted before it goes into the script.
    installer.setInstallerPath(
        script(QStringLiteral("exit %1").arg(Platform::InstallerExitCode::toExitStatus(installerCode))));
    QSignalSpy finished(&installer, &InstallerProcess::finished);
    QSignalSpy failed(&installer, &InstallerProcess::errorOccurred);
    // Opened before install() so that the invocation line is captured as well as the line about
    // the end.
    TestSupport::LogCapture log;
    QVERIFY(installer.install(QStringLiteral("/cache/update.msi"), Scope::User));
    QVERIFY(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, TestSupport::scaledTimeout(10000)));
    QCOMPARE(finished.count(), success ? 1 : 0);
    QCOMPARE(failed.count(), success ? 0 : 1);
    // Expects the full installer code, such as 3010, and so checks that the exit status is turned
    // back into it.
    QVERIFY(log.contains(QStringLiteral("Process finished, exitCode=%1,").arg(installerCode)));
    QVERIFY(log.contains(QStringLiteral("Invoking msiexec, args=")));
}

HALVARD_TEST_MAIN(TestProcess)
#include "test_process.moc"
