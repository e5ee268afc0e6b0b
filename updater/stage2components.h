#pragma once

#include "updater/environmentinspectorimpl.h"
#include "updater/filesystemutilitiesimpl.h"
#include "updater/installerprocessimpl.h"
#include "updater/processimpl.h"
#include "updater/updatepackageutilitiesimpl.h"
#include "updater/updaterconfigurationimpl.h"

// What the stage-two run builds; its configuration is the copy that stage one placed beside it.
struct Stage2Components
{
    explicit Stage2Components(const QString& correlationId)
        : environmentInspector(correlationId)
    {
    }

    EnvironmentInspectorImpl environmentInspector;
    FileSystemUtilitiesImpl fileSystemUtilities;
    InstallerProcessImpl installerProcess;
    ProcessImpl process;
    UpdatePackageUtilitiesImpl updatePackageUtilities;
    UpdaterConfigurationImpl configuration;
};
