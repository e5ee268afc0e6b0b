#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDebug>
#include <QObject>
#include <QString>

#include "updater/updaterconfiguration.h"

// Installs a verified package in two stages: stage one starts a checked copy of the program, stage
// two (in that copy) waits for its parent, checks the package again and runs the installer.
class PackageInstaller : public QObject
{
    Q_OBJECT

public:
    struct InstallConfiguration
    {
        UpdaterConfiguration::InstallationScope scope = UpdaterConfiguration::InstallationScope::User;
        QString packagePath;
        QCryptographicHash::Algorithm hashAlgorithm = QCryptographicHash::Sha256;
        QByteArray expectedHash;
        QString initiatorSid;
        QString userSessionId;
        QString desktop;
        quint32 parentPid = 0;
    };

    enum class Error : quint8
    {
        PackageNotFound = 0,
        AccessDenied = 1,
        TrustVerificationFailed = 2,
        PackageHashVerificationFailed = 3,
        InstallerError = 4,
        UpgradeCodeMismatch = 5,
        VersionNotNewer = 6,
    };

    using QObject::QObject;

    virtual bool startStage1(InstallConfiguration configuration) = 0;
    virtual bool startStage2(InstallConfiguration configuration) = 0;

signals:
    void finished();
    void errorOccurred(PackageInstaller::Error error);
    void applicationExitRequested();
};

QDebug operator<<(QDebug debug, PackageInstaller::Error error);
