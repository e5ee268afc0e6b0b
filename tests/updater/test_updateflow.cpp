/*
 * Drives UpdateFlow through its stages with fakes in place of network, file system, installer and
 * service, and checks which single outcome each run reports. The fakes are members: a test sets
 * their fields, builds a flow with makeFlow(), connects its spies and calls start(). The
 * downloaders do not finish by themselves, so the test emits their signals, first for the update
 * document and then for the package. The results are there as soon as each emit returns, and no
 * test waits. init() puts the fakes and the stored document version back before every row.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "plantedlink.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "updater/updateflow.h"
#include "updater/versioncomparison.h"
#include "updaterfakes.h"

using Update = UpdateInfoProcessor::Update;
using Scope = UpdaterConfiguration::InstallationScope;

namespace {

// Builds an update whose size, address and digest the tests later look for in the fakes. The
// defaults give a regular update on the channel that makeFlow() uses.
Update offer(const QString& version, const QString& channel = QStringLiteral("Stable"), bool forced = false)
{
    Update update;
    update.channel = channel;
    update.version = version;
    update.forced = forced;
    update.downloadSize = 4096;
    // The version is part of the address, so a test can tell from the requested URL which offer
    // was taken. The .invalid domain is reserved and never resolves.
    update.downloadUrl = QUrl(QStringLiteral("https://updates.example.invalid/") + version + QStringLiteral(".msi"));
    // A SHA-256 digest has 32 bytes; as hex text this one is "68" repeated 32 times.
    update.sha256 = QByteArray(32, 'h');
    return update;
}

} // namespace

// Lets a list of updates be a column of a test table and be fetched from it.
Q_DECLARE_METATYPE(QList<Update>)

class TestUpdateFlow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void compareVersionsTable_data();
    void compareVersionsTable();
    void choosesTheUpdate_data();
    void choosesTheUpdate();
    void theFirstFailureEndsTheRun_data();
    void theFirstFailureEndsTheRun();
    void stageOneDownloadsWithTheDocumentsDigestAndSize();
    void packageChecks_data();
    void packageChecks();
    void machineScopeStartsTheHelperService_data();
    void machineScopeStartsTheHelperService();
    void anOlderDocumentThanOneAcceptedIsRefused();
    void acceptedVersionIsKeptPerUser();
    void downloadFailureNamesTheError_data();
    void downloadFailureNamesTheError();

private:
    // The flow works on the member fakes, so their settings have to be made before the step that
    // reads them.
    std::unique_ptr<UpdateFlow> makeFlow(UpdateFlow::Mode mode);
    // Runs the flow up to the package hand-over with one offered update.
    void runToPackageChecks(UpdateFlow& flow, const Update& update);

    std::unique_ptr<QTemporaryDir> m_cache;
    // The fakes are shared by all tests. A field that a test changes and init() does not put back
    // would leak into the tests after it.
    FakeEnvironmentInspector m_environment;
    FakeFileDownloader m_fileDownloader;
    FakeFileSystemUtilities m_fileSystem;
    FakePackageInstaller m_installer;
    FakeServiceController m_service;
    FakeUpdateInfoDownloader m_infoDownloader;
    FakeUpdateInfoProcessor m_processor;
    FakeUpdatePackageUtilities m_package;
    FakeConfiguration m_configuration;
};

// Qt Test calls this before every row, and machineScopeStartsTheHelperService() calls it once more
// between its two runs. The downloaders emit signals and are therefore QObjects, which cannot be
// assigned, so their fields are reset one by one.
void TestUpdateFlow::init()
{
    // This record lies outside the temporary cache folder and survives a test. Left in place, a
    // higher version accepted earlier would make later runs refuse their document.
    QFile::remove(UpdateFlow::acceptedInfoVersionFilePath());
    m_cache = std::make_unique<QTemporaryDir>();
    m_environment = FakeEnvironmentInspector();
    m_environment.cachePath = m_cache->path();
    m_fileDownloader.urls.clear();
    // Differs from the 4096 that stageOneDownloadsWithTheDocumentsDigestAndSize() expects, so a
    // value left by an earlier test cannot pass there.
    m_fileDownloader.maximumSize = -2;
    m_fileSystem = FakeFileSystemUtilities();
    m_installer.stage1.clear();
    m_installer.stage1Succeeds = true;
    m_service.starts.clear();
    m_service.startSucceeds = true;
    m_infoDownloader.urls.clear();
    m_processor = FakeUpdateInfoProcessor();
    m_package = FakeUpdatePackageUtilities();
    m_configuration = FakeConfiguration();
}

std::unique_ptr<UpdateFlow> TestUpdateFlow::makeFlow(UpdateFlow::Mode mode)
{
    return std::make_unique<UpdateFlow>(mode, QStringLiteral("Stable"), m_environment, m_fileDownloader, m_fileSystem,
        m_installer, m_service, m_infoDownloader, m_processor, m_package, m_configuration);
}

// The result describes the second version as seen from the first: SecondNewer means that the
// second is higher.
void TestUpdateFlow::compareVersionsTable_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<VersionComparison>("expected");

    // Both sides are compared as if filled up to four parts, so 1.2 becomes 1.2.0.0.
    QTest::newRow("missing parts are 0") << "1.2"
                                         << "1.2.0.0" << VersionComparison::Equal;
    // As text "1.10" would sort before "1.2.3"; as numbers 10 is greater than 2.
    QTest::newRow("numeric, not text") << "1.2.3"
                                       << "1.10" << VersionComparison::SecondNewer;
    // The first differing part decides: 2 beats 1, and the nines after it no longer count.
    QTest::newRow("older") << "2.0"
                           << "1.9.9.9" << VersionComparison::SecondOlder;
    // Four parts are the most that is accepted.
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "1" << VersionComparison::Invalid;
    QTest::newRow("empty part") << "1..2"
                                << "1.2" << VersionComparison::Invalid;
    QTest::newRow("empty text") << "1.2"
                                << "" << VersionComparison::Invalid;
    QTest::newRow("minus") << "1.2"
                           << "1.-3" << VersionComparison::Invalid;
    QTest::newRow("letter") << "1.2"
                            << "1.3a" << VersionComparison::Invalid;
    // Blanks around a part and a leading plus are accepted, so this compares 1.2 with 1.3. A minus
    // is refused, as the row above shows.
    QTest::newRow("blanks and plus") << "1. 2"
                                     << "1.+3 " << VersionComparison::SecondNewer;
    // 2 to the power of 64, the first number that no longer fits into an unsigned 64-bit part. The
    // row below has the last one that does.
    QTest::newRow("beyond 64 bits") << "1"
                                    << "18446744073709551616" << VersionComparison::Invalid;
    QTest::newRow("largest part") << "1"
                                  << "18446744073709551615" << VersionComparison::SecondNewer;
}

void TestUpdateFlow::compareVersionsTable()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(VersionComparison, expected);
    QCOMPARE(compareVersions(first, second), expected);
}

void TestUpdateFlow::choosesTheUpdate_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QList<Update>>("updates");
    QTest::addColumn<QString>("chosen"); // empty: none applies

    // A forced update goes before a regular one, and among forced ones the lowest newer version is
    // taken. So 1.3 wins over the forced 1.4 and the regular 1.5.
    QTest::newRow("lowest forced before a higher regular")
        << "1.2" << QList<Update> { offer("1.5"), offer("1.3", "Stable", true), offer("1.4", "Stable", true) } << "1.3";
    // Among regular updates the highest version is taken, here 1.4 straight away.
    QTest::newRow("highest regular, whatever the order")
        << "1.2" << QList<Update> { offer("1.4"), offer("1.3") } << "1.4";
    QTest::newRow("channel compared without case") << "1.2" << QList<Update> { offer("1.3", "STABLE") } << "1.3";
    QTest::newRow("another channel") << "1.2" << QList<Update> { offer("1.3", "Beta") } << "";
    // 1.2.0 equals the installed 1.2 and is no update; 1.1 is older.
    QTest::newRow("installed and older versions") << "1.2" << QList<Update> { offer("1.2.0"), offer("1.1") } << "";
    QTest::newRow("invalid versions") << "1.2" << QList<Update> { offer("1.2.3.4.5"), offer("1.3x") } << "";
    // An installed version that cannot be parsed compares as Invalid with every offer, so nothing
    // counts as newer.
    QTest::newRow("invalid installed version") << "abc" << QList<Update> { offer("1.3") } << "";
    QTest::newRow("product without updates") << "1.2" << QList<Update> {} << "";
}

void TestUpdateFlow::choosesTheUpdate()
{
    QFETCH(QString, installed);
    QFETCH(QList<Update>, updates);
    QFETCH(QString, chosen);

    m_configuration.version = installed;
    // For an empty list the product is left out of the document altogether, instead of being
    // present with no updates.
    if (!updates.isEmpty()) {
        m_processor.products.insert(QStringLiteral("pellar"), updates);
    }
    auto flow = makeFlow(UpdateFlow::Mode::CheckOnly);
    QSignalSpy found(flow.get(), &UpdateFlow::updateFound);
    QSignalSpy failed(flow.get(), &UpdateFlow::errorOccurred);
    QSignalSpy finished(flow.get(), &UpdateFlow::finished);
    flow->start();
    // start() asks for the document once, at the configured address.
    QCOMPARE(m_infoDownloader.urls, QList<QUrl> { m_configuration.updateInfoUrl() });
    // Stands for the end of the download; the flow processes the document within this call.
    emit m_infoDownloader.finished();

    if (chosen.isEmpty()) {
        // Finding nothing is reported through the error signal, as NoUpdateFound.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().value<UpdateFlow::Error>(), UpdateFlow::Error::NoUpdateFound);
        QCOMPARE(found.count(), 0);
    } else {
        QCOMPARE(found.count(), 1);
        QCOMPARE(found.first().first().value<Update>().version, chosen);
        QCOMPARE(failed.count(), 0);
    }
    // A check downloads nothing and never reports finished().
    QVERIFY(m_fileDownloader.urls.isEmpty());
    QCOMPARE(finished.count(), 0);
}

void TestUpdateFlow::theFirstFailureEndsTheRun_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("upgradeCode");
    QTest::addColumn<UpdateFlow::Error>("error");

    QTest::newRow("no cache folder") << false << true << "{UPGRADE}" << UpdateFlow::Error::UpdateCachePathUnavailable;
    QTest::newRow("cache folder not writable")
        << true << false << "{UPGRADE}" << UpdateFlow::Error::UpdateCachePathUnavailable;
    // With every check failing, the cache folder is the one reported, so it is examined before the
    // upgrade code.
    QTest::newRow("both failing") << false << false << "" << UpdateFlow::Error::UpdateCachePathUnavailable;
    QTest::newRow("no upgrade code") << true << true << "" << UpdateFlow::Error::UpgradeCodeUnavailable;
}

void TestUpdateFlow::theFirstFailureEndsTheRun()
{
    QFETCH(bool, directory);
    QFETCH(bool, writable);
    QFETCH(QString, upgradeCode);
    QFETCH(UpdateFlow::Error, error);

    m_fileSystem.directory = directory;
    m_fileSystem.writable = writable;
    m_configuration.upgrade = upgradeCode;
    auto flow = makeFlow(UpdateFlow::Mode::DownloadAndInstall);
    QSignalSpy failed(flow.get(), &UpdateFlow::errorOccurred);
    flow->start();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<UpdateFlow::Error>(), error);
    // These checks run before anything is requested from the network.
    QVERIFY(m_infoDownloader.urls.isEmpty());
    // A late report of a component does not end the run a second time.
    emit m_infoDownloader.errorOccurred(UpdateInfoDownloader::Error::NetworkError);
    QCOMPARE(failed.count(), 1);
}

// Spies have to be connected and the fakes set up before this is called, because the whole run
// happens inside it. The document's signal has to come first: the flow chooses the update from it
// and only then asks for the package.
void TestUpdateFlow::runToPackageChecks(UpdateFlow& flow, const Update& update)
{
    m_processor.products.insert(QStringLiteral("pellar"), { update });
    flow.start();
    emit m_infoDownloader.finished();
    emit m_fileDownloader.finished();
}

void TestUpdateFlow::stageOneDownloadsWithTheDocumentsDigestAndSize()
{
    auto flow = makeFlow(UpdateFlow::Mode::DownloadAndInstall);
    QSignalSpy finished(flow.get(), &UpdateFlow::finished);
    QSignalSpy failed(flow.get(), &UpdateFlow::errorOccurred);
    runToPackageChecks(*flow, offer(QStringLiteral("2.0")));

    // The fake notes what the flow asked for: digest and size limit come from the offered update,
    // not from the server that delivers the package.
    QVERIFY(m_fileDownloader.hashCheck);
    QCOMPARE(m_fileDownloader.expectedHash, QByteArray(32, 'h'));
    QCOMPARE(m_fileDownloader.maximumSize, qint64(4096));
    QCOMPARE(m_fileDownloader.urls, QList<QUrl> { QUrl(QStringLiteral("https://updates.example.invalid/2.0.msi")) });
    // The package is saved under a fixed name in the cache folder, with the separators of the
    // platform.
    QCOMPARE(m_fileDownloader.savePath, QDir::toNativeSeparators(m_cache->path() + QStringLiteral("/update.msi")));
    // The file that was downloaded is the one that is checked, and stage one below gets the same
    // path.
    QCOMPARE(m_package.paths, QStringList { m_fileDownloader.savePath });

    QCOMPARE(m_installer.stage1.size(), 1);
    const PackageInstaller::InstallConfiguration& configuration = m_installer.stage1.first();
    QCOMPARE(configuration.scope, Scope::User);
    QCOMPARE(configuration.packagePath, m_fileDownloader.savePath);
    // The digest travels on with the package instead of being dropped after the download.
    QCOMPARE(configuration.expectedHash, QByteArray(32, 'h'));
    QCOMPARE(configuration.initiatorSid, QStringLiteral("S-1-22-1-1000"));
    QCOMPARE(configuration.parentPid, 0u);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    // A per-user installation does not involve the helper service.
    QVERIFY(m_service.starts.isEmpty());
}

// Every failing row changes a single input of the first one, so the expected error belongs to that
// input. The offer in packageChecks() has version 2.0.
void TestUpdateFlow::packageChecks_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("upgradeCode");
    QTest::addColumn<QString>("packageVersion");
    QTest::addColumn<bool>("haveSid");
    QTest::addColumn<bool>("stage1Starts");
    // Holds the error as a number so that -1, which is not an expected error, can stand for
    // success.
    QTest::addColumn<int>("error"); // -1: finished

    QTest::newRow("passes") << true << "{UPGRADE}"
                            << "2.0" << true << true << -1;
    QTest::newRow("same version written longer") << true << "{UPGRADE}"
                                                 << "2.0.0.0" << true << true << -1;
    QTest::newRow("untrusted") << false << "{UPGRADE}"
                               << "2.0" << true << true << int(UpdateFlow::Error::PackageTrustVerificationFailed);
    // The upgrade code is compared with its case, unlike the channel name in choosesTheUpdate().
    QTest::newRow("upgrade code in another case")
        << true << "{upgrade}"
        << "2.0" << true << true << int(UpdateFlow::Error::PackageUpgradeCodeMismatch);
    QTest::newRow("no upgrade code") << true << ""
                                     << "2.0" << true << true << int(UpdateFlow::Error::PackageUpgradeCodeMismatch);
    // The package has to have exactly the offered version; a newer one is refused as well.
    QTest::newRow("other version") << true << "{UPGRADE}"
                                   << "2.1" << true << true << int(UpdateFlow::Error::PackageVersionMismatch);
    // Without the SID of the initiating user stage one is not started, and the run reports the
    // same error as for a refused start.
    QTest::newRow("no SID") << true << "{UPGRADE}"
                            << "2.0" << false << true << int(UpdateFlow::Error::Stage1StartFailed);
    QTest::newRow("stage one refused") << true << "{UPGRADE}"
                                       << "2.0" << true << false << int(UpdateFlow::Error::Stage1StartFailed);
}

void TestUpdateFlow::packageChecks()
{
    QFETCH(bool, trusted);
    QFETCH(QString, upgradeCode);
    QFETCH(QString, packageVersion);
    QFETCH(bool, haveSid);
    QFETCH(bool, stage1Starts);
    QFETCH(int, error);

    m_package.trusted = trusted;
    m_package.upgrade = upgradeCode;
    m_package.version = packageVersion;
    if (!haveSid) {
        // An empty optional stands for a SID that could not be determined.
        m_environment.sid.reset();
    }
    m_installer.stage1Succeeds = stage1Starts;
    auto flow = makeFlow(UpdateFlow::Mode::DownloadAndInstall);
    QSignalSpy finished(flow.get(), &UpdateFlow::finished);
    QSignalSpy failed(flow.get(), &UpdateFlow::errorOccurred);
    runToPackageChecks(*flow, offer(QStringLiteral("2.0")));

    if (error < 0) {
        // Both counts are checked in either case: a run reports one outcome and not the other as
        // well.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(failed.count(), 0);
    } else {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(int(failed.first().first().value<UpdateFlow::Error>()), error);
    }
}

// Separates an unknown value, which is an empty optional, from a known value that is an empty
// text.
void TestUpdateFlow::machineScopeStartsTheHelperService_data()
{
    QTest::addColumn<std::optional<QString>>("session");
    QTest::addColumn<std::optional<QString>>("desktop");
    QTest::addColumn<QString>("sentSession");
    QTest::addColumn<QString>("sentDesktop");

    QTest::newRow("known") << std::optional<QString>("7") << std::optional<QString>("WinSta0\\Default") << "7"
                           << "WinSta0\\Default";
    // An unknown session is sent as the text "<null>", which invalidSessionIds() in the process
    // tests expects to be refused as a session ID. An unknown desktop is replaced by a default
    // name.
    QTest::newRow("unknown") << std::optional<QString>() << std::optional<QString>() << "<null>"
                             << "winsta0\\default";
    // A known but empty text is passed on as it is and gets neither replacement.
    QTest::newRow("known but empty") << std::optional<QString>("") << std::optional<QString>("") << ""
                                     << "";
}

void TestUpdateFlow::machineScopeStartsTheHelperService()
{
    QFETCH(std::optional<QString>, session);
    QFETCH(std::optional<QString>, desktop);
    QFETCH(QString, sentSession);
    QFETCH(QString, sentDesktop);

    m_configuration.scope = Scope::Machine;
    m_environment.sessionId = session;
    m_environment.desktop = desktop;
    auto flow = makeFlow(UpdateFlow::Mode::DownloadAndInstall);
    QSignalSpy finished(flow.get(), &UpdateFlow::finished);
    runToPackageChecks(*flow, offer(QStringLiteral("2.0")));

    // The list is compared element by element, so the order of the options counts too. The digest
    // goes as hex text: 64 characters for 32 bytes.
    const QStringList expected { "--initiator-sid", "S-1-22-1-1000", "--hash",
        QString::fromLatin1(QByteArray(32, 'h').toHex()), "--correlation-id", "corr-1", "--user-session-id",
        sentSession, "--desktop", sentDesktop };
    QCOMPARE(m_service.starts.size(), 1);
    QCOMPARE(m_service.starts.first(), expected);
    // In machine scope the service takes the place of the direct stage one start, and the flow
    // counts as finished once the service has been started.
    QVERIFY(m_installer.stage1.isEmpty());
    QCOMPARE(finished.count(), 1);

    // A refused service start fails the run.
    init();
    // init() has put the configuration back, so the machine scope has to be chosen again for the
    // second run.
    m_configuration.scope = Scope::Machine;
    m_service.startSucceeds = false;
    auto refused = makeFlow(UpdateFlow::Mode::DownloadAndInstall);
    // Watches the second flow alone; the first one still exists here and was built on the same
    // fakes.
    QSignalSpy failed(refused.get(), &UpdateFlow::errorOccurred);
    runToPackageChecks(*refused, offer(QStringLiteral("2.0")));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<UpdateFlow::Error>(), UpdateFlow::Error::HelperServiceStartFailed);
}

// The accepted document version is a lower bound for later documents.
void TestUpdateFlow::anOlderDocumentThanOneAcceptedIsRefused()
{
    m_processor.products.insert(QStringLiteral("pellar"), { offer(QStringLiteral("2.0")) });
    // Builds a new flow for every call, so the bound can only come from the stored record and not
    // from the memory of a flow. Returns whether the document was accepted, seen by the update it
    // offers being found.
    const auto check = [this](qint64 infoVersion) {
        m_processor.version = infoVersion;
        auto flow = makeFlow(UpdateFlow::Mode::CheckOnly);
        QSignalSpy found(flow.get(), &UpdateFlow::updateFound);
        flow->start();
        emit m_infoDownloader.finished();
        return found.count() == 1;
    };
    // The first document is accepted because no record exists yet, and sets the bound to 5. The
    // same version passes again, 4 is refused, 6 raises the bound, and after that 5 is refused
    // too.
    QVERIFY(check(5));
    QVERIFY(check(5));
    QVERIFY(!check(4));
    QVERIFY(check(6));
    QVERIFY(!check(5));
}

void TestUpdateFlow::acceptedVersionIsKeptPerUser()
{
    // A record that another user left in the shared cache folder neither blocks nor is written.
    QFile foreign(QDir(m_cache->path()).filePath(QStringLiteral("accepted-updateinfo-version")));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    // Far higher than the 7 used below, so the run would fail if this record were taken into
    // account.
    foreign.write("999999");
    foreign.close();
    // A link in the user's own folder is replaced, not written through.
    const QString accepted = UpdateFlow::acceptedInfoVersionFilePath();
    // init() removes the file but does not create its folder, which may not exist on a fresh
    // account.
    QVERIFY(QDir().mkpath(QFileInfo(accepted).absolutePath()));
    const PlantedLink link(accepted);
    // Without a working link the checks at the end would pass without proving anything.
    QVERIFY(link.isValid());

    m_processor.products.insert(QStringLiteral("pellar"), { offer(QStringLiteral("2.0")) });
    m_processor.version = 7;
    auto flow = makeFlow(UpdateFlow::Mode::CheckOnly);
    QSignalSpy found(flow.get(), &UpdateFlow::updateFound);
    flow->start();
    emit m_infoDownloader.finished();
    // Shows that the foreign record did not block the document.
    QCOMPARE(found.count(), 1);

    QVERIFY(link.victimUntouched());
    // The path now holds a regular file of its own, so reading it below does not go through the
    // link.
    QVERIFY(!QFileInfo(accepted).isSymLink());
    QFile remembered(accepted);
    QVERIFY(remembered.open(QIODevice::ReadOnly));
    // The version is stored as plain decimal text without a line end.
    QCOMPARE(remembered.readAll(), QByteArray("7"));
    QVERIFY(foreign.open(QIODevice::ReadOnly));
    // Reads the foreign record again to show that the run left its content alone.
    QCOMPARE(foreign.readAll(), QByteArray("999999"));
}


// The rows differ in the downloader's error but lead to the same error of the flow, so the log
// line is what keeps the cause.
void TestUpdateFlow::downloadFailureNamesTheError_data()
{
    QTest::addColumn<FileDownloader::Error>("error");
    QTest::addColumn<QString>("line");
    QTest::newRow("not found") << FileDownloader::Error::NotFound << "Update file download failed, error: NotFound";
    QTest::newRow("corrupted") << FileDownloader::Error::FileCorrupted
                               << "Update file download failed, error: FileCorrupted";
}

void TestUpdateFlow::downloadFailureNamesTheError()
{
    QFETCH(FileDownloader::Error, error);
    QFETCH(QString, line);
    auto flow = makeFlow(UpdateFlow::Mode::DownloadAndInstall);
    QSignalSpy failed(flow.get(), &UpdateFlow::errorOccurred);
    m_processor.products.insert(QStringLiteral("pellar"), { offer(QStringLiteral("2.0")) });
    flow->start();
    // The downloader's error has to come after this, when the flow has chosen an update and is
    // waiting for the package.
    emit m_infoDownloader.finished();
    // Opened just before the failure, so the lines of the earlier steps are not captured.
    TestSupport::LogCapture log;
    emit m_fileDownloader.errorOccurred(error);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<UpdateFlow::Error>(), UpdateFlow::Error::UpdateDownloadFailed);
    // Looks for an entry equal to the whole line, not for a part of one, so the error's name has
    // to match exactly.
    QVERIFY2(log.messages().contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

HALVARD_TEST_MAIN(TestUpdateFlow)
#include "test_updateflow.moc"
