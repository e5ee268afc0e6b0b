#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class AppSettings;
class DialogFactory;
class ICredentialStorage;
class DataFolderWatch;
class DeveloperSettingsDialog;
class IProxyCredentialsBroker;
class IpcApiController;
class IpcClient;
class IpcServer;
class KeyboardClient;
class LanguageController;
class MainWindow;
class PermissionController;
class SessionManager;
class SettingsDialog;
class ThemeController;
class Updater;
namespace Telemetry {
class Collector;
}

// The application context: built empty on the stack of main, filled by the creation steps, and
// destroyed when main returns. Members are destroyed in reverse declaration order, which is the
// shut-down order the services rely on (the proxy broker first, the telemetry collector,
// whose worker thread every other service may still post to, last): keep the declaration order.
struct ApplicationServices
{
    ApplicationServices();
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;

    void initSettings();
    // Run by start(): only the primary instance opens the telemetry database.
    void initTelemetry();
    void initLanguage();
    void initTheme();
    void initInstallationId();
    void initDialogFactory();
    // Before the remote logger, which registers with the broker.
    void initProxyAuthentication();
    void initUpdater();

    // The deferred start-up of the primary instance; false when it refused to start.
    bool start();
    // The launch URL when the console may open it, otherwise the home page.
    void openStartPage();

    // Open a page of the console site in the default browser after (un)registering the URL handler.
    void runRegistrationFlow();
    void runUnregistrationFlow();

    QUrl stickyUrl;
    bool registerRequested = false;
    bool unregisterRequested = false;
    QString action;
    QString actionArgs;
    QString dataPath;
    QString logFilePath;
    std::unique_ptr<Telemetry::Collector> telemetryCollector;
    // Tells the user once when the data folder or the web profile runs out of room.
    std::unique_ptr<DataFolderWatch> dataFolderWatch;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<IpcServer> ipcServer;
    std::unique_ptr<IpcApiController> ipcApiController;
    std::unique_ptr<KeyboardClient> keyboardClient;
    std::unique_ptr<DeveloperSettingsDialog> developerSettingsDialog;
    std::unique_ptr<SettingsDialog> settingsDialog;
    std::unique_ptr<PermissionController> permissionController;
    std::unique_ptr<SessionManager> sessionManager;
    // The window deletes itself when it closes; one still open when the context ends goes first.
    QPointer<MainWindow> mainWindow;
    std::unique_ptr<ThemeController> themeController;
    std::unique_ptr<LanguageController> languageController;
    // The broker goes before the factory and the storage it uses; handles that outlive it go inert.
    std::unique_ptr<ICredentialStorage> credentialStorage;
    std::unique_ptr<DialogFactory> dialogFactory;
    // Shared: the network clients keep it as long as they live. Null until a broker exists.
    std::shared_ptr<IProxyCredentialsBroker> proxyAuthenticator;
};

// Process-wide flags of the start-up.
extern bool freshDataFolder;
extern bool runtimeInitialized;

// The single-instance check: hands the launch request to a running console, or starts this one.
void connectToRunningInstance(ApplicationServices& services);
void handOverToRunningInstance(ApplicationServices& services, IpcClient* client);

// Starts the JQV runtime once; the result decides the runtime clean-up at exit.
void initRuntime();
// The system's Lato fonts when it has them, else the compiled-in ones; then the application font.
void loadApplicationFonts();
// Registers the compiled-in font files; returns how many were taken.
int registerCompiledInFonts();
QString graphicsApiName();
// The graphics interface for a value of QSG_RHI_BACKEND.
QString graphicsApiName(const QByteArray& requestedBackend);
