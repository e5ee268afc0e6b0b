/*
 * Drives one update run from the check to the start of the installation. start() loads the local
 * settings and requests the update info; the rest follows from the downloaders' signals.
 * processDownloadedUpdateInfo() picks an update and either reports it or downloads its package,
 * and processDownloadedUpdatePackage() checks that package and hands it to the installer or the
 * helper service. A run reports one outcome: errorOccurred, finished or updateFound. m_ended
 * guards this and is not reset here, so a new run needs a new object.
 */
#include "updater/updateflow.h"

#include <QMetaEnum>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>

#include "updater/environmentinspector.h"
#include "updater/filesystemutilities.h"
#include "updater/packageinstaller.h"
#include "updater/servicecontroller.h"
#include "updater/sharedfolderfile.h"
#include "updater/updatepackageutilities.h"
#include "updater/versioncomparison.h"

Q_LOGGING_CATEGORY(lcUpdateFlow, "UpdateFlow")

UpdateFlow::UpdateFlow(Mode mode, QString channel, EnvironmentInspector& environmentInspector,
    FileDownloader& fileDownloader, FileSystemUtilities& fileSystemUtilities, PackageInstaller& packageInstaller,
    ServiceController& serviceController, UpdateInfoDownloader& updateInfoDownloader,
    UpdateInfoProcessor& updateInfoProcessor, UpdatePackageUtilities& updatePackageUtilities,
    UpdaterConfiguration& configuration, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
    , m_channel(std::move(channel))
    , m_environmentInspector(environmentInspector)
    , m_fileDownloader(fileDownloader)
    , m_fileSystemUtilities(fileSystemUtilities)
    , m_packageInstaller(packageInstaller)
    , m_serviceController(serviceController)
    , m_updateInfoDownloader(updateInfoDownloader)
    , m_updateInfoProcessor(updateInfoProcessor)
    , m_updatePackageUtilities(updatePackageUtilities)
    , m_configuration(configuration)
{
    // Makes the type known to Qt's meta-object system, which must be able to copy it when
    // updateFound crosses threads.
    qRegisterMetaType<UpdateInfoProcessor::Update>();
    connect(&m_updateInfoDownloader, &UpdateInfoDownloader::errorOccurred, this,
        &UpdateFlow::onUpdateInfoDownloaderErrorOccurred);
    connect(&m_updateInfoDownloader, &UpdateInfoDownloader::finished, this, &UpdateFlow::processDownloadedUpdateInfo);
    connect(&m_fileDownloader, &FileDownloader::errorOccurred, this, &UpdateFlow::onFileDownloaderErrorOccurred);
    connect(&m_fileDownloader, &FileDownloader::finished, this, &UpdateFlow::processDownloadedUpdatePackage);
}

// isReplayedUpdateInfo() reads this file and rememberInfoVersion() writes it, so both must use the
// same path.
QString UpdateFlow::acceptedInfoVersionFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/halvard-updater/accepted-updateinfo-version");
}

// Keeps the first outcome: a later failure, such as a second error from a downloader, is dropped.
void UpdateFlow::fail(Error error)
{
    if (m_ended) {
        return;
    }
    // Set before the signal, so that a slot that leads back into this object cannot cause a second
    // outcome.
    m_ended = true;
    emit errorOccurred(error);
}

void UpdateFlow::succeed()
{
    if (m_ended) {
        return;
    }
    m_ended = true;
    emit finished();
}

void UpdateFlow::start()
{
    qCInfo(lcUpdateFlow) << "";
    // The first failure ends the run: nothing after it is looked at.
    if (!loadUpdateCacheDirectoryPath() || !loadInstalledProductUpgradeCode() || !loadInstallationScope()) {
        return;
    }
    qCInfo(lcUpdateFlow) << "Downloading update info";
    m_updateInfoDownloader.download(m_configuration.updateInfoUrl());
}

bool UpdateFlow::loadUpdateCacheDirectoryPath()
{
    // The folder must exist already and be writable; it is not created here.
    const QString path = m_environmentInspector.programDataProductDirPath();
    if (path.isEmpty() || !m_fileSystemUtilities.isDirectory(path) || !m_fileSystemUtilities.isWritable(path)) {
        qCCritical(lcUpdateFlow) << "Can't load update cache path";
        fail(Error::UpdateCachePathUnavailable);
        return false;
    }
    m_updateCacheDirectoryPath = path;
    // Joined with the platform's separator, as the cache folder itself is.
    m_packageFilePath = QDir::toNativeSeparators(path + QStringLiteral("/update.msi"));
    qCInfo(lcUpdateFlow) << "Update package save file path:" << m_packageFilePath;
    return true;
}

bool UpdateFlow::loadInstalledProductUpgradeCode()
{
    const QString code = m_configuration.upgradeCode();
    if (code.isEmpty()) {
        qCCritical(lcUpdateFlow) << "Can't load installed product's upgrade code";
        fail(Error::UpgradeCodeUnavailable);
        return false;
    }
    m_installedUpgradeCode = code;
    qCInfo(lcUpdateFlow) << "Upgrade code:" << code;
    return true;
}

bool UpdateFlow::loadInstallationScope()
{
    // Has no failure case; it returns true so that it fits into the chain in start().
    m_installationScope = m_configuration.installationScope();
    qCInfo(lcUpdateFlow).noquote() << "Installation scope:" << installationScopeName(*m_installationScope);
    return true;
}

void UpdateFlow::onUpdateInfoDownloaderErrorOccurred(UpdateInfoDownloader::Error error)
{
    qCCritical(lcUpdateFlow) << "Failed to download update, error:" << error;
    fail(Error::UpdateInfoDownloadFailed);
}

void UpdateFlow::processDownloadedUpdateInfo()
{
    // The info may still arrive after the run has ended, and must not start a download then.
    if (m_ended) {
        return;
    }
    m_chosenUpdate.reset();
    if (m_updateInfoProcessor.process(m_updateInfoDownloader.data()) != UpdateInfoProcessor::ProcessResult::Success) {
        qCCritical(lcUpdateFlow) << "Update info parsing failed";
        fail(Error::UpdateInfoInvalid);
        return;
    }
    // Possible only after process() has succeeded, because the version number comes from the
    // parsed document.
    if (isReplayedUpdateInfo()) {
        qCCritical(lcUpdateFlow).nospace()
            << "Update info is older than one accepted before, infoVersion=" << m_updateInfoProcessor.infoVersion();
        fail(Error::UpdateInfoInvalid);
        return;
    }
    // Done before the search for an update, so the version is recorded even when the document
    // offers nothing for this product.
    rememberInfoVersion();

    const QString product = m_environmentInspector.shortProductName();
    qCInfo(lcUpdateFlow) << "Product:" << product;
    const QList<UpdateInfoProcessor::Update>& updates = m_updateInfoProcessor.updates(product);
    if (updates.isEmpty()) {
        qCInfo(lcUpdateFlow) << "No updates found, update info is empty for the current product";
        // Having nothing to install also travels through the error signal, with a code of its own.
        fail(Error::NoUpdateFound);
        return;
    }

    const QString installedVersion = m_configuration.productVersion();
    QList<UpdateInfoProcessor::Update> candidates;
    // Keeps the entries of this channel that are newer than the installed version; equal and older
    // ones drop out.
    for (const UpdateInfoProcessor::Update& update : updates) {
        if (update.channel.compare(m_channel, Qt::CaseInsensitive) == 0
            && compareVersions(installedVersion, update.version) == VersionComparison::SecondNewer) {
            qCInfo(lcUpdateFlow) << "Found newer version:" << update.version;
            candidates.append(update);
        }
    }
    if (candidates.isEmpty()) {
        qCInfo(lcUpdateFlow) << "No updates found";
        fail(Error::NoUpdateFound);
        return;
    }
    // Sorts from oldest to newest. Entries with equal versions keep their order from the document.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return compareVersions(a.version, b.version) == VersionComparison::SecondNewer;
    });
    // The oldest forced update wins, otherwise the newest one. With 1.3, 1.1 and a forced 1.2, the
    // sorted list is 1.1, 1.2, 1.3 and 1.2 is chosen, so a forced step is not skipped; without the
    // flag it would be 1.3.
    const auto forced = std::find_if(candidates.cbegin(), candidates.cend(), [](const auto& u) { return u.forced; });
    const UpdateInfoProcessor::Update chosen = forced != candidates.cend() ? *forced : candidates.last();

    if (m_mode == Mode::CheckOnly) {
        qCInfo(lcUpdateFlow) << (chosen.forced ? "Forced update found:" : "Regular update found:") << chosen.version;
        // Ends the run directly, because the outcome is neither an error nor finished().
        m_ended = true;
        emit updateFound(chosen);
        return;
    }
    qCInfo(lcUpdateFlow) << (chosen.forced ? "Downloading forced update:" : "Downloading update:") << chosen.version;
    downloadUpdate(chosen);
}

// A document older than one accepted before is a replay of an outdated offer.
bool UpdateFlow::isReplayedUpdateInfo()
{
    QFile file(acceptedInfoVersionFilePath());
    // On the first run there is no record yet, so there is nothing to compare with.
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool ok = false;
    // A 64-bit number has at most 20 characters, so 32 bytes are enough. Text that is not a number
    // counts as no record.
    const qint64 accepted = file.read(32).trimmed().toLongLong(&ok);
    // Only a smaller number is a replay: with 7 recorded, 6 is refused, while 7 passes, so the
    // same document can be processed again.
    return ok && m_updateInfoProcessor.infoVersion() < accepted;
}

void UpdateFlow::rememberInfoVersion()
{
    const QString path = acceptedInfoVersionFilePath();
    // replace() creates its temporary file beside the target, so the folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failure is only logged, and the run goes on with the old record in place.
    if (!SharedFolderFile::replace(path, QByteArray::number(m_updateInfoProcessor.infoVersion()))) {
        qCWarning(lcUpdateFlow) << "Failed to remember the accepted update info version";
    }
}

void UpdateFlow::downloadUpdate(const UpdateInfoProcessor::Update& update)
{
    // Kept for processDownloadedUpdatePackage(), which needs the version and the hash after the
    // download.
    m_chosenUpdate = update;
    // The hash check, the expected hash and the size limit are all set before start(). If one of
    // them is refused the run ends, so no download begins without them.
    if (!m_fileDownloader.setHashCheckEnabled(true)) {
        qCCritical(lcUpdateFlow) << "Failed to enable file hash check";
        fail(Error::UpdateDownloadFailed);
        return;
    }
    if (!m_fileDownloader.setExpectedHash(QCryptographicHash::Sha256, update.sha256)) {
        qCCritical(lcUpdateFlow) << "Failed to set expected file hash";
        fail(Error::UpdateDownloadFailed);
        return;
    }
    // The document names the size: a longer body is not the package.
    if (!m_fileDownloader.setMaximumSize(update.downloadSize)) {
        qCCritical(lcUpdateFlow) << "Failed to set the maximum download size";
        fail(Error::UpdateDownloadFailed);
        return;
    }
    if (!m_fileDownloader.start(update.downloadUrl, m_packageFilePath)) {
        qCCritical(lcUpdateFlow) << "Failed to start download";
        fail(Error::UpdateDownloadFailed);
    }
}

void UpdateFlow::onFileDownloaderErrorOccurred(FileDownloader::Error error)
{
    qCCritical(lcUpdateFlow).noquote() << "Update file download failed, error:"
                                       << QMetaEnum::fromType<FileDownloader::Error>().valueToKey(int(error));
    fail(Error::UpdateDownloadFailed);
}

void UpdateFlow::processDownloadedUpdatePackage()
{
    // Without a chosen update there is no version or hash to hold the package against.
    if (m_ended || !m_chosenUpdate) {
        return;
    }
    // Must come first: the signature, upgrade code and version queries below refer to this path.
    m_updatePackageUtilities.setPackagePath(m_packageFilePath);
    if (!m_updatePackageUtilities.isTrusted()) {
        qCCritical(lcUpdateFlow) << "Update file's signature is invalid";
        fail(Error::PackageTrustVerificationFailed);
        return;
    }
    // In Windows Installer the upgrade code identifies a product family, so a correctly signed
    // package of another product is stopped here.
    if (m_updatePackageUtilities.upgradeCode() != m_installedUpgradeCode) {
        qCCritical(lcUpdateFlow) << "Update file UpgradeCode mismatch";
        fail(Error::PackageUpgradeCodeMismatch);
        return;
    }
    // The package's own version must equal the one announced in the update info, so a different
    // build under that entry is rejected.
    if (compareVersions(m_updatePackageUtilities.productVersion(), m_chosenUpdate->version)
        != VersionComparison::Equal) {
        qCCritical(lcUpdateFlow) << "Update file has unexpected version";
        fail(Error::PackageVersionMismatch);
        return;
    }
    if (!m_installationScope) {
        fail(Error::InstallationScopeUnavailable);
        return;
    }
    // Both kinds of installation pass on who started the update, so it is read before they part.
    const auto sid = m_environmentInspector.currentUserSid();
    if (!sid) {
        qCCritical(lcUpdateFlow) << "Failed read initiator SID";
        fail(Error::Stage1StartFailed);
        return;
    }
    // A per-user installation starts stage one directly, while a per-machine one goes through the
    // helper service.
    switch (*m_installationScope) {
    case UpdaterConfiguration::InstallationScope::User: {
        PackageInstaller::InstallConfiguration configuration;
        configuration.scope = UpdaterConfiguration::InstallationScope::User;
        configuration.packagePath = m_packageFilePath;
        configuration.hashAlgorithm = QCryptographicHash::Sha256;
        configuration.expectedHash = m_chosenUpdate->sha256;
        configuration.initiatorSid = *sid;
        configuration.parentPid = 0;
        // Success means that stage one was started, not that the installation is complete.
        if (m_packageInstaller.startStage1(configuration)) {
            succeed();
        } else {
            qCCritical(lcUpdateFlow) << "Failed to start stage-1 installation";
            fail(Error::Stage1StartFailed);
        }
        return;
    }
    case UpdaterConfiguration::InstallationScope::Machine: {
        // The hash travels as hex text, so the 32 bytes of a SHA-256 value become 64 characters.
        // The package path is not among the arguments. A missing session id or desktop is replaced
        // by a fixed text, so that every option is still followed by a value.
        const QStringList arguments { QStringLiteral("--initiator-sid"), *sid, QStringLiteral("--hash"),
            QString::fromLatin1(m_chosenUpdate->sha256.toHex()), QStringLiteral("--correlation-id"),
            m_environmentInspector.correlationId(), QStringLiteral("--user-session-id"),
            m_environmentInspector.currentSessionId().value_or(QStringLiteral("<null>")), QStringLiteral("--desktop"),
            m_environmentInspector.currentDesktop().value_or(QStringLiteral("winsta0\\default")) };
        if (m_serviceController.startWithArguments(arguments)) {
            succeed();
        } else {
            qCCritical(lcUpdateFlow) << "Failed start the helper service";
            fail(Error::HelperServiceStartFailed);
        }
        return;
    }
    }
    // Reached when the scope holds a value that no case handles; without this the run would end
    // with no signal.
    fail(Error::UnsupportedInstallationScope);
}
