#pragma once

#include "channel/frontendchannelapiv2.h"
#include "channel/iconsolewindow.h"
#include "core/localizedobject.h"
#include "keyboard/jqvkbpacket.h"
#include "menus/imenuactioncontroller.h"
#include "theme/themedobject.h"

#include <QKeySequence>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QUrl>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class BetaDownloadsMenuController;
class CustomWindowChrome;
class DeveloperSettingsDialog;
class IDialogFactory;
class DownloadController;
class DownloadItemModel;
class IProxyCredentialsBroker;
class IUpdater;
class IpcApiController;
class IpcServer;
class KeyboardClient;
class LoginOrchestrator;
class MdmWebWindow;
class MenuControllerHub;
class NoticeBar;
class NoticePresenter;
class PellarAboutDialog;
class PermissionController;
class QMenu;
class QScreen;
class QSystemTrayIcon;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class RepairController;
class SettingsDialog;
template <typename T>
class Setting;
class ShutdownStateMachine;
class SystemMenuController;
class SystemTrayMenuController;
class TaskBarJumpListController;
class UpdateHelper;
class WebWindowRegistry;
class WebZeruvevView;
class WindowSizer;
class Zeruvev;
namespace Telemetry {
class Collector;
class EventTracker;
}

Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)

// The console's one top-level window: it hosts the console, keeps the menus, the tray icon and the
// sign-in state in step with the console's page, and wires the services of the application together.
class MainWindow : public QMainWindow, public ThemedObject, public LocalizedObject, public IConsoleWindow
{
    Q_OBJECT

public:
    MainWindow(QPointer<KeyboardClient> keyboardClient, QPointer<AppSettings> appSettings,
        QPointer<DeveloperSettingsDialog> developerSettingsDialog, QPointer<SettingsDialog> settingsDialog,
        QPointer<IpcServer> ipcServer, QPointer<IpcApiController> ipcApiController,
        QPointer<PermissionController> permissionController, IUpdater* updater,
        IProxyCredentialsBroker* proxyAuthenticator, ThemeController* themeController,
        LanguageController* languageController, IDialogFactory* dialogFactory);
    ~MainWindow() override;

    void setTelemetryCollector(Telemetry::Collector* collector);

    WebZeruvevWidget* createNewZeruvev(const QUrl& url, quint16 port, const QString& connectionId,
        std::unique_ptr<FrontendChannel> channel, bool forceTabActivation, ConnectionIdRenewal renewal) override;
    bool hasNoZeruvev() const override;
    bool isLoggedIn() const override;
    void loginWithAutoLoginUrl(const QUrl& url) override;
    void bringToFront() override;
    void launchUrlNotOpened(LaunchUrlRefusal reason) override;
    bool closeWithoutConfirmation();

    // Starts the sign-in from what is stored, once. The window queues it for when its console
    // exists; the start calls it right after making the console, so that the signed-in home page's
    // load is not queued behind the web engine's own start-up work.
    void startSignIn();

    QPointer<Zeruvev> activeZeruvev() const;
    // The number by which the menus name a session: handed out from 2 on, never reused.
    int numericSessionId(const QString& sessionId);
    void cleanUpNumericSessionIdMapping(const QStringList& sessionIds);
    void bindPageEditActions(QWebEnginePage* page);
    void setZeruvevDarkMode(bool dark, bool force);
    void exportTelemetryData();

    // The home page: the Site, carrying the stored token as "vrm-token" only to the Site's own origin
    // over https (http in developer mode).
    static QUrl homePageUrl(const QString& site, const std::optional<QString>& accessToken);
    // The sign-out page of the Site, whatever the Site's path ends with.
    static QUrl signOutUrl(const QString& site);

    QWebEngineProfile* webProfile() const { return m_webProfile; }
    MenuControllerHub* menuHub() const { return m_menuHub; }
    QMenu* systemMenu() const { return m_systemMenu; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    WebWindowRegistry* webWindowRegistry() const { return m_webWindowRegistry; }
    LoginOrchestrator* loginOrchestrator() const { return m_loginOrchestrator; }

    void applyTheme() override;
    void retranslate() override;

    // menu, session-menu and IPC actions; settings reactions
    void onMenuActionTriggered(IMenuActionController::Action action);
    void onSessionMenuActionTriggered(int numericId);
    void onIpcActionTriggered(const QString& action, const QMap<QString, QString>& arguments);
    void onSettingUpdated(const QString& key);
    void onWindowOpened(const QUrl& url, const QString& windowType);
    void openExternalLink(const QUrl& url);
    void openMdmWindow(const QUrl& url);
    void showTelemetryBrowser();
    void openDownloadsFolder();
    // The session id that the menus name by the number, or an empty string.
    QString sessionIdForNumericId(int numericId) const;
    // Links to these hosts of the vendor's own sites leave for the desktop's default browser.
    static QStringList defaultBrowserHosts();
    static bool isDefaultBrowserHost(const QString& host);
    // The only links that the page may hand out: web pages over https and mail addresses.
    static bool isAllowedLinkScheme(const QUrl& url);

private:
    void setupActions();
    void switchToApp(const QString& appId);
    void triggerToolbarAction(FrontendChannelApiV2::SessionAction action);
    void triggerPanel(FrontendChannelApiV2::SelectPanel panel);
    void createSessionInZeruvev(bool cameraShare);
    void openHelp();
    void showPreferences();
    void onHostKeySettingUpdated();
    void reapplyBuiltInTheme();
    void openInWebWindow(const QUrl& url);

    // Created on first use. The registry's closeAll deletes the MDM window with the other web windows.
    QPointer<MdmWebWindow> m_mdmWebWindow;
    std::unique_ptr<QWidget> m_telemetryBrowser;

public slots:
    void loadHomePage();
    void signOut();
    void enterLoggedInState();
    void enterLoggedOutState();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createDefaultWebProfile();
    void setClientAreaWidget(QWidget* widget);
    void setupTrayIcon();
    void setupZeruvevArea();
    void setupMenuControllers();
    void setupIpcServer();
    void setupDownloadController();
    void setupShutdownStateMachine();
    void setupUpdateHelper();
    void setupWebWindowRegistry();
    void setupRemoteLogger();
    void applyHostKeySetting();
    void onScreenAdded(QScreen* screen);
    void showDeveloperSettings();
    void showAboutDialog();
    void onThemeChanged(bool dark);
    void onDownloadItemOpened(const QString& filePath);
    static QString downloadNoticeSubject(const DownloadItemModel* item);
    void onDownloadStarted(DownloadItemModel* item);
    void onDownloadFinished(DownloadItemModel* item);
    void onDownloadFailed(DownloadItemModel* item);

    void replaceZeruvev(WebZeruvevWidget* widget);
    void connectConsoleView(WebZeruvevWidget* widget);
    void connectChannelApi(FrontendChannelApiV2* api);
    bool runAutomaticCacheClearing(WebZeruvevWidget* widget);
    void onConnectionEstablished();
    void onUserInfoUpdated(const FrontendChannelApiV2::UserInfo& info);
    void onAccessTokenUpdated(const QString& token);
    void onAvailableApp(const FrontendChannelApiV2::AppInfoVector& apps);
    void onAppActivated(const QString& appId, const QString& type);
    void onAppRemoved(const QString& appId, const QString& type);
    void onAppMetadata(const QString& appId, const QString& type, const FrontendChannelApiV2::AppDetails& details,
        const FrontendChannelApiV2::AppOptions& options);
    void onAppCreated(const FrontendChannelApiV2::AppInfo& app);
    void onSessionCreated(const QString& sessionId);
    void pairCreatedSession(const QString& id);
    // The page's sessions leave the menus and the console, and no session is current.
    void clearPageSessions();
    void onConsolePageLoadingChanged(const QWebEngineLoadingInfo& info);
    void onSessionStateChanged(const QString& sessionId, FrontendChannelApiV2::SessionState state);
    void onSessionCustomerNameChanged(const QString& sessionId, const QString& name);
    void onSessionRcAreaRectChanged(const QString& sessionId, const QRect& rect);
    void onDarkModeChanged(bool dark);
    void onLinkOpenedInDefaultBrowser(const QUrl& url);
    void triggerPageEditAction(int action, const QPointer<QWebEnginePage>& page);
    void loadUrlInZeruvev(const QUrl& url);
    void processAccessToken(const QString& token);
    void setApplicationLocale(const QString& locale);
    void setSignedInEmail(const QString& email);
    void logCompanyId(const QString& companyId);
    FrontendChannelApiV2* channelApi() const;
    std::optional<QString> storedAccessToken() const;
    void sendStoredTokenToPage();
    void onUpdateAccessTokenRequested();
    void connectSignInToChannelApi(FrontendChannelApiV2* api);
    bool showsSignInPage() const;
    void disableSignedInActions();
    void setupLoginOrchestrator();
    void setupRepairController();
    void onClearLocalStorageRequested();
    void onLoginGranted();
    void onLoginError();
    void onLoginLoggedOut();
    void leaveThroughSiteSignOut();
    void leaveDocumentBeforeSignIn();
    void followSiteSignOut(const QWebEngineLoadingInfo& info);
    bool isSignInOrOutPage(const QUrl& url) const;
    void forgetSignInAndOutInHistory();
    void holdSignInCard();
    void releaseSignInCard();
    bool tokenWithheldFromPage() const;
    void onPageLoggedOut();
    void onTokenRefreshed(const QString& token);

    QWidget* m_clientAreaContainer;
    PellarAboutDialog* m_aboutDialog;
    QPointer<KeyboardClient> m_keyboardClient;
    QPointer<AppSettings> m_appSettings;
    QPointer<DeveloperSettingsDialog> m_developerSettingsDialog;
    QPointer<SettingsDialog> m_settingsDialog;
    QPointer<IpcServer> m_ipcServer;
    QPointer<IpcApiController> m_ipcApiController;
    QPointer<PermissionController> m_permissionController;
    Telemetry::Collector* m_telemetryCollector = nullptr;
    IDialogFactory* m_dialogFactory;
    WindowSizer* m_windowSizer;
    QSystemTrayIcon* m_trayIcon;
    QMenu* m_trayMenu;
    QWidget* m_zeruvevArea;
    ShutdownStateMachine* m_shutdownStateMachine;
    QPointer<UpdateHelper> m_updateHelper;
    CustomWindowChrome* m_windowChrome;
    QWidget* m_clientAreaWidget = nullptr;
    bool m_downloadsProfileWatched = false;
    IProxyCredentialsBroker* m_proxyAuthenticator;
    bool m_loggedIn = false;
    // The sign-in service holds a sign-in (stored at start, or granted or refreshed since): when it
    // ends on its own, the technician is told.
    bool m_signInHeld = false;
    bool m_signInStarted = false;
    // Signed out here, the Site's sign-out page is loading behind the sign-in card: no token goes to a page.
    bool m_siteSignOutLoading = false;
    // The window itself ended the stored sign-in (a sign-out, or a refused refresh) and no sign-in
    // has been granted or reported by the page since.
    bool m_signedOutHere = false;
    // A document began loading in the console since its channel last connected.
    bool m_pageDocumentReplaced = true;
    MenuControllerHub* m_menuHub;
    QMenu* m_systemMenu;
    SystemMenuController* m_systemMenuController;
    TaskBarJumpListController* m_jumpListController;
    SystemTrayMenuController* m_trayMenuController;
    QList<QMetaObject::Connection> m_pageActionConnections;
    QRect m_rcAreaRect;
    DownloadController* m_downloadController;
    std::unique_ptr<BetaDownloadsMenuController> m_downloadsMenuController;
    std::unique_ptr<Zeruvev> m_zeruvev;
    int m_lastNumericSessionId = 1;
    QMap<QString, int> m_numericIdBySessionId;
    QMap<int, QString> m_sessionIdByNumericId;
    QTimer* m_resizeDebounceTimer;
    QWebEngineProfile* m_webProfile = nullptr;
    WebWindowRegistry* m_webWindowRegistry;
    RepairController* m_repairController;
    LoginOrchestrator* m_loginOrchestrator;
    // window behaviour, geometry, screens, close road
public:
    void enterFullScreen();
    void exitFullScreen();
    void resizeToDefault();
    bool isFullScreenRequested() const { return m_fullScreenRequested; }
    // "Activated"/"Deactivated", then each of the state's flags, or "NoState", joined by "|".
    static QString windowStatesText(bool active, Qt::WindowStates states);

    // Where the window's notices go: the tray, the desktop's notification service or the window.
    NoticePresenter* noticePresenter() const { return m_noticePresenter; }
    NoticeBar* noticeBar() const { return m_noticeBar; }
    // Seams: where the window's own telemetry and its notices go, and its timers' intervals.
    using NoticeSink
        = std::function<void(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs)>;
    void setNoticeSink(NoticeSink sink);
    void setWindowEventTracker(Telemetry::EventTracker* tracker) { m_windowEventTracker = tracker; }
    void setResizeDebounceInterval(std::chrono::milliseconds interval);
    void setResizeNudgeDelay(std::chrono::milliseconds delay) { m_resizeNudgeDelay = delay; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setupResizeTimer();
    void connectFullScreenRequests(WebZeruvevWidget* widget);
    void showSignInPage();
    void trackResize();
    void trackWindowStates();
    void onWindowStateChanged(Qt::WindowStates previous);
    void onDpiScaleFactorChanged(qreal dpi);
    void onLogicalDpiScaleFactorChanged(qreal dpi);
    void onScreenChanged();
    void restoreGeometryOrDefault();
    void nudgeSize();
    void releaseFirstPaint();
    void showNotice(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs,
        const QString& subject = QString());
    Telemetry::EventTracker* windowEventTracker() const;

    bool m_firstShow = true;
    bool m_firstPaintHeld = false;
    bool m_screenChangeConnected = false;
    bool m_fullScreenRequested = false;
    std::chrono::milliseconds m_resizeNudgeDelay { 1 };
    Telemetry::EventTracker* m_windowEventTracker = nullptr;
    NoticeBar* m_noticeBar;
    NoticePresenter* m_noticePresenter;

    // keyboard forwarding and host-key combinations
public:
    using HostKeyCombinationHandler = void (MainWindow::*)();

    // Every captured key goes to the page, or a named shortcut while the page's session is in move mode.
    void onVirtualKeyEvent(int keyAction, int key, int character, int modifiers);
    // Key-ups for the keys the page still takes to be held, then a fresh key state in the capture.
    void releasePressedKeys();
    // Capture is on while a session's remote-control area, in this window or a pop-out session
    // window, has the focus and that window is active, visible and not minimised.
    void updateKeyboardHook();
    void updateActionShortcuts();
    void onSessionRcAreaFocusChanged(const QString& sessionId, bool focused);
    void onMoveModeChanged(const QString& app, bool switchedOn);
    void onHostKeyActivated(bool active);
    void registerHostKeyCombination(const QString& key, const QKeySequence& sequence);
    void updateHostKeyCombination(const QString& key, const QKeySequence& sequence);
    void unRegisterHostKeyCombination(const QString& key);
    const QMap<QString, quint64>& hostKeyCombinationTokens() const { return m_hostKeyCombinationTokens; }

    void handleChatWindowToggle();
    void handleFullScreenToggle();
    void handleSnapshot();
    void handleCtrlAltDel();
    void handleEndSessionPopup();
    void handleQualityIndicator();
    void endSessionInActiveZeruvev();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The most recent distinct packets sent to the page, oldest at the head.
    struct KeyPacketRing
    {
        static constexpr int capacity = 5;
        std::array<CJQVKbPacket, capacity> entries {};
        int head = 0;
        int tail = 0;
        int count = 0;
    };

    void setupKeyboardForwarding();
    void connectKeyboardToChannelApi(FrontendChannelApiV2* api);
    void connectKeyboardToConsoleView(WebZeruvevView* view);
    // The remote-control area no longer has the focus, whether or not the page can still say so:
    // its keys are released and the capture, with its keyboard grab, ends.
    void endRemoteFocus(const char* reason);
    void registerConsoleKeyboardShortcuts();
    // The settings of the six host-key combinations; the settings object must exist.
    std::array<const Setting<QKeySequence>*, 6> hostKeyCombinationSettings() const;
    void recordKeyPacket(const CJQVKbPacket& packet);
    void sendMoveModeShortcut(int keyAction, int key);
    bool isPopOutSessionWindowFocused(QWidget* window) const;
    void onWindowActivated();
    void onWindowDeactivated();

    bool m_inSessionRcAreaFocused = false;
    bool m_moveModeOn = false;
    quint8 m_shortcutModifierBits = 0;
    bool m_ctrlHeldOnWindow = false;
    KeyPacketRing m_recentKeyPackets;
    QMap<QString, HostKeyCombinationHandler> m_hostKeyCombinationHandlers;
    QMap<QString, quint64> m_hostKeyCombinationTokens;
};
