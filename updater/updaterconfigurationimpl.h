#pragma once

#include "updater/updaterconfiguration.h"

class UpdaterConfigurationImpl : public UpdaterConfiguration
{
public:
    // Reads updater.ini in the program's folder, or the given file.
    explicit UpdaterConfigurationImpl(const QString& filePath = QString());

    bool readFromFile();

    QString productVersion() const override;
    InstallationScope installationScope() const override;
    QString upgradeCode() const override;
    QString productCode() const override;
    QUrl updateInfoUrl() const override;
    Platform::Authenticode::TrustPolicy packageTrustPolicy() const override;
    // The key that update-information documents must be signed with: the build's unless the
    // installation names one.
    QByteArray updateSigningPublicKey() const;

private:
    QString m_filePath;
    QString m_productVersion;
    QString m_upgradeCode;
    QString m_productCode;
    InstallationScope m_installationScope = InstallationScope::User;
    QUrl m_updateInfoUrl;
    Platform::Authenticode::TrustPolicy m_packageTrustPolicy;
    QByteArray m_updateSigningPublicKey;
};
