/*
 * Hosts the web console's page in a widget and turns the engine's events into signals for the
 * surrounding program. The constructor makes the page before it builds the menu, the user agent
 * and the connections, which all use it. A load begins in load() or in the page itself, is told as
 * manual or automatic by onLoadStarted, and ends in onLoadFinished, which injects the channel
 * scripts and emits the outcome. createWindow picks a view for each window a document asks for,
 * while eventFilter reports user input to the page, which spends it on opening windows. The
 * manual-load flag, the connection id and the cancelled proxy sign-in are state that carries over
 * between these steps.
 */
#include "webconsole/webzeruvevview.h"

#include "channel/connectionid.h"
#include "core/appsettings.h"
#include "core/environment.h"
#include "core/languagecontroller.h"
#include "core/logattributes.h"
#include "core/pagelog.h"
#include "core/utils.h"
#include "telemetry/eventtracker.h"
#include "webconsole/externallinks.h"
#include "webconsole/siteorigin.h"
#include "webconsole/webconsolehosts.h"
#include "webconsole/webwindow.h"

#include <QAction>
#include <QApplication>
#include <QAuthenticator>
#include <QChildEvent>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QTimer>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcWebZeruvev, "WebZeruvev")

namespace {

// A line that carries what the page's documents made: it counts against that page's budget.
Logging::PageLine pageLine(const WebZeruvevPage* page, QtMsgType type)
{
    // A null page is passed on as a null log instead of being dereferenced, so callers hand over
    // m_page without a check of their own.
    return Logging::PageLine(page ? page->pageLog() : nullptr, type, lcWebZeruvev());
}
// Paths starting with ":/" name Qt resources built into the program. The files are read again at
// each registration or injection, because their placeholders are filled in on a fresh copy each
// time.
const QString kBlobInterceptorPath = QStringLiteral(":/IntegrationApi/blobInterceptor.js");
const QString kQWebChannelPath = QStringLiteral(":/IntegrationApi/qwebchannel.js");
const QString kKeyboardHandlerPath = QStringLiteral(":/IntegrationApi/keyboardHandler.js");
const QString kInitializerPath = QStringLiteral(":/IntegrationApi/componentInitializer.js");
// The count is raised before it is compared with this limit: abnormal ends one to nine each
// schedule a reload, and the tenth shows the support message instead.
constexpr int kMaxRenderProcessCrashes = 10;

// Gives the log attribute a fixed text for each status. The switch has no default, so a compiler
// can warn about a status added to the enumeration; a value outside it falls through to "Unknown".
QString terminationName(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return QStringLiteral("NormalTermination");
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("AbnormalTermination");
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("CrashedTermination");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("KilledTermination");
    }
    return QStringLiteral("Unknown");
}

// Prints 5 as "std::optional(5)" and an empty value as "nullopt". The state saver restores the
// caller's spacing, so nospace() does not run the rest of the log line together.
QDebug operator<<(QDebug debug, const std::optional<int>& value)
{
    const QDebugStateSaver saver(debug);
    if (value)
        debug.nospace() << "std::optional(" << *value << ")";
    else
        debug << "nullopt";
    return debug;
}
} // namespace

WebZeruvevView::WebZeruvevView(IntegrationSettings integration, QWebEngineProfile* profile,
    QPointer<AppSettings> settings, IProxyCredentialsBroker* proxyAuthenticator,
    LanguageController* languageController, ThemeController* themeController, IDialogFactory* dialogFactory,
    WebWindowRegistry* webWindowRegistry, QWidget* parent)
    : QWebEngineView(parent)
    , LocalizedObject(languageController)
    , m_integration(std::move(integration))
    , m_profile(profile)
    , m_settings(std::move(settings))
    , m_proxyClient(IProxyCredentialsBroker::registerWith(proxyAuthenticator, QStringLiteral("WebZeruvevView")))
    , m_themeController(themeController)
    , m_dialogFactory(dialogFactory)
    , m_contextMenu(new QMenu(this))
    , m_webWindowRegistry(webWindowRegistry)
{
    // Made first, since the menu, the user agent and the connections below all reach through
    // m_page. The view is its parent, so the page goes when the view goes.
    m_page = new WebZeruvevPage(
        QWebEnginePage::WebBrowserTab, m_integration.tabType, profile, m_settings, dialogFactory, this);
    qCDebug(lcWebZeruvev) << this << "creating";
    setObjectName(QStringLiteral("WebZeruvevWidget"));
    if (m_integration.tightIntegration)
        qCDebug(lcWebZeruvev) << "WebChannel connection ID:" << ConnectionId::forLog(m_integration.connectionId);

    connect(m_settings, &AppSettings::settingUpdated, this, &WebZeruvevView::onSettingUpdated);
    // setPage() connects the page's signals to the view's own signals, so the disconnect that
    // follows has something to undo only after this call.
    setPage(m_page);
    // The view reports each load once, with its own outcome, in place of the engine's signal.
    disconnect(m_page, &QWebEnginePage::loadFinished, this, &QWebEngineView::loadFinished);

    QWebEngineSettings* pageSettings = m_page->settings();
    m_page->setClipboardForSite(true);
    // Qt keeps full-screen support off by default; without this attribute a document's request
    // would not reach onFullScreenRequested.
    pageSettings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // Registered before any load, so the script is already in the page's collection when the first
    // document is created.
    registerBlobInterceptor();

    // With this policy Qt emits customContextMenuRequested instead of showing the engine's menu,
    // and onContextMenuRequested can open the view's own.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setupContextMenu();
    updateUserAgent();
    qCDebug(lcWebZeruvev) << "Profile:" << m_page->profile();
    pageSettings->setAttribute(QWebEngineSettings::ErrorPageEnabled, m_settings->showDefaultErrorPage.value());
    // The download path belongs to the profile and not to the page, so only the master tab sets
    // it; a child tab on the same profile leaves it as it is.
    if (m_integration.tabType == WebZeruvevPage::Master)
        profile->setDownloadPath(m_settings->downloadsFolderPath());

    connect(this, &QWebEngineView::urlChanged, this, &WebZeruvevView::onUrlChanged);
    connect(this, &QWebEngineView::loadStarted, this, &WebZeruvevView::onLoadStarted);
    // loadingChanged is used because its info object carries the status and error code that
    // isSuccessfulLoad needs. It is also emitted when a load starts, which is why onLoadFinished
    // returns early for that status.
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebZeruvevView::onLoadFinished);
    connect(this, &QWidget::customContextMenuRequested, this, &WebZeruvevView::onContextMenuRequested);
    connect(m_page, &QWebEnginePage::fullScreenRequested, this, &WebZeruvevView::onFullScreenRequested);
    connect(this, &QWebEngineView::renderProcessTerminated, this, &WebZeruvevView::onRenderProcessTerminated);
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
        &WebZeruvevView::onProxyAuthenticationRequired);
    // The view does not close itself when its document asks to be closed; it passes the wish on as
    // its own signal.
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &WebZeruvevView::tabCloseRequested);
    connect(m_page, &WebZeruvevPage::navigated, this, &WebZeruvevView::navigated);
    connect(m_page, &WebZeruvevPage::newWindowRequested, this, &WebZeruvevView::openInWebWindow);
    connect(m_page, &QWebEnginePage::printRequested, this, &WebZeruvevView::onPrintRequested);
}

WebZeruvevView::~WebZeruvevView()
{
    *m_alive = false;
    // Top-level windows of the developer entries: the internal pages run on this view's profile, which
    // must not lose its last view while they still hold pages on it.
    for (const QPointer<QWebEngineView>& internalPage : std::as_const(m_internalPageViews))
        delete internalPage.data();
    // openDevTools makes this window without a parent, so Qt's ownership does not remove it along
    // with the view. After the window was closed the pointer is null, and deleting null does
    // nothing.
    delete m_devToolsView.data();
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << this << "destroying";
}

QUrl WebZeruvevView::siteUrl() const
{
    // The settings are held by a guarded pointer that turns null when their object is destroyed;
    // the address is then empty.
    return m_settings ? QUrl(m_settings->site.value()) : QUrl();
}

// The path must begin with a slash, as the callers' "/editor" and "/file-manager/" do, because
// nothing is inserted between the two parts.
QUrl WebZeruvevView::siteAddress(const QString& path) const
{
    // A Site value with a closing slash must not give a path starting with two.
    QString site = m_settings ? m_settings->site.value() : QString();
    // Takes off every closing slash, not just one: a Site ending in "//" joined with "/editor"
    // still ends in a single "/editor".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return QUrl(site + path);
}

// Can be called again whenever the Site changes: the new copy replaces the old one in the page's
// script collection. A document that is already loaded keeps the copy it was created with.
void WebZeruvevView::registerBlobInterceptor()
{
    // Kept in a variable that can be changed, as the origin is written into it below. The
    // placeholder is replaced together with its quotes, because jsStringLiteral gives a complete
    // literal.
    QString source = Utils::readFile(kBlobInterceptorPath);
    // This return comes before the old script is removed, so an unreadable resource leaves the
    // collection as it was.
    if (source.isEmpty()) {
        qCWarning(lcWebZeruvev) << "Failed to load blobInterceptor.js from resources";
        return;
    }
    // The interceptor keeps the site's documents; any other origin's documents run it as a no-op.
    source.replace(QStringLiteral("\"%SiteOrigin%\""), SiteOrigin::jsStringLiteral(SiteOrigin::of(siteUrl())));
    qCDebug(lcWebZeruvev) << "Registering BlobInterceptor script," << source.size() << "chars";
    const QString name = QStringLiteral("BlobInterceptor");
    // Inserting does not replace a script of the same name, so without the removal each document
    // would run both copies, the older one with the former origin. find() returns a list of its
    // own, so removing entries does not disturb the loop.
    for (const QWebEngineScript& old : m_page->scripts().find(name))
        m_page->scripts().remove(old);
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    // DocumentCreation runs the script before the document's own scripts, and MainWorld lets it
    // share their JavaScript objects; in an isolated world the document would not see what it
    // changes. Frames need it too, hence the sub-frame switch.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    m_page->scripts().insert(script);
}

void WebZeruvevView::load(const QUrl& url)
{
    // The engine reports no start for a load that replaces one still running: that load's start is
    // told here, and a later start the engine reports is the page's own.
    const bool replacesRunningLoad = page()->isLoading();
    // Set before the engine's load(), since the start may be reported from within that call.
    // onLoadStarted clears the flag, so if it is still set afterwards the start has not been told.
    // When idle, the engine's own start will follow; when a load was running, onLoadStarted is
    // called directly and emits manualLoadStarted once.
    m_manualLoadPending = true;
    QWebEngineView::load(url);
    if (replacesRunningLoad && m_manualLoadPending)
        onLoadStarted();
}

void WebZeruvevView::clearLocalStorage()
{
    // localStorage is kept per origin, so this empties only the storage of the document shown now.
    // The script runs asynchronously: the storage may not be empty yet when the method returns.
    page()->runJavaScript(QStringLiteral("localStorage.clear();"), QWebEngineScript::MainWorld);
}

void WebZeruvevView::setTelemetryCollector(Telemetry::EventTracker* tracker)
{
    // Kept as well as passed on, because createBackgroundTab and createWebWindow give the same
    // tracker to pages made later.
    m_eventTracker = tracker;
    if (m_page)
        m_page->setTelemetryCollector(tracker);
    // A null tracker returns before the flag is set, so the event remains owed. Calls with null,
    // then A, then B record one window-created event, on A.
    if (m_windowCreatedTracked || !tracker)
        return;
    m_windowCreatedTracked = true;
    tracker->track(Telemetry::ApplicationEventType::WebView_WindowCreated,
        {{QStringLiteral("tight-integration"), m_integration.tightIntegration ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("tab-type"), QString::number(int(m_integration.tabType))}});
}

void WebZeruvevView::setSessionContext(const QString& sessionId, const QString& supportType)
{
    m_sessionId = sessionId;
    m_supportType = supportType;
    if (m_page)
        m_page->setSessionContext(m_sessionId, m_supportType);
}

void WebZeruvevView::retranslate()
{
    // Each entry holds a function and not a finished text, so calling it again runs tr() in the
    // language now in force.
    for (const TranslatableAction& entry : m_translatableActions) {
        if (entry.action)
            entry.action->setText(entry.text());
    }
    // The profile's Accept-Language header is set there too, so a change of language has to pass
    // through it even though the user agent text stays the same.
    updateUserAgent();
}

void WebZeruvevView::closeEvent(QCloseEvent* event)
{
    // Closing the window sends a Close event through eventFilter, which schedules its deletion and
    // clears m_devToolsView.
    if (m_devToolsView)
        m_devToolsView->close();
    stop();
    QWebEngineView::closeEvent(event);
}

void WebZeruvevView::onSettingUpdated(const QString& key)
{
    if (key == QLatin1String("DownloadsFolderPath") && m_integration.tabType == WebZeruvevPage::Master && m_page)
        m_page->profile()->setDownloadPath(m_settings->downloadsFolderPath());
    // The next documents keep their blobs for the new Site's origin.
    if (m_settings && key == m_settings->site.key && m_page)
        registerBlobInterceptor();
}

void WebZeruvevView::onUrlChanged(const QUrl& url)
{
    pageLine(m_page, QtDebugMsg) << Logging::SessionContext(m_sessionId, m_supportType) << "URL changed to"
                                 << Logging::pageAddress(url);
}

void WebZeruvevView::onLoadStarted()
{
    // A cancelled proxy sign-in holds for one load only; the next load may ask the user again.
    m_proxySignInCancelled = false;
    // Without the flag the load did not come from load(), for example because a link or a script
    // in the document started it. The flag is used up by one start, so a redirecting script after
    // a manual load counts as automatic.
    if (!m_manualLoadPending) {
        emit autoLoadStarted();
        return;
    }
    m_manualLoadPending = false;
    emit manualLoadStarted();
}

// An HTTP status from 100 to 399 counts as success even when the engine reports failure: a failed
// load with code 302 gives true, with 404 or 0 false. A status of LoadSucceeded gives true
// whatever the code is. Negative network error codes fall outside the range.
bool WebZeruvevView::isSuccessfulLoad(QWebEngineLoadingInfo::LoadStatus status, int errorCode)
{
    return status == QWebEngineLoadingInfo::LoadSucceededStatus || (errorCode >= 100 && errorCode < 400);
}

void WebZeruvevView::onLoadFinished(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    const bool success = isSuccessfulLoad(info.status(), info.errorCode());
    // The address the page was last asked for, which can differ from url(), the document shown: a
    // refused or handed-out address never becomes the document.
    const QUrl lastRequested = m_page ? m_page->lastRequestedUrl() : QUrl();
    pageLine(m_page, QtDebugMsg).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                 << "load finished, error code: " << info.errorCode()
                                 << ", last page URL: " << Logging::pageAddress(lastRequested);

    // A navigation refused by the rules ends as a failed load while the earlier document stays in
    // place. Listeners still get their loadFinished, but no new URL class, since nothing new is
    // shown.
    if (!success && m_page && m_page->ignoresNavigationErrors()) {
        qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                              << "ignoring navigation error by URL filtering";
        emit loadFinished(false);
        return;
    }
    // A mailto address leaves the shown document as it was. Going on from here could inject the
    // scripts into that document a second time, under a renewed connection id.
    if (lastRequested.scheme() == QLatin1String("mailto")) {
        emit loadFinished(success);
        return;
    }
    if (success) {
        // Injection comes before the signals below, so the scripts are already queued in the page
        // when listeners run.
        if (m_integration.tightIntegration)
            injectIntegrationScripts();
        const QUrl current = url();
        const QString fragment = current.fragment(QUrl::FullyDecoded);
        const QString path = current.path(QUrl::FullyDecoded);
        // The parts as the masked address has them, each cut.
        const QUrl masked = Utils::sanitizeUrlForLog(current);
        pageLine(m_page, QtDebugMsg).nospace() << Logging::SessionContext(m_sessionId, m_supportType) << "onLoadFinished: "
                                     << "url=" << Logging::pagePiece(masked.toString(QUrl::FullyEncoded))
                                     << ", fragment=" << Logging::pagePiece(masked.fragment(QUrl::FullyDecoded))
                                     << ", path=" << Logging::pagePiece(masked.path(QUrl::FullyDecoded));
        // The fragment counts because the console may show another view under the same path: "/"
        // is the home page, "/#x" is not. homePageLoaded is emitted before loadFinished.
        if (fragment.isEmpty() && path == QLatin1String("/"))
            emit homePageLoaded();
    }
    emit loadFinished(success);

    // Reached after failed loads too, and then classes whatever address the view holds. Listeners
    // get loadFinished first and the class second.
    const LoadedUrlClass urlClass = classifyLoadedUrl(url());
    qCDebug(lcWebZeruvev) << "onLoadFinished: loadedUrlClass=" << urlClass;
    emit loadedUrlClassChanged(urlClass);
}

// The home page needs exactly the path "/" and no fragment; a query is not looked at, so "/?a=1"
// is still the home page. The report paths may stand anywhere in the path and in any case:
// "/x/REPORTS/quickreports" is Reporting. An empty path is Unknown.
WebZeruvevView::LoadedUrlClass WebZeruvevView::classifyLoadedUrl(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (url.fragment().isEmpty() && path == QLatin1String("/"))
        return LoadedUrlClass::HomePage;
    if (path.contains(QLatin1String("xqzxreporting/reports"), Qt::CaseInsensitive)
        || path.contains(QLatin1String("reports/quickReports"), Qt::CaseInsensitive))
        return LoadedUrlClass::Reporting;
    return LoadedUrlClass::Unknown;
}

// Works on its own copy of the script. The last placeholder is replaced together with its quotes,
// so the script receives the boolean true and not the string "true"; the port and the id are put
// in as bare text and take whatever quoting the script has around them.
QString WebZeruvevView::prepareInitializer(QString script, quint16 port, const QString& connectionId)
{
    script.replace(QStringLiteral("%WebSocketServerPort%"), QString::number(port));
    script.replace(QStringLiteral("%ConnectionId%"), connectionId);
    script.replace(QStringLiteral("\"%UseApiV2%\""), QStringLiteral("true"));
    return script;
}

// Cuts the shown document off without a load: the document knows only the old id, and the renewing
// function exchanges that id for another.
void WebZeruvevView::revokeDocumentConnection()
{
    // Without a renewing function the id stays as it was given, and an empty id leaves nothing to
    // exchange.
    if (!m_renewConnectionId || m_integration.connectionId.isEmpty())
        return;
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                          << "the document shown no longer reaches the channel";
    // The id given back is held by no document; the next load replaces it in turn.
    m_integration.connectionId = m_renewConnectionId(m_integration.connectionId);
}

void WebZeruvevView::injectIntegrationScripts()
{
    // Each new document gets its own id, whatever its origin, so an id a page once saw opens nothing
    // after that page has gone.
    if (m_renewConnectionId) {
        m_integration.connectionId = m_renewConnectionId(m_integration.connectionId);
        // A renewal can come back empty. The scripts are then left out, as they would carry no
        // usable id, and the next load tries the renewal again.
        if (m_integration.connectionId.isEmpty()) {
            qCWarning(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                                    << "no connection id for the page; not injecting the integration scripts";
            return;
        }
    }
    // The scripts carry the connection id, the channel's only credential: no other site's document
    // may see them.
    if (!SiteOrigin::same(url(), siteUrl())) {
        pageLine(m_page, QtDebugMsg) << Logging::SessionContext(m_sessionId, m_supportType)
                                     << "not injecting the integration scripts into a document of another origin:"
                                     << Logging::pagePiece(SiteOrigin::of(url()));
        return;
    }
    const QString initializer = prepareInitializer(
        Utils::readFile(kInitializerPath), m_integration.webSocketServerPort, m_integration.connectionId);
    // Joined into one source, so the three parts run in this order with the initializer last. The
    // two-argument arg() below fills both places in a single pass: a "%1" inside these scripts
    // stays untouched, whereas chained arg() calls would replace it.
    const QString scripts = Utils::readFile(kKeyboardHandlerPath) + Utils::readFile(kQWebChannelPath) + initializer;
    // Checked again inside the page: the document may have changed since the load ended.
    const QString source = QStringLiteral("if (window.location.origin === %1) {\n%2\n}")
                               .arg(SiteOrigin::jsStringLiteral(SiteOrigin::of(siteUrl())), scripts);
    page()->runJavaScript(source, QWebEngineScript::MainWorld);
}

// Sorts requests by integration, tab type and window type. Returning null refuses the window; each
// view returned starts hidden.
QWebEngineView* WebZeruvevView::createWindow(QWebEnginePage::WebWindowType type)
{
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << "creating window type:" << type;
    // Without tight integration a new window is only a way to learn an address, so every window
    // type gets the same short-lived view that hands the link out.
    if (!m_integration.tightIntegration)
        return createExternalLinkView();
    // Only the tab type is refused to a child; its requests for windows, dialogs and background
    // tabs go on to the switch.
    if (m_integration.tabType == WebZeruvevPage::Child && type == QWebEnginePage::WebBrowserTab) {
        qCWarning(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                                << "child tabs can't create new WebBrowser-type views";
        return nullptr;
    }
    switch (type) {
    // The page that asked shows the window once it may: at once for a window of the console's own,
    // once the site has shown it asked for it for the engine's.
    case QWebEnginePage::WebBrowserWindow:
    case QWebEnginePage::WebBrowserTab:
        return createWebWindow(nullptr, false);
    case QWebEnginePage::WebDialog:
        // The dialog type gets the top-level window of this view as its parent, while the other
        // window types get none.
        return createWebWindow(window(), false);
    default:
        return createBackgroundTab();
    }
}

QWebEngineView* WebZeruvevView::createBackgroundTab()
{
    auto* view = new QWebEngineView(this);
    // An explicit hide() keeps the child view hidden when its parent is shown; without it, Qt
    // would show it along with the parent.
    view->hide();
    auto* page = new WebZeruvevPage(QWebEnginePage::WebBrowserBackgroundTab, WebZeruvevPage::Child, m_profile,
        m_settings, m_dialogFactory, view);
    if (m_eventTracker)
        page->setTelemetryCollector(m_eventTracker);
    view->setPage(page);
    m_openViews.append(view);
    // The handler may run again after the view has gone; the guarded pointer is then null, where a
    // plain one would dangle. The list entry is taken out first, then the view is deleted through
    // the event loop, because the signal comes from a page which that view owns.
    const QPointer<QWebEngineView> guarded(view);
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this, guarded] {
        const qsizetype index = m_openViews.indexOf(guarded);
        if (guarded && index >= 0) {
            qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << "removing open view";
            m_openViews.removeAt(index);
        }
        if (guarded)
            guarded->deleteLater();
    });
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << "view opened:" << view;
    return view;
}

QWebEngineView* WebZeruvevView::createExternalLinkView()
{
    qCDebug(lcWebZeruvev) << "createWindow" << ": creating background view for external links";
    auto* view = new QWebEngineView(m_profile, this);
    view->hide();
    // The engine gives the address to the view it opened, so the first URL change is where the
    // link becomes known. The view closes after that one change whether the link was opened,
    // refused or empty, and is deleted later because it is still emitting the signal. Using the
    // view as context ends the connection with it.
    connect(view, &QWebEngineView::urlChanged, view, [this, view](const QUrl& url) {
        pageLine(m_page, QtDebugMsg) << "background view URL changed: " << Logging::pageAddress(url);
        if (ExternalLinks::mayOpen(url))
            ExternalLinks::open(url);
        else if (!url.isEmpty())
            pageLine(m_page, QtWarningMsg) << "not handing out a link of scheme" << Logging::pagePiece(url.scheme());
        view->close();
        view->deleteLater();
    });
    connect(view, &QObject::destroyed, [] { qCDebug(lcWebZeruvev) << "background view destroyed"; });
    return view;
}

// With a null parent the window stands on its own. Callers passing false for shown leave the
// showing to the page's windowMayShow signal.
QWebEngineView* WebZeruvevView::createWebWindow(QWidget* parent, bool shown)
{
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << "creating new web window";
    auto* webWindow = new WebWindow(m_profile, languageController, m_themeController, m_webWindowRegistry, parent);
    // The window's page follows the console's navigation rules. It loads its first address itself,
    // so its documents have no opener to reach back to.
    auto* page = new WebZeruvevPage(
        QWebEnginePage::WebBrowserWindow, WebZeruvevPage::Child, m_profile, m_settings, m_dialogFactory, webWindow->view());
    page->markAsPopUp();
    if (m_eventTracker)
        page->setTelemetryCollector(m_eventTracker);
    webWindow->setPage(page);
    // Relays the pop-up's menu actions through this view, so a listener connected here also
    // receives those of the windows it made.
    connect(webWindow, &WebWindow::systemMenuActionTriggered, this,
        [this](IMenuActionController::Action action, const QVariantMap& arguments) {
            emit webWindowSystemMenuActionTriggered(action, arguments);
        });
    connect(page, &WebZeruvevPage::windowMayShow, webWindow, &QWidget::show);
    if (shown)
        webWindow->show();
    return webWindow->view();
}

void WebZeruvevView::openInWebWindow(const QUrl& url)
{
    createWebWindow(nullptr)->load(url);
}

void WebZeruvevView::registerTranslatable(QAction* action, std::function<QString()> text)
{
    // Called before the function is moved into the list, since a moved-from function may have
    // nothing left to call.
    action->setText(text());
    m_translatableActions.push_back({action, std::move(text)});
}

QAction* WebZeruvevView::addTranslatableAction(QMenu* menu, std::function<QString()> text)
{
    QAction* action = menu->addAction(QString());
    registerTranslatable(action, std::move(text));
    return action;
}

void WebZeruvevView::setupContextMenu()
{
    m_exitFullScreenAction = addTranslatableAction(m_contextMenu, [] { return tr("Exit full screen"); });
    connect(m_exitFullScreenAction, &QAction::triggered, this,
        [this] { page()->triggerAction(QWebEnginePage::ExitFullScreen); });
    m_exitFullScreenSeparator = m_contextMenu->addSeparator();
    // Both stay hidden until onFullScreenRequested accepts a switch to full screen.
    m_exitFullScreenAction->setVisible(false);
    m_exitFullScreenSeparator->setVisible(false);

    // These actions belong to the page; only their texts are replaced here. Back and Forward are
    // registered in any mode, although the menu lists them only in developer mode.
    registerTranslatable(m_page->action(QWebEnginePage::Copy), [] { return tr("Copy"); });
    registerTranslatable(m_page->action(QWebEnginePage::Cut), [] { return tr("Cut"); });
    registerTranslatable(m_page->action(QWebEnginePage::Paste), [] { return tr("Paste"); });
    registerTranslatable(m_page->action(QWebEnginePage::Back), [] { return tr("Back"); });
    registerTranslatable(m_page->action(QWebEnginePage::Forward), [] { return tr("Forward"); });

    m_contextMenu->addAction(m_page->action(QWebEnginePage::Copy));
    m_contextMenu->addAction(m_page->action(QWebEnginePage::Cut));
    m_contextMenu->addAction(m_page->action(QWebEnginePage::Paste));
    m_contextMenu->addSeparator();
    // Kept in the language of the start: the entry must be found when the texts have gone wrong.
    connect(m_contextMenu->addAction(tr("Repair...")), &QAction::triggered, this, &WebZeruvevView::repairRequested);
    m_contextMenu->addSeparator();

    // The menu is built once per view, so developer mode counts as it is at construction.
    if (isDeveloperMode()) {
        m_contextMenu->addAction(m_page->action(QWebEnginePage::Back));
        m_contextMenu->addAction(m_page->action(QWebEnginePage::Forward));
        m_contextMenu->addSeparator();
        connect(addTranslatableAction(m_contextMenu, [] { return tr("Reload"); }), &QAction::triggered, this,
            &WebZeruvevView::reloadRequested);
        m_contextMenu->addSeparator();
        setupDeveloperMenu(m_contextMenu->addMenu(QStringLiteral("Developer")));
        m_contextMenu->addSeparator();
    }

    connect(addTranslatableAction(m_contextMenu, [] { return tr("Export logs..."); }), &QAction::triggered, this,
        &WebZeruvevView::logExportRequested);
    connect(addTranslatableAction(m_contextMenu, [] { return tr("Export diagnostic data..."); }), &QAction::triggered,
        this, &WebZeruvevView::telemetryDataExportRequested);
    m_contextMenu->addSeparator();
    connect(addTranslatableAction(m_contextMenu, [] { return tr("About"); }), &QAction::triggered, this,
        &WebZeruvevView::aboutDialogRequested);
}

// Developer tooling: never translated.
void WebZeruvevView::setupDeveloperMenu(QMenu* developer)
{
    connect(developer->addAction(QStringLiteral("Developer settings")), &QAction::triggered, this,
        &WebZeruvevView::developerSettingsRequested);
    connect(developer->addAction(QStringLiteral("Developer console")), &QAction::triggered, this,
        &WebZeruvevView::openDevTools);
    connect(developer->addAction(QStringLiteral("DevCenter")), &QAction::triggered, this,
        [this] { load(QUrl(QStringLiteral(HALVARD_DEVCENTER_URL))); });
    // The address is put together at the click, so a Site changed after the menu was built is
    // followed.
    connect(developer->addAction(QStringLiteral("AppEditor")), &QAction::triggered, this,
        [this] { load(siteAddress(QStringLiteral("/editor"))); });
    developer->addSeparator();
    connect(developer->addAction(QStringLiteral("Clear cache")), &QAction::triggered, this,
        [this] { page()->profile()->clearHttpCache(); });
    developer->addSeparator();
    connect(developer->addAction(QStringLiteral("Crash test")), &QAction::triggered, this, [] { Utils::crashTest(); });
    developer->addSeparator();
    const std::pair<QString, QString> internalPages[] = {
        {QStringLiteral("GPU info"), QStringLiteral("chrome://gpu")},
        {QStringLiteral("WebRTC info"), QStringLiteral("chrome://webrtc-internals")},
        {QStringLiteral("Network info"), QStringLiteral("chrome://net-internals")},
        {QStringLiteral("WebEngine info"), QStringLiteral("chrome://qt")},
    };
    for (const auto& [text, address] : internalPages) {
        const QUrl url(address);
        // The address is captured by value, because the loop's variables are gone by the time the
        // entry is clicked.
        connect(developer->addAction(text), &QAction::triggered, this, [this, url] { openInternalPage(url); });
    }
    developer->addSeparator();
    connect(developer->addAction(QStringLiteral("Open File Manager session")), &QAction::triggered, this,
        &WebZeruvevView::openFileManagerRoom);
}

// Leaving full screen only emits exitFullScreenRequested; the menu entry and its separator stay
// visible until this method is called.
void WebZeruvevView::hideExitFullScreenAction()
{
    m_exitFullScreenAction->setVisible(false);
    m_exitFullScreenSeparator->setVisible(false);
}

void WebZeruvevView::onContextMenuRequested(const QPoint& pos)
{
    qCDebug(lcWebZeruvev) << "context menu requested: pos=" << pos;
    // The engine gives the position in the view's coordinates while popup() expects screen
    // coordinates. popup() returns at once, without waiting for a choice.
    m_contextMenu->popup(mapToGlobal(pos));
}

void WebZeruvevView::onFullScreenRequested(QWebEngineFullScreenRequest request)
{
    pageLine(m_page, QtDebugMsg) << Logging::SessionContext(m_sessionId, m_supportType) << "full screen requested from"
                                 << Logging::pageAddress(request.origin());
    if (request.toggleOn()) {
        emit fullScreenRequested();
        m_exitFullScreenAction->setVisible(true);
        m_exitFullScreenSeparator->setVisible(true);
    } else {
        emit exitFullScreenRequested();
    }
    // Accepted in both directions, and only after the signals, so directly connected listeners
    // have changed the window before the engine is told of the switch.
    request.accept();
}

void WebZeruvevView::openDevTools()
{
    // At most one developer window exists per view; asking again brings the open one to the front.
    if (m_devToolsView) {
        m_devToolsView->raise();
        m_devToolsView->activateWindow();
        return;
    }
    m_devToolsView = new QWebEngineView();
    // The filter lets eventFilter notice when the user closes the window, so the pointer can be
    // cleared.
    m_devToolsView->installEventFilter(this);
    page()->setDevToolsPage(m_devToolsView->page());
    m_devToolsView->show();
}

// A child may still be under construction when ChildAdded arrives, so each widget gets the filter
// here, and eventFilter later decides by focusProxy() whose input counts.
void WebZeruvevView::childEvent(QChildEvent* event)
{
    // The engine's render widget, the view's focus proxy, gets the user's input; it is made anew
    // with each renderer.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWebEngineView::childEvent(event);
}

// Remembers the last key release, so it has to see releases as well as presses; eventFilter
// therefore calls it first, for events of every watched object. A double click's second press
// arrives as another event type and ends in the default branch.
bool WebZeruvevView::isUserAction(const QEvent* event)
{
    // One press is one action: a double click's second press and a held key's repeats add none. The
    // X server repeats a held key as a release and a press of the same moment; Qt marks the pair a
    // repeat only when it reads both at once, which a busy machine does not always do.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: return true;
    case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        m_releasedKey = key->nativeScanCode();
        m_releasedAt = key->timestamp();
        return false;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A press is a repeat if Qt says so, or if the same key was released at the same
        // timestamp: release and press of code 38 both at 5000 make a repeat, a press at 5001 is a
        // new action. Code 0 means the key is unknown and is never compared, or different keys
        // without codes could match.
        const bool repeat = key->isAutoRepeat()
            || (key->nativeScanCode() != 0 && key->nativeScanCode() == m_releasedKey && key->timestamp() == m_releasedAt);
        return !repeat;
    }
    default: return false;
    }
}

bool WebZeruvevView::eventFilter(QObject* watched, QEvent* event)
{
    // The input type first: the view's own children send events here while it is being made.
    if (isUserAction(event) && watched == focusProxy() && m_page)
        m_page->noteUserAction();
    // The event type first: while the developer window is being destroyed it still sends events
    // here, and reading the guarded pointer would cast what is no longer a web view.
    if (event->type() == QEvent::Close && watched == m_devToolsView) {
        // The window is still handling its Close event, so it is deleted later; the pointer is
        // cleared at once, so that openDevTools makes a new window.
        m_devToolsView->deleteLater();
        m_devToolsView = nullptr;
    }
    // The filter only watches: the events go on to the base class and are not swallowed here.
    return QWebEngineView::eventFilter(watched, event);
}

void WebZeruvevView::openInternalPage(const QUrl& url)
{
    auto* view = new QWebEngineView(m_profile);
    // The window has no parent and deletes itself when closed; the destructor deletes those still
    // open.
    view->setAttribute(Qt::WA_DeleteOnClose);
    // Closed windows leave null guards behind; they are dropped here so the list does not grow
    // with each page opened.
    m_internalPageViews.removeAll(nullptr);
    m_internalPageViews.append(view);
    view->load(url);
    view->show();
}

void WebZeruvevView::openFileManagerRoom()
{
    // Written without braces, because the id becomes a part of the path and is also what the user
    // pastes.
    const QString roomId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    load(siteAddress(QStringLiteral("/file-manager/") + roomId));
    QGuiApplication::clipboard()->setText(roomId);
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
        tr("File Manager room ID: %1.\n\nThe ID was automatically copied to the clipboard.").arg(roomId),
        QMessageBox::Ok, this);
    // The box does not block the console, so nobody waits for it; it deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void WebZeruvevView::updateUserAgent()
{
    const QString version = QCoreApplication::applicationVersion();
    const QString first = QStringLiteral("NativeTechnicianZeruvev/%1").arg(version);
    const QString second = QStringLiteral("TessalyPellarWendrel/%1").arg(version);
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                          << "updating user agent string with extension:" << first;
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                          << "updating user agent string with Pellar extension:" << second;
    const QString extension = first + QLatin1Char(' ') + second;
    QWebEngineProfile* profile = m_page ? m_page->profile() : nullptr;
    if (!profile) {
        qCCritical(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                                 << "failed to update user agent string, profile is null";
        return;
    }
    const QString userAgent = profile->httpUserAgent();
    // Keeps the extension from piling up: this method runs again at each change of language, and
    // other views may use the same profile. "X" becomes "X A B" on the first call, and the second
    // call finds "A B" and adds nothing.
    const bool extended = userAgent.contains(extension);
    // Set on each call, even when the user agent is already extended, as the language is the part
    // that changes.
    if (languageController)
        profile->setHttpAcceptLanguage(languageCode(languageController->language()));
    if (!extended)
        profile->setHttpUserAgent(userAgent + QLatin1Char(' ') + extension);
}

void WebZeruvevView::onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    qCCritical(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                             << "render process terminated, status: " << status << ", exitCode: " << exitCode;
    // A renderer that was killed or ended abnormally is as gone as a crashed one; only a normal end
    // is not counted, so a renderer that keeps dying stops being restarted.
    if (status != QWebEnginePage::NormalTerminationStatus)
        ++m_renderProcessCrashCount;
    // Only a change of exit code gets this extra line; repeated ends with the same code are
    // covered by the line above.
    if (m_lastRenderProcessExitCode != exitCode) {
        qCCritical(lcWebZeruvev) << "render process exitcode changed, old:" << m_lastRenderProcessExitCode
                                 << " new:" << exitCode;
        m_lastRenderProcessExitCode = exitCode;
    }
    const QPointer<WebZeruvevView> self(this);
    if (isDeveloperMode()) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
            tr("WebEngine Render Process terminated. Status: %1. ExitCode: %2.").arg(int(status)).arg(exitCode),
            QMessageBox::Ok, this);
        box.exec();
        if (!self)
            return;
    }
    qCInfo(lcWebZeruvev) << Logging::Attributes{
        {Logging::Attr::ApplicationEvent, Logging::Attr::RenderProcessTerminated},
        {Logging::Attr::RenderProcessTerminationReason, terminationName(status)}};
    if (m_renderProcessCrashCount < kMaxRenderProcessCrashes) {
        // A normal end also comes here while the count is below the limit, so the page returns in
        // that case too. With the view as context, the timer's call is dropped if the view is
        // destroyed during the delay.
        QTimer::singleShot(m_renderProcessReloadDelay, this, [this] { reload(); });
        return;
    }
    // From here no reload is scheduled. The address is escaped because it goes into rich text,
    // both as the link's target and as its label.
    const QString article = QStringLiteral(HALVARD_RENDER_CRASH_ARTICLE_URL);
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
        tr("WebEngine Render Process crashed. Please visit our support page for possible solutions: ")
            + QStringLiteral("<a href=\"%1\">%1</a>").arg(article.toHtmlEscaped()),
        QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.exec();
}

void WebZeruvevView::onProxyAuthenticationRequired(
    const QUrl& requestUrl, QAuthenticator* authenticator, const QString& proxyHost)
{
    pageLine(m_page, QtDebugMsg) << Logging::SessionContext(m_sessionId, m_supportType)
                                 << "proxy authentication required: requestUrl=" << Logging::pageAddress(requestUrl);
    // Once cancelled, the rest of the load (the proxy's own error page and its images) asks no more.
    if (m_proxySignInCancelled) {
        qCDebug(lcWebZeruvev) << "proxy sign-in cancelled in this load, not asking again";
        *authenticator = QAuthenticator();
        return;
    }
    // The engine names only the proxy's host; the port is known when it is the application's proxy.
    const QNetworkProxy applicationProxy = QNetworkProxy::applicationProxy();
    // If the application's proxy is "a" on port 3128, a challenge from "a" is answered for port
    // 3128 and one from "b" for port 0, which stands for a port not known.
    const int port = applicationProxy.hostName() == proxyHost ? applicationProxy.port() : 0;
    if (IProxyCredentialsBroker::answerChallenge(
            m_proxyClient.get(), QNetworkProxy(QNetworkProxy::HttpProxy, proxyHost, quint16(port)), authenticator)) {
        qCDebug(lcWebZeruvev) << "using new proxy credentials";
        return;
    }
    qCDebug(lcWebZeruvev) << "proxy credentials input dialog canceled";
    // Stays set until onLoadStarted clears it, so later challenges in the same load are turned
    // down without asking the user.
    m_proxySignInCancelled = true;
    // An empty authenticator makes the engine cancel the request.
    *authenticator = QAuthenticator();
}
