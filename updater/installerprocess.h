#pragma once

#include <QObject>
#include <QString>

#include "updater/process.h"
#include "updater/updaterconfiguration.h"

// Runs the Windows Installer program on a package; after a true start exactly one end follows.
class InstallerProcess : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool install(const QString& packagePath, UpdaterConfiguration::InstallationScope scope) = 0;
    virtual bool uninstall(const QString& target) = 0;

signals:
    void finished();
    void errorOccurred(Process::Error error);
};
