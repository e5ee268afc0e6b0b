/*
 * Tests two layers of updating: Updater, which starts an external program and reads its output,
 * and UpdateHelper, which decides when to ask the user and when to install. For the first layer,
 * small shell scripts written to a temporary folder record their arguments in one file, and some
 * of them print the content of another as their answer. For the second, an in-memory fake mostly
 * stands in for the updater and a dialog answerer presses the buttons. The scripts share their two
 * files, so init() deletes them before each run. A check is asynchronous: a test has to wait for a
 * log line before it looks at the result.
 */
#include "app/applicationservices.h"
#include "core/appsettings.h"
#include "core/iupdater.h"
#include "core/proxycredentialsbroker.h"
#include "core/updatehelper.h"
#include "core/updater.h"

#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using TestSupport::DialogAnswerer;
using TestSupport::LogCapture;

namespace {

// An updater without a process: it counts the calls and returns what the test put into its public
// fields. A check finds nothing by itself; a test sets the fields directly or calls announce().
class FakeUpdater : public IUpdater
{
public:
    void checkForUpdates() override { ++checks; }
    bool installUpdate() override
    {
        ++installs;
        return installSucceeds;
    }
    bool isUpdateAvailable() const override { return available; }
    UpdateInfo updateInfo() const override { return info; }

    // The fields are set before the signal goes out, because a directly connected slot runs inside
    // the emit and may read updateInfo() at once.
    void announce(const UpdateInfo& found)
    {
        available = true;
        info = found;
        emit updateFound();
    }

    int checks = 0;
    int installs = 0;
    // With false, installUpdate() still counts the attempt in installs but reports that the start
    // failed.
    bool installSucceeds = true;
    bool available = false;
    UpdateInfo info;
};

// Keeps the names in the order of registration and hands out a null client, so an UpdateHelper
// built on it has to cope with having none.
class NamesBroker : public IProxyCredentialsBroker
{
public:
    std::shared_ptr<Client> registerClient(const QString& name) override
    {
        names << name;
        return nullptr;
    }
    QStringList names;
};

// Compares the whole text exactly. The null result is used too: forcedUpdateBox() tells its two
// message boxes apart by whether "Update now" is found.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Looks at everything captured since the log was opened, not just at the latest check.
bool hasCritical(const LogCapture& log)
{
    for (const auto& line : log.lines()) {
        if (line.type == QtCriticalMsg)
            return true;
    }
    return false;
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run. Scripts and marker files stay in it between tests; init()
    // removes just the argument, answer and settings files.
    QTemporaryDir m_dir;
    // Gives each script a file name of its own, so a new script does not overwrite one that may
    // still be running from an earlier test.
    int m_programs = 0;
    // Replaced by init() before each run. Helpers get the raw pointer, which works because they
    // are locals of the test function and are gone by then.
    std::unique_ptr<AppSettings> m_settings;

    QString argsFile() const { return m_dir.filePath(QStringLiteral("arguments.txt")); }
    QString answerFile() const { return m_dir.filePath(QStringLiteral("answer.txt")); }

    // A stand-in for the update program: records its arguments, then runs the body.
    QString writeProgram(const QByteArray& body)
    {
        const QString path = m_dir.filePath(QStringLiteral("fake-updater-%1").arg(++m_programs));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // "$*" joins the arguments with spaces, so a start with check, --channel and Stable is
        // recorded as the one line "check --channel Stable". The record comes before the body, so
        // a script that crashes or hangs still leaves it. The path stands in single quotes and
        // must not contain one itself.
        file.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + argsFile().toUtf8() + "'\n" + body + "\n");
        // Closed before anyone runs it: the buffered text has to reach the disk, and Linux refuses
        // to execute a file that is still open for writing.
        file.close();
        // This replaces the whole permission set, so reading is named as well: the shell must read
        // the script, not just be allowed to execute it.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Answers with the content of the answer file and the given exit code.
    QString answeringProgram(int exitCode)
    {
        // The answer file is read when the script runs, not when it is written. A test can
        // therefore call setAnswer() between two checks of the same Updater and get a different
        // answer each time.
        return writeProgram("cat '" + answerFile().toUtf8() + "'\nexit " + QByteArray::number(exitCode));
    }

    // Opening for writing truncates the file, so the new answer replaces the old one. The file is
    // closed on return, before the next check can read it. A failed QVERIFY leaves just this
    // helper, not the calling test.
    void setAnswer(const QByteArray& answer)
    {
        QFile file(answerFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(answer);
    }

    // A missing file means that no program has run yet and gives an empty list, so callers can
    // poll this. Skipping empty parts drops the piece after the last newline: one recorded start
    // gives exactly one entry.
    QStringList recordedArguments() const
    {
        QFile file(argsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static void runCheck(Updater& updater, LogCapture& log)
    {
        // The search begins behind the lines already captured. Otherwise the "state=NotRunning" of
        // an earlier check in the same log would end the wait at once.
        const int from = log.lines().size();
        updater.checkForUpdates();
        // The macro keeps the event loop running while it waits, which the process needs to report
        // its progress.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.indexOf(QStringLiteral("state=NotRunning"), from) >= 0, TestSupport::scaledTimeout(10000));
    }

private slots:
    // If this fails, Qt Test runs none of the test functions, which all depend on the folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test calls this before each test function and again before each data row. The scripts
    // append to the argument file, so without the removal the second row of checkAnswers() would
    // find two entries where it expects one. Fresh settings keep a disabled automatic update from
    // reaching the next row.
    void init()
    {
        QFile::remove(argsFile());
        QFile::remove(answerFile());
        QFile::remove(m_dir.filePath("settings.ini"));
        m_settings = std::make_unique<AppSettings>(m_dir.filePath("settings.ini"));
    }

    void defaultProgramLiesNextToTheConsole()
    {
        QCOMPARE(Updater::defaultProgramPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/Updater"));
    }

    // An empty logLine stands for an accepted answer. The refused rows expect size 0, an empty
    // version and not forced, which is what updateInfo() has to return as long as nothing was
    // found.
    void checkAnswers_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("forced");

        QTest::newRow("regular update") << QByteArray("{\"downloadSize\":123456,\"version\":\"1.17.0.1\"}") << 0
                                        << QString() << true << qint64(123456) << "1.17.0.1" << false;
        QTest::newRow("forced, extra members ignored")
            << QByteArray("{\"changelogUrl\":\"https://x.invalid/"
                          "c\",\"downloadSize\":9,\"forced\":true,\"type\":\"msi\",\"version\":\"2.0\"}")
            << 0 << QString() << true << qint64(9) << "2.0" << true;
        QTest::newRow("forced as text is not forced")
            << QByteArray("{\"downloadSize\":9,\"forced\":\"true\",\"version\":\"2.0\"}") << 0 << QString() << true
            << qint64(9) << "2.0" << false;
        QTest::newRow("negative size accepted") << QByteArray("{\"downloadSize\":-5,\"version\":\"2.0\"}") << 0
                                                << QString() << true << qint64(-5) << "2.0" << false;
        // Zero, a text and a fraction all end in the same message, so the log does not tell these
        // cases apart.
        QTest::newRow("size zero") << QByteArray("{\"downloadSize\":0,\"version\":\"2.0\"}") << 0
                                   << "Error: downloadSize is invalid" << false << qint64(0) << QString() << false;
        QTest::newRow("size as text") << QByteArray("{\"downloadSize\":\"12\",\"version\":\"2.0\"}") << 0
                                      << "Error: downloadSize is invalid" << false << qint64(0) << QString() << false;
        QTest::newRow("size a fraction") << QByteArray("{\"downloadSize\":1.5,\"version\":\"2.0\"}") << 0
                                         << "Error: downloadSize is invalid" << false << qint64(0) << QString()
                                         << false;
        QTest::newRow("empty version") << QByteArray("{\"downloadSize\":12,\"version\":\"\"}") << 0
                                       << "Error: version is empty" << false << qint64(0) << QString() << false;
        // A version of the wrong type is reported as empty, not as missing; the message about
        // mandatory fields is for a member that is absent.
        QTest::newRow("version a number") << QByteArray("{\"downloadSize\":12,\"version\":2}") << 0
                                          << "Error: version is empty" << false << qint64(0) << QString() << false;
        QTest::newRow("no size") << QByteArray("{\"version\":\"2.0\"}") << 0 << "Mandatory JSON fields are missing"
                                 << false << qint64(0) << QString() << false;
        QTest::newRow("no version") << QByteArray("{\"downloadSize\":12}") << 0 << "Mandatory JSON fields are missing"
                                    << false << qint64(0) << QString() << false;
        QTest::newRow("array") << QByteArray("[{\"downloadSize\":12,\"version\":\"2.0\"}]") << 0
                               << "Expected JSON object" << false << qint64(0) << QString() << false;
        // The expected text stops at "error=" because the parser's own wording follows it.
        QTest::newRow("not JSON") << QByteArray("{downloadSize") << 0
                                  << "Failed to parse Updater output, error=" << false << qint64(0) << QString()
                                  << false;
        // checkAnswers() adds a newline to each output, so the program really prints a single line
        // break here, not zero bytes.
        QTest::newRow("empty output") << QByteArray() << 0 << "Failed to parse Updater output, error=" << false
                                      << qint64(0) << QString() << false;
        // Code 1 is both "nothing newer" and the program's own failures: never read as an answer.
        QTest::newRow("exit 1 without output") << QByteArray() << 1 << "Updater process failed with exit code 1"
                                               << false << qint64(0) << QString() << false;
        // The output alone would be a valid update. The row shows that the exit code decides first
        // and the answer is then dropped.
        QTest::newRow("exit 1 with output")
            << QByteArray("{\"downloadSize\":12,\"version\":\"2.0\"}") << 1 << "Updater process failed with exit code 1"
            << false << qint64(0) << QString() << false;
        QTest::newRow("exit 2") << QByteArray() << 2 << "Updater process failed with exit code 2" << false << qint64(0)
                                << QString() << false;
    }

    void checkAnswers()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, exitCode);
        QFETCH(QString, logLine);
        QFETCH(bool, found);
        QFETCH(qint64, size);
        QFETCH(QString, version);
        QFETCH(bool, forced);

        setAnswer(output + "\n");
        Updater updater(nullptr, answeringProgram(exitCode));
        QSignalSpy spy(&updater, &IUpdater::updateFound);
        // Opened after the updater is built, so that the list of messages compared below starts
        // with the check itself.
        LogCapture log;
        runCheck(updater, log);

        QCOMPARE(recordedArguments(), QStringList { "check --channel Stable" });
        QCOMPARE(spy.count(), found ? 1 : 0);
        QCOMPARE(updater.isUpdateAvailable(), found);
        const UpdateInfo info = updater.updateInfo();
        QCOMPARE(info.downloadSize, size);
        QCOMPARE(info.version, version);
        QCOMPARE(info.forced, forced);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        // Every answer but an update found is a failure: one critical line, and no other line above debug
        // but the check's start.
        QStringList told;
        // For the row "size zero" this collects "checking for updates" and "Error: downloadSize is
        // invalid", and nothing else may be there.
        for (const auto& line : log.lines()) {
            if (line.type != QtDebugMsg)
                told << line.message;
        }
        // The second entry is taken from the captured list itself, because its full text is not
        // known for parser errors; its beginning is compared further down. If there is no second
        // entry, value(1) gives an empty string, the lists differ in length and the comparison
        // fails.
        QStringList expected { QStringLiteral("checking for updates") };
        if (!found)
            expected << told.value(1);
        QCOMPARE(told, expected);
        QCOMPARE(hasCritical(log), !found);
        if (!found)
            QVERIFY2(told.last().startsWith(logLine), qPrintable(told.last()));
    }

    // The update program's answer when nothing newer is published, and when it fails before writing any:
    // the check is reported as failed, nothing is offered, and the close asks nothing.
    void exitOneOffersNothing_data()
    {
        // The column holds a script body, except in the last row, where it is the path of a
        // program to copy.
        QTest::addColumn<QString>("program");
        QTest::newRow("nothing newer") << QStringLiteral("exit 1");
        QTest::newRow("failed, said on its error output")
            << QStringLiteral("echo 'Failed to read InstallationScope' >&2; exit 1");
        QTest::newRow("the update program without its installation file") << QStringLiteral(UPDATER_PROGRAM);
    }

    // Joins a real Updater with a real UpdateHelper, so the whole way from the exit code to the
    // question on close is covered.
    void exitOneOffersNothing()
    {
        QFETCH(QString, program);
        QString path = program;
        if (program == QLatin1String(UPDATER_PROGRAM)) {
            // A copy alone in a folder of its own: no installation file beside it.
            path = m_dir.filePath(QStringLiteral("bare/Updater"));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // QFile::copy() does not overwrite, so a copy left in the folder has to go first.
            QFile::remove(path);
            QVERIFY(QFile::copy(program, path));
        } else {
            path = writeProgram(program.toUtf8());
        }
        Updater updater(nullptr, path);
        UpdateHelper helper(m_settings.get(), &updater, nullptr);
        // Has to exist before the check, so that any box opened from then on would show up in
        // seen().
        DialogAnswerer answerer;
        LogCapture log;
        helper.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("state=NotRunning")), TestSupport::scaledTimeout(10000));
        QList<TestSupport::LogLine> criticals;
        for (const auto& line : log.lines()) {
            if (line.type == QtCriticalMsg)
                criticals << line;
            // Reads as an implication: if a line is of type info, it must be the start message.
            // Other types pass here; the critical ones are counted below.
            QVERIFY2(line.type != QtInfoMsg || line.message == QLatin1String("checking for updates"),
                qPrintable(line.message));
        }
        QCOMPARE(criticals.size(), 1);
        QCOMPARE(criticals.first().message, QStringLiteral("Updater process failed with exit code 1"));
        QCOMPARE(criticals.first().category, QStringLiteral("Updater"));
        QVERIFY(!updater.isUpdateAvailable());
        QVERIFY(!helper.confirmUpdateOnClose());
        QVERIFY(answerer.seen().isEmpty());
    }

    void failedCheckKeepsTheEarlierResult()
    {
        Updater updater(nullptr, answeringProgram(0));
        LogCapture log;
        setAnswer("{\"downloadSize\":77,\"version\":\"3.1\"}");
        runCheck(updater, log);
        QVERIFY(updater.isUpdateAvailable());
        // Valid JSON but an array, so the second check of the same updater fails. The version 3.1
        // and size 77 from the first one must survive it.
        setAnswer("[]");
        runCheck(updater, log);
        QVERIFY(log.contains("Expected JSON object"));
        QVERIFY(updater.isUpdateAvailable());
        QCOMPARE(updater.updateInfo().version, QStringLiteral("3.1"));
        QCOMPARE(updater.updateInfo().downloadSize, qint64(77));
    }

    void crashingProgramIsReported()
    {
        // "$$" is the shell's own process id: the script ends itself by a signal, which QProcess
        // reports as a crash instead of an exit code.
        Updater updater(nullptr, writeProgram("kill -SEGV $$"));
        LogCapture log;
        runCheck(updater, log);
        QVERIFY(log.contains("Updater process exited abnormally"));
        QVERIFY(!updater.isUpdateAvailable());
    }

    void hangingProgramIsStoppedAndBlocksNothingElse()
    {
        // With exec, sleep takes the place of the shell, so stopping the process stops sleep
        // itself. As a child of the shell it could live on and hold the output open.
        Updater updater(nullptr, writeProgram("exec sleep 30"));
        // The limit has to strike well before the sleep ends; otherwise the program would exit
        // normally and the abnormal exit awaited below would never be logged.
        updater.setCheckTimeout(500);
        LogCapture log;
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("state=Running"), TestSupport::scaledTimeout(5000));
        // While the check runs, neither a second check nor the installation starts.
        updater.checkForUpdates();
        QVERIFY(log.contains("cannot start process in the current state: Running"));
        QVERIFY(!updater.installUpdate());
        // The fake program writes its arguments once the shell runs it, maybe after "Running".
        QTRY_COMPARE_WITH_TIMEOUT(
            recordedArguments(), QStringList { "check --channel Stable" }, TestSupport::scaledTimeout(5000));

        QTRY_VERIFY_WITH_TIMEOUT(log.contains("Updater process exited abnormally"), TestSupport::scaledTimeout(5000));
        // Tells this ending apart from a crash of the program's own: the abnormal exit came after
        // the time limit was reported.
        QVERIFY(log.contains("Updater process did not answer in time, stopping it"));
        QVERIFY(!updater.isUpdateAvailable());
    }

    void missingProgram()
    {
        Updater updater(nullptr, m_dir.filePath("no-such-program"));
        LogCapture log;
        updater.checkForUpdates();
        // The failed start of a check shows up in the log and is waited for, while installUpdate()
        // below reports its failure directly by its return value.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("process error: FailedToStart"), TestSupport::scaledTimeout(5000));
        QVERIFY(!updater.isUpdateAvailable());
        QVERIFY(!updater.installUpdate());
        QVERIFY(log.contains("Updater process cannot be started for the installation"));
    }

    void installStartsStageOneDetached()
    {
        const QString done = m_dir.filePath("stage1-done");
        // The pause makes the marker file appear after installUpdate() has normally returned: true
        // means that the program was started, not that it is done.
        Updater updater(nullptr, writeProgram("sleep 0.2; touch '" + done.toUtf8() + "'"));
        QVERIFY(updater.installUpdate());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), TestSupport::scaledTimeout(5000));
        // Needs no wait of its own, because the script records its arguments before it creates the
        // marker file.
        QCOMPARE(recordedArguments(), QStringList { "stage1 --channel Stable" });
        // Detached: the process object stays free for a check.
        LogCapture log;
        updater.checkForUpdates();
        // Can be looked at right after the call, since a refusal is logged within
        // checkForUpdates(), as the test of the hanging program shows.
        QVERIFY(!log.contains("cannot start process"));
    }

    void automaticUpdatesSetting_data()
    {
        QTest::addColumn<bool>("disabled");
        QTest::newRow("enabled") << false;
        QTest::newRow("disabled") << true;
    }

    void automaticUpdatesSetting()
    {
        QFETCH(bool, disabled);
        m_settings->autoUpdateDisabled.setValue(disabled);
        FakeUpdater updater;
        UpdateHelper helper(m_settings.get(), &updater, nullptr);
        LogCapture log;
        helper.checkForUpdates();
        QCOMPARE(updater.checks, disabled ? 0 : 1);
        QCOMPARE(log.contains("automatic updates are disabled"), disabled);
        DialogAnswerer answerer;
        QVERIFY(!helper.confirmUpdateOnClose()); // nothing found: no question
        QVERIFY(answerer.seen().isEmpty());
    }

    void questionOnClose_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("install");
        QTest::addColumn<bool>("asked");
        QTest::newRow("regular, yes") << false << int(QMessageBox::Yes) << true << true;
        QTest::newRow("regular, no") << false << int(QMessageBox::No) << false << true;
        // The button is No on purpose: if the box did appear, that answer would give false and the
        // expected install would fail.
        QTest::newRow("forced, not asked") << true << int(QMessageBox::No) << true << false;
    }

    void questionOnClose()
    {
        QFETCH(bool, forced);
        QFETCH(int, button);
        QFETCH(bool, install);
        QFETCH(bool, asked);
        FakeUpdater updater;
        // Set directly instead of through announce(), so no updateFound() is emitted and the box
        // for forced updates does not open; just the question on close is tested.
        updater.available = true;
        updater.info = UpdateInfo { 10, QStringLiteral("2.0"), forced };
        UpdateHelper helper(m_settings.get(), &updater, nullptr);
        DialogAnswerer answerer;
        answerer.answerWith(QMessageBox::StandardButton(button));
        QCOMPARE(helper.confirmUpdateOnClose(), install);
        QCOMPARE(answerer.seen().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(answerer.seen().first().text,
                QStringLiteral("A newer version of the application is available. Do you want to download it now?"));
            QCOMPARE(answerer.seen().first().title, QGuiApplication::applicationDisplayName());
        }
    }

    // installs counts attempts, so a start that fails still expects 1. closesNow stands for the
    // signal immediateUpdateRequested, which must come only after a successful start. Escape has
    // to act like "Update on close".
    void forcedUpdateBox_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("installStarts");
        QTest::addColumn<int>("installs");
        QTest::addColumn<bool>("closesNow");
        QTest::newRow("update now") << "Update now" << true << 1 << true;
        QTest::newRow("update now, start fails") << "Update now" << false << 1 << false;
        QTest::newRow("update on close") << "Update on close" << true << 0 << false;
        QTest::newRow("escape") << "Escape" << true << 0 << false;
    }

    void forcedUpdateBox()
    {
        QFETCH(QString, choice);
        QFETCH(bool, installStarts);
        QFETCH(int, installs);
        QFETCH(bool, closesNow);
        FakeUpdater updater;
        updater.installSucceeds = installStarts;
        UpdateHelper helper(m_settings.get(), &updater, nullptr);
        QSignalSpy immediate(&helper, &UpdateHelper::immediateUpdateRequested);
        DialogAnswerer answerer;
        QStringList buttons;
        Qt::WindowFlags flags;
        // Runs while announce() has not yet returned, once for each box. Button texts and window
        // flags are copied here because the box need not exist any more when the checks below run.
        answerer.setAnswer([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            // A box without "Update now" is the second one, shown after a failed start. It is
            // closed here before the recording, so buttons and flags keep describing the first
            // box.
            if (!buttonWithText(box, QStringLiteral("Update now"))) {
                box->buttons().first()->click(); // the report of a failed start
                return;
            }
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            flags = box->windowFlags();
            if (choice == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                buttonWithText(box, choice)->click();
        });

        updater.announce(UpdateInfo { 10, QStringLiteral("2.0"), false });
        QVERIFY(answerer.seen().isEmpty()); // a regular update waits for the close
        updater.announce(UpdateInfo { 10, QStringLiteral("2.0"), true });

        QCOMPARE(answerer.seen().first().text,
            QStringLiteral("New version available. To keep using the application, you need to update it to the "
                           "latest version."));
        QCOMPARE(answerer.seen().first().icon, QMessageBox::Warning);
        // Sorted because the order of buttons in a message box depends on the platform's style.
        buttons.sort();
        QCOMPARE(buttons, (QStringList { "Update now", "Update on close" }));
        // The customize hint switches off the default title bar elements, so the box keeps its
        // title but has neither a close button nor a system menu.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint) && !flags.testFlag(Qt::WindowSystemMenuHint));

        QCOMPARE(updater.installs, installs);
        QCOMPARE(immediate.count(), closesNow ? 1 : 0);
        if (installs && !installStarts) {
            QCOMPARE(answerer.seen().size(), 2);
            QCOMPARE(
                answerer.seen().at(1).text, QStringLiteral("The update could not be started. Please try again later."));
        }
        // Covers "Update on close" and Escape: the choice was only put off, so closing must
        // install without opening another box.
        if (!installs) {
            // Installed on close, without a question.
            QVERIFY(helper.confirmUpdateOnClose());
            QCOMPARE(answerer.seen().size(), 1);
        }
    }

    void startCreatesTheUpdateClientAfterTheSiteCheck_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("created");
        QTest::newRow("site allowed") << "https://console.production.invalid" << true;
        QTest::newRow("site refused") << "https://console.example.com" << false;
    }

    void startCreatesTheUpdateClientAfterTheSiteCheck()
    {
        QFETCH(QString, site);
        QFETCH(bool, created);
        ApplicationServices services;
        services.initSettings();
        // Written between initSettings() and start(): the settings object has to exist first, and
        // start() must already see the site it is to judge.
        services.settings->site.setValue(site);
        DialogAnswerer answerer;
        QCOMPARE(services.start(), created);
        QCOMPARE(bool(services.updater), created);
        if (!created)
            return;
        Updater* first = services.updater.get();
        // A second call must keep the existing updater. Replacing it would leave pointers such as
        // first dangling.
        services.initUpdater();
        QCOMPARE(services.updater.get(), first);
        QVERIFY(!first->isUpdateAvailable());
    }

    // Building the helper is enough to register it, exactly once and without a check. The broker
    // is declared first and so outlives the helper that holds its pointer.
    void registersWithTheBroker()
    {
        NamesBroker broker;
        FakeUpdater updater;
        UpdateHelper helper(m_settings.get(), &updater, &broker);
        QCOMPARE(broker.names, QStringList { "UpdateHelper" });
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included by hand
// after it; otherwise its meta-object code would be missing at link time.
HALVARD_TEST_MAIN(TestUpdater)
#include "test_updater.moc"
