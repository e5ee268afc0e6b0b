#include "webconsole/webzeruvevpage.h"

#include "core/appsettings.h"
#include "core/logattributes.h"
#include "core/logratelimiter.h"
#include "core/utils.h"
#include "telemetry/eventtracker.h"
#include "webconsole/clipboardgate.h"
#include "webconsole/desktopmediarequest.h"
#include "webconsole/externallinks.h"
#include "webconsole/navigationfilter.h"
#include "webconsole/siteorigin.h"
#include "webconsole/tokenrequestinterceptor.h"
#include "widgets/idialogfactory.h"
#include "widgets/screenchooser.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <utility>

Q_LOGGING_CATEGORY(lcWebZeruvevPage, "WebZeruvevPage")

namespace {
const char* tabTypeName(WebZeruvevPage::TabType type)
{
    return type == WebZeruvevPage::Master ? "Master" : "Child";
}

Telemetry::ApplicationEventType eventTypeFor(QWebEngineLoadingInfo::LoadStatus status)
{
    using Type = Telemetry::ApplicationEventType;
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return Type::WebView_LoadStarted;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return Type::WebView_LoadStopped;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return Type::WebView_LoadSucceeded;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        return Type::WebView_LoadFailed;
    }
    return Type::WebView_UnknownLoadEvent;
}

QWebEnginePage::WebWindowType windowTypeFor(QWebEngineNewWindowRequest::DestinationType destination)
{
    switch (destination) {
    case QWebEngineNewWindowRequest::InNewTab:
        return QWebEnginePage::WebBrowserTab;
    case QWebEngineNewWindowRequest::InNewBackgroundTab:
        return QWebEnginePage::WebBrowserBackgroundTab;
    case QWebEngineNewWindowRequest::InNewDialog:
        return QWebEnginePage::WebDialog;
    case QWebEngineNewWindowRequest::InNewWindow:
        break;
    }
    return QWebEnginePage::WebBrowserWindow;
}

// No address, or one of the engine's blank documents ("about:blank", "about:blank#blocked" for a
// window.open() without a URL, "about:srcdoc"), or a script to run in such a document.
bool isBlankAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isEmpty() || scheme == QLatin1String("about") || scheme == QLatin1String("javascript");
}

// The page's own, created with its first refusal.
Logging::RateLimiter* leaveRefusals(QObject* page)
{
    const QString name = QStringLiteral("leaveRefusals");
    auto* limiter = page->findChild<Logging::RateLimiter*>(name, Qt::FindDirectChildrenOnly);
    if (!limiter) {
        limiter = new Logging::RateLimiter(
            lcWebZeruvevPage(), QStringLiteral("refusing to leave the console for another site"), page);
        limiter->setObjectName(name);
    }
    return limiter;
}

bool isCaptureFeature(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::DesktopAudioVideoCapture:
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioCapture:
        return true;
    default:
        return false;
    }
}
} // namespace

QDebug operator<<(QDebug debug, WebZeruvevPage::TabType type)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << tabTypeName(type);
    return debug;
}

WebZeruvevPage::WebZeruvevPage(QWebEnginePage::WebWindowType windowType, TabType tabType,
    QWebEngineProfile* profile, QPointer<AppSettings> settings, IDialogFactory* dialogFactory, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_windowType(windowType)
    , m_tabType(tabType)
    , m_settings(std::move(settings))
    , m_dialogFactory(dialogFactory)
{
    qCDebug(lcWebZeruvevPage).nospace() << "creating: this=" << static_cast<void*>(this)
                                        << ", windowType=" << windowType << ", parent=" << static_cast<void*>(parent)
                                        << ", tabType=" << tabType
                                        << ", persistentStoragePath=" << profile->persistentStoragePath();
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebZeruvevPage::onFeaturePermissionRequested);
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this, &WebZeruvevPage::onFileSystemAccessRequested);
    connect(this, &QWebEnginePage::loadingChanged, this, &WebZeruvevPage::onLoadingChanged);
    connect(this, &QWebEnginePage::lifecycleStateChanged, this, &WebZeruvevPage::onLifecycleStateChanged);
    m_clipboardGate = new ClipboardGate(this,
        [this](const QUrl& mainFrameUrl) { return m_clipboardForSite && SiteOrigin::same(mainFrameUrl, siteUrl()); });
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebZeruvevPage::onNewWindowRequested);
    setUrlRequestInterceptor(new TokenRequestInterceptor(this));
    profile->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
}

WebZeruvevPage::~WebZeruvevPage()
{
    qCDebug(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                        << "destroying: this=" << static_cast<void*>(this)
                                        << ", windowType=" << m_windowType
                                        << ", parent=" << static_cast<void*>(parent()) << ", tabType=" << m_tabType;
}

void WebZeruvevPage::setTelemetryCollector(Telemetry::EventTracker* tracker)
{
    m_eventTracker = tracker;
}

void WebZeruvevPage::setSessionContext(const QString& sessionId, const QString& supportType)
{
    m_sessionId = sessionId;
    m_supportType = supportType;
    qCInfo(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType);
}

QUrl WebZeruvevPage::lastRequestedUrl() const
{
    return m_lastRequestedUrl;
}

bool WebZeruvevPage::ignoresNavigationErrors() const
{
    return m_ignoreErrors || m_openedExternally;
}

QUrl WebZeruvevPage::siteUrl() const
{
    return m_settings ? QUrl(m_settings->site.value()) : QUrl();
}

void WebZeruvevPage::setClipboardForSite(bool enabled)
{
    m_clipboardForSite = enabled;
    m_clipboardGate->update();
}

void WebZeruvevPage::markAsPopUp()
{
    m_popUp = true;
}

bool WebZeruvevPage::acceptNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    const bool accepted = decideNavigation(url, type, isMainFrame);
    if (accepted)
        m_clipboardGate->onAcceptedNavigation(url, isMainFrame);
    return accepted;
}

bool WebZeruvevPage::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (url.toString().startsWith(QLatin1String("data:")))
        return true;

    if (m_openerUnchecked && isMainFrame)
        return holdForOpenerCheck(url);
    m_lastRequestedUrl = url;
    const QUrl logUrl = Utils::sanitizeUrlForLog(url);
    // The address masked and encoded, and no part of it decoded: a decoded part can hide a secret from
    // the masking, and a blank ends what the masking reads as one address.
    qCDebug(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                        << "acceptNavigationRequest: " << "url=" << logUrl.toString(QUrl::FullyEncoded)
                                        << ", type=" << type << ", isMainFrame=" << isMainFrame << ", site="
                                        << Utils::sanitizeUrlForLog(siteUrl()).toString(QUrl::FullyEncoded)
                                        << ", windowType=" << m_windowType
                                        << ", masterTab=" << (m_tabType == Master ? "master" : "child");
    m_openedExternally = false;
    m_ignoreErrors = false;
    bool closeAfterHandOut = false;

    if (NavigationFilter::isLocalScheme(url)) {
        qCWarning(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                              << "refusing a navigation to a local resource: scheme=" << url.scheme();
        m_ignoreErrors = true;
        return false;
    }
    const UrlFilterRule* rule = NavigationFilter::firstMatch(url);
    // Rules that name only a path are meant for the site's documents and the maker's hosts; on any
    // other host they are no reason to load, open a window or hand the address out.
    if (rule && rule->hostMatch == UrlFilterRule::HostMatch::Any && !SiteOrigin::same(url, siteUrl())
        && !NavigationFilter::isMakerHost(url))
        rule = nullptr;
    if (rule) {
        qCDebug(lcWebZeruvevPage).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType)
            << "regular expression filter list match, allow=" << (rule->action == UrlFilterAction::Allow)
            << ", ignoreErrors=" << (rule->errors == UrlFilterErrors::Ignore)
            << ", ignoreWindowType=" << (rule->windowType == UrlFilterWindowType::Ignore);
        m_openedExternally = rule->action == UrlFilterAction::OpenExternally;
        m_ignoreErrors = rule->errors == UrlFilterErrors::Ignore;
        closeAfterHandOut = rule->windowType == UrlFilterWindowType::Ignore;
    }

    // A pop-up window is already the place where handed-out pages are shown.
    if (m_openedExternally && m_popUp)
        m_openedExternally = false;
    if (!m_openedExternally && isMainFrame && m_tabType == Master && !staysInConsole(url, rule)) {
        // The console's own window shows only the site and its sign-in: a frame, a pop-up or a
        // script of another site must not replace it. A download address of the rules leaves it
        // the way the rules' other addresses do; a link the user clicked goes to the browser.
        if (!rule)
            return refuseOrOpenInBrowser(url, type);
        m_openedExternally = true;
    }

    if (m_openedExternally) {
        if (opensWindow() && !mayOpenWindowFor(type, isMainFrame)) {
            m_ignoreErrors = true;
            return false;
        }
        qCDebug(lcWebZeruvevPage) << "opening external URL in default browser:" << logUrl.toString(QUrl::FullyEncoded);
        emit newWindowRequested(url);
        if (m_windowType == QWebEnginePage::WebBrowserBackgroundTab || (closeAfterHandOut && m_tabType == Child)) {
            qCDebug(lcWebZeruvevPage) << "closing page after opening external browser";
            triggerAction(QWebEnginePage::RequestClose);
        }
        return false;
    }
    emit navigated(url);
    return true;
}

bool WebZeruvevPage::refuseOrOpenInBrowser(const QUrl& url, QWebEnginePage::NavigationType type)
{
    m_ignoreErrors = true;
    if (type == QWebEnginePage::NavigationTypeLinkClicked && ExternalLinks::mayOpen(url) && takeUserAction()) {
        qCInfo(lcWebZeruvevPage).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType)
            << "opening a clicked link of another site in the default browser: " << SiteOrigin::of(url);
        m_openedExternally = true;
        QDesktopServices::openUrl(url);
        return false;
    }
    // A frame that polls the top window's address is refused many times a second.
    if (leaveRefusals(this)->admit()) {
        qCWarning(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                              << "refusing to leave the console for another site: " << SiteOrigin::of(url);
    }
    return false;
}

bool WebZeruvevPage::opensWindow() const
{
    // A background tab's hand-outs have no receiver; every other page's open a window.
    return m_windowType != QWebEnginePage::WebBrowserBackgroundTab;
}

bool WebZeruvevPage::mayOpenWindowFor(QWebEnginePage::NavigationType type, bool isMainFrame)
{
    // The main frame's own loads, history steps and server redirects are no document's doing; any
    // other navigation that would open a window needs a user action of its own.
    const bool byTheConsole = isMainFrame
        && (type == QWebEnginePage::NavigationTypeTyped || type == QWebEnginePage::NavigationTypeReload
            || type == QWebEnginePage::NavigationTypeBackForward || type == QWebEnginePage::NavigationTypeRedirect);
    if (byTheConsole || takeUserAction())
        return true;
    qCWarning(lcWebZeruvevPage).nospace()
        << Logging::SessionContext(m_sessionId, m_supportType) << "refusing a window without a user action of its own";
    return false;
}

void WebZeruvevPage::noteUserAction()
{
    m_userActionPending = true;
}

bool WebZeruvevPage::takeUserAction()
{
    return std::exchange(m_userActionPending, false);
}

bool WebZeruvevPage::mayShowScriptDialog(const QUrl& securityOrigin, const char* kind) const
{
    // The boxes carry the console's name: a document of another origin, a frame inside the site's
    // page among them, must not raise what looks like the console's own question.
    if (SiteOrigin::same(securityOrigin, siteUrl()))
        return true;
    qCWarning(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                          << "suppressing a JS " << kind << " window of another origin: "
                                          << SiteOrigin::of(securityOrigin);
    return false;
}

void WebZeruvevPage::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // The engine itself crashes when the opener writes into a window whose first document is
    // blank; a window with an address to load is all the console opens.
    if (isBlankAddress(request.requestedUrl())) {
        qCWarning(lcWebZeruvevPage).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType)
            << "refusing a window without an address, opened from " << SiteOrigin::of(url());
        return;
    }
    // Windows that open by themselves come only from the site's own page; the frame that opened
    // one is checked in the window itself, since a frame of another origin may sit in that page.
    // A user's action opens one window.
    const bool userAction = request.isUserInitiated();
    if (userAction && !takeUserAction()) {
        qCWarning(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                              << "refusing a window without a user action of its own";
        return;
    }
    if (!userAction && !SiteOrigin::same(url(), siteUrl())) {
        qCWarning(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                              << "refusing a window opened without a user action by a document of "
                                              << SiteOrigin::of(url());
        return;
    }
    QWebEnginePage* page = QWebEnginePage::createWindow(windowTypeFor(request.destination()));
    if (!page)
        return;
    if (auto* window = qobject_cast<WebZeruvevPage*>(page); window && !userAction)
        window->requireSiteOpener();
    request.openIn(page);
}

QWebEnginePage* WebZeruvevPage::createWindow(QWebEnginePage::WebWindowType)
{
    // Only the request says whether a user asked for the window: it is answered there.
    return nullptr;
}

void WebZeruvevPage::requireSiteOpener()
{
    m_openerUnchecked = true;
}

bool WebZeruvevPage::holdForOpenerCheck(const QUrl& url)
{
    // The engine names the frame that opened a window nowhere; the window's first, empty document
    // has that frame's origin, so it is asked before the window loads anything. A window opened
    // without an opener ("noopener", "noreferrer") has an opaque origin there: nothing shows that
    // the site opened it, so it is closed too. A user's click on a "_blank" link never comes here.
    m_openerUnchecked = false;
    const QPointer<WebZeruvevPage> self(this);
    const QString site = SiteOrigin::of(siteUrl());
    runJavaScript(QStringLiteral("self.origin"), QWebEngineScript::MainWorld, [self, url, site](const QVariant& origin) {
        if (!self)
            return;
        if (!site.isEmpty() && origin.toString() == site) {
            self->load(url);
            return;
        }
        qCWarning(lcWebZeruvevPage).nospace() << Logging::SessionContext(self->m_sessionId, self->m_supportType)
                                              << "closing a window opened without a user action by a document of "
                                              << origin.toString();
        self->triggerAction(QWebEnginePage::RequestClose);
    });
    return false;
}

bool WebZeruvevPage::staysInConsole(const QUrl& url, const UrlFilterRule* rule) const
{
    if (SiteOrigin::same(url, siteUrl()) || NavigationFilter::isSignInPage(url))
        return true;
    // Rules that allow the maker's named hosts keep them; a rule that names only a path would let
    // any host in.
    return rule && rule->action == UrlFilterAction::Allow && rule->hostMatch != UrlFilterRule::HostMatch::Any;
}

void WebZeruvevPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    qCDebug(lcWebZeruvevPage) << Logging::SessionContext(m_sessionId, m_supportType)
                              << "JS alert window requested from" << securityOrigin.toDisplayString();
    if (!mayShowScriptDialog(securityOrigin, "alert"))
        return;
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), msg,
        QMessageBox::Ok, QMessageBox::NoButton);
}

bool WebZeruvevPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    qCDebug(lcWebZeruvevPage) << Logging::SessionContext(m_sessionId, m_supportType)
                              << "JS confirmation window requested from" << securityOrigin.toDisplayString();
    if (!mayShowScriptDialog(securityOrigin, "confirmation"))
        return false;
    return QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), msg,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        == QMessageBox::Ok;
}

bool WebZeruvevPage::javaScriptPrompt(
    const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result)
{
    if (!mayShowScriptDialog(securityOrigin, "prompt"))
        return false;
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

QWebEnginePage::PermissionPolicy WebZeruvevPage::permissionFor(
    QWebEnginePage::Feature feature, const QUrl& origin, const QUrl& site)
{
    return isCaptureFeature(feature) && SiteOrigin::same(origin, site) ? PermissionGrantedByUser
                                                                       : PermissionDeniedByUser;
}

void WebZeruvevPage::onFeaturePermissionRequested(const QUrl& origin, QWebEnginePage::Feature feature)
{
    const PermissionPolicy policy = permissionFor(feature, origin, siteUrl());
    if (policy == PermissionDeniedByUser)
        qCWarning(lcWebZeruvevPage) << Logging::SessionContext(m_sessionId, m_supportType)
                                    << "denying feature permission request:" << feature;
    setFeaturePermission(origin, feature, policy);
}

void WebZeruvevPage::handleDesktopMediaRequest(DesktopMediaRequest& request)
{
    QAbstractListModel* screens = request.screensModel();
    // Only screens are offered, never windows.
    const std::optional<int> row = m_dialogFactory ? chooseScreen(*m_dialogFactory, screens) : std::nullopt;
    if (row)
        request.selectScreen(screens->index(*row, 0, QModelIndex()));
    else
        request.cancel();
}

bool WebZeruvevPage::mayAccessFileSystem(const QUrl& origin, const QUrl& site)
{
    // The whole origin: the same host under another scheme or port is another site.
    return SiteOrigin::same(origin, site);
}

void WebZeruvevPage::onFileSystemAccessRequested(QWebEngineFileSystemAccessRequest request)
{
    qCDebug(lcWebZeruvevPage).nospace() << "onFileSystemAccessRequested" << ": accessFlags=" << request.accessFlags()
                                        << ", filePath=" << request.filePath() << ", origin" << request.origin();
    if (mayAccessFileSystem(request.origin(), siteUrl()))
        request.accept();
    else
        request.reject();
}

void WebZeruvevPage::onLifecycleStateChanged(QWebEnginePage::LifecycleState state)
{
    qCInfo(lcWebZeruvevPage).nospace() << "onLifecycleStateChanged" << ": state=" << state;
    if (state == QWebEnginePage::LifecycleState::Active)
        return;
    if (m_settings && m_settings->disableLifecycleStateEnforcement.value())
        return;
    qCInfo(lcWebZeruvevPage).nospace() << "onLifecycleStateChanged" << ": forcing Active state";
    setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

void WebZeruvevPage::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!m_eventTracker)
        return;
    m_eventTracker->track(eventTypeFor(info.status()),
        {{QStringLiteral("url"), Utils::sanitizeUrlForLog(info.url()).toDisplayString()}});

    if (m_tabType == Child && m_windowType == QWebEnginePage::WebBrowserBackgroundTab) {
        triggerAction(QWebEnginePage::RequestClose);
        return;
    }
    // The record says how the first load ended, so it waits for that end.
    const bool ended = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
        || info.status() == QWebEngineLoadingInfo::LoadFailedStatus
        || info.status() == QWebEngineLoadingInfo::LoadStoppedStatus;
    if (m_tabLoadLogged || !ended)
        return;
    m_tabLoadLogged = true;
    const bool successful = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    qCInfo(lcWebZeruvevPage) << Logging::Attributes{{Logging::Attr::ApplicationEvent, Logging::Attr::TabLoadFinished},
        {Logging::Attr::TabType, QString::fromLatin1(tabTypeName(m_tabType))},
        {Logging::Attr::TabLoadSuccessful, successful ? QStringLiteral("1") : QStringLiteral("0")}};
}
