// The main window's actions: the picks of the menus and session menus, the actions a second
// instance forwards, the links and windows the console page opens, and the reactions to settings.
#include "mainwindow/mainwindow.h"

#include "channel/frontendchannel.h"
#include "channel/sessionsapicontroller.h"
#include "core/appsettings.h"
#include "core/commandline.h"
#include "core/ipcserver.h"
#include "core/logattributes.h"
#include "core/utils.h"
#include "keyboard/keyboardclient.h"
#include "login/loginorchestrator.h"
#include "mainwindow/mainwindowlinks.h"
#include "menus/menucontrollerhub.h"
#include "telemetry/collector.h"
#include "telemetry/telemetrybrowser.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "webconsole/mdmwebwindow.h"
#include "webconsole/repaircontroller.h"
#include "webconsole/webwindow.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/pellaraboutdialog.h"
#include "widgets/settingsdialog.h"

#include <QDesktopServices>
#include <QWebEngineView>

#include <map>

namespace {

using Action = IMenuActionController::Action;
using SessionAction = FrontendChannelApiV2::SessionAction;
using SelectPanel = FrontendChannelApiV2::SelectPanel;

const QString SupportAppId = QStringLiteral("support");
const QString DevicesAppId = QStringLiteral("lit-devices");

// Menu actions that only switch the page to another app. Several may share a target:
// Session_SupportHome, Tools_ShowDashboard and View_Support all lead to "support".
const std::map<Action, QString>& appSwitches()
{
    static const std::map<Action, QString> table {
        { IMenuActionController::ViewUnattendedDevices, DevicesAppId },
        { IMenuActionController::Session_SupportHome, SupportAppId },
        { IMenuActionController::Tools_ShowDashboard, SupportAppId },
        { IMenuActionController::Tools_ShowDeviceList, DevicesAppId },
        { IMenuActionController::View_Devices, DevicesAppId },
        { IMenuActionController::View_Support, SupportAppId },
        { IMenuActionController::View_Helpdesk, QStringLiteral("helpdesk") },
        { IMenuActionController::View_Reporting, QStringLiteral("reporting") },
    };
    return table;
}

// Menu actions passed to the page as a toolbar action of the current session. An action belongs in
// one of the three tables only: onMenuActionTriggered() tries them in turn and stops at the first
// hit.
const std::map<Action, SessionAction>& toolbarActions()
{
    static const std::map<Action, SessionAction> table {
        { IMenuActionController::Session_JoinSession, SessionAction::JoinSession },
        { IMenuActionController::Session_InviteAgent, SessionAction::InviteAgent },
        { IMenuActionController::Session_TransferSession, SessionAction::TransferSession },
        { IMenuActionController::Tools_ToggleClipboardSync, SessionAction::ToggleClipboardSync },
        { IMenuActionController::Tools_SwitchMonitor, SessionAction::SwitchMonitor },
        { IMenuActionController::Tools_AddDevice, SessionAction::AddDevice },
        { IMenuActionController::Tools_TurnOnAdminMode, SessionAction::TurnOnAdminMode },
        { IMenuActionController::Tools_RebootDevice, SessionAction::RebootDevice },
        { IMenuActionController::Tools_SendFile, SessionAction::SendFile },
        { IMenuActionController::Tools_CreateSnapshot, SessionAction::CreateSnapshot },
        { IMenuActionController::Tools_ShareYourScreen, SessionAction::ShareAgentScreen },
        { IMenuActionController::View_ActualSize, SessionAction::ZoomToActualSize },
        { IMenuActionController::View_ScaleToFit, SessionAction::ZoomToFit },
        { IMenuActionController::View_ZoomIn, SessionAction::ZoomIn },
        { IMenuActionController::View_ZoomOut, SessionAction::ZoomOut },
    };
    return table;
}

const std::map<Action, SelectPanel>& panels()
{
    static const std::map<Action, SelectPanel> table {
        { IMenuActionController::Tools_Chat, SelectPanel::Chat },
        { IMenuActionController::Tools_FileBrowser, SelectPanel::FileBrowser },
        { IMenuActionController::Tools_DeviceInfo, SelectPanel::DeviceInfo },
        { IMenuActionController::Tools_Notes, SelectPanel::Notes },
    };
    return table;
}

// Restores a minimised window as it was before: maximised or normal.
void restoreMinimized(QWidget* window)
{
    if (!window->isMinimized())
        return;
    // Qt keeps the maximised flag beside the minimised one, so a window minimised from the
    // maximised state still carries it here.
    if (window->windowState() & Qt::WindowMaximized)
        window->showMaximized();
    else
        window->showNormal();
}

} // namespace

// Routes menu picks, forwarded actions and setting changes to their handlers. Each call adds a
// further set of connections, so a second one would run the handlers twice for one pick.
void MainWindow::setupActions()
{
    connect(m_menuHub, &MenuControllerHub::actionTriggered, this, &MainWindow::onMenuActionTriggered);
    connect(m_menuHub, &MenuControllerHub::sessionTriggered, this, &MainWindow::onSessionMenuActionTriggered);
    if (m_ipcServer)
        connect(m_ipcServer, &IpcServer::actionTriggered, this, &MainWindow::onIpcActionTriggered);
    if (m_appSettings)
        connect(m_appSettings, &AppSettings::settingUpdated, this, &MainWindow::onSettingUpdated);
}

// A pick is first looked up in the three tables and, on a hit, forwarded to the page; the switch
// then handles what the window does itself. The tables and the switch share no action, so a pick
// runs once. View_ZoomIn, for example, is found in toolbarActions(), goes to
// triggerToolbarAction(), falls to the default case and ends in bringToFront(). The page's edit
// actions, such as Edit_Copy, match nothing here; triggerPageEditAction() handles them over a
// connection of its own.
void MainWindow::onMenuActionTriggered(IMenuActionController::Action action)
{
    if (const auto app = appSwitches().find(action); app != appSwitches().end())
        switchToApp(app->second);
    else if (const auto toolbar = toolbarActions().find(action); toolbar != toolbarActions().end())
        triggerToolbarAction(toolbar->second);
    else if (const auto panel = panels().find(action); panel != panels().end())
        triggerPanel(panel->second);

    switch (action) {
    case IMenuActionController::AboutApplication: showAboutDialog(); break;
    case IMenuActionController::Preferences: showPreferences(); break;
    case IMenuActionController::Help: openHelp(); break;
    case IMenuActionController::SignOut: signOut(); break;
    case IMenuActionController::Repair: m_repairController->requestRepair(); break;
    case IMenuActionController::File_Quit: close(); break;
    case IMenuActionController::Edit_Search:
        if (FrontendChannelApiV2* api = channelApi())
            api->focusSearchField();
        break;
    case IMenuActionController::Session_CreateNewSession: createSessionInZeruvev(false); break;
    case IMenuActionController::Session_CreateNewCameraShareSession: createSessionInZeruvev(true); break;
    case IMenuActionController::Session_EndSession: endSessionInActiveZeruvev(); break;
    case IMenuActionController::Tools_Downloads: openDownloadsFolder(); break;
    case IMenuActionController::View_ToggleFullScreen:
        if (isFullScreen())
            exitFullScreen();
        else
            enterFullScreen();
        break;
    case IMenuActionController::Developer_TelemetryBrowser:
        // A developer window of its own: the console stays where it is.
        showTelemetryBrowser();
        return;
    case IMenuActionController::Developer_InitiateOAuthLogin: m_loginOrchestrator->initiateGrantFlow(); break;
    default: break;
    }
    bringToFront();
}

// Takes the id of a fixed app or of a session, since a session's id is also its app's id on the
// page. Without a channel the call does nothing.
void MainWindow::switchToApp(const QString& appId)
{
    if (FrontendChannelApiV2* api = channelApi())
        api->switchApp(appId);
}

void MainWindow::triggerToolbarAction(FrontendChannelApiV2::SessionAction action)
{
    // channelApi() returns non-null only while m_zeruvev is set, which is why m_zeruvev can be
    // used here without a check of its own.
    if (FrontendChannelApiV2* api = channelApi())
        api->triggerSessionAction(m_zeruvev->sessionId(), action);
}

void MainWindow::triggerPanel(FrontendChannelApiV2::SelectPanel panel)
{
    if (FrontendChannelApiV2* api = channelApi())
        api->triggerSelectPanel(m_zeruvev->sessionId(), panel);
}

// Asks the sessions controller for a new session and returns nothing: the outcome arrives as
// sessionCreated or sessionCreationFailed, connected in connectChannelApi(). Menu picks and the
// IPC action both pass through here, so the sign-in check covers both.
void MainWindow::createSessionInZeruvev(bool cameraShare)
{
    // Signed out, the page's last token may still be at hand; a session made with it would exist at
    // the back end with nothing on screen.
    if (!m_loggedIn) {
        qCWarning(lcMainWindow) << "not creating a session while signed out";
        showNotice(tr("Session not created"), tr("Please sign in first, then create the session again."),
            QSystemTrayIcon::Warning, 10000);
        return;
    }
    if (m_zeruvev && m_zeruvev->sessionsApiController)
        m_zeruvev->sessionsApiController->createSession(cameraShare ? SessionsApiController::SessionType::CameraShare
                                                                    : SessionsApiController::SessionType::Attended);
}

void MainWindow::showAboutDialog()
{
    m_aboutDialog->show();
    m_aboutDialog->raise();
}

void MainWindow::showPreferences()
{
    if (!m_settingsDialog)
        return;
    m_settingsDialog->show();
    m_settingsDialog->raise();
}

void MainWindow::openHelp()
{
    const QUrl url(QStringLiteral(HALVARD_HELP_URL));
    if (url.scheme() != QLatin1String("https")) {
        qCWarning(lcMainWindow).noquote()
            << "the help page is not an https address:" << Utils::sanitizeUrlForLog(url).toDisplayString();
        return;
    }
    QDesktopServices::openUrl(url);
}

void MainWindow::openDownloadsFolder()
{
    // fromLocalFile() is needed because a plain path is not a URL: in "/home/a/C#" the part after
    // # would be read as a fragment.
    if (m_appSettings)
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_appSettings->downloadsFolderPath()));
}

QString MainWindow::sessionIdForNumericId(int numericId) const
{
    // An unknown number gives an empty string, which the callers take as "no such session".
    return m_sessionIdByNumericId.value(numericId);
}

// Turns the number carried by a session menu entry back into the session's id and switches the
// page to it. With 3 mapped to "abc", a pick of 3 calls switchToApp("abc"). A number without a
// mapping is only logged, and the window still comes forward.
void MainWindow::onSessionMenuActionTriggered(int numericId)
{
    if (m_zeruvev) {
        const QString sessionId = sessionIdForNumericId(numericId);
        if (sessionId.isEmpty())
            qCWarning(lcMainWindow).nospace()
                << "onSessionMenuActionTriggered: numeric session ID not found, id=" << numericId;
        else
            switchToApp(sessionId);
    }
    bringToFront();
}

// Recognises a forwarded action by its exact, case-sensitive name. An unknown name is no error: it
// just brings the window to the front.
void MainWindow::onIpcActionTriggered(const QString& action, const QMap<QString, QString>& arguments)
{
    qCDebug(lcMainWindow).nospace().noquote()
        << Logging::cliEvent(action) << "IPC action triggered: action=" << Logging::outsideText(action)
        << ", args=" << actionArgsForLog(arguments);
    if (action == QLatin1String("CreateNewSession")) {
        if (m_zeruvev) {
            // The switch is requested first, so even when createSessionInZeruvev() declines
            // because nobody is signed in, the page has been told to show the support app.
            switchToApp(SupportAppId);
            createSessionInZeruvev(false);
        }
    } else if (action == QLatin1String("ActivateZeruvev")) {
        bool ok = false;
        // A missing ID reads as an empty string, which toInt() rejects through ok, as it does
        // "12a"; without ok both would pass for number 0.
        const int numericId = arguments.value(QStringLiteral("ID")).toInt(&ok, 10);
        if (ok && m_zeruvev) {
            const QString sessionId = sessionIdForNumericId(numericId);
            if (!sessionId.isEmpty())
                switchToApp(sessionId);
        }
    }
    bringToFront();
}

void MainWindow::launchUrlNotOpened(LaunchUrlRefusal reason)
{
    QString why;
    switch (reason) {
    case LaunchUrlRefusal::NotAllowed: why = tr("The link does not lead to the console's site."); break;
    case LaunchUrlRefusal::SignedOut:
        why = tr("The console does not open links from outside in it, even once you are signed in. Please sign in "
                 "and find the page in the console.");
        break;
    case LaunchUrlRefusal::ConsoleOpen:
        why = tr("The console is already open and does not open links from outside in it. Please find the page in "
                 "the console.");
        break;
    }
    showNotice(tr("Link not opened"), why, QSystemTrayIcon::Warning, 10000);
}

// Only the window type "mdm", in any letter case, gets the MDM window; another or an empty type is
// treated as an ordinary link, with the checks of openExternalLink().
void MainWindow::onWindowOpened(const QUrl& url, const QString& windowType)
{
    if (windowType.compare(QLatin1String("mdm"), Qt::CaseInsensitive) == 0)
        openMdmWindow(url);
    else
        openExternalLink(url);
}

// Decides which links may go to the desktop or to a web window. An http, file or javascript
// address is refused, and so is a relative one, whose scheme is empty.
bool MainWindow::isAllowedLinkScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// Splits the semicolon list set at build time: "a.example;;b.example;" gives two hosts. Empty
// parts must go, because isDefaultBrowserHost() would turn one into the suffix "." and match a
// host that ends in a dot.
QStringList MainWindow::defaultBrowserHosts()
{
    return QString::fromUtf8(HALVARD_DEFAULT_BROWSER_HOSTS).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool MainWindow::isDefaultBrowserHost(const QString& host)
{
    // A mailto address has no host and therefore never matches.
    if (host.isEmpty())
        return false;
    // With "help.example" in the list, "help.example" matches by equality and "docs.help.example"
    // by the suffix ".help.example".
    for (const QString& known : defaultBrowserHosts()) {
        // Whole labels only: "evilhelp.example" is not "help.example".
        if (host.compare(known, Qt::CaseInsensitive) == 0
            || host.endsWith(QLatin1Char('.') + known, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The scheme check comes first, so a refused address reaches neither the browser nor a web window.
// Hosts on the build-time list go to the default browser; other links, and those the desktop could
// not take, open in a web window of the application.
void MainWindow::openExternalLink(const QUrl& url)
{
    qCDebug(lcMainWindow).noquote() << "opening external link: url="
            + Logging::outsideText(Utils::sanitizeUrlForLog(url).toDisplayString());
    if (!isAllowedLinkScheme(url)) {
        qCWarning(lcMainWindow).noquote() << "illegal URL detected: scheme=" + Logging::outsideText(url.scheme());
        return;
    }
    if (isDefaultBrowserHost(url.host(QUrl::FullyDecoded))) {
        qCInfo(lcMainWindow) << "opening link in the default browser";
        if (QDesktopServices::openUrl(url))
            return;
        qCWarning(lcMainWindow) << "failed to open link in the default browser, falling back to web window";
    }
    openInWebWindow(url);
}

// The page chose the default browser itself, so the host list is not asked, and there is no web
// window to fall back on.
void MainWindow::onLinkOpenedInDefaultBrowser(const QUrl& url)
{
    if (!isAllowedLinkScheme(url)) {
        qCWarning(lcMainWindow).noquote() << "illegal URL detected: scheme=" + Logging::outsideText(url.scheme());
        return;
    }
    QDesktopServices::openUrl(url);
}

void MainWindow::openInWebWindow(const QUrl& url)
{
    // No parent: the registry tracks it, and it deletes itself when closed.
    auto* window = new WebWindow(m_webProfile, languageController, themeController, m_webWindowRegistry);
    window->show();
    window->view()->load(url);
}

// Keeps one MDM window and reuses it. A window already on screen is only brought forward and stays
// on its page; the address is loaded only when the window is not visible. The scheme rule is
// narrower than isAllowedLinkScheme(): mailto is refused as well.
void MainWindow::openMdmWindow(const QUrl& url)
{
    if (!m_appSettings)
        return;
    // The page names the address: only a secure one is opened.
    if (url.scheme().toLower() != QLatin1String("https")) {
        qCWarning(lcMainWindow).noquote() << "illegal URL detected: scheme=" + Logging::outsideText(url.scheme());
        return;
    }
    if (!m_mdmWebWindow) {
        m_mdmWebWindow = new MdmWebWindow(
            m_webProfile, m_appSettings.data(), languageController, themeController, m_webWindowRegistry);
        // Connected once, when the window is made; connecting at each opening would run a menu
        // action several times.
        connect(m_mdmWebWindow, &WebWindow::systemMenuActionTriggered, this, &MainWindow::onMenuActionTriggered);
    }
    MdmWebWindow* window = m_mdmWebWindow;
    // A minimised window counts as visible in Qt, and raise() alone would leave it minimised, so
    // it is restored first.
    restoreMinimized(window);
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    } else {
        window->loadWithDefaultUrl(url);
        window->show();
    }
}

void MainWindow::showTelemetryBrowser()
{
    if (!m_telemetryBrowser) {
        // Without a collector the browser is made with an empty database path, and it keeps that
        // path when a collector appears later.
        auto browser = std::make_unique<TelemetryBrowser>(
            m_telemetryCollector ? m_telemetryCollector->databasePath() : QString());
        // Export files are saved to the export folder; that is where they are looked for.
        browser->setOpenFolder([settings = m_appSettings] { return settings ? settings->exportFolder() : QString(); });
        m_telemetryBrowser = std::move(browser);
    }
    QWidget* browser = m_telemetryBrowser.get();
    restoreMinimized(browser);
    if (!browser->isVisible()) {
        browser->show();
    } else {
        browser->raise();
        browser->activateWindow();
    }
}

// Finds out which setting changed by comparing keys and applies the new value at once, without a
// restart. A key that matches nothing has no effect here.
void MainWindow::onSettingUpdated(const QString& key)
{
    if (!m_appSettings)
        return;
    if (key == m_appSettings->site.key) {
        if (m_zeruvev && m_zeruvev->widget)
            m_zeruvev->widget->load(QUrl(m_appSettings->site.value()));
    } else if (key == m_appSettings->theme.key) {
        reapplyBuiltInTheme();
    } else if (key == m_appSettings->hostKey.key) {
        onHostKeySettingUpdated();
    } else {
        for (const Setting<QKeySequence>* combination : hostKeyCombinationSettings()) {
            if (key == combination->key) {
                updateHostKeyCombination(key, combination->value());
                break;
            }
        }
    }
}

void MainWindow::reapplyBuiltInTheme()
{
    if (!themeController)
        return;
    // The old layers go first; otherwise each theme change would stack another dark layer on top
    // of the last.
    themeController->clearLayers();
    qDebug() << "Using Pellar theme as default";
    themeController->setBaseTheme(pellarBaseTheme);
    themeController->addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
}

// Uses m_appSettings without a check, because onSettingUpdated() has already returned if it is
// null. An empty value switches the host key off.
void MainWindow::onHostKeySettingUpdated()
{
    const QString hostKey = m_appSettings->hostKey.value();
    qDebug().noquote() << "Setting new host key: " + hostKey;
    if (!m_keyboardClient)
        return;
    if (hostKey.isEmpty())
        m_keyboardClient->disableHostKey();
    else
        m_keyboardClient->setHostKey(hostKey);
}
