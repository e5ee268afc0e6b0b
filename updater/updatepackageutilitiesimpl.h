/*
 * Declares the package reader that works on a Windows Installer file through the platform
 * wrappers, with the path and trust policy as its only state.
 */
#pragma once

#include <functional>

#include "platform/authenticode.h"
#include "platform/msidatabase.h"
#include "updater/updatepackageutilities.h"

class UpdatePackageUtilitiesImpl : public UpdatePackageUtilities
{
public:
    // The policy defaults to the build's; the owner replaces it with the configuration's.
    UpdatePackageUtilitiesImpl();

    void setPackagePath(const QString& path) override;
    bool isTrusted() const override;
    QString upgradeCode() const override;
    QString productVersion() const override;

    void setTrustPolicy(const Platform::Authenticode::TrustPolicy& policy);

private:
    // Runs the callback synchronously, before returning, so it may capture the caller's locals by
    // reference.
    bool queryMsiDatabaseView(
        const QString& query, const std::function<void(const Platform::Msi::Record&)>& callback) const;
    QString queryStringFromMsiDatabaseView(const QString& query) const;

    // Empty until setPackagePath() is called; the signature check and the property queries read
    // it.
    QString m_packagePath;
    Platform::Authenticode::TrustPolicy m_trustPolicy;
};
