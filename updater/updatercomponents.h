/*
 * Builds the parts of the update flow as one object and wires them together. Members are
 * constructed in the order of their declaration, whatever the initializer list says, and destroyed
 * in reverse, so a part must be declared after those it is given. Construction reads no
 * configuration file: whoever owns the struct has to call readFromFile() on the configuration
 * before relying on its values.
 */
#pragma once

#include "updater/environmentinspectorimpl.h"
#include "updater/filedownloaderimpl.h"
#include "updater/filesystemutilitiesimpl.h"
#include "updater/installerprocessimpl.h"
#include "updater/packageinstallerimpl.h"
#include "updater/processimpl.h"
#include "updater/servicecontrollerimpl.h"
#include "updater/signatureverifier.h"
#include "updater/statusdialog.h"
#include "updater/updateinfodownloaderimpl.h"
#include "updater/updateinfoprocessorimpl.h"
#include "updater/updatepackageutilitiesimpl.h"
#include "updater/updaterconfigurationimpl.h"
#include "updater/updatesigningkey.h"

// What the check and stage-one runs build: every component of the update flow.
struct UpdaterComponents
{
    explicit UpdaterComponents(const QString& correlationId)
        : environmentInspector(correlationId)
        , signatureVerifier(updateSigningPublicKey())
        , updateInfoProcessor(signatureVerifier)
        , packageInstaller(environmentInspector, fileSystemUtilities, installerProcess, process, updatePackageUtilities)
    {
        // Download progress goes straight from the downloader to the dialog. Qt drops the
        // connection when either object is destroyed.
        QObject::connect(
            &fileDownloader, &FileDownloaderImpl::downloadProgress, &statusDialog, &StatusDialog::onDownloadProgress);
    }

    EnvironmentInspectorImpl environmentInspector;
    FileDownloaderImpl fileDownloader;
    FileSystemUtilitiesImpl fileSystemUtilities;
    InstallerProcessImpl installerProcess;
    ProcessImpl process;
    ServiceControllerImpl serviceController;
    // Must stay above updateInfoProcessor, which keeps a reference to it. It starts with the
    // build's key, as the configuration has not been read at this point.
    SignatureVerifier signatureVerifier;
    UpdateInfoDownloaderImpl updateInfoDownloader;
    UpdateInfoProcessorImpl updateInfoProcessor;
    UpdatePackageUtilitiesImpl updatePackageUtilities;
    UpdaterConfigurationImpl configuration;
    StatusDialog statusDialog;
    // Stays last, because its constructor takes five of the members above.
    PackageInstallerImpl packageInstaller;
};
