/*
 * Builds the console's main window, joins the services it is given to one another by signals, and
 * takes all of it down again in a fixed order. The constructor makes the web profile first, then
 * the objects that need it, then the layout, and then runs the setup steps that connect signals.
 * Closing takes two passes: closeEvent refuses the first close and starts the shutdown state
 * machine, whose finished signal closes the window again, this time accepted. The accepted close
 * deletes the window, and the destructor brings about the end of the event loop. Download events
 * end as notices that share one subject per download.
 */
#include "mainwindow/mainwindow.h"

#include "core/appsettings.h"
#include "core/ipcapicontroller.h"
#include "core/ipcserver.h"
#include "core/iupdater.h"
#include "core/languagecontroller.h"
#include "core/logattributes.h"
#include "core/remotelogger.h"
#include "core/updatehelper.h"
#include "keyboard/keyboardclient.h"
#include "login/loginorchestrator.h"
#include "login/permissioncontroller.h"
#include "mainwindow/noticepresenter.h"
#include "menus/menucontrollerhub.h"
#include "menus/shutdownstatemachine.h"
#include "menus/systemmenucontroller.h"
#include "menus/systemtraymenucontroller.h"
#include "menus/taskbarjumplistcontroller.h"
#include "theme/themecontroller.h"
#include "theme/themekey.h"
#include "webconsole/betadownloadsmenucontroller.h"
#include "webconsole/downloadcontroller.h"
#include "webconsole/downloaditemmodel.h"
#include "webconsole/downloadopener.h"
#include "webconsole/repaircontroller.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/customwindowchrome.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/noticebar.h"
#include "widgets/pellaraboutdialog.h"
#include "widgets/settingsdialog.h"
#include "widgets/windowheaderwidget.h"
#include "widgets/windowsizer.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcMainWindow, "MainWindow", QtDebugMsg)

MainWindow::MainWindow(QPointer<KeyboardClient> keyboardClient, QPointer<AppSettings> appSettings,
    QPointer<DeveloperSettingsDialog> developerSettingsDialog, QPointer<SettingsDialog> settingsDialog,
    QPointer<IpcServer> ipcServer, QPointer<IpcApiController> ipcApiController,
    QPointer<PermissionController> permissionController, IUpdater* updater,
    IProxyCredentialsBroker* proxyAuthenticator, ThemeController* themeController,
    LanguageController* languageController, IDialogFactory* dialogFactory)
    : QMainWindow(nullptr)
    , ThemedObject(*themeController)
    , LocalizedObject(languageController)
    , m_clientAreaContainer(new QWidget(this))
    , m_aboutDialog(new PellarAboutDialog(*themeController, *languageController, this))
    , m_keyboardClient(std::move(keyboardClient))
    , m_appSettings(std::move(appSettings))
    , m_developerSettingsDialog(std::move(developerSettingsDialog))
    , m_settingsDialog(std::move(settingsDialog))
    , m_ipcServer(std::move(ipcServer))
    , m_ipcApiController(std::move(ipcApiController))
    , m_permissionController(std::move(permissionController))
    , m_dialogFactory(dialogFactory)
    , m_windowSizer(new WindowSizer(this))
    , m_trayIcon(new QSystemTrayIcon(this))
    , m_trayMenu(new QMenu())
    , m_zeruvevArea(new QWidget(this))
    , m_shutdownStateMachine(new ShutdownStateMachine(this))
    , m_updateHelper(new UpdateHelper(m_appSettings.data(), updater, proxyAuthenticator, this))
    , m_windowChrome(new CustomWindowChrome(*themeController, *languageController, this))
    , m_proxyAuthenticator(proxyAuthenticator)
    , m_menuHub(new MenuControllerHub(this))
    , m_systemMenu(new QMenu(this))
    , m_systemMenuController(
          new SystemMenuController(m_systemMenu, m_permissionController, themeController, languageController, 1))
    , m_jumpListController(new TaskBarJumpListController(languageController, this))
    , m_trayMenuController(new SystemTrayMenuController(languageController, m_trayMenu))
    , m_downloadController(new DownloadController(this))
    , m_resizeDebounceTimer(new QTimer(this))
{
    // The bar comes before the presenter, which is given both the tray icon and the bar as the
    // places a notice can appear.
    m_noticeBar = new NoticeBar(*themeController, languageController, m_clientAreaContainer);
    m_noticePresenter = new NoticePresenter(m_trayIcon, m_noticeBar, this);
    // The downloads menu belongs to the system menu controller, which the initializer list has
    // already made.
    m_downloadsMenuController = std::make_unique<BetaDownloadsMenuController>(
        m_downloadController, m_systemMenuController->downloadsMenu(), languageController);
    // The profile must exist before the repair controller is made: that constructor takes the
    // pointer's present value, and m_webProfile is null until this call.
    createDefaultWebProfile();
    m_webWindowRegistry = new WebWindowRegistry(this);
    m_repairController = new RepairController(this, m_appSettings.data(), m_webProfile, m_dialogFactory, this);
    // Made before the setup steps below, because setupRepairController connects a signal to it.
    m_loginOrchestrator = new LoginOrchestrator(m_appSettings.data(), m_proxyAuthenticator, this);

    // screenAdded reports screens that appear from now on, so the loop below passes the ones
    // already present through the same handler.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &MainWindow::onScreenAdded);
    for (QScreen* screen : QGuiApplication::screens())
        onScreenAdded(screen);

    setWindowTitle(QGuiApplication::applicationDisplayName());
    // An accepted close deletes the window, so it has to live on the heap, and whoever keeps a
    // pointer to it needs a guarded one.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // The window's closing does not end the event loop by itself. The destructor sees to that,
    // which leaves the remote logger time for its last upload.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Events of the window itself and of the console area both pass through eventFilter, which
    // tells them apart by its watched argument.
    installEventFilter(this);
    m_zeruvevArea->installEventFilter(this);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(1000, 800);
    auto* centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(centralWidget);
    setWindowTitle(QString());
    QMetaObject::connectSlotsByName(this);

    auto* centralLayout = new QVBoxLayout(centralWidget);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralWidget->setObjectName(QStringLiteral("CentralWidget"));
    // setClientAreaWidget works through the container's layout, so this layout has to be installed
    // before the call further down.
    auto* clientAreaLayout = new QVBoxLayout(m_clientAreaContainer);
    clientAreaLayout->setContentsMargins(0, 0, 0, 0);
    clientAreaLayout->setSpacing(0);
    // A notice in the window sits above the console and moves it down, covering none of it.
    clientAreaLayout->addWidget(m_noticeBar);
    m_clientAreaContainer->setObjectName(QStringLiteral("ClientAreaContainer"));
    // The window draws its own header as the first row of the central widget; the client area
    // takes the row below it.
    centralLayout->addWidget(m_windowChrome->headerWidget());
    m_windowChrome->setSystemMenu(m_systemMenu);
    centralLayout->addWidget(m_clientAreaContainer);

    // These steps run once, and some rely on earlier ones: the console area gets its layout before
    // it is placed in the window, and the tray icon and menus exist before anything can raise a
    // notice or trigger an action.
    setupTrayIcon();
    setupZeruvevArea();
    setClientAreaWidget(m_zeruvevArea);
    setupMenuControllers();
    setupActions();
    setupIpcServer();
    setupDownloadController();
    setupShutdownStateMachine();
    setupUpdateHelper();
    if (m_settingsDialog)
        connect(m_settingsDialog, &SettingsDialog::themeChanged, this, &MainWindow::onThemeChanged);
    setupResizeTimer();
    setupRepairController();
    setupWebWindowRegistry();
    setupLoginOrchestrator();
    applyHostKeySetting();
    setupRemoteLogger();
    setupKeyboardForwarding();
}

// Runs after an accepted close, through WA_DeleteOnClose. The order matters: outside requests
// stop, the end of the event loop is arranged, and then the web objects go before their profile.
MainWindow::~MainWindow()
{
    if (lcMainWindow().isInfoEnabled())
        qCInfo(lcMainWindow) << "closing"
                             << Logging::Attributes { { Logging::Attr::ApplicationEvent, Logging::Attr::Closing } };
    // The server is held by a guarded pointer and may already be gone. It is stopped first, so
    // that activation requests do not arrive at a half-destroyed window.
    if (m_ipcServer) {
        m_ipcServer->stop();
        qCDebug(lcMainWindow) << "IPC server stopped";
    }
    // The remote logger's last upload ends the event loop; without one nothing else would.
    if (Logging::RemoteLogger* logger = Logging::remoteLogger())
        logger->requestShutdown();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);

    // No page may outlive the profile it was made with: the console first, then every pop-up
    // window and view of the registry, then the profile.
    QPointer<WebZeruvevWidget> consoleWidget = m_zeruvev ? m_zeruvev->widget : nullptr;
    // The widget's address was saved above because this reset destroys the object that holds it.
    // If the reset also deletes the widget, the guarded pointer turns null and the delete below
    // does nothing; otherwise that delete removes it.
    m_zeruvev.reset();
    delete consoleWidget.data();
    m_webWindowRegistry->closeAll();
    // The profile is a child of the window and would also be deleted with the other children, but
    // only after this body and with no say over the order against the pages. Deleting it here
    // detaches it from the parent, so it is not deleted twice.
    delete m_webProfile;
    m_webProfile = nullptr;
    // The tray menu was made without a parent, and a tray icon does not take ownership of its
    // context menu, so it is deleted by hand.
    delete m_trayMenu;
}

// Keeps a plain pointer and takes no ownership; the collector has to live for as long as the
// window may use it.
void MainWindow::setTelemetryCollector(Telemetry::Collector* collector)
{
    m_telemetryCollector = collector;
}

// A profile with a storage name keeps its data on disk, unlike an unnamed one. With the name
// "Default" the path ends in "/QtWebEngine/Default" under the application's local data folder.
void MainWindow::createDefaultWebProfile()
{
    m_webProfile = new QWebEngineProfile(QStringLiteral("Default"), this);
    const QString storagePath = QStringLiteral("%1/QtWebEngine/%2")
        .arg(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), m_webProfile->storageName());
    // Setting the path rebuilds the profile's preferences and network context, even when it is the
    // path the profile already uses (the engine's default here): set only where that differs.
    if (m_webProfile->persistentStoragePath() != storagePath)
        m_webProfile->setPersistentStoragePath(storagePath);
    QWebEngineSettings* settings = m_webProfile->settings();
    // These are the defaults for pages made with this profile. JavascriptCanPaste has an effect
    // only together with JavascriptCanAccessClipboard, so the two are set as a pair.
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    // Without settings the profile keeps its own default for the language header.
    if (m_appSettings)
        m_webProfile->setHttpAcceptLanguage(m_appSettings->language.value());
}

// Puts one widget in the place below the notice bar. The layout gives the new widget the container
// as its parent.
void MainWindow::setClientAreaWidget(QWidget* widget)
{
    // Taking a widget out of a layout neither hides nor deletes it; a replaced widget stays a
    // child of the container until someone deals with it.
    if (m_clientAreaWidget)
        m_clientAreaContainer->layout()->removeWidget(m_clientAreaWidget);
    m_clientAreaContainer->layout()->addWidget(widget);
    m_clientAreaWidget = widget;
}

void MainWindow::setupTrayIcon()
{
    m_trayIcon->setVisible(true);
    m_trayIcon->setContextMenu(m_trayMenu);
    // A single click arrives with another reason and is ignored here; the context menu is opened
    // by the tray icon itself.
    connect(
        m_trayIcon, &QSystemTrayIcon::activated, m_trayIcon,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                bringToFront();
        },
        Qt::DirectConnection);
}

// The area starts with an empty layout without margins, so a console placed in it fills it to the
// edges.
void MainWindow::setupZeruvevArea()
{
    auto* layout = new QHBoxLayout(m_zeruvevArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MainWindow::setupMenuControllers()
{
    // The hub is given the three controllers before their telemetry scopes are set, so that each
    // scope refers to a controller it already holds.
    m_menuHub->addControllers({ QPointer<AbstractCompoundMenuController>(m_systemMenuController),
        QPointer<AbstractCompoundMenuController>(m_trayMenuController),
        QPointer<AbstractCompoundMenuController>(m_jumpListController) });
    m_menuHub->setTelemetryScope(m_systemMenuController, Logging::Attr::SystemMenu);
    m_menuHub->setTelemetryScope(m_trayMenuController, Logging::Attr::SystemTrayMenu);
    m_menuHub->setTelemetryScope(m_jumpListController, Logging::Attr::QuickMenu);

    using A = IMenuActionController;
    // No console exists yet, as m_zeruvev is still null, so the actions that need a sign-in or a
    // session start out disabled.
    for (A::Action action : { A::SignOut, A::Session_CreateNewSession, A::Session_CreateNewCameraShareSession,
             A::Tools_ShowDashboard, A::Tools_ShowDeviceList, A::ViewUnattendedDevices, A::Tools_Chat,
             A::Tools_DeviceInfo, A::Tools_Notes, A::Session_EndSession, A::Tools_FileBrowser, A::View_ActualSize,
             A::View_ScaleToFit, A::View_ZoomIn, A::View_ZoomOut })
        m_menuHub->setActionEnabled(action, false);
    // These two are hidden as well as disabled, so they leave no greyed-out entry in the menus.
    m_menuHub->setActionVisible(A::Tools_ShowDashboard, false);
    m_menuHub->setActionVisible(A::Tools_ShowDeviceList, false);

    // Where the desktop has no tray (or it went away), the window menu offers what only the tray
    // menu would, as the notices fall back to the window.
    connect(m_systemMenu, &QMenu::aboutToShow, this, [this] {
        // The tray can come and go while the program runs, so the question is asked again each
        // time the menu opens.
        m_systemMenuController->setTrayStandInsShown(!m_noticePresenter->trayAvailable());
    });
    // Sets the state for the time before the menu is first opened.
    m_systemMenuController->setTrayStandInsShown(!m_noticePresenter->trayAvailable());
}

void MainWindow::setupIpcServer()
{
    if (m_ipcServer)
        connect(m_ipcServer, &IpcServer::activationRequested, this, &MainWindow::bringToFront);
}

// The connections are direct, so a handler sees the item in the state it had when the signal was
// sent. onDownloadStarted depends on this when it checks for a refused download.
void MainWindow::setupDownloadController()
{
    connect(m_downloadController, &DownloadController::downloadItemOpened, m_downloadController,
        [this](const QString& path) { onDownloadItemOpened(path); }, Qt::DirectConnection);
    connect(m_downloadController, &DownloadController::downloadStarted, m_downloadController,
        [this](DownloadItemModel* item) { onDownloadStarted(item); }, Qt::DirectConnection);
    connect(m_downloadController, &DownloadController::downloadFinished, m_downloadController,
        [this](DownloadItemModel* item) { onDownloadFinished(item); }, Qt::DirectConnection);
    connect(m_downloadController, &DownloadController::downloadFailed, m_downloadController,
        [this](DownloadItemModel* item) { onDownloadFailed(item); }, Qt::DirectConnection);
}

// Answers the steps of the state machine. A close goes from begin through the confirmation and
// session steps, waits for the update if asked to, and arrives at finished, which closes the
// window for good.
void MainWindow::setupShutdownStateMachine()
{
    connect(
        m_shutdownStateMachine, &ShutdownStateMachine::closeConfirmationRequired, m_shutdownStateMachine,
        [this] {
            // The window puts no question of its own here and confirms at once. The installation
            // is queued, so it starts after the machine's signal has returned; updateDone later
            // reports its end to the machine.
            m_shutdownStateMachine->confirmClose();
            if (m_shutdownStateMachine->shouldWaitForUpdate() && m_updateHelper)
                QMetaObject::invokeMethod(m_updateHelper, &UpdateHelper::installUpdate, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // The window has no work of its own in this step and reports the sessions closed straight
    // away, so the machine does not stay waiting for an answer.
    connect(m_shutdownStateMachine, &ShutdownStateMachine::sessionCloseRequired, m_shutdownStateMachine,
        [this] { m_shutdownStateMachine->sessionsClosed(); }, Qt::DirectConnection);
    connect(
        m_shutdownStateMachine, &ShutdownStateMachine::finished, m_shutdownStateMachine,
        [this] {
            if (m_zeruvev && m_zeruvev->widget) {
                qCDebug(lcMainWindow) << "closing console";
                m_zeruvev->widget->close();
            }
            // If the machine gets here within the begin call of closeEvent, the first close is
            // still being handled and a nested close would have no effect. Queued, the second
            // close comes after that event has returned, and closeEvent then finds the machine
            // finished.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void MainWindow::setupUpdateHelper()
{
    // Both connections stand before the check starts, so a result that comes at once is not lost.
    // This one ends the machine's wait for an update.
    connect(m_updateHelper, &UpdateHelper::updateDone, m_shutdownStateMachine, &ShutdownStateMachine::updateFinished);
    connect(m_updateHelper, &UpdateHelper::immediateUpdateRequested, this, &MainWindow::closeWithoutConfirmation);
    m_updateHelper->checkForUpdates();
}

void MainWindow::setupRepairController()
{
    // A requested reload goes to the home page, not to the address the console happens to show.
    connect(m_repairController, &RepairController::webViewReloadRequested, this, &MainWindow::loadHomePage);
    connect(m_repairController, &RepairController::webViewClearLocalStorageRequested, this,
        &MainWindow::onClearLocalStorageRequested);
    // A hard repair lands signed out: the stored sign-in would sign the technician straight back in.
    connect(m_repairController, &RepairController::storedSignInClearRequested, m_loginOrchestrator,
        &LoginOrchestrator::clearTokens);
}

// Without a console there is no view to reach the page's storage through, and the request is
// dropped.
void MainWindow::onClearLocalStorageRequested()
{
    if (m_zeruvev && m_zeruvev->widget)
        m_zeruvev->widget->view()->clearLocalStorage();
}

void MainWindow::setupWebWindowRegistry()
{
    // The keyboard capture depends on both the focus and the state of the pop-up windows, so a
    // change in either one has it worked out again.
    connect(m_webWindowRegistry, &WebWindowRegistry::windowFocusChanged, this, &MainWindow::updateKeyboardHook);
    connect(m_webWindowRegistry, &WebWindowRegistry::windowStateChanged, this, &MainWindow::updateKeyboardHook);
}

void MainWindow::setupRemoteLogger()
{
    Logging::RemoteLogger* logger = Logging::remoteLogger();
    if (!logger)
        return;
    // The logger is the context object and the lambda captures nothing of the window. The
    // connection therefore outlives the window, as it must: the destructor asks for the logger's
    // shutdown, and the answer may come when the window is gone.
    connect(
        logger, &Logging::RemoteLogger::shutdownFinished, logger,
        [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); },
        Qt::DirectConnection);
}

// Needs both the client and the settings; if either is missing, the client keeps the key it has.
void MainWindow::applyHostKeySetting()
{
    if (m_keyboardClient && m_appSettings)
        m_keyboardClient->setHostKey(m_appSettings->hostKey.value());
}

void MainWindow::onScreenAdded(QScreen* screen)
{
    qCDebug(lcMainWindow).nospace() << "screen added: name=" << screen->name() << ", geometry=" << screen->geometry()
                                    << ", devicePixelRatio=" << screen->devicePixelRatio();
    // Call this once for each screen: the connections are not unique, so a second call would run
    // both handlers twice per change. They end by themselves when the screen object is destroyed.
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &MainWindow::onDpiScaleFactorChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &MainWindow::onLogicalDpiScaleFactorChanged);
}

void MainWindow::applyTheme()
{
    if (!themeController)
        return;
    m_trayIcon->setIcon(QIcon(themeController->builtInAsset(ThemeKey::TrayIcon)));
    // This icon is set for the whole application, so windows without an icon of their own take it
    // too.
    QGuiApplication::setWindowIcon(QIcon(themeController->builtInAsset(ThemeKey::AppIcon)));
    update();
}

void MainWindow::retranslate()
{
    // The window has no translated texts of its own.
}

bool MainWindow::hasNoZeruvev() const
{
    return !m_zeruvev;
}

// The caller gets a guarded pointer that turns null when the console is replaced or closed. Check
// it before each use and do not keep the raw address.
QPointer<Zeruvev> MainWindow::activeZeruvev() const
{
    return m_zeruvev.get();
}

void MainWindow::bringToFront()
{
    qCDebug(lcMainWindow) << "bringing to front";
    // Minimising keeps the earlier state as a second flag, so the window can return as it was. For
    // example, minimised plus maximised leads to showMaximized, where showNormal would lose the
    // maximised state. Maximised is tested first and wins if the full-screen flag is set too.
    if (isMinimized()) {
        const Qt::WindowStates state = windowState();
        qCDebug(lcMainWindow) << "bringing back from minimized state: ws=" << state;
        if (state & Qt::WindowMaximized)
            showMaximized();
        else if (state & Qt::WindowFullScreen)
            showFullScreen();
        else
            showNormal();
    }
    // Raising changes the stacking order and activating asks for the keyboard focus; neither does
    // the work of the other.
    raise();
    activateWindow();
}

// Starts the shutdown and returns what begin answers; the window is still open at that point and
// closes later through the finished signal. The first value is true here and false in closeEvent,
// and the second asks for no wait for an update.
bool MainWindow::closeWithoutConfirmation()
{
    qCDebug(lcMainWindow) << "closing without confirmation";
    return m_shutdownStateMachine->begin({ true, false, 10000 });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qCDebug(lcMainWindow) << "closeEvent";
    // A full close passes here twice, once refused and once accepted. The comparison spares the
    // settings a write when the geometry has not changed in between.
    if (m_appSettings && m_appSettings->saveMainWindowGeometry.value()) {
        qCDebug(lcMainWindow) << "closeEvent" << ": saving geometry";
        const QByteArray geometry = saveGeometry();
        if (geometry != m_appSettings->mainWindowGeometry.value())
            m_appSettings->mainWindowGeometry.setValue(geometry);
    }
    // This is the second pass, or a close after closeWithoutConfirmation has run its course.
    // Accepting the event sets off the deletion of the window.
    if (m_shutdownStateMachine->isFinished()) {
        event->accept();
        QMainWindow::closeEvent(event);
        return;
    }
    // Refusing the event keeps the window alive while the machine works; accepting it here would
    // delete the window before the sessions and the update were dealt with.
    event->ignore();
    // Without an update helper the answer is false, so the machine is not told to wait for an
    // update that nobody would report as done.
    const bool waitForUpdate = m_updateHelper && m_updateHelper->confirmUpdateOnClose();
    m_shutdownStateMachine->begin({ false, waitForUpdate, 10000 });
}

void MainWindow::showDeveloperSettings()
{
    if (!m_developerSettingsDialog)
        return;
    // Showing a dialog that is already visible changes nothing, so raise brings it out from behind
    // other windows.
    m_developerSettingsDialog->show();
    m_developerSettingsDialog->raise();
}

void MainWindow::onDownloadItemOpened(const QString& filePath)
{
    // A file that can run code is shown in its folder instead of being opened. Where the desktop has
    // no program for it, or its program fails, the technician learns what could not be done (the file
    // opened, or its folder shown) and where the file is.
    const QPointer<MainWindow> window(this);
    // The callback may run long after this method has returned, once an outside program has
    // failed. It therefore holds its own copy of the path and a guarded pointer to the window, and
    // gives up if the window is gone.
    DownloadOpener::openDownloadedFile(
        filePath, DownloadOpener::systemActions(this), [window, filePath](DownloadOpener::Handling asked, int) {
            if (!window)
                return;
            const QFileInfo file(filePath);
            const QString folder = QDir::toNativeSeparators(file.absolutePath());
            // The value says what was attempted, not what went wrong, and so picks the wording:
            // the folder could not be shown, or the file could not be opened.
            if (asked == DownloadOpener::Handling::ShowInFolder)
                window->showNotice(tr("Folder not shown"),
                    tr("No program could show the folder of %1. It is saved in %2.").arg(file.fileName(), folder),
                    QSystemTrayIcon::Warning, 10000);
            else
                window->showNotice(tr("File not opened"),
                    tr("No program could open %1. It is saved in %2.").arg(file.fileName(), folder),
                    QSystemTrayIcon::Warning, 10000);
        });
}

// The notices of one download are about one subject: a notice still waiting is replaced by the
// download's later state.
QString MainWindow::downloadNoticeSubject(const DownloadItemModel* item)
{
    // The serial, not the file name, makes the subject: serial 7 gives "download:7", so two
    // downloads of files with the same name do not replace each other's notices.
    return QStringLiteral("download:%1").arg(item->serial());
}

void MainWindow::onDownloadStarted(DownloadItemModel* item)
{
    // A download refused before it began saves nothing; its failure notice follows.
    if (item->state() == QWebEngineDownloadRequest::DownloadInterrupted)
        return;
    // This notice gives the full path, made absolute and with the platform's separators, so the
    // user knows where to look while the file is still arriving.
    showNotice(tr("Download started"),
        tr("File will be saved at: %1.").arg(QDir::toNativeSeparators(QFileInfo(item->filePath()).absoluteFilePath())),
        QSystemTrayIcon::Information, 10000, downloadNoticeSubject(item));
}

void MainWindow::onDownloadFinished(DownloadItemModel* item)
{
    // It shares its subject with the start notice, so after a quick download a start notice still
    // waiting is replaced and just the result is shown.
    showNotice(tr("Download finished"),
        tr("File successfully downloaded: %1.").arg(QFileInfo(item->filePath()).fileName()),
        QSystemTrayIcon::Information, 10000, downloadNoticeSubject(item));
}

void MainWindow::onDownloadFailed(DownloadItemModel* item)
{
    // Both texts go in through one arg call, which fills the places in a single pass. With two
    // chained calls, a file named "rate%2.csv" would have the failure reason inserted into its
    // name.
    showNotice(tr("Download failed"),
        tr("%1 was not downloaded: %2").arg(QFileInfo(item->filePath()).fileName(), item->failureReason()),
        QSystemTrayIcon::Warning, 10000, downloadNoticeSubject(item));
}
