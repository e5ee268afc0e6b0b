/*
 * Creates the long-lived services of the console in the order they depend on each other and
 * carries the primary instance from launch to its first page. The init steps fill members of the
 * context and pass pointers from earlier steps to later ones, so the settings come first.
 * connectToRunningInstance() then either sends the launch request to a console that already runs,
 * or calls start(), which makes the remaining services, the window and the session manager. Two
 * process-wide flags record whether the data folder was fresh and whether the runtime was
 * initialized.
 */
#include "app/applicationservices.h"

#include "app/datafolderwatch.h"
#include "app/startupchecks.h"
#include "channel/sessionmanager.h"
#include "core/appsettings.h"
#include "core/datadirectory.h"
#include "core/environment.h"
#include "core/ipcapicontroller.h"
#include "core/ipcclient.h"
#include "core/ipcserver.h"
#include "core/languagecontroller.h"
#include "core/logging.h"
#include "core/platformutils.h"
#include "core/proxycredentialsbroker.h"
#include "core/updater.h"
#include "core/utils.h"
#include "keyboard/keyboardclient.h"
#include "login/credentialstorage.h"
#include "login/permissioncontroller.h"
#include "login/proxyauthenticator.h"
#include "mainwindow/mainwindow.h"

#include "runtime/jqvruntime.h"
#include "telemetry/collector.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/settingsdialog.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUuid>

// Raised by migrateOldAppData() when the current folder is empty and nothing is left to copy,
// including when an earlier migration is already marked. initSettings() reads it straight
// afterwards.
bool freshDataFolder = false;
bool runtimeInitialized = false;

ApplicationServices::ApplicationServices() = default;
// The destructor body runs before any member is destroyed, so the services are still alive while
// the window goes. If the window has already deleted itself, the QPointer is null and the delete
// does nothing.
ApplicationServices::~ApplicationServices()
{
    // The window uses most services below; it must not outlive them.
    delete mainWindow.data();
}

// Fills dataPath and settings, which most later steps read.
void ApplicationServices::initSettings()
{
    // Migration comes before anything writes into the folder. A settings.ini created first would
    // make the folder look in use, and the old data would not be copied.
    migrateOldAppData();
    dataPath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    qDebug() << "Application data path:" << dataPath;
    createDataDirectory(dataPath);
    settings = std::make_unique<AppSettings>(dataPath + QStringLiteral("/settings.ini"));
    // A fresh folder has no copied settings to supply an installation id, so the updater's ini is
    // asked for one. An empty answer leaves the setting alone, and initInstallationId() can still
    // create an id.
    if (freshDataFolder) {
        const QString id = installationIdFromUpdaterIni();
        if (!id.isEmpty())
            settings->installationId.setValue(id);
    }
}

// Reads dataPath and the settings, so initSettings() must have run before it.
void ApplicationServices::initTelemetry()
{
    telemetryCollector = std::make_unique<Telemetry::Collector>(dataPath, settings->runPerformanceDiagnostics.value());
}

void ApplicationServices::initLanguage()
{
    languageController = std::make_unique<LanguageController>(settings.get());
}

void ApplicationServices::initTheme()
{
    themeController = std::make_unique<ThemeController>(*settings);
    qDebug() << "Using Pellar theme as default";
    themeController->setBaseTheme(pellarBaseTheme);
    themeController->addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
}

void ApplicationServices::initInstallationId()
{
    const QUuid id = QUuid::fromString(settings->installationId.value());
    // Text that is no UUID parses to a null id and is replaced. So is a UUID whose version or
    // variant bits are not standard: one made only of the digit 1 is not null, yet its version is
    // unknown. A valid id is kept, so it stays the same from start to start.
    if (!id.isNull() && id.version() != QUuid::VerUnknown)
        return;
    settings->installationId.setValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Passes the two controllers as they are at this moment, null included. Run initLanguage() and
// initTheme() first, because the fallbacks in start() come too late for a factory that already
// exists.
void ApplicationServices::initDialogFactory()
{
    dialogFactory = std::make_unique<DialogFactory>(languageController.get(), themeController.get());
}

void ApplicationServices::initProxyAuthentication()
{
    credentialStorage = std::make_unique<CredentialStorage>();
    auto broker = std::make_shared<ProxyAuthenticator>(credentialStorage.get(), dialogFactory.get(), nullptr);
    // The stored credentials are loaded before the broker is put into proxyAuthenticator, so
    // whoever takes the broker from the member gets it with loading already attempted.
    broker->loadStoredCredentials();
    proxyAuthenticator = std::move(broker);
}

void ApplicationServices::initUpdater()
{
    // Makes a repeated call harmless: start() calls this step whether or not main did, and a
    // second updater would replace the one already handed out.
    if (updater)
        return;
    updater = std::make_unique<Updater>();
    // The console must be gone before the installer replaces its files: ending the event loop runs
    // main's ordinary shut-down.
    QObject::connect(
        updater.get(), &Updater::readyToUpdate, updater.get(),
        [this] {
            qDebug() << "Doing graceful shutdown before installing update";
            // Closing the window without its question avoids a prompt that could hold up the
            // installation. Before a window exists, the quit is queued, because a direct quit has
            // no effect until the event loop runs.
            if (mainWindow)
                mainWindow->closeWithoutConfirmation();
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

namespace {

// The site and the launch URL must lie on the console's own domains.
bool siteUrlsAllowed(const QUrl& stickyUrl, const QString& site)
{
    // An invalid sticky URL means that none was given and is not refused. A valid one on a foreign
    // host stops the start even when the configured site itself is allowed.
    const bool stickyUrlRefused = stickyUrl.isValid() && !Utils::isAllowedHost(stickyUrl);
    if (!stickyUrlRefused && Utils::isAllowedHost(QUrl(site, QUrl::TolerantMode)))
        return true;
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
        QCoreApplication::translate("ApplicationServices", "Invalid site URL detected, please check your settings."),
        QMessageBox::Ok);
    return false;
}

} // namespace

void initRuntime()
{
    // Only a successful initialization raises the flag, so a call after a failed one tries again,
    // while a call after a success is turned away.
    if (runtimeInitialized) {
        qWarning() << "Trying to re-initialize JQV Runtime, which is not allowed";
        return;
    }
    qDebug() << "Initializing JQV Runtime";
    uint32_t version[4] = {};
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    if (parts.size() == 4) {
        for (int i = 0; i < 4; ++i)
            version[i] = parts[i].toUInt(nullptr, 10);
    }
    runtimeInitialized
        = JQVRuntimeInit(u"Wendrel", u"Wendrel", u"WZR", version[0], version[1], version[2], version[3], false);
    if (!runtimeInitialized)
        qCritical() << "Failed to initialize JQV Runtime";
}

// Returns false only when a URL is refused. The runtime is initialized by then, so a caller that
// gets false still has to look at runtimeInitialized when it cleans up.
bool ApplicationServices::start()
{
    initRuntime();
    loadApplicationFonts();
    if (!siteUrlsAllowed(stickyUrl, settings->site.value()))
        return false;
    // Only a console that really starts begins a telemetry run (and applies the retention).
    if (!telemetryCollector)
        initTelemetry();
    using namespace std::chrono_literals;
    // The first look at the disks happens inside start(), before the window exists; the timer then
    // repeats it every 60 seconds.
    dataFolderWatch = std::make_unique<DataFolderWatch>(
        QStringList { dataPath, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) }, 60s);
    dataFolderWatch->start();
    initUpdater();

    const bool pythonApiEnabled = settings->enablePythonApi.value();
    qInfo().noquote() << "The python API is" << (pythonApiEnabled ? "enabled" : "disabled");
    ipcServer = std::make_unique<IpcServer>(nullptr, pythonApiEnabled);
    ipcApiController = std::make_unique<IpcApiController>(QPointer<IpcServer>(ipcServer.get()), nullptr);
    // A server that cannot listen does not stop the console. A later launch that then fails to
    // connect starts a console of its own, as connectToRunningInstance() does on any connection
    // error.
    if (!ipcServer->start())
        qWarning() << "Cannot start IPC server, error:" << ipcServer->serverError();
    keyboardClient = std::make_unique<KeyboardClient>();
    // The settings dialogs are themed and translated; a context started without those services
    // gets them here rather than a dialog without them.
    if (!languageController)
        initLanguage();
    if (!themeController)
        initTheme();
    developerSettingsDialog = std::make_unique<DeveloperSettingsDialog>(settings.get(), nullptr);
    settingsDialog = std::make_unique<SettingsDialog>(settings.get(), *themeController, *languageController, nullptr);
    permissionController = std::make_unique<PermissionController>();

    // Everything passed here is a plain pointer that the context keeps owning. The proxy broker
    // and the dialog factory have no fallback in start(), so they arrive as null when their init
    // steps were not run.
    mainWindow = new MainWindow(keyboardClient.get(), settings.get(), developerSettingsDialog.get(),
        settingsDialog.get(), ipcServer.get(), ipcApiController.get(), permissionController.get(), updater.get(),
        proxyAuthenticator.get(), themeController.get(), languageController.get(), dialogFactory.get());
    mainWindow->setTelemetryCollector(telemetryCollector.get());
    // The factory is made before there is a window, so its dialogs can get this default parent
    // only now.
    if (dialogFactory)
        dialogFactory->setDefaultParent(mainWindow);
    // Takes the window's pointer, so it follows the window, and openStartPage() dereferences it,
    // so it must exist before that call.
    sessionManager
        = std::make_unique<SessionManager>(settings.get(), mainWindow.data(), ipcApiController.get(), nullptr);
    mainWindow->show();
    openStartPage();
    mainWindow->startSignIn();

    qInfo() << Logging::Attributes {
        { Logging::Attr::ApplicationEvent, Logging::Attr::Started },
        { Logging::Attr::InstallationType, installationTypeName(installationType()) },
        { Logging::Attr::OsVersion, QString::fromLatin1(Utils::Platform::osVersion()) },
        { Logging::Attr::ApplicationVersion, QCoreApplication::applicationVersion() },
        { Logging::Attr::Architecture, QStringLiteral("x64") },
        { Logging::Attr::GraphicsApi, graphicsApiName() },
    };
    return true;
}

void ApplicationServices::openStartPage()
{
    // start() has already stopped on a valid URL with a foreign host. A URL that fails the launch
    // check here costs only the requested page: the console still opens, on its home page.
    if (!stickyUrl.isValid()) {
        sessionManager->openHomePage();
    } else if (!SessionManager::isAllowedLaunchUrl(stickyUrl)) {
        // Checked as a forwarded launch URL is: a launch scheme or https, on an allowed host.
        qWarning() << "received forbidden sticky launch URL";
        sessionManager->openHomePage();
    } else {
        sessionManager->createWithUrl(stickyUrl, false);
    }
}

namespace {

void startPrimaryInstance(ApplicationServices& services)
{
    // This start is the console: its log takes one of the kept places.
    Logging::pruneLogFolder();
    // A refused start has already shown its message box, so the process ends with code 0, and the
    // exit code does not tell a refusal from a normal end.
    if (!services.start())
        QCoreApplication::exit(0);
}

void queueQuit()
{
    // Queued so that the caller returns first, and so that the quit also works when it is
    // requested before the event loop runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

// The command line went to the running console: this start's few lines stay apart from the consoles'
// logs.
void endHandOver()
{
    Logging::keepLogFileApart();
    queueQuit();
}

// The registration pages open in the user's browser: only on the console's own site.
void openSitePage(const QString& site, const QString& path)
{
    const QUrl page(site + path, QUrl::TolerantMode);
    qDebug() << "Sticky URL:" << Utils::sanitizeUrlForLog(page).toDisplayString();
    // Plain http passes in developer mode only, and the host must be allowed in either case. A
    // site stored without a scheme gives a page without one and is not opened.
    const bool secure
        = page.scheme() == QLatin1String("https") || (page.scheme() == QLatin1String("http") && isDeveloperMode());
    if (!secure || !Utils::isAllowedHost(page)) {
        qWarning() << "Not opening a page outside the console site";
        return;
    }
    QDesktopServices::openUrl(page);
}

} // namespace

// Usually returns before the outcome is known, because the client's signals decide it later in the
// event loop. The handlers hold the context by reference, so it must outlive that loop. The client
// belongs to the application object and is freed with it.
void connectToRunningInstance(ApplicationServices& services)
{
    auto* client = new IpcClient(QCoreApplication::instance());
    qInfo() << "Starting";
    // Only the first outcome counts: the running console closing the connection after a hand-over
    // must not start this instance as well.
    QObject::connect(client, &IpcClient::connected, client, [&services, client] {
        // Drops all connections made to the client's signals, the error handler's included, before
        // the hand-over starts.
        client->disconnect();
        handOverToRunningInstance(services, client);
    });
    QObject::connect(client, &IpcClient::error, client, [&services, client](QLocalSocket::LocalSocketError error) {
        client->disconnect();
        qDebug() << "IPC client error:" << error;
        startPrimaryInstance(services);
    });
    // An immediate failure is handled here, with the signals cut first, so that an error signal
    // arriving later cannot call startPrimaryInstance() a second time.
    if (!client->connectToServer()) {
        client->disconnect();
        qWarning() << "Cannot connect to the other instance, doing normal startup";
        startPrimaryInstance(services);
    }
}

void handOverToRunningInstance(ApplicationServices& services, IpcClient* client)
{
    qDebug() << "Connected to IPC server";
    const IpcClient::SendOptions options{100, false};
    // A launch URL must not get lost: when sending it fails, this process becomes the console and
    // opens the URL itself, since it is still in the context. A plain activation carries nothing
    // to lose, so this process exits even if that send fails.
    if (services.stickyUrl.isValid()) {
        qDebug() << "Sending sticky URL to the other instance";
        if (client->send(IpcProtocol::StickyLaunch{services.stickyUrl}, options)) {
            qDebug() << "Sticky URL has been sent, exiting";
            endHandOver();
        } else {
            qWarning() << "Cannot send sticky launch packet to the other instance, doing normal startup";
            startPrimaryInstance(services);
        }
        return;
    }
    if (!client->send(IpcProtocol::Activation{}, options))
        qWarning() << "Activation request can't be sent to the other instance";
    qDebug() << "Exiting";
    endHandOver();
}

// Touches no cookie itself; it only asks for the page. openSitePage() logs and drops an address it
// refuses, so the caller gets no result.
void ApplicationServices::runRegistrationFlow()
{
    qDebug() << "Adding sticky cookie to the default browser";
    openSitePage(settings->site.value(), QStringLiteral("/ridivav-zeruvev/finish-installation"));
}

void ApplicationServices::runUnregistrationFlow()
{
    qDebug() << "Removing sticky cookie from the default browser";
    openSitePage(settings->site.value(), QStringLiteral("/ridivav-zeruvev/uninstalled"));
}

int registerCompiledInFonts()
{
    int registered = 0;
    QDirIterator it(QStringLiteral(":/fonts"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive))
            continue;
        // Qt returns -1 for a file it cannot use. Such a file is logged and left out of the count,
        // and the loop goes on with the others.
        if (QFontDatabase::addApplicationFont(path) == -1)
            qWarning() << "Cannot load font:" << path;
        else
            ++registered;
    }
    return registered;
}

void loadApplicationFonts()
{
    // Registering a file parses it whole; the system's copy of the family costs nothing more
    // than the font list that the first text needs anyway.
    if (QFontDatabase::hasFamily(QStringLiteral("Lato")))
        qDebug() << "Using the system's Lato fonts";
    else
        registerCompiledInFonts();
    qDebug() << "Default font size:" << 8 << "pt";
    // Changes only the size of a copy of the current font, so the family stays as it was.
    // Registering Lato above makes it available but does not select it. start() does this before
    // it creates the dialogs and the window.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    qDebug().nospace().noquote() << "Application font: " << font.family() << ", size: " << font.pointSize();
}

QString graphicsApiName()
{
    // An unset variable reads as an empty array, which the overload below maps to OpenGL.
    return graphicsApiName(qgetenv("QSG_RHI_BACKEND"));
}

// As Qt Quick's scene graph names its interface before any window exists: the one that
// QSG_RHI_BACKEND asks for, else the platform's default, OpenGL. Asking Qt Quick itself would
// load it into every start for this one name.
QString graphicsApiName(const QByteArray& requestedBackend)
{
    // The comparison is exact, including case: "d3d" and "d3d11" both give Direct3D11, but
    // "Vulkan" with a capital matches nothing here and is reported as OpenGL.
    if (requestedBackend == "vulkan")
        return QStringLiteral("Vulkan");
    if (requestedBackend == "null")
        return QStringLiteral("Null");
    if (requestedBackend == "d3d11" || requestedBackend == "d3d")
        return QStringLiteral("Direct3D11");
    if (requestedBackend == "metal")
        return QStringLiteral("Metal");
    return QStringLiteral("OpenGL");
}
