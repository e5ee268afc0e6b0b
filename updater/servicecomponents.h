/*
 * Builds the installer and the five helpers it works with as one object, so the whole set shares
 * one lifetime. The correlation id goes to the environment inspector, and the installer reaches it
 * through that.
 */
#pragma once

#include "updater/environmentinspectorimpl.h"
#include "updater/filesystemutilitiesimpl.h"
#include "updater/installerprocessimpl.h"
#include "updater/packageinstallerimpl.h"
#include "updater/processimpl.h"
#include "updater/updatepackageutilitiesimpl.h"

// What the helper service builds for one installation.
struct ServiceComponents
{
    explicit ServiceComponents(const QString& correlationId)
        : environmentInspector(correlationId)
        , packageInstaller(environmentInspector, fileSystemUtilities, installerProcess, process, updatePackageUtilities)
    {
    }

    EnvironmentInspectorImpl environmentInspector;
    FileSystemUtilitiesImpl fileSystemUtilities;
    InstallerProcessImpl installerProcess;
    ProcessImpl process;
    UpdatePackageUtilitiesImpl updatePackageUtilities;
    // Must stay last: members are built in declaration order and destroyed in reverse, so the
    // helpers passed to it outlive it.
    PackageInstallerImpl packageInstaller;
};
