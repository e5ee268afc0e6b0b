/*
 * Carries out each mode of the update program inside the event loop and turns its outcome into the
 * process's exit code. The posted call picks a runner by the type of the arguments. The check and
 * stage-one runners build the shared components and start an UpdateFlow, stage two drives a
 * PackageInstallerImpl, and signing and verifying finish within their runner. Components are
 * stored through the context's references, so they outlive the runner that made them and remain
 * there for the signals that arrive later.
 */
#include "updater/moderunners.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSaveFile>

#include <cstdio>
#include <optional>

#include "updater/downloadpolicy.h"
#include "updater/installationresult.h"
#include "updater/logger.h"
#include "updater/packageinstallerimpl.h"
#include "updater/signaturegenerator.h"
#include "updater/stage2components.h"
#include "updater/updateflow.h"
#include "updater/updatercomponents.h"

Q_LOGGING_CATEGORY(lcModeRunner, "Updater")

namespace {

// Only asks the event loop to stop and then returns, so a runner that must not go on has to return
// by itself after calling it.
void endRun(int code)
{
    QCoreApplication::exit(code);
}

// The trust policy and the signing key come from the configuration, so it has to be read before
// they are set. On false neither is set, and the caller ends the run with 1.
bool buildComponents(RunContext& context)
{
    context.logger.setLogFileOwnerToCurrentUser();
    context.components = std::make_unique<UpdaterComponents>(context.correlationId);
    if (!context.components->configuration.readFromFile()) {
        return false;
    }
    context.components->updatePackageUtilities.setTrustPolicy(context.components->configuration.packageTrustPolicy());
    context.components->signatureVerifier.setPublicKey(context.components->configuration.updateSigningPublicKey());
    return true;
}

// Needs buildComponents() to have succeeded, as it dereferences the components. The flow is a
// child of the application object, so callers do not delete it.
UpdateFlow* createFlow(RunContext& context, UpdateFlow::Mode mode, const QString& channel)
{
    UpdaterComponents& c = *context.components;
    return new UpdateFlow(mode, channel, c.environmentInspector, c.fileDownloader, c.fileSystemUtilities,
        c.packageInstaller, c.serviceController, c.updateInfoDownloader, c.updateInfoProcessor,
        c.updatePackageUtilities, c.configuration, qApp);
}

void printUpdateJson(const UpdateInfoProcessor::Update& update)
{
    const QByteArray line = updateJsonLine(update);
    // The line is flushed at once, so a reader on a pipe has it before the process ends.
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
    endRun(0);
}

void runCheckMode(RunContext context, const CheckArguments& arguments)
{
    if (!buildComponents(context)) {
        endRun(1);
        return;
    }
    UpdateFlow* flow = createFlow(context, UpdateFlow::Mode::CheckOnly, arguments.channel);
    // Connected before start(), so an end that is signalled during that call is not missed. A
    // found update and a plain finish both exit with 0; the line on standard output tells them
    // apart.
    QObject::connect(flow, &UpdateFlow::finished, flow, [] { endRun(0); });
    QObject::connect(flow, &UpdateFlow::errorOccurred, flow, [] { endRun(1); });
    QObject::connect(flow, &UpdateFlow::updateFound, flow, &printUpdateJson);
    flow->start();
}

void runStage1Mode(RunContext context, const Stage1Arguments& arguments)
{
    if (!buildComponents(context)) {
        endRun(1);
        return;
    }
    context.components->statusDialog.show();
    UpdateFlow* flow = createFlow(context, UpdateFlow::Mode::DownloadAndInstall, arguments.channel);
    QObject::connect(flow, &UpdateFlow::finished, flow, [] { endRun(0); });
    QObject::connect(flow, &UpdateFlow::errorOccurred, flow, [] { endRun(1); });
    flow->start();
}

void runStage2Mode(RunContext context, const Stage2Arguments& arguments)
{
    // Stage two takes the account from its arguments, while the other modes that set an owner use
    // the current user.
    context.logger.setLogFileOwner(arguments.initiatorSid);
    context.stage2Components = std::make_unique<Stage2Components>(context.correlationId);
    Stage2Components& c = *context.stage2Components;
    auto* installer = new PackageInstallerImpl(
        c.environmentInspector, c.fileSystemUtilities, c.installerProcess, c.process, c.updatePackageUtilities, qApp);

    // Taken as values here, because the lambdas below run long after this function and its context
    // have gone. They capture by copy for the same reason.
    const QString resultFolder = QFileInfo(context.logger.logFilePath()).absolutePath();
    const QString correlationId = context.correlationId;
    QObject::connect(installer, &PackageInstaller::finished, installer, [=] {
        InstallationResult::write(resultFolder, correlationId, true, QString(), installer->packageVersion());
        endRun(0);
    });
    QObject::connect(installer, &PackageInstaller::errorOccurred, installer, [=](PackageInstaller::Error error) {
        QString name;
        // Reuses the error's debug name for the JSON file. The QDebug temporary ends with this
        // statement, which completes the text; QDebug adds a space after the value, hence
        // trimmed() below.
        QDebug(&name).noquote() << error;
        InstallationResult::write(resultFolder, correlationId, false, name.trimmed(), installer->packageVersion());
        endRun(1);
    });

    // The installed product that the package must upgrade: the configuration beside this copy.
    if (!c.configuration.readFromFile()) {
        qCCritical(lcModeRunner) << "No configuration beside Stage-2, refusing to install";
        InstallationResult::write(
            resultFolder, correlationId, false, QStringLiteral("ConfigurationUnavailable"), QString());
        endRun(1);
        return;
    }
    // Policy and installed product must be in place before startStage2(), since the package checks
    // that follow the wait rely on them.
    c.updatePackageUtilities.setTrustPolicy(c.configuration.packageTrustPolicy());
    installer->setInstalledProduct(c.configuration.upgradeCode(), c.configuration.productVersion());

    PackageInstaller::InstallConfiguration configuration;
    configuration.scope = arguments.scope;
    configuration.packagePath = arguments.packagePath;
    // Stage one's command line passes the digest without naming its algorithm, so both sides have
    // to agree on SHA-256.
    configuration.hashAlgorithm = QCryptographicHash::Sha256;
    configuration.expectedHash = arguments.hash;
    configuration.parentPid = arguments.parentPid;
    // This returns before the package has been looked at; the outcome comes through the two
    // signals connected above.
    if (!installer->startStage2(configuration)) {
        endRun(1);
    }
}

// Gives one password per path, in the order of the paths. A file that cannot be opened fails the
// whole list, so passwords never shift against the key ids they belong to.
std::optional<QStringList> readPasswordFiles(const QStringList& paths)
{
    QStringList passwords;
    // Kept open across the loop, so that each "-" takes the next line of standard input: the paths
    // "-", "-" read two passwords. Opening it anew could lose lines that the first QFile had
    // already buffered.
    QFile standardInput;
    for (const QString& path : paths) {
        QByteArray line;
        if (path == QLatin1String("-")) {
            if (!standardInput.isOpen() && !standardInput.open(stdin, QIODevice::ReadOnly)) {
                return std::nullopt;
            }
            line = standardInput.readLine();
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                qCCritical(lcModeRunner) << "Failed to read the key password file" << path;
                return std::nullopt;
            }
            line = file.readLine();
        }
        // Takes off the line end alone, so "abc \r\n" gives "abc " with its space kept as part of
        // the password.
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        passwords.append(QString::fromUtf8(line));
    }
    return passwords;
}

void runSignMode(RunContext context, const SignArguments& arguments)
{
    context.logger.setLogFileOwnerToCurrentUser();
    QFile document(arguments.documentPath);
    // Opened for writing as well, although it is only read here: a document without write
    // permission fails now, before passwords are read and a signature is made.
    if (!document.open(QIODevice::ReadWrite)) {
        endRun(1);
        return;
    }
    const QByteArray data = document.readAll();
    document.close();

    QStringList passwords = arguments.passwords;
    if (!arguments.passwordFiles.isEmpty()) {
        const auto read = readPasswordFiles(arguments.passwordFiles);
        if (!read) {
            endRun(1);
            return;
        }
        // Password files replace the command line's passwords; the two lists are not merged.
        passwords = *read;
    } else {
        qCWarning(lcModeRunner) << "Key passwords on the command line can be read by other users of the machine;"
                                << "use --private-key-password-file";
    }

    const SignatureGenerator generator(arguments.keyringPath);
    const auto signedDocument = UpdateInfoProcessorImpl::signUpdateInfo(
        data, generator, arguments.keyIds, passwords, arguments.expirationSeconds);
    if (!signedDocument) {
        endRun(1);
        return;
    }
    // Replaced as a whole: a failed write leaves the document as it was.
    QSaveFile output(arguments.documentPath);
    // A short write counts as a failure and skips commit(), and QSaveFile then discards its
    // temporary file.
    const bool written = output.open(QIODevice::WriteOnly) && output.write(*signedDocument) == signedDocument->size()
        && output.commit();
    endRun(written ? 0 : 1);
}

// Only a regular file of a document's size: a device or a pipe could feed it without end.
std::optional<QByteArray> readDocumentFile(const QString& path)
{
    QFile document(path);
    if (!QFileInfo(path).isFile() || !document.open(QIODevice::ReadOnly)) {
        qCCritical(lcModeRunner) << "Cannot read the document, a regular file expected:" << path;
        return std::nullopt;
    }
    // One byte more than the limit is asked for, which tells a file of exactly the limit
    // (accepted) from a larger one (refused) without reading the rest of it.
    const QByteArray data = document.read(DownloadPolicy::MaximumUpdateInfoSize + 1);
    if (data.size() > DownloadPolicy::MaximumUpdateInfoSize) {
        qCCritical(lcModeRunner) << "The document is larger than" << DownloadPolicy::MaximumUpdateInfoSize << "bytes";
        return std::nullopt;
    }
    return data;
}

// Works without the context: the key comes from updateSigningPublicKey() directly, so no
// configuration file has to be readable. Exit code 0 means that the signature holds, 1 covers both
// a bad signature and an unreadable document.
void runVerifyMode(RunContext, const VerifyArguments& arguments)
{
    const std::optional<QByteArray> data = readDocumentFile(arguments.documentPath);
    if (!data) {
        endRun(1);
        return;
    }
    const SignatureVerifier verifier(updateSigningPublicKey());
    endRun(UpdateInfoProcessorImpl::verifyUpdateInfoSignature(*data, verifier) ? 0 : 1);
}

} // namespace

QByteArray updateJsonLine(const UpdateInfoProcessor::Update& update)
{
    // QJsonObject sorts its keys, so the output order does not depend on the order here. An
    // invalid changelog address is written as an empty string, which keeps the key present for
    // readers.
    const QJsonObject object {
        { QStringLiteral("changelogUrl"), update.changelogUrl.isValid() ? update.changelogUrl.toString() : QString() },
        { QStringLiteral("downloadSize"), update.downloadSize },
        { QStringLiteral("forced"), update.forced },
        { QStringLiteral("type"), update.type },
        { QStringLiteral("version"), update.version },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

void postModeRunner(QApplication& application, RunContext context, const ModeArguments& arguments)
{
    // The lambda copies the context, but its references still point to the caller's objects, which
    // must live until the event loop has ended.
    QMetaObject::invokeMethod(
        &application,
        [context, arguments] {
            std::visit(
                [&context](const auto& record) {
                    using T = std::decay_t<decltype(record)>;
                    // Each branch is compiled for its own argument type only, which is why the
                    // chain needs if constexpr. The final else takes whatever type is left, so a
                    // new mode needs its own branch before it.
                    if constexpr (std::is_same_v<T, CheckArguments>) {
                        runCheckMode(context, record);
                    } else if constexpr (std::is_same_v<T, Stage1Arguments>) {
                        runStage1Mode(context, record);
                    } else if constexpr (std::is_same_v<T, Stage2Arguments>) {
                        runStage2Mode(context, record);
                    } else if constexpr (std::is_same_v<T, SignArguments>) {
                        runSignMode(context, record);
                    } else {
                        runVerifyMode(context, record);
                    }
                },
                arguments);
        },
        Qt::QueuedConnection);
}
