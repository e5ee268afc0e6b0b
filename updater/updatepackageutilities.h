#pragma once

#include <QString>

// Reads a downloaded Windows Installer package: its Authenticode trust and two properties.
class UpdatePackageUtilities
{
public:
    virtual ~UpdatePackageUtilities() = default;
    virtual void setPackagePath(const QString& path) = 0;
    virtual bool isTrusted() const = 0;
    virtual QString upgradeCode() const = 0;
    virtual QString productVersion() const = 0;
};
