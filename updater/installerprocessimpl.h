/*
 * Declares the InstallerProcess that runs msiexec, with a replaceable program path.
 */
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

    // Static and without side effects, so the command line can be examined without starting a
    // process.
    static QStringList installArguments(const QString& packagePath, UpdaterConfiguration::InstallationScope scope);

private:
    // Owned through Qt's parent link, hence no delete.
    ProcessImpl* m_process;
    QString m_installerPath;
};
