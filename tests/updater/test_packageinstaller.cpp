/*
 * Runs PackageInstallerImpl through both of its stages on fakes, so no real process, package or
 * installer is touched. Stage one copies the program and its configuration into a temporary
 * folder, starts the copy and asks the application to exit. Stage two waits for the parent process
 * to end, copies the package beside the program, checks that copy and starts the installer. Tests
 * steer a run by setting fields of the fakes and read the outcome from the calls these recorded,
 * the installer's signals and the log.
 */
#include <QSignalSpy>
#include <QTest>

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "updater/packageinstallerimpl.h"
#include "updaterfakes.h"

using Scope = UpdaterConfiguration::InstallationScope;
using Error = PackageInstaller::Error;
using Configuration = PackageInstaller::InstallConfiguration;

// The installer works on these very fakes, not on copies, so a field changed after makeInstaller
// still takes effect in the middle of a run.
class TestPackageInstaller : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stageOneStartsTheCheckedCopy();
    void stageOneAcceptsOneCallInItsLife();
    void stageOneFailures_data();
    void stageOneFailures();
    void machineScopeFallsBackToAPlainStart_data();
    void machineScopeFallsBackToAPlainStart();
    void stageTwoStartsOnceTheParentHasEnded();
    void stageTwoGivesUpWhenTheParentKeepsRunning();
    void stageTwoChecksItsOwnCopy_data();
    void stageTwoChecksItsOwnCopy();
    void endOfTheInstaller_data();
    void endOfTheInstaller();
    void aCrashedInstallerEndsTheRunOnce();

private:
    std::unique_ptr<PackageInstallerImpl> makeInstaller();
    Configuration configuration(Scope scope) const;
    // Stage two with a parent that has ended, through to the installer's start.
    void runStage2(PackageInstallerImpl& installer);

    FakeEnvironmentInspector m_environment;
    FakeFileSystemUtilities m_fileSystem;
    FakeInstallerProcess m_installerProcess;
    FakeProcess m_process;
    FakeUpdatePackageUtilities m_package;
};

// Qt Test calls this before every test function and every data row, so no fault or recorded call
// carries over. Three fakes are replaced whole. The two process fakes are reset field by field, so
// a field added to one of them needs its own line here.
void TestPackageInstaller::init()
{
    m_environment = FakeEnvironmentInspector();
    m_fileSystem = FakeFileSystemUtilities();
    m_installerProcess.installs.clear();
    m_installerProcess.scopes.clear();
    m_installerProcess.installStarts = true;
    m_process.starts.clear();
    m_process.elevatedStarts.clear();
    m_process.startSucceeds = true;
    m_process.elevatedSucceeds = true;
    m_package = FakeUpdatePackageUtilities();
}

// Sets what counts as installed: a package must carry the upgrade code {UPGRADE} and a version
// above 1.2 to be accepted.
std::unique_ptr<PackageInstallerImpl> TestPackageInstaller::makeInstaller()
{
    auto installer
        = std::make_unique<PackageInstallerImpl>(m_environment, m_fileSystem, m_installerProcess, m_process, m_package);
    installer->setInstalledProduct(QStringLiteral("{UPGRADE}"), QStringLiteral("1.2"));
    return installer;
}

// One valid request in which only the scope varies. Its parent id, 99, is what stage two waits
// for; stage one passes on 4321 instead, so the two can't be confused.
Configuration TestPackageInstaller::configuration(Scope scope) const
{
    Configuration c;
    c.scope = scope;
    c.packagePath = QStringLiteral("/cache/update.msi");
    c.expectedHash = QByteArray(32, 'h');
    c.initiatorSid = QStringLiteral("S-1-22-1-1000");
    c.userSessionId = QStringLiteral("7");
    c.desktop = QStringLiteral("WinSta0\\Default");
    c.parentPid = 99;
    return c;
}

// Covers a user-scope run from the copies to the exit request.
void TestPackageInstaller::stageOneStartsTheCheckedCopy()
{
    auto installer = makeInstaller();
    QSignalSpy exitRequested(installer.get(), &PackageInstaller::applicationExitRequested);
    QVERIFY(installer->startStage1(configuration(Scope::User)));

    const QString folder = *m_fileSystem.temporaryDirectory;
    QCOMPARE(m_fileSystem.copies.size(), 2);
    // The copies are compared in order: the program comes first and the configuration second.
    QCOMPARE(m_fileSystem.copies.at(0), qMakePair(QStringLiteral("/app/Updater"), folder + QStringLiteral("/Updater")));
    QCOMPARE(m_fileSystem.copies.at(1),
        qMakePair(QStringLiteral("/app/updater.ini"), folder + QStringLiteral("/updater.ini")));
    QCOMPARE(m_process.starts.size(), 1);
    QCOMPARE(m_process.starts.first().path, folder + QStringLiteral("/Updater"));
    QCOMPARE(m_process.starts.first().mode, Process::LaunchMode::Detached);
    // The whole command line is fixed, order included, as the copy learns its task from it. The
    // hash travels as hex: 'h' is 0x68, so 32 bytes become 64 characters, "68" repeated. The
    // session id and the desktop are not passed on.
    const QStringList expected { "stage2", "--correlation-id", "corr-1", "--parent-pid", "4321", "--scope", "user",
        "--package", "/cache/update.msi", "--hash", QString::fromLatin1(QByteArray(32, 'h').toHex()), "--initiator-sid",
        "S-1-22-1-1000" };
    QCOMPARE(m_process.starts.first().arguments, expected);
    QVERIFY(m_process.elevatedStarts.isEmpty());

    // The exit request follows the copy's detached report.
    QCOMPARE(exitRequested.count(), 0);
    // Signal and slot run directly in this thread, so the count can be checked without an event
    // loop.
    emit m_process.detached();
    QCOMPARE(exitRequested.count(), 1);
}

// Even a failed call uses the installer up. The first attempt has no temporary folder; the second
// is refused although the folder is there again.
void TestPackageInstaller::stageOneAcceptsOneCallInItsLife()
{
    auto installer = makeInstaller();
    m_fileSystem.temporaryDirectory.reset();
    QVERIFY(!installer->startStage1(configuration(Scope::User)));
    m_fileSystem.temporaryDirectory = QStringLiteral("/tmp/ZazizorIrazureZozided_0123456789abcdef0123456789abcdef");
    // Capturing starts after the first attempt, so the message can only come from the second.
    TestSupport::LogCapture log;
    QVERIFY(!installer->startStage1(configuration(Scope::User)));
    QVERIFY(log.contains(QStringLiteral("Installation is already in progress")));
    QVERIFY(m_process.starts.isEmpty());
}

// The first column is a key that stageOneFailures turns into a fault in a fake. A key it doesn't
// know falls into its last branch and makes the start fail.
void TestPackageInstaller::stageOneFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");

    QTest::newRow("no temporary folder") << "folder"
                                         << "Failed to create temporary directory for Stage-2";
    QTest::newRow("program not copied") << "copy"
                                        << "Failed to copy Stage-2 binary into the temporary directory";
    QTest::newRow("copy differs") << "integrity"
                                  << "Stage-2 binary verification failed";
    QTest::newRow("configuration not copied") << "configuration"
                                              << "Failed to copy the configuration into the temporary directory";
    QTest::newRow("copy not started") << "start"
                                      << "Failed to start Stage-2 fork";
}

void TestPackageInstaller::stageOneFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);

    // Read before the branches, since one of them empties the optional and reading it after that
    // would be undefined.
    const QString folder = *m_fileSystem.temporaryDirectory;
    if (failure == QLatin1String("folder")) {
        m_fileSystem.temporaryDirectory.reset();
    } else if (failure == QLatin1String("copy")) {
        m_fileSystem.failingCopies = { folder + QStringLiteral("/Updater") };
    } else if (failure == QLatin1String("integrity")) {
        m_fileSystem.forkIntact = false;
    } else if (failure == QLatin1String("configuration")) {
        // Only this path fails, so the program itself is still copied and stage one gets as far as
        // the configuration.
        m_fileSystem.failingCopies = { folder + QStringLiteral("/updater.ini") };
    } else {
        m_process.startSucceeds = false;
    }
    TestSupport::LogCapture log;
    auto installer = makeInstaller();
    QVERIFY(!installer->startStage1(configuration(Scope::User)));
    QVERIFY(log.contains(message));
    // A failure before the start must leave nothing started. The start case is left out because
    // the fake records an attempt even when it reports failure.
    if (failure != QLatin1String("start")) {
        QVERIFY(m_process.starts.isEmpty());
    }
}

// The last column counts plain starts. In the first row a plain start would succeed too, yet 0 are
// expected, so it is a fallback and not a second start.
void TestPackageInstaller::machineScopeFallsBackToAPlainStart_data()
{
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("plainStarts");

    QTest::newRow("in the user's session") << true << true << true << 0;
    QTest::newRow("as-is") << false << true << true << 1;
    QTest::newRow("neither") << false << false << false << 1;
}

// Machine scope tries the elevated start first, exactly once, and its result decides whether a
// plain start follows. If both fail, so does stage one.
void TestPackageInstaller::machineScopeFallsBackToAPlainStart()
{
    QFETCH(bool, elevated);
    QFETCH(bool, plain);
    QFETCH(bool, result);
    QFETCH(int, plainStarts);

    m_process.elevatedSucceeds = elevated;
    m_process.startSucceeds = plain;
    auto installer = makeInstaller();
    QCOMPARE(installer->startStage1(configuration(Scope::Machine)), result);
    QCOMPARE(m_process.elevatedStarts.size(), 1);
    // The fake joins the session id and the desktop with a bar, which shows that both arrive from
    // the configuration.
    QCOMPARE(m_process.elevatedStarts.first().sessionAndDesktop, QStringLiteral("7|WinSta0\\Default"));
    // Index 6 is the value after --scope: stage2 is 0, the correlation id pair 1 and 2, the parent
    // id pair 3 and 4, and --scope itself 5.
    QCOMPARE(m_process.elevatedStarts.first().arguments.at(6), QStringLiteral("machine"));
    QCOMPARE(m_process.starts.size(), plainStarts);
}

// Returns once the parent has been asked about, which can be before the checks and the installer's
// start are done, so callers wait for the outcome they need. A failed QVERIFY leaves only this
// helper, not the calling test.
void TestPackageInstaller::runStage2(PackageInstallerImpl& installer)
{
    m_environment.parentRunning = false;
    QVERIFY(installer.startStage2(configuration(Scope::User)));
    QVERIFY(
        QTest::qWaitFor([this] { return !m_environment.askedProcessIds.isEmpty(); }, TestSupport::scaledTimeout(2000)));
}

void TestPackageInstaller::stageTwoStartsOnceTheParentHasEnded()
{
    auto installer = makeInstaller();
    m_environment.parentRunning = true;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(installer->startStage2(configuration(Scope::Machine)));
    // startStage2 reports success before anything is installed; the rest happens from the event
    // loop.
    QVERIFY(m_installerProcess.installs.isEmpty());
    // Two questions answered with "running" show that the installer asks again instead of deciding
    // on the first reply.
    QVERIFY(QTest::qWaitFor(
        [this] { return m_environment.askedProcessIds.size() >= 2; }, TestSupport::scaledTimeout(2000)));
    QVERIFY(m_installerProcess.installs.isEmpty());
    m_environment.parentRunning = false;
    QVERIFY(
        QTest::qWaitFor([this] { return !m_installerProcess.installs.isEmpty(); }, TestSupport::scaledTimeout(2000)));
    // Two rounds must have taken time, so this fails if the questions come without a pause.
    QVERIFY(timer.elapsed() >= 200);
    QCOMPARE(m_environment.askedProcessIds.first(), 99u);
    // What is installed is the copy that was checked, in the program's own folder.
    QCOMPARE(m_installerProcess.installs, QStringList { QStringLiteral("/app/update.msi") });
    QCOMPARE(m_installerProcess.scopes.first(), Scope::Machine);
    QCOMPARE(
        m_fileSystem.copies.last(), qMakePair(QStringLiteral("/cache/update.msi"), QStringLiteral("/app/update.msi")));
    // Exactly one file is hashed, and it is the copy. Checking the cached package instead would
    // say nothing about the file that gets installed.
    QCOMPARE(m_fileSystem.hashedPaths, QStringList { QStringLiteral("/app/update.msi") });
    QCOMPARE(m_package.paths, QStringList { QStringLiteral("/app/update.msi") });
}

// A parent that never ends must not hold up stage two for good: it gives up with an error and
// installs nothing.
void TestPackageInstaller::stageTwoGivesUpWhenTheParentKeepsRunning()
{
    auto installer = makeInstaller();
    // Short intervals let the installer give up well within the wait below.
    installer->setParentAwaiterIntervals(10, 150);
    QSignalSpy failed(installer.get(), &PackageInstaller::errorOccurred);
    m_environment.parentRunning = true;
    QVERIFY(installer->startStage2(configuration(Scope::User)));
    QVERIFY(failed.wait(TestSupport::scaledTimeout(2000)));
    // Leaves time for a second error to show up, in case the waiting went on after the first.
    QTest::qWait(100);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<Error>(), Error::InstallerError);
    QVERIFY(m_installerProcess.installs.isEmpty());
}

// Each row spoils one thing and names the error expected for it. The two version rows share an
// error, since an equal version is no more acceptable than an older one.
void TestPackageInstaller::stageTwoChecksItsOwnCopy_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<Error>("error");

    QTest::newRow("copy not made") << "copy" << Error::PackageNotFound;
    QTest::newRow("digest differs") << "hash" << Error::PackageHashVerificationFailed;
    QTest::newRow("not trusted") << "trust" << Error::TrustVerificationFailed;
    QTest::newRow("another product") << "upgrade" << Error::UpgradeCodeMismatch;
    QTest::newRow("the installed version") << "same" << Error::VersionNotNewer;
    QTest::newRow("an older version") << "older" << Error::VersionNotNewer;
    QTest::newRow("installer not started") << "installer" << Error::InstallerError;
}

void TestPackageInstaller::stageTwoChecksItsOwnCopy()
{
    QFETCH(QString, failure);
    QFETCH(Error, error);

    if (failure == QLatin1String("copy")) {
        m_fileSystem.failingCopies = { QStringLiteral("/app/update.msi") };
    } else if (failure == QLatin1String("hash")) {
        // Differs from the 32 'h' bytes that the configuration expects.
        m_fileSystem.fileHash = QByteArray(32, 'x');
    } else if (failure == QLatin1String("trust")) {
        m_package.trusted = false;
    } else if (failure == QLatin1String("upgrade")) {
        m_package.upgrade = QStringLiteral("{OTHER}");
    } else if (failure == QLatin1String("same")) {
        // The installed version is 1.2, and a trailing zero must not make 1.2.0 count as newer.
        m_package.version = QStringLiteral("1.2.0");
    } else if (failure == QLatin1String("older")) {
        m_package.version = QStringLiteral("1.1.9");
    } else {
        m_installerProcess.installStarts = false;
    }
    auto installer = makeInstaller();
    QSignalSpy failed(installer.get(), &PackageInstaller::errorOccurred);
    TestSupport::LogCapture log;
    runStage2(*installer);
    // The helper may return before the checks have run, so the error gets its own wait.
    QVERIFY(QTest::qWaitFor([&] { return failed.count() > 0; }, TestSupport::scaledTimeout(2000)));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<Error>(), error);
    QVERIFY(log.contains(QStringLiteral("Failed to continue with Stage-2")));
    // Every other failure comes before the installer's start, so nothing may have been handed to
    // it. In the installer row the start is itself the failing step.
    if (failure != QLatin1String("installer")) {
        QVERIFY(m_installerProcess.installs.isEmpty());
    }
}

// The last column says whether clean-up is to be requested. That takes both a known parent folder
// and a program folder named exactly like a stage-two folder, so that a program run from elsewhere
// doesn't have its own folder deleted.
void TestPackageInstaller::endOfTheInstaller_data()
{
    QTest::addColumn<std::optional<QString>>("parent");
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<bool>("cleanupStarts");
    QTest::addColumn<bool>("cleanupCalled");

    // The form that is accepted: the prefix, an underscore and 32 hex digits. One more character,
    // as in the last row, rules it out.
    const QString name = QStringLiteral("ZazizorIrazureZozided_0123456789abcdef0123456789abcdef");
    QTest::newRow("cleaned up") << std::optional<QString>("/tmp") << name << true << true;
    QTest::newRow("clean-up not started") << std::optional<QString>("/tmp") << name << false << true;
    QTest::newRow("no parent folder") << std::optional<QString>() << name << true << false;
    QTest::newRow("not a stage-two folder") << std::optional<QString>("/opt") << "Fixture" << true << false;
    QTest::newRow("name with more after it") << std::optional<QString>("/tmp") << name + "x" << true << false;
}

// The run counts as finished without an error in every row, even when clean-up is skipped or can't
// be started.
void TestPackageInstaller::endOfTheInstaller()
{
    QFETCH(std::optional<QString>, parent);
    QFETCH(QString, folderName);
    QFETCH(bool, cleanupStarts);
    QFETCH(bool, cleanupCalled);

    m_environment.parentDir = parent;
    m_environment.applicationDirNameValue = folderName;
    m_fileSystem.cleanupStarts = cleanupStarts;
    auto installer = makeInstaller();
    QSignalSpy finished(installer.get(), &PackageInstaller::finished);
    QSignalSpy failed(installer.get(), &PackageInstaller::errorOccurred);
    runStage2(*installer);
    // The installer's end may be reported only after its start, so the test waits for that first.
    QVERIFY(
        QTest::qWaitFor([this] { return !m_installerProcess.installs.isEmpty(); }, TestSupport::scaledTimeout(2000)));
    // Stands for the installer process ending normally. The slots run during this call, so the
    // counts below are already final.
    emit m_installerProcess.finished();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(m_fileSystem.cleanups.size(), cleanupCalled ? 1 : 0);
    if (cleanupCalled) {
        QCOMPARE(m_fileSystem.cleanups.first(), *parent + QLatin1Char('|') + folderName);
    }
}

// One crash can be reported through several process errors. Only the first may reach the outside,
// and the run must not also be reported as finished.
void TestPackageInstaller::aCrashedInstallerEndsTheRunOnce()
{
    auto installer = makeInstaller();
    QSignalSpy finished(installer.get(), &PackageInstaller::finished);
    QSignalSpy failed(installer.get(), &PackageInstaller::errorOccurred);
    runStage2(*installer);
    QVERIFY(
        QTest::qWaitFor([this] { return !m_installerProcess.installs.isEmpty(); }, TestSupport::scaledTimeout(2000)));
    emit m_installerProcess.errorOccurred(Process::Error::ProcessError);
    emit m_installerProcess.errorOccurred(Process::Error::AbnormalExit);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<Error>(), Error::InstallerError);
    QCOMPARE(finished.count(), 0);
    // No clean-up is requested after a crash, unlike after a normal end.
    QVERIFY(m_fileSystem.cleanups.isEmpty());
}

HALVARD_TEST_MAIN(TestPackageInstaller)
#include "test_packageinstaller.moc"
