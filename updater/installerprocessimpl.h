#pragma once

#include "updater/installerprocess.h"

class ProcessImpl;

class InstallerProcessImpl : public InstallerProcess
{
    Q_OBJECT

public:
    explicit InstallerProcessImpl(QObject* parent = nullptr);

    bool install(const QString& packagePath, UpdaterConfiguration::InstallationScope scope) override;
    bool uninstall(const QString& target) override;

    // The installer program, by absolute path; the build's unless set.
    void setInstallerPath(const QString& path);
    static QString defaultInstallerPath();

    static QStringList installArguments(const QString& packagePath, UpdaterConfiguration::InstallationScope scope);

    // Success, and success that asks for a restart (3010 required, 1641 started).
    static constexpr int ExitSuccess = 0;
    static constexpr int ExitSuccessRebootRequired = 3010;
    static constexpr int ExitSuccessRebootInitiated = 1641;

private:
    ProcessImpl* m_process;
    QString m_installerPath;
};
