#pragma once

#include <QString>
#include <QUrl>

#include "platform/authenticode.h"

// What the update program knows about the installed console: read from updater.ini next to the
// program, which the console's installation provides.
class UpdaterConfiguration
{
public:
    enum class InstallationScope : quint8
    {
        User = 0,
        Machine = 1,
    };

    virtual ~UpdaterConfiguration() = default;
    virtual QString productVersion() const = 0;
    virtual InstallationScope installationScope() const = 0;
    virtual QString upgradeCode() const = 0;
    virtual QString productCode() const = 0;
    virtual QUrl updateInfoUrl() const = 0;
    // Whose Authenticode signature a package must carry, and the roots it must chain to.
    virtual Platform::Authenticode::TrustPolicy packageTrustPolicy() const = 0;
};

QString installationScopeName(UpdaterConfiguration::InstallationScope scope);
