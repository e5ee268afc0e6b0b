#pragma once

#include <QTimer>

#include "updater/packageinstaller.h"
#include "updater/process.h"

class EnvironmentInspector;
class FileSystemUtilities;
class InstallerProcess;
class UpdatePackageUtilities;

class PackageInstallerImpl : public PackageInstaller
{
public:
    PackageInstallerImpl(EnvironmentInspector& environmentInspector, FileSystemUtilities& fileSystemUtilities,
        InstallerProcess& installerProcess, Process& process, UpdatePackageUtilities& updatePackageUtilities,
        QObject* parent = nullptr);

    bool startStage1(InstallConfiguration configuration) override;
    bool startStage2(InstallConfiguration configuration) override;

    // What stage two holds the package against: the installed product's upgrade code and version,
    // from the configuration that stage one placed beside the copy.
    void setInstalledProduct(const QString& upgradeCode, const QString& productVersion);
    // The version of the package that stage two accepted; empty before.
    QString packageVersion() const { return m_packageVersion; }

    void setParentAwaiterIntervals(int tickMs, int timeoutMs);

    // The file names that stage one places into the stage-two folder besides the program.
    static QString configurationFileName();
    static QString packageCopyFileName();

private:
    void onInstallerProcessErrorOccurred(Process::Error error);
    void onInstallerProcessFinished();
    void onUpdaterForkProcessDetached();
    void onParentAwaiterTickerTimerTimeout();
    void onParentAwaiterTimeoutTimerTimeout();
    bool continueStage2();
    bool checkPackageCopy(const QString& path);
    void fail(Error error);

    EnvironmentInspector& m_environmentInspector;
    FileSystemUtilities& m_fileSystemUtilities;
    InstallerProcess& m_installerProcess;
    Process& m_process;
    UpdatePackageUtilities& m_updatePackageUtilities;
    InstallConfiguration m_configuration;
    bool m_inProgress = false;
    bool m_ended = false;
    QTimer* m_parentAwaiterTicker;
    QTimer* m_parentAwaiterTimeout;
    QString m_installedUpgradeCode;
    QString m_installedProductVersion;
    QString m_packageVersion;
};
