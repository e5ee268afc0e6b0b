#include "app/applicationservices.h"
#include "app/cliactioncontroller.h"
#include "app/crashhandlersetup.h"
#include "app/dllloadfilter.h"
#include "app/startupchecks.h"
#include "core/appsettings.h"
#include "core/commandline.h"
#include "core/environment.h"
#include "core/logging.h"
#include "core/platformutils.h"
#include "core/remotelogger.h"
#include "core/winutils.h"
#include "keyboard/keyboardclient.h"
#include "mainwindow/mainwindow.h"

#include "platform/displayserver.h"
#include "platform/processhardening.h"
#include "platform/terminationsignals.h"
#include "runtime/jqvruntime.h"
#include "telemetry/collector.h"
#include "webconsole/engineswitches.h"

#include "buildconfig.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Before main: no library may be loaded unfiltered.
[[maybe_unused]] const bool dllLoadFilterInstalled = (DllLoadFilter::installDllLoadFilter(), true);

const char kAutomationModeSwitch[] = "--automation-mode";

bool hasAutomationModeSwitch(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], kAutomationModeSwitch) == 0)
            return true;
    }
    return false;
}

// Automation mode opens the embedded browser's remote-debugging port. It is a developer tool:
// honoured only in developer mode, and then reachable from this machine only.
bool enterAutomationMode(int argc, char** argv)
{
    if (!hasAutomationModeSwitch(argc, argv))
        return false;
    if (!isDeveloperMode()) {
        qWarning() << "Ignoring" << kAutomationModeSwitch << "outside developer mode";
        return false;
    }
    EngineSwitches::add({QByteArrayLiteral("--remote-debugging-port=9222"),
        QByteArrayLiteral("--remote-debugging-address=127.0.0.1"),
        QByteArrayLiteral("--remote-allow-origins=http://127.0.0.1:9222,http://localhost:9222")});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Platform::hardenLibrarySearchPath();
    OPENSSL_init_crypto(
        OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    qInstallMessageHandler(Logging::messageHandler);
    qputenv("QSG_INFO", "1");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    // Without a window system Qt would abort the process; say so and end like other X programs.
    if (!Platform::displayServerReachable(argc, argv)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(
            stderr, "halvard: cannot open display%s%s\n", display && *display ? " " : "", display ? display : "");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const bool automationMode = enterAutomationMode(argc, argv);
    const QString applicationName
        = automationMode ? QStringLiteral("Chrome") : QStringLiteral("Vantorel Pellar Ridivav Zeruvev");
    QApplication::setOrganizationName(QStringLiteral("Tessaly"));
    QApplication::setApplicationName(applicationName);
    QApplication::setApplicationDisplayName(applicationName);
    QApplication::setApplicationVersion(automationMode ? QStringLiteral("122.0.6261.128")
                                                       : QStringLiteral(HALVARD_VERSION_STRING));

    ApplicationServices services;
    // The telemetry collector comes with the deferred start-up: a start that only hands its command
    // line to the running console must not write to, or wait on, the shared telemetry database.
    services.initSettings();
    // Before the engine starts, which the first profile or page does; they join developer mode's. The
    // Site's isolation is the one it has at start: a Site changed later has it from the next start.
    EngineSwitches::add(EngineSwitches::console(QUrl(services.settings->site.value())));
    services.initLanguage();
    services.initTheme();
    services.initDialogFactory();
    services.initProxyAuthentication();
    services.initInstallationId();
    services.logFilePath = Logging::initLogFile(services.dataPath, services.settings.get());
    Logging::initRemoteLogger(services.dataPath, services.settings.get(), services.proxyAuthenticator.get());

    qDebug() << "Cleanup status: " << services.settings->cleanupStatus.value();
    checkGpuBugList();
    qDebug() << "Application arguments:" << argumentsForLog(QApplication::arguments());
    qInfo().noquote() << "Application version:" << QApplication::applicationVersion();
    qInfo() << "Application Installation ID:" << services.settings->installationId.value();
    qInfo() << "Correlation ID of the current instance:" << correlationId();
    for (const VideoControllerInfo& controller : obtainVideoControllerInfo())
        qDebug() << Logging::displayInfo(controller);

    // A termination request closes the console as its window's close does, so that the shut-down
    // runs its course; before the window exists it only ends the event loop.
    Platform::installTerminationHandler([&services] {
        if (services.mainWindow)
            services.mainWindow->closeWithoutConfirmation();
        else
            QCoreApplication::quit();
    });

    const CommandLineOptions options = parseCommandLine(QApplication::arguments());
    services.stickyUrl = options.url;
    services.registerRequested = options.registerRequested;
    services.unregisterRequested = options.unregisterRequested;
    services.action = options.action;
    services.actionArgs = options.actionArgs;

    CliActionController cliActionController;
    switch (cliActionController.run(services.action, services.actionArgs)) {
    case CliActionController::InvalidAction: return 1;
    case CliActionController::ActionQueued:
        // An action start never becomes the console: it only hands the action over.
        Logging::keepLogFileApart();
        return QApplication::exec();
    default: break;
    }

    const QString logFileName = QFileInfo(services.logFilePath).fileName();
    setUpCrashHandler(services.dataPath, {{logFileName.toStdString(), services.logFilePath.toStdString()}},
                      *services.settings);
    // The log's signal handlers run before the crash handler's dump, which attaches the log file.
    Logging::installFatalSignalHandlers();

    if (services.unregisterRequested) {
        qDebug() << "Executing the unregistration flow, the application will exit after";
        Utils::Platform::unregisterUrlHandler();
        services.runUnregistrationFlow();
        return 0;
    }
    // On every start, so that an installation in another folder takes the handler over.
    if (!Utils::Platform::isUrlHandlerRegistered())
        Utils::Platform::registerUrlHandler();
    if (services.registerRequested) {
        qDebug() << "Executing the registration flow, the application will exit after";
        services.runRegistrationFlow();
        return 0;
    }

    if (!checkResourcesOnFileSystem()) {
        switch (askForRepair()) {
        case 0:
            startRepair(QCoreApplication::applicationDirPath(), QStringLiteral(HALVARD_REPAIR_INSTALLER));
            return 0;
        case 1: return 0;
        default: break;
        }
    }

    QMetaObject::invokeMethod(&app, [&services] { connectToRunningInstance(services); }, Qt::QueuedConnection);
    const int result = QApplication::exec();
    qDebug() << "Application finished, result:" << result;
    // The collector's worker lives until the services go: a round it started must not outlast the
    // application's last words.
    if (services.telemetryCollector)
        services.telemetryCollector->stopCollecting();
    if (services.keyboardClient)
        services.keyboardClient->unloadKeyboardHook();
    qInfo() << "Exiting";
    if (runtimeInitialized) {
        qDebug() << "Cleaning-up JQV Runtime";
        JQVRuntimeShutdown();
    }
    return result;
}
