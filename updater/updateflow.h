#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "updater/filedownloader.h"
#include "updater/updateinfodownloader.h"
#include "updater/updateinfoprocessor.h"
#include "updater/updaterconfiguration.h"

class EnvironmentInspector;
class FileSystemUtilities;
class PackageInstaller;
class ServiceController;
class UpdatePackageUtilities;

// One run of the check or stage-one mode: chooses the update, and in stage one downloads and checks
// its package and hands it over for installation. Ends with exactly one of its signals.
class UpdateFlow : public QObject
{
    Q_OBJECT

public:
    enum class Mode : qint32
    {
        DownloadAndInstall = 0,
        CheckOnly = 1,
    };

    enum class Error : quint8
    {
        UpdateCachePathUnavailable = 0,
        UpgradeCodeUnavailable = 1,
        InstallationScopeUnavailable = 2,
        UpdateInfoDownloadFailed = 3,
        UpdateInfoInvalid = 4,
        NoUpdateFound = 5,
        UpdateDownloadFailed = 6,
        PackageTrustVerificationFailed = 8,
        PackageUpgradeCodeMismatch = 9,
        PackageVersionMismatch = 10,
        Stage1StartFailed = 11,
        HelperServiceStartFailed = 14,
        UnsupportedInstallationScope = 15,
    };
    Q_ENUM(Error)

    UpdateFlow(Mode mode, QString channel, EnvironmentInspector& environmentInspector, FileDownloader& fileDownloader,
        FileSystemUtilities& fileSystemUtilities, PackageInstaller& packageInstaller,
        ServiceController& serviceController, UpdateInfoDownloader& updateInfoDownloader,
        UpdateInfoProcessor& updateInfoProcessor, UpdatePackageUtilities& updatePackageUtilities,
        UpdaterConfiguration& configuration, QObject* parent = nullptr);

    void start();

    // The file that remembers the newest document this user accepted. It lives in the user's own data
    // folder: in the cache folder, which every user can write, another user could block all updates.
    static QString acceptedInfoVersionFilePath();

signals:
    void updateFound(UpdateInfoProcessor::Update update);
    void finished();
    void errorOccurred(UpdateFlow::Error error);

private:
    bool loadUpdateCacheDirectoryPath();
    bool loadInstalledProductUpgradeCode();
    bool loadInstallationScope();
    void onUpdateInfoDownloaderErrorOccurred(UpdateInfoDownloader::Error error);
    void processDownloadedUpdateInfo();
    void downloadUpdate(const UpdateInfoProcessor::Update& update);
    void onFileDownloaderErrorOccurred(FileDownloader::Error error);
    void processDownloadedUpdatePackage();
    bool isReplayedUpdateInfo();
    void rememberInfoVersion();
    void fail(Error error);
    void succeed();

    Mode m_mode;
    QString m_channel;
    EnvironmentInspector& m_environmentInspector;
    FileDownloader& m_fileDownloader;
    FileSystemUtilities& m_fileSystemUtilities;
    PackageInstaller& m_packageInstaller;
    ServiceController& m_serviceController;
    UpdateInfoDownloader& m_updateInfoDownloader;
    UpdateInfoProcessor& m_updateInfoProcessor;
    UpdatePackageUtilities& m_updatePackageUtilities;
    UpdaterConfiguration& m_configuration;
    QString m_updateCacheDirectoryPath;
    QString m_packageFilePath;
    QString m_installedUpgradeCode;
    std::optional<UpdaterConfiguration::InstallationScope> m_installationScope;
    std::optional<UpdateInfoProcessor::Update> m_chosenUpdate;
    bool m_ended = false;
};
