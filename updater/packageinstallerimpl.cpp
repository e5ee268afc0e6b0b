/*
 * Carries an update from a downloaded package to a finished installation, split over two
 * processes. In the first, startStage1() copies the program and its configuration into a temporary
 * directory, verifies the program's copy and launches it. In the second, startStage2() polls until
 * the parent process is gone, then copies the package beside itself, checks that copy and hands it
 * to the installer. Timers and process signals drive the second half, so its outcome arrives as
 * finished() or errorOccurred(), with m_ended making sure that just one of them is sent.
 */
#include "updater/packageinstallerimpl.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "updater/environmentinspector.h"
#include "updater/filesystemutilities.h"
#include "updater/installerprocess.h"
#include "updater/process.h"
#include "updater/updatepackageutilities.h"
#include "updater/versioncomparison.h"

Q_LOGGING_CATEGORY(lcPackageInstaller, "PackageInstaller")

QDebug operator<<(QDebug debug, PackageInstaller::Error error)
{
    // Restores the caller's quoting and spacing when the function returns.
    QDebugStateSaver saver(debug);
    debug.noquote();
    switch (error) {
    case PackageInstaller::Error::PackageNotFound: return debug << "PackageNotFound";
    case PackageInstaller::Error::AccessDenied: return debug << "AccessDenied";
    case PackageInstaller::Error::TrustVerificationFailed: return debug << "TrustVerificationFailed";
    case PackageInstaller::Error::PackageHashVerificationFailed: return debug << "PackageHashVerificationFailed";
    case PackageInstaller::Error::InstallerError: return debug << "InstallerError";
    case PackageInstaller::Error::UpgradeCodeMismatch: return debug << "UpgradeCodeMismatch";
    case PackageInstaller::Error::VersionNotNewer: return debug << "VersionNotNewer";
    }
    // Reached for a value outside the enumeration, for instance one made by a cast.
    return debug << "Unknown";
}

namespace {
// With these values the parent is looked for about 50 times before stage two gives up.
constexpr int ParentAwaiterTickMs = 100;
constexpr int ParentAwaiterTimeoutMs = 5000;
} // namespace

PackageInstallerImpl::PackageInstallerImpl(EnvironmentInspector& environmentInspector,
    FileSystemUtilities& fileSystemUtilities, InstallerProcess& installerProcess, Process& process,
    UpdatePackageUtilities& updatePackageUtilities, QObject* parent)
    : PackageInstaller(parent)
    , m_environmentInspector(environmentInspector)
    , m_fileSystemUtilities(fileSystemUtilities)
    , m_installerProcess(installerProcess)
    , m_process(process)
    , m_updatePackageUtilities(updatePackageUtilities)
    , m_parentAwaiterTicker(new QTimer(this))
    , m_parentAwaiterTimeout(new QTimer(this))
{
    // The timers are only prepared here; startStage2() starts them, so an object used for stage
    // one never polls.
    m_parentAwaiterTicker->setInterval(ParentAwaiterTickMs);
    m_parentAwaiterTimeout->setInterval(ParentAwaiterTimeoutMs);
    connect(&m_installerProcess, &InstallerProcess::errorOccurred, this,
        &PackageInstallerImpl::onInstallerProcessErrorOccurred);
    connect(&m_installerProcess, &InstallerProcess::finished, this, &PackageInstallerImpl::onInstallerProcessFinished);
    connect(&m_process, &Process::detached, this, &PackageInstallerImpl::onUpdaterForkProcessDetached);
    connect(m_parentAwaiterTicker, &QTimer::timeout, this, &PackageInstallerImpl::onParentAwaiterTickerTimerTimeout);
    connect(m_parentAwaiterTimeout, &QTimer::timeout, this, &PackageInstallerImpl::onParentAwaiterTimeoutTimerTimeout);
}

QString PackageInstallerImpl::configurationFileName()
{
    return QStringLiteral("updater.ini");
}

QString PackageInstallerImpl::packageCopyFileName()
{
    return QStringLiteral("update.msi");
}

// To be called before the checks run: while the installed upgrade code is empty,
// checkPackageCopy() refuses whatever package it is given.
void PackageInstallerImpl::setInstalledProduct(const QString& upgradeCode, const QString& productVersion)
{
    m_installedUpgradeCode = upgradeCode;
    m_installedProductVersion = productVersion;
}

void PackageInstallerImpl::setParentAwaiterIntervals(int tickMs, int timeoutMs)
{
    m_parentAwaiterTicker->setInterval(tickMs);
    m_parentAwaiterTimeout->setInterval(timeoutMs);
}

// True means that the copy was launched, not that anything is installed. The caller should stay in
// its event loop until applicationExitRequested() arrives.
bool PackageInstallerImpl::startStage1(InstallConfiguration configuration)
{
    if (m_inProgress) {
        qCWarning(lcPackageInstaller) << "Installation is already in progress";
        return false;
    }
    m_inProgress = true;
    qCInfo(lcPackageInstaller) << "Preparing Stage-2";

    // Stays empty for a scope outside the enumeration, which the test below refuses before
    // anything is created on disk. The word itself is what stage two receives after --scope.
    QString scopeWord;
    switch (configuration.scope) {
    case UpdaterConfiguration::InstallationScope::User: scopeWord = QStringLiteral("user"); break;
    case UpdaterConfiguration::InstallationScope::Machine: scopeWord = QStringLiteral("machine"); break;
    }
    if (scopeWord.isEmpty()) {
        qCCritical(lcPackageInstaller) << "Unsupported installation scope";
        return false;
    }

    const auto temporaryDirectory = m_fileSystemUtilities.makeTemporaryDirectory();
    if (!temporaryDirectory) {
        qCCritical(lcPackageInstaller) << "Failed to create temporary directory for Stage-2";
        return false;
    }
    const QString fileName = m_environmentInspector.applicationFileName();
    const QString destination = QDir::toNativeSeparators(*temporaryDirectory + QLatin1Char('/') + fileName);
    const QString source
        = QDir::toNativeSeparators(m_environmentInspector.applicationDirPath() + QLatin1Char('/') + fileName);
    if (!m_fileSystemUtilities.copyFile(source, destination)) {
        qCCritical(lcPackageInstaller) << "Failed to copy Stage-2 binary into the temporary directory";
        return false;
    }
    // The check is made on the copy and after copying, because that is the file to be executed;
    // checking the source would say nothing about what arrived in the directory.
    if (!m_fileSystemUtilities.verifyForkIntegrity(destination)) {
        qCCritical(lcPackageInstaller) << "Stage-2 binary verification failed";
        return false;
    }
    // Stage two checks the package against the installed product: it reads the configuration
    // beside itself, a copy in the folder that only this side writes.
    const QString configurationFile = configurationFileName();
    if (!m_fileSystemUtilities.copyFile(QDir::toNativeSeparators(m_environmentInspector.applicationDirPath()
                                            + QLatin1Char('/') + configurationFile),
            QDir::toNativeSeparators(*temporaryDirectory + QLatin1Char('/') + configurationFile))) {
        qCCritical(lcPackageInstaller) << "Failed to copy the configuration into the temporary directory";
        return false;
    }

    qCInfo(lcPackageInstaller) << "Starting Stage-2 fork";
    // The parent's process id is what stage two waits on, and the correlation id lets both
    // processes write to the same log file. The hash travels as hex, so a 32-byte SHA-256 digest
    // becomes 64 characters.
    const QStringList arguments { QStringLiteral("stage2"), QStringLiteral("--correlation-id"),
        m_environmentInspector.correlationId(), QStringLiteral("--parent-pid"),
        QString::number(m_environmentInspector.currentProcessId()), QStringLiteral("--scope"), scopeWord,
        QStringLiteral("--package"), configuration.packagePath, QStringLiteral("--hash"),
        QString::fromLatin1(configuration.expectedHash.toHex()), QStringLiteral("--initiator-sid"),
        configuration.initiatorSid };

    // A user installation starts the copy directly. A machine installation first asks for an
    // elevated process in the given session and desktop, and if that fails starts it the plain
    // way.
    if (configuration.scope == UpdaterConfiguration::InstallationScope::User) {
        if (m_process.start(destination, Process::LaunchMode::Detached, arguments)) {
            qCInfo(lcPackageInstaller) << "Stage-2 fork started";
            return true;
        }
    } else {
        if (m_process.startDetachedAsElevatedUser(
                destination, configuration.userSessionId, configuration.desktop, arguments)) {
            qCInfo(lcPackageInstaller) << "Stage-2 fork started as an elevated user process";
            return true;
        }
        if (m_process.start(destination, Process::LaunchMode::Detached, arguments)) {
            qCWarning(lcPackageInstaller) << "Stage-2 fork started as-is";
            return true;
        }
    }
    qCCritical(lcPackageInstaller) << "Failed to start Stage-2 fork";
    return false;
}

// Returns at once with true and keeps the configuration for the timer slots. The first look at the
// parent comes one tick later, even if it has already ended.
bool PackageInstallerImpl::startStage2(InstallConfiguration configuration)
{
    qCInfo(lcPackageInstaller).nospace() << "Waiting for Stage-1 to finish, parentPid=" << configuration.parentPid;
    m_configuration = configuration;
    m_parentAwaiterTicker->start();
    m_parentAwaiterTimeout->start();
    return true;
}

void PackageInstallerImpl::onParentAwaiterTickerTimerTimeout()
{
    if (m_environmentInspector.isProcessRunning(m_configuration.parentPid)) {
        return;
    }
    qCInfo(lcPackageInstaller) << "Stage-1 process finished, continuing";
    // Both timers stop before the work goes on. A further tick would start a second installation,
    // and a late timeout would report a failure while the installer is running.
    m_parentAwaiterTicker->stop();
    m_parentAwaiterTimeout->stop();
    // The result is only logged, because each path on which continueStage2() returns false has
    // already called fail().
    if (!continueStage2()) {
        qCCritical(lcPackageInstaller) << "Failed to continue with Stage-2";
    }
}

void PackageInstallerImpl::onParentAwaiterTimeoutTimerTimeout()
{
    // Nothing has been copied or installed at this point, so giving up leaves the installed
    // product as it was.
    qCCritical(lcPackageInstaller) << "Timeout while waiting for Stage-1 to finish";
    m_parentAwaiterTicker->stop();
    m_parentAwaiterTimeout->stop();
    fail(Error::InstallerError);
}

bool PackageInstallerImpl::continueStage2()
{
    // What is checked is what is installed: a copy in this program's own folder, which only the
    // side that made it can write, so the package cannot change between the checks and the install.
    const QString copy = QDir::toNativeSeparators(
        m_environmentInspector.applicationDirPath() + QLatin1Char('/') + packageCopyFileName());
    if (!m_fileSystemUtilities.copyFile(m_configuration.packagePath, copy)) {
        qCCritical(lcPackageInstaller) << "Failed to copy the package for installation";
        fail(Error::PackageNotFound);
        return false;
    }
    if (!checkPackageCopy(copy)) {
        return false;
    }
    // From here on the outcome comes through the installer process's signals; a true result says
    // only that it was started.
    if (!m_installerProcess.install(copy, m_configuration.scope)) {
        qCCritical(lcPackageInstaller) << "Package installation failed";
        fail(Error::InstallerError);
        return false;
    }
    qCInfo(lcPackageInstaller) << "Package installation started";
    return true;
}

// Runs from the plainest check to the most specific: the bytes, the signature, the product, the
// version. The first that fails reports its own error and ends the sequence, so product and
// version are read only from a package whose hash and signature have passed.
bool PackageInstallerImpl::checkPackageCopy(const QString& path)
{
    if (!m_fileSystemUtilities.verifyFileHash(path, m_configuration.hashAlgorithm, m_configuration.expectedHash)) {
        qCCritical(lcPackageInstaller) << "Package hash check failed";
        fail(Error::PackageHashVerificationFailed);
        return false;
    }
    // Must come before the calls below, which all ask about the package at this path.
    m_updatePackageUtilities.setPackagePath(path);
    if (!m_updatePackageUtilities.isTrusted()) {
        qCCritical(lcPackageInstaller) << "Package signature is invalid";
        fail(Error::TrustVerificationFailed);
        return false;
    }
    const QString upgradeCode = m_updatePackageUtilities.upgradeCode();
    // The codes are compared as text, case included. The test for empty comes first so that two
    // empty codes do not count as a match.
    if (m_installedUpgradeCode.isEmpty() || upgradeCode != m_installedUpgradeCode) {
        qCCritical(lcPackageInstaller) << "Package UpgradeCode mismatch" << upgradeCode;
        fail(Error::UpgradeCodeMismatch);
        return false;
    }
    const QString version = m_updatePackageUtilities.productVersion();
    // The installed version is the first operand, so SecondNewer means that the package is newer.
    // Any other result is refused, which rules out installing an older package over a newer
    // product.
    if (compareVersions(m_installedProductVersion, version) != VersionComparison::SecondNewer) {
        qCCritical(lcPackageInstaller) << "Package version is not newer than the installed one" << version
                                       << m_installedProductVersion;
        fail(Error::VersionNotNewer);
        return false;
    }
    // Set once all checks have passed, so a refused package leaves no version here.
    m_packageVersion = version;
    return true;
}

void PackageInstallerImpl::fail(Error error)
{
    // One end per run: a crash of the installer is reported twice.
    if (m_ended) {
        return;
    }
    // Set before the signal, so a slot that leads back into this object finds the run already
    // ended.
    m_ended = true;
    emit errorOccurred(error);
}

void PackageInstallerImpl::onInstallerProcessErrorOccurred(Process::Error error)
{
    qCCritical(lcPackageInstaller) << "Installer process error:" << error;
    fail(Error::InstallerError);
}

void PackageInstallerImpl::onInstallerProcessFinished()
{
    // After a reported failure a finish is ignored, which also skips the cleanup below.
    if (m_ended) {
        return;
    }
    qCInfo(lcPackageInstaller) << "Installer process finished";
    // Matches the fixed prefix and exactly 32 lowercase hex digits, anchored at both ends. A
    // folder named just "ZazizorIrazureZozided" does not match and is left alone.
    static const QRegularExpression temporaryName(QStringLiteral("^ZazizorIrazureZozided_[0-9a-f]{32}$"));
    const auto parent = m_environmentInspector.applicationParentDirPath();
    // Trouble with the cleanup is logged and nothing more: the package is installed by now, so
    // finished() is still emitted.
    if (!parent) {
        qCWarning(lcPackageInstaller) << "Failed to obtain Stage-2 temporary parent directory for cleaning";
    } else {
        const QString name = m_environmentInspector.applicationDirName();
        qCInfo(lcPackageInstaller).nospace()
            << "Executing self-cleanup script, workingDirectoryParent=" << *parent << ", workingDirectory=" << name;
        // Only ever the folder that stage one made for this copy.
        if (!temporaryName.match(name).hasMatch()) {
            qCWarning(lcPackageInstaller) << "Not a Stage-2 temporary directory, not removing it";
            qCWarning(lcPackageInstaller) << "Failed to delete temporary directory";
        } else if (!m_fileSystemUtilities.executeSelfCleanupScript(*parent, name)) {
            qCWarning(lcPackageInstaller) << "Failed to delete temporary directory";
        }
    }
    m_ended = true;
    emit finished();
}

// Stage two polls for the end of this process and gives up after its timeout, so the application
// has to exit soon after this signal.
void PackageInstallerImpl::onUpdaterForkProcessDetached()
{
    qCInfo(lcPackageInstaller) << "Stage-2 process detached, requesting application exit";
    emit applicationExitRequested();
}
