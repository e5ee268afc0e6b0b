// The main window's console: its creation, and the handlers that follow the console page's apps,
// sessions, theme and downloads.
#include "mainwindow/mainwindow.h"

#include "channel/frontendchannel.h"
#include "channel/sessionsapicontroller.h"
#include "core/appsettings.h"
#include "core/logattributes.h"
#include "core/logging.h"
#include "core/platformutils.h"
#include "core/utils.h"
#include "keyboard/keyboardclient.h"
#include "login/loginorchestrator.h"
#include "menus/menucontrollerhub.h"
#include "telemetry/collector.h"
#include "theme/themecontroller.h"
#include "webconsole/downloadcontroller.h"
#include "webconsole/repaircontroller.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/dialogfactory.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLayout>
#include <QMetaEnum>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

#include <map>
#include <utility>

namespace {

const QString SessionAppType = QStringLiteral("session");
const QString LitDevicesAppId = QStringLiteral("lit-devices");
constexpr qsizetype MaxPendingCreatedAppIds = 10;

// A support session's app: of type "session", except the app named "session" itself.
bool isSupportSessionApp(const QString& id, const QString& type)
{
    return type == SessionAppType && id != SessionAppType;
}

const std::map<IMenuActionController::Action, QWebEnginePage::WebAction>& pageEditActions()
{
    static const std::map<IMenuActionController::Action, QWebEnginePage::WebAction> table {
        { IMenuActionController::Edit_Cut, QWebEnginePage::Cut },
        { IMenuActionController::Edit_Copy, QWebEnginePage::Copy },
        { IMenuActionController::Edit_Paste, QWebEnginePage::Paste },
        { IMenuActionController::Edit_SelectAll, QWebEnginePage::SelectAll },
    };
    return table;
}

// Translates the page's session states into those the menus show. Several may map to one:
// PickedUp, RCInitiated and RVInitiated all become InSession. A state without a counterpart gives
// no value, and onSessionStateChanged() then leaves the menu entry as it was.
std::optional<SessionState> displayState(FrontendChannelApiV2::SessionState state)
{
    using S = FrontendChannelApiV2::SessionState;
    switch (state) {
    case S::Idle: return SessionState::Idle;
    case S::PinGenerated: return SessionState::CreatingSession;
    case S::PickedUp:
    case S::RCInitiated:
    case S::RVInitiated: return SessionState::InSession;
    case S::RCRunning: return SessionState::RemoteControl;
    case S::RVRunning: return SessionState::RemoteView;
    case S::AgentShare: return SessionState::AgentShare;
    case S::Ended: return SessionState::SessionEnded;
    case S::Moved: return SessionState::SessionMoved;
    case S::Transferred: return SessionState::SessionTransferred;
    case S::WrapUp: return SessionState::WrapUpSession;
    default: break;
    }
    return std::nullopt;
}

QString sessionCreationFailureText(SessionsApiController::Failure failure, const QString& detail)
{
    using F = SessionsApiController::Failure;
    switch (failure) {
    case F::NotConfigured: return MainWindow::tr("The console has no usable address for the sessions service.");
    case F::NotSignedIn:
        return MainWindow::tr("The sessions service did not accept the sign-in. Please try again in a moment.");
    case F::Unreachable: return MainWindow::tr("The sessions service could not be reached: %1").arg(detail);
    case F::BadReply: return MainWindow::tr("The answer of the sessions service could not be read.");
    }
    return QString();
}

} // namespace

// Builds a console and makes it the current one. The order matters: replaceZeruvev() must give
// m_zeruvev its new object before the sessions controller, the channel and the page's edit actions
// can be tied to it, and the load starts only once these handlers are connected. Takes over the
// channel, which must not be null; themeController and languageController must be set, since both
// are dereferenced.
WebZeruvevWidget* MainWindow::createNewZeruvev(const QUrl& url, quint16 port, const QString& connectionId,
    std::unique_ptr<FrontendChannel> channel, bool forceTabActivation, ConnectionIdRenewal renewal)
{
    auto* widget = new WebZeruvevWidget(m_webProfile, port, connectionId, m_appSettings, m_proxyAuthenticator,
        *themeController, *languageController, m_dialogFactory, WebZeruvevPage::Master, m_webWindowRegistry);
    WebZeruvevView* view = widget->view();
    if (renewal)
        view->setConnectionIdRenewal(std::move(renewal));
    connect(widget, &WebZeruvevWidget::oauthLoginRequested, m_loginOrchestrator, &LoginOrchestrator::initiateGrantFlow);
    if (m_telemetryCollector)
        view->setTelemetryCollector(m_telemetryCollector);
    const bool cacheCleared = runAutomaticCacheClearing(widget);
    connectConsoleView(widget);
    connectKeyboardToConsoleView(view);
    connectFullScreenRequests(widget);

    // From here m_zeruvev is the new console. channelApi() returns null until the channel is
    // stored below, so code that runs in between acts as if no page were connected.
    replaceZeruvev(widget);
    bindPageEditActions(view->page());
    widget->setLoadingAnimationPaused(false);
    // setParent() hides the widget, which is why show() has to follow.
    widget->setParent(m_zeruvevArea);
    m_zeruvevArea->layout()->addWidget(widget);
    widget->show();

    connect(view, &WebZeruvevView::developerSettingsRequested, this, &MainWindow::showDeveloperSettings);
    qCDebug(lcMainWindow) << "initializing front-end channel API v2";
    auto* sessionsApi = new SessionsApiController(m_appSettings, m_proxyAuthenticator, this);
    // Stored before connectChannelApi(), which connects the signals of the controller it finds in
    // m_zeruvev.
    m_zeruvev->sessionsApiController.reset(sessionsApi);
    connectChannelApi(channel->apiV2());
    channel->apiV2()->setPageLog(view->zeruvevPage() ? view->zeruvevPage()->pageLog() : nullptr);
    // Moving the unique_ptr hands over ownership only: the API object connected above stays at its
    // address.
    m_zeruvev->frontendChannel = std::move(channel);

    // The flag outlives the console, so the profile is watched for the first console only; later
    // ones are built on the same m_webProfile.
    if (!m_downloadsProfileWatched) {
        m_downloadsProfileWatched = true;
        m_downloadController->watchProfile(widget->profile());
    }

    if (url.isEmpty()) {
        qCCritical(lcMainWindow) << "createNewZeruvev" << ": got empty console URL";
    } else if (cacheCleared) {
        qCDebug(lcMainWindow) << "createNewZeruvev" << ": delaying load() after clearing the cache";
        // clearHttpCache() works in the background, so the load waits 2000 ms to give it time. The
        // widget is the timer's context: if it is destroyed within the two seconds, the load is
        // dropped and the captured pointer is not used.
        QTimer::singleShot(2000, widget, [widget, url] { widget->load(url); });
    } else {
        widget->load(url);
    }
    registerConsoleKeyboardShortcuts();

    qCInfo(lcMainWindow) << Logging::Attributes {
        { Logging::Attr::ApplicationEvent, Logging::Attr::TabOpened },
        { Logging::Attr::OpenTabCount, QStringLiteral("1") },
        { Logging::Attr::TabType, Logging::Attr::Master },
        { Logging::Attr::ForceTabActivation, forceTabActivation ? QStringLiteral("1") : QStringLiteral("0") },
    };
    return widget;
}

// Clears the HTTP cache once for each application version and returns whether it did. With "2.0"
// stored and "2.1" running it clears and stores "2.1"; the next start finds the two equal and
// returns false. Any difference counts, so going back to an older version clears as well.
bool MainWindow::runAutomaticCacheClearing(WebZeruvevWidget* widget)
{
    if (!m_appSettings || !m_appSettings->enableCacheClearOnUpdate.value()
        || m_appSettings->lastCacheClearVersion.value() == QCoreApplication::applicationVersion())
        return false;
    qCDebug(lcMainWindow) << "createNewZeruvev" << ": running automatic cache clearing";
    m_appSettings->lastCacheClearVersion.setValue(QCoreApplication::applicationVersion());
    widget->view()->page()->profile()->clearHttpCache();
    return true;
}

void MainWindow::replaceZeruvev(WebZeruvevWidget* widget)
{
    // The new object is built before the assignment destroys the old one. Connections that have
    // the old Zeruvev as sender or context end with it.
    m_zeruvev = std::make_unique<Zeruvev>(widget);
}

// Runs before replaceZeruvev(), so it must work on the widget it is given and not on m_zeruvev.
// Each connection has the view, its page or the widget at one end and ends with it, so a later
// console does not double the handlers.
void MainWindow::connectConsoleView(WebZeruvevWidget* widget)
{
    WebZeruvevView* view = widget->view();
    connect(view, &WebZeruvevView::repairRequested, m_repairController, &RepairController::requestRepair);
    connect(view, &WebZeruvevView::reloadRequested, this, &MainWindow::loadHomePage);
    connect(view, &WebZeruvevView::logExportRequested, this, [this] {
        const QString target = Logging::exportLogFile(this, m_appSettings ? m_appSettings->exportFolder() : QString());
        if (m_appSettings)
            m_appSettings->rememberExportFolder(target);
    });
    connect(view, &WebZeruvevView::telemetryDataExportRequested, this, &MainWindow::exportTelemetryData);
    connect(view, &WebZeruvevView::aboutDialogRequested, this, &MainWindow::showAboutDialog);
    connect(view, &WebZeruvevView::webWindowSystemMenuActionTriggered, this, &MainWindow::onMenuActionTriggered);
    connect(m_repairController, &RepairController::repairStarted, widget, &WebZeruvevWidget::showLoadingPage);
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &MainWindow::onConsolePageLoadingChanged);
}

// Null means no console or no channel yet; the callers then skip their request, and nothing is
// queued for later.
FrontendChannelApiV2* MainWindow::channelApi() const
{
    return m_zeruvev && m_zeruvev->frontendChannel ? m_zeruvev->frontendChannel->apiV2() : nullptr;
}

// m_zeruvev must already hold the new sessions controller, but the channel need not be stored yet,
// because the API is passed in. The handlers connected with Qt::DirectConnection run inside the
// emitting call, so the window's state is up to date when that call returns.
void MainWindow::connectChannelApi(FrontendChannelApiV2* api)
{
    const QPointer<Zeruvev> console = m_zeruvev.get();
    // The console is the context object, not the window, so an answer meant for a console that has
    // been replaced is not handled.
    connect(m_zeruvev->sessionsApiController.get(), &SessionsApiController::sessionCreated, console,
        [this](const QString& sessionId) { onSessionCreated(sessionId); });
    connect(m_zeruvev->sessionsApiController.get(), &SessionsApiController::authenticationRequired, api,
        &FrontendChannelApiV2::getAccessToken);
    connect(m_zeruvev->sessionsApiController.get(), &SessionsApiController::sessionCreationFailed, console,
        [this](SessionsApiController::Failure failure, const QString& detail) {
            qCWarning(lcMainWindow).nospace().noquote()
                << "session creation failed: failure="
                << QMetaEnum::fromType<SessionsApiController::Failure>().valueToKey(int(failure))
                << ", detail=" << Logging::outsideText(detail);
            showNotice(tr("Session not created"), sessionCreationFailureText(failure, detail), QSystemTrayIcon::Warning,
                10000);
        });
    connect(api, &FrontendChannelApiV2::connectionEstablished, this, &MainWindow::onConnectionEstablished,
        Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::userInfoUpdated, this, &MainWindow::onUserInfoUpdated, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::accessTokenUpdated, this, &MainWindow::onAccessTokenUpdated,
        Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::loggedOut, this, &MainWindow::enterLoggedOutState);
    connect(api, &FrontendChannelApiV2::linkOpened, this, &MainWindow::openExternalLink);
    connect(api, &FrontendChannelApiV2::linkOpenedInDefaultBrowser, this, &MainWindow::onLinkOpenedInDefaultBrowser);
    connect(api, &FrontendChannelApiV2::windowOpened, this, &MainWindow::onWindowOpened);
    connect(api, &FrontendChannelApiV2::updateAccessTokenRequested, this, &MainWindow::onUpdateAccessTokenRequested);
    connect(api, &FrontendChannelApiV2::appCreated, this, &MainWindow::onAppCreated, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::availableAppsReceived, this, &MainWindow::onAvailableApp, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::appActivated, this, &MainWindow::onAppActivated, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::appRemoved, this, &MainWindow::onAppRemoved, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::appMetadata, this, &MainWindow::onAppMetadata, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::darkModeChanged, this, &MainWindow::onDarkModeChanged, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::sessionRcAreaRectChanged, this, &MainWindow::onSessionRcAreaRectChanged,
        Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::sessionCustomerNameChanged, this,
        &MainWindow::onSessionCustomerNameChanged, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::sessionStateChanged, this, &MainWindow::onSessionStateChanged,
        Qt::DirectConnection);
    connectSignInToChannelApi(api);
    connectKeyboardToChannelApi(api);
}

// Starts the exchange with a page that has just connected. Old sessions are cleared before the
// requests go out; the other way round, sessions reported in the answers could be wiped again. The
// flag is set when a load starts and taken back here, so a second connection without a load in
// between clears nothing.
void MainWindow::onConnectionEstablished()
{
    qCDebug(lcMainWindow) << "API v2 connection established";
    FrontendChannelApiV2* api = channelApi();
    if (!api)
        return;
    // A new document reports its own apps: whatever the menus still show of the last one would do
    // nothing when picked. The same document reconnecting after a dropped socket still has its
    // sessions, in the states the menus show.
    if (std::exchange(m_pageDocumentReplaced, false))
        clearPageSessions();
    api->getUserInfo();
    api->getAvailableApps();
    api->getSelectedTheme();
    api->getAccessToken();
    api->getActiveApp();
    sendStoredTokenToPage();
}

// Returns the number that stands for a session in the menus and gives an unknown id the next one:
// if the last number was 4, a new id gets 5, and asking again returns 5. Merely asking thus
// registers the id. The counter does not go back when a mapping is removed, so an old menu entry
// cannot come to mean a different session.
int MainWindow::numericSessionId(const QString& sessionId)
{
    const auto it = m_numericIdBySessionId.constFind(sessionId);
    if (it != m_numericIdBySessionId.constEnd())
        return it.value();
    const int number = ++m_lastNumericSessionId;
    // Both maps must change together: one serves the page's events, the other the picks in the
    // session menu.
    m_numericIdBySessionId.insert(sessionId, number);
    m_sessionIdByNumericId.insert(number, sessionId);
    return number;
}

// Drops the mappings of sessions missing from the list. An empty list drops them all, and a
// session reported again afterwards gets a new number. Both maps are swept by the same rule, which
// keeps them in step.
void MainWindow::cleanUpNumericSessionIdMapping(const QStringList& sessionIds)
{
    for (auto it = m_numericIdBySessionId.begin(); it != m_numericIdBySessionId.end();) {
        if (sessionIds.contains(it.key())) {
            ++it;
            continue;
        }
        qCDebug(lcMainWindow).nospace() << "cleanUpNumericSessionIdMapping"
                                        << ": removing byId numeric mapping: key=" << it.key()
                                        << ", value=" << it.value();
        it = m_numericIdBySessionId.erase(it);
    }
    for (auto it = m_sessionIdByNumericId.begin(); it != m_sessionIdByNumericId.end();) {
        if (sessionIds.contains(it.value())) {
            ++it;
            continue;
        }
        qCDebug(lcMainWindow).nospace() << "cleanUpNumericSessionIdMapping"
                                        << ": removing byNumericId numeric mapping: key=" << it.key()
                                        << ", value=" << it.value();
        it = m_sessionIdByNumericId.erase(it);
    }
}

// Brings the menus in line with the apps the page lists. The list is taken as complete: a fixed
// app that is not in it has its menu action disabled, and a session that is not in it loses its
// number.
void MainWindow::onAvailableApp(const FrontendChannelApiV2::AppInfoVector& apps)
{
    struct Entry
    {
        bool found;
        IMenuActionController::Action action;
        QString appId;
    };
    Entry table[] = {
        { false, IMenuActionController::View_Support, QStringLiteral("support") },
        { false, IMenuActionController::View_Devices, LitDevicesAppId },
        { false, IMenuActionController::View_Helpdesk, QStringLiteral("helpdesk") },
        { false, IMenuActionController::View_Reporting, QStringLiteral("reporting") },
    };
    QStringList sessionIds;
    FrontendChannelApiV2* api = channelApi();
    for (const FrontendChannelApiV2::AppInfo& app : apps) {
        qCDebug(lcMainWindow).nospace().noquote()
            << "available app: id=" << Logging::outsideText(app.id) << ", type=" << Logging::outsideText(app.type)
            << ", order=" << (app.order ? QString::number(*app.order) : QString());
        for (Entry& entry : table) {
            if (entry.appId == app.id) {
                entry.found = true;
                break;
            }
        }
        if (isSupportSessionApp(app.id, app.type)) {
            sessionIds.append(app.id);
            const int number = numericSessionId(app.id);
            // A known session keeps the state and title its menu entry already has; only a new one
            // starts as Idle with the customer title. An app without an order gets 0.
            if (!m_menuHub->hasSession(number))
                m_menuHub->addSession(number, app.order.value_or(0), SessionTitle::Customer, SessionState::Idle,
                    ISessionMenuController::NonDecorated);
            if (m_zeruvev)
                m_zeruvev->addSession(app.id);
            if (api)
                api->getAppProperties(app.id);
        }
        if (app.id == LitDevicesAppId && api)
            api->getAppMetaData(app.id);
    }
    // Only after the loop is the list of ids complete; an earlier call would drop sessions not yet
    // reached.
    cleanUpNumericSessionIdMapping(sessionIds);
    // A page that answers while signed out (the Site's sign-out page) offers no app to go to.
    for (const Entry& entry : table)
        m_menuHub->setActionEnabled(entry.action, entry.found && m_loggedIn);
    // The console itself is added to the sessions: with a session count of two, 3 is logged.
    qCInfo(lcMainWindow) << Logging::Attributes {
        { Logging::Attr::ApplicationEvent, Logging::Attr::TabOpened },
        { Logging::Attr::OpenTabCount, QString::number((m_zeruvev ? m_zeruvev->sessionCount() : 0) + 1) },
        { Logging::Attr::TabType, Logging::Attr::Child },
    };
}

// Only a support session sets the session id, the active flag and the active menu entry; other
// apps clear them. If the page goes from session "abc" to "reporting", the id is cleared and no
// session stays marked in the menus.
void MainWindow::onAppActivated(const QString& appId, const QString& type)
{
    qCDebug(lcMainWindow).nospace().noquote()
        << "app activated: id=" << Logging::outsideText(appId) << ", type=" << Logging::outsideText(type);
    const bool sessionApp = isSupportSessionApp(appId, type);
    // File manager and terminal also get a context, though they are not support sessions; for
    // other apps the last context stays.
    if (m_zeruvev && m_zeruvev->widget
        && (sessionApp || type == QLatin1String("file-manager") || type == QLatin1String("terminal")))
        m_zeruvev->widget->view()->setSessionContext(appId, type);
    if (sessionApp) {
        if (FrontendChannelApiV2* api = channelApi())
            api->getAppProperties(appId);
    }
    if (m_zeruvev) {
        m_zeruvev->supportAppActive = sessionApp;
        if (sessionApp)
            m_zeruvev->setSessionId(appId);
        else
            m_zeruvev->clearSessionId();
    }
    if (sessionApp)
        m_menuHub->setSessionActive(numericSessionId(appId));
    else
        m_menuHub->deactivateSessions();
    // Both updates come after the session id and the active flag have changed, so that they see
    // the new state and not that of the app just left.
    updateKeyboardHook();
    updateActionShortcuts();
    if (m_telemetryCollector)
        m_telemetryCollector->track(Telemetry::ApplicationEventType::UiFrame_AppActivated,
            { { QStringLiteral("id"), appId }, { QStringLiteral("type"), type } });
}

// Apps of another type have no session to remove. The numeric mapping stays until the next app
// list sweeps it out.
void MainWindow::onAppRemoved(const QString& appId, const QString& type)
{
    qCDebug(lcMainWindow).nospace().noquote()
        << "app removed: id=" << Logging::outsideText(appId) << ", type=" << Logging::outsideText(type);
    if (type != SessionAppType)
        return;
    m_menuHub->removeSession(numericSessionId(appId));
    if (m_zeruvev) {
        m_zeruvev->removeSession(appId);
        // The current session is gone: nothing is left to end or to work on.
        if (m_zeruvev->sessionId() == appId) {
            m_zeruvev->clearSessionId();
            m_zeruvev->supportAppActive = false;
        }
    }
    updateKeyboardHook();
    updateActionShortcuts();
}

// Takes the address of the sessions service from the metadata of the devices app; that of other
// apps is only logged. If the address is missing or null, the default set before stays.
void MainWindow::onAppMetadata(const QString& appId, const QString& type, const FrontendChannelApiV2::AppDetails&,
    const FrontendChannelApiV2::AppOptions& options)
{
    // The options come from the page: only their names reach the log.
    qCDebug(lcMainWindow).nospace().noquote()
        << "app meta data received: id=" << Logging::outsideText(appId) << ", type=" << Logging::outsideText(type)
        << ", options=" << Logging::outsideText(options.keys().join(QLatin1Char(',')));
    if (appId != LitDevicesAppId || !m_appSettings)
        return;
    const QVariant endpoint = options.value(QStringLiteral("sessionApiEndpoint"));
    if (!endpoint.isValid() || endpoint.isNull()) {
        qCWarning(lcMainWindow) << "App meta data did not contain Session Api Endpoint.";
        return;
    }
    m_appSettings->sessionsApiEndpointUrl.defaultValue = endpoint.toString();
}

// Runs for apps of whatever type. One that the window did not ask for stays in the pending list
// without a partner until newer ids push it out.
void MainWindow::onAppCreated(const FrontendChannelApiV2::AppInfo& app)
{
    if (!m_zeruvev || !channelApi())
        return;
    pairCreatedSession(app.id);
}

void MainWindow::onSessionCreated(const QString& sessionId)
{
    if (m_zeruvev)
        pairCreatedSession(sessionId);
    if (m_telemetryCollector)
        m_telemetryCollector->track(
            Telemetry::ApplicationEventType::UiFrame_SessionCreated, { { QStringLiteral("id"), sessionId } });
}

// A load start only sets the flag: the menus keep the old sessions until the new page connects and
// onConnectionEstablished() clears them, or until the load fails and they are cleared here.
void MainWindow::onConsolePageLoadingChanged(const QWebEngineLoadingInfo& info)
{
    followSiteSignOut(info);
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: m_pageDocumentReplaced = true; break;
    case QWebEngineLoadingInfo::LoadSucceededStatus: forgetSignInAndOutInHistory(); break;
    // The error page is shown in place of the console: no session of the last page is reachable.
    case QWebEngineLoadingInfo::LoadFailedStatus:
        clearPageSessions();
        forgetSignInAndOutInHistory();
        break;
    default: break;
    }
}

// Empties the menus and the console's sessions but keeps the numeric mappings: a session numbered
// 3 that the reloaded page reports again is still 3, and one it no longer reports loses its number
// in onAvailableApp().
void MainWindow::clearPageSessions()
{
    if (m_zeruvev) {
        for (const QString& sessionId : m_numericIdBySessionId.keys())
            m_zeruvev->removeSession(sessionId);
        m_zeruvev->clearSessionId();
        m_zeruvev->supportAppActive = false;
    }
    m_menuHub->deactivateSessions();
    m_menuHub->clearSessions();
    updateKeyboardHook();
    updateActionShortcuts();
}

// A session made by the native side is announced by the sessions REST reply and by the page, in
// either order: the second announcement switches the page to it.
void MainWindow::pairCreatedSession(const QString& id)
{
    // Both callers have checked m_zeruvev. Say the service reports "abc" first: the id is stored.
    // When the page then reports "abc", it is found, removed and switched to; the other order
    // gives the same result.
    QStringList& pending = m_zeruvev->pendingCreatedAppIds;
    if (pending.contains(id)) {
        pending.removeAll(id);
        if (FrontendChannelApiV2* api = channelApi())
            api->switchApp(id);
    } else {
        pending.prepend(id);
    }
    // New ids go to the front, so cutting the tail drops the oldest: an eleventh id pushes out the
    // first.
    if (pending.size() > MaxPendingCreatedAppIds)
        pending.resize(MaxPendingCreatedAppIds);
}

void MainWindow::onSessionStateChanged(const QString& sessionId, FrontendChannelApiV2::SessionState state)
{
    // An empty id must stop here, as numericSessionId() would give it a number.
    if (sessionId.isEmpty())
        return;
    if (m_zeruvev)
        m_zeruvev->setSessionState(sessionId, state);
    const int number = numericSessionId(sessionId);
    if (const std::optional<SessionState> display = displayState(state))
        m_menuHub->changeSessionState(number, *display);
}

void MainWindow::onSessionCustomerNameChanged(const QString& sessionId, const QString& name)
{
    const int number = numericSessionId(sessionId);
    // Without a name the entry goes back to the general customer title and is not left blank.
    if (name.isEmpty())
        m_menuHub->renameSession(number, SessionTitle::Customer);
    else
        m_menuHub->renameSession(number, name);
}

void MainWindow::onSessionRcAreaRectChanged(const QString& sessionId, const QRect& rect)
{
    // Only the current session's area is kept; a report for another session would otherwise
    // overwrite it.
    if (m_zeruvev && sessionId == m_zeruvev->sessionId())
        m_rcAreaRect = rect;
}

// Ties the menus' edit actions to one page in both directions: the page's state is copied to the
// menus, and picks are carried to the page. It can be called again for a new page, since it first
// undoes the last page's connections; a null page only undoes them. In createNewZeruvev() it must
// follow replaceZeruvev(), because it also listens to the current m_zeruvev.
void MainWindow::bindPageEditActions(QWebEnginePage* page)
{
    // The pick handler below hangs on the menu hub, so without this each new page would leave
    // another one behind.
    for (const QMetaObject::Connection& connection : std::as_const(m_pageActionConnections))
        disconnect(connection);
    m_pageActionConnections.clear();
    if (!page)
        return;
    const QPointer<MenuControllerHub> hub = m_menuHub;
    for (const auto& [menuAction, webAction] : pageEditActions()) {
        QAction* pageAction = page->action(webAction);
        const IMenuActionController::Action action = menuAction;
        const auto mirror = [hub, action, pageAction] {
            if (!hub)
                return;
            hub->setActionVisible(action, pageAction->isVisible());
            hub->setActionEnabled(action, pageAction->isEnabled());
        };
        // Copied once by hand, because the changed signal reports only later changes.
        mirror();
        m_pageActionConnections.append(connect(pageAction, &QAction::changed, pageAction, mirror, Qt::DirectConnection));
    }
    const QPointer<QWebEnginePage> guardedPage = page;
    // The page is held by a QPointer because this connection can outlast it;
    // triggerPageEditAction() then finds null and returns.
    m_pageActionConnections.append(connect(
        m_menuHub, &MenuControllerHub::actionTriggered, m_menuHub,
        [this, guardedPage](IMenuActionController::Action action) { triggerPageEditAction(action, guardedPage); },
        Qt::DirectConnection));
    // A session's state can change while its app stays active, without onAppActivated() running,
    // so the shortcuts follow this signal too.
    if (m_zeruvev)
        m_pageActionConnections.append(connect(m_zeruvev.get(), &Zeruvev::sessionStateChanged, m_zeruvev.get(),
            [this] { updateActionShortcuts(); }, Qt::DirectConnection));
}

void MainWindow::triggerPageEditAction(int action, const QPointer<QWebEnginePage>& page)
{
    if (!page)
        return;
    const auto it = pageEditActions().find(IMenuActionController::Action(action));
    if (it != pageEditActions().end())
        page->triggerAction(it->second);
}

// The change came from the page, so it is not sent back unless enableHiddenRaveParty is set.
void MainWindow::onDarkModeChanged(bool dark)
{
    if (themeController)
        themeController->setDarkModeEnabled(dark);
    setZeruvevDarkMode(dark, false);
}

void MainWindow::onThemeChanged(bool dark)
{
    // Forced, so the page is told whatever the setting says.
    setZeruvevDarkMode(dark, true);
}

void MainWindow::setZeruvevDarkMode(bool dark, bool force)
{
    FrontendChannelApiV2* api = channelApi();
    if (!api)
        return;
    if (force || (m_appSettings && m_appSettings->enableHiddenRaveParty.value()))
        api->setDarkModeEnabled(dark);
}

// Without a collector or settings there is nothing to export or no folder to propose, so no dialog
// appears.
void MainWindow::exportTelemetryData()
{
    if (!m_telemetryCollector || !m_appSettings)
        return;
    // Windows does not allow colons in file names, so a time such as 09:30:00Z becomes 09_30_00Z.
    const QString proposed = QStringLiteral("%1/telemetry-%2-%3.db")
                                 .arg(m_appSettings->exportFolder(), m_appSettings->installationId.value(),
                                     QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(
                                         QLatin1Char(':'), QLatin1Char('_')));
    const QString path = QFileDialog::getSaveFileName(this, QString(), proposed, QString());
    // An empty path means the dialog was cancelled; the remembered folder then stays as it was.
    if (path.isEmpty())
        return;
    m_appSettings->rememberExportFolder(path);
    // The callback holds its own copy of the path, so it does not depend on this function still
    // running.
    m_telemetryCollector->exportTelemetryData(path, [path] { Utils::Platform::revealFileInFileExplorer(path); });
}
