#include "webconsole/webzeruvevpage.h"

#include "core/appsettings.h"
#include "core/logattributes.h"
#include "core/logratelimiter.h"
#include "core/pagelog.h"
#include "core/utils.h"
#include "telemetry/eventtracker.h"
#include "webconsole/clipboardgate.h"
#include "webconsole/desktopmediarequest.h"
#include "webconsole/externallinks.h"
#include "webconsole/navigationfilter.h"
#include "webconsole/siteorigin.h"
#include "webconsole/tokenrequestinterceptor.h"
#include "webconsole/windowopenpolicy.h"
#include "widgets/idialogfactory.h"
#include "widgets/screenchooser.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>
#include <QUuid>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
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
    case QWebEngineLoadingInfo::LoadStartedStatus: return Type::WebView_LoadStarted;
    case QWebEngineLoadingInfo::LoadStoppedStatus: return Type::WebView_LoadStopped;
    case QWebEngineLoadingInfo::LoadSucceededStatus: return Type::WebView_LoadSucceeded;
    case QWebEngineLoadingInfo::LoadFailedStatus: return Type::WebView_LoadFailed;
    }
    return Type::WebView_UnknownLoadEvent;
}

QWebEnginePage::WebWindowType windowTypeFor(QWebEngineNewWindowRequest::DestinationType destination)
{
    switch (destination) {
    case QWebEngineNewWindowRequest::InNewTab: return QWebEnginePage::WebBrowserTab;
    case QWebEngineNewWindowRequest::InNewBackgroundTab: return QWebEnginePage::WebBrowserBackgroundTab;
    case QWebEngineNewWindowRequest::InNewDialog: return QWebEnginePage::WebDialog;
    case QWebEngineNewWindowRequest::InNewWindow: break;
    }
    return QWebEnginePage::WebBrowserWindow;
}

// How every word the console's scripts say to the page begins.
constexpr char kConsoleWords[] = "halvard:";
// What the site's documents say to the page, in a prompt, around each call that may open a window:
// the address the engine will ask for, or, for a form sent with GET, that address without its query.
constexpr char kWindowNote[] = "halvard:window-open";
constexpr char kWindowDone[] = "halvard:window-opened";
constexpr char kFormNote[] = "halvard:form-open";
constexpr char kFormDone[] = "halvard:form-opened";
// Added to a note's words when the document had the user's activation as it called.
constexpr char kByUser[] = "+user";
// What a held window's first document says of its opener.
constexpr char kOpenerSite[] = "site";
constexpr char kOpenerTop[] = "top";
constexpr char kOpenerNone[] = "none";
constexpr char kOpenerCheckName[] = "SiteOpener";
// A few of the site's windows at once; more waiting to be decided is a loop of another document's.
constexpr std::size_t kMaxHeldWindows = 16;
// The links the user clicked in the top document, in the console's own script world.
constexpr char kClickedLinksName[] = "__consoleClickedLinks";

bool isCaptureFeature(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::DesktopAudioVideoCapture:
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioCapture: return true;
    default: return false;
    }
}
} // namespace

QDebug operator<<(QDebug debug, WebZeruvevPage::TabType type)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << tabTypeName(type);
    return debug;
}

WebZeruvevPage::WebZeruvevPage(QWebEnginePage::WebWindowType windowType, TabType tabType, QWebEngineProfile* profile,
    QPointer<AppSettings> settings, IDialogFactory* dialogFactory, QObject* parent)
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
    m_pageLog = new Logging::PageLog(this);
    m_leaveRefusals = new Logging::RateLimiter(
        lcWebZeruvevPage(), QStringLiteral("refusing to leave the console for another site"), this);
    m_requestLines = new Logging::RateLimiter(
        lcWebZeruvevPage(), QStringLiteral("refused windows, dialogs, permissions and local resources"), this);
    m_requestLines->setBudget(50);
    m_navigationLines = new Logging::RateLimiter(lcWebZeruvevPage(), QStringLiteral("navigation requests"), this);
    m_navigationLines->setBudget(50);
    for (Logging::RateLimiter* limiter : { m_leaveRefusals, m_requestLines, m_navigationLines })
        limiter->setPageCaused(true);
    scripts().insert(windowOpensScript(ScriptCopy::Page));
    // The page's scripts reach a frame only once the engine's main thread has told that frame's
    // renderer of them, and a frame whose first document commits before that runs without them
    // for good; a busy main thread makes that likely. The profile's scripts are in a renderer
    // before its first frame. So the window script stands in the profile too, one copy per site,
    // and whichever copy runs first in a document is the one that acts there.
    const QWebEngineScript everyFrame = windowOpensScript(ScriptCopy::Profile);
    if (!SiteOrigin::of(siteUrl()).isEmpty() && profile->scripts()->find(everyFrame.name()).isEmpty())
        profile->scripts()->insert(everyFrame);
    // The engine's own pop-up blocking, which no document's script undoes: a window without the
    // frame's activation costs a refusal in the engine, not a window's contents. The site's notes
    // lift it for the site's own call.
    QWebEnginePage::settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    scripts().insert(clickedLinksScript());
    m_interceptor = new TokenRequestInterceptor(this);
    connect(m_interceptor, &TokenRequestInterceptor::mainFrameRequested, this, &WebZeruvevPage::onMainFrameRequested);
    setUrlRequestInterceptor(m_interceptor);
    profile->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
}

WebZeruvevPage::~WebZeruvevPage()
{
    // The engine answers the scripts still running with an empty result from its own destructor,
    // when this part of the page is already gone.
    *m_alive = false;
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
    closeIfNothingShown(accepted, isMainFrame);
    return accepted;
}

void WebZeruvevPage::closeIfNothingShown(bool accepted, bool isMainFrame)
{
    if (!m_popUp || !isMainFrame || m_showsDocument)
        return;
    if (accepted) {
        m_showsDocument = true;
        return;
    }
    // A pop-up window whose first load is refused or handed out would stay open, empty.
    qCDebug(lcWebZeruvevPage) << "closing a window whose first load was not accepted";
    triggerAction(QWebEnginePage::RequestClose);
}

bool WebZeruvevPage::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (url.toString().startsWith(QLatin1String("data:")))
        return true;

    m_lastRequestedUrl = url;
    const QUrl logUrl = Utils::sanitizeUrlForLog(url);
    // The address and its parts taken from the masked address, each cut: a document may ask for an
    // address as long as it likes, many times a second (a frame polling the top window's address).
    if (m_navigationLines->admit())
        m_pageLog->line(QtDebugMsg, lcWebZeruvevPage()).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType) << "acceptNavigationRequest: "
            << "url=" << Logging::pagePiece(logUrl.toString(QUrl::FullyEncoded)) << ", type=" << type
            << ", isMainFrame=" << isMainFrame << ", fragment=" << Logging::pagePiece(logUrl.fragment())
            << ", path=" << Logging::pagePiece(logUrl.path(QUrl::FullyDecoded))
            << ", host=" << Logging::pagePiece(logUrl.host(QUrl::FullyDecoded))
            << ", authority=" << Logging::pagePiece(logUrl.adjusted(QUrl::RemovePassword).authority())
            << ", site=" << Utils::sanitizeUrlForLog(siteUrl()).toString(QUrl::FullyEncoded)
            << ", windowType=" << m_windowType << ", masterTab=" << (m_tabType == Master ? "master" : "child");
    m_openedExternally = false;
    m_ignoreErrors = false;
    bool closeAfterHandOut = false;

    if (NavigationFilter::leavesEngine(url))
        return refuseOrOpenInBrowser(url, type, isMainFrame);
    if (NavigationFilter::isLocalScheme(url)) {
        if (admitsRequestLine())
            m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
                << Logging::SessionContext(m_sessionId, m_supportType)
                << "refusing a navigation to a local resource: scheme=" << Logging::pagePiece(url.scheme());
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
        m_pageLog->line(QtDebugMsg, lcWebZeruvevPage()).nospace()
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
            return refuseOrOpenInBrowser(url, type, isMainFrame);
        m_openedExternally = true;
    }

    if (m_openedExternally) {
        if (opensWindow() && !mayOpenWindowFor(type, isMainFrame)) {
            m_ignoreErrors = true;
            return false;
        }
        m_pageLog->line(QtDebugMsg, lcWebZeruvevPage())
            << "opening external URL in default browser:" << Logging::pagePiece(logUrl.toString(QUrl::FullyEncoded));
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

bool WebZeruvevPage::refuseOrOpenInBrowser(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    m_ignoreErrors = true;
    if (type == QWebEnginePage::NavigationTypeLinkClicked && ExternalLinks::mayOpen(url) && takeUserAction()) {
        m_openedExternally = true;
        if (isMainFrame)
            openIfTheUserClickedIt(url);
        else
            openInBrowser(url);
        return false;
    }
    refuseToLeave(url);
    return false;
}

void WebZeruvevPage::refuseToLeave(const QUrl& url) const
{
    // A frame that polls the top window's address is refused many times a second.
    if (!m_leaveRefusals->admit())
        return;
    m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
        << Logging::SessionContext(m_sessionId, m_supportType)
        << "refusing to leave the console for another site: " << Logging::pagePiece(SiteOrigin::of(url));
}

void WebZeruvevPage::openInBrowser(const QUrl& url) const
{
    m_pageLog->line(QtInfoMsg, lcWebZeruvevPage()).nospace()
        << Logging::SessionContext(m_sessionId, m_supportType)
        << "opening a clicked link of another site in the default browser: " << Logging::pagePiece(SiteOrigin::of(url));
    ExternalLinks::open(url);
}

void WebZeruvevPage::openIfTheUserClickedIt(const QUrl& url)
{
    // The engine gives a script's navigation the type of a clicked link and names no frame that
    // started it: a frame of another origin may move the top document right after the user's input
    // in another part of the page. The top document's own list of the links the user clicked
    // (clickedLinksScript, in a world the page's scripts cannot reach) tells them apart.
    const QPointer<WebZeruvevPage> self(this);
    // A click whose default action the page cancelled followed no link.
    const QString take = QStringLiteral(
        "(function () { var r = window.%1 || []; window.%1 = [];"
        " return r.filter(function (c) { return !c.event.defaultPrevented; }).map(function (c) { return c.href; });"
        " })()")
                             .arg(QLatin1String(kClickedLinksName));
    runJavaScript(take, QWebEngineScript::ApplicationWorld, [self, alive = m_alive, url](const QVariant& clicked) {
        if (!*alive || !self)
            return;
        const QStringList links = clicked.toStringList();
        const bool wasClicked
            = std::any_of(links.cbegin(), links.cend(), [&](const QString& link) { return QUrl(link) == url; });
        if (wasClicked)
            self->openInBrowser(url);
        else
            self->refuseToLeave(url);
    });
}

QWebEngineScript WebZeruvevPage::clickedLinksScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("ClickedLinks"));
    script.setSourceCode(QStringLiteral(
        "(function () { window.%1 = [];"
        " window.addEventListener('click', function (e) { if (!e.isTrusted) return;"
        "  var path = e.composedPath();"
        "  for (var i = 0; i < path.length; ++i) { var n = path[i];"
        "   if ((n.localName === 'a' || n.localName === 'area') && typeof n.href === 'string' && n.href) {"
        "    window.%1.push({ href: n.href, event: e }); return; } } }, true); })();")
                             .arg(QLatin1String(kClickedLinksName)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

bool WebZeruvevPage::admitsRequestLine() const
{
    return m_requestLines->admit();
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
    if (admitsRequestLine())
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType) << "refusing a window without a user action of its own";
    return false;
}

void WebZeruvevPage::noteUserAction()
{
    m_userActionPending = true;
    m_sinceUserAction.start();
}

void WebZeruvevPage::setUserActionLifetime(std::chrono::milliseconds lifetime)
{
    m_userActionLifetime = lifetime;
}

bool WebZeruvevPage::takeUserAction()
{
    // An action is for what follows it at once: a document that waits for input meant for another
    // part of the page, and acts on it later, finds none.
    return std::exchange(m_userActionPending, false) && !m_sinceUserAction.hasExpired(m_userActionLifetime.count());
}

bool WebZeruvevPage::mayShowScriptDialog(const QUrl& securityOrigin, const QString& msg, const char* kind) const
{
    // What the console's scripts say to the page is never a question for the user, whoever says it
    // and whenever it comes: a late or a forged one is answered with nothing, as any unknown one is.
    if (msg.startsWith(QLatin1String(kConsoleWords))) {
        if (admitsRequestLine())
            m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
                << Logging::SessionContext(m_sessionId, m_supportType) << "answering a JS " << kind
                << " in the console's own words without showing it, from "
                << Logging::pagePiece(SiteOrigin::of(securityOrigin));
        return false;
    }
    // The boxes carry the console's name: a document of another origin, a frame inside the site's
    // page among them, must not raise what looks like the console's own question.
    if (SiteOrigin::same(securityOrigin, siteUrl()))
        return true;
    if (admitsRequestLine())
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType) << "suppressing a JS " << kind
            << " window of another origin: " << Logging::pagePiece(SiteOrigin::of(securityOrigin));
    return false;
}

void WebZeruvevPage::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    using namespace WindowOpenPolicy;
    const QUrl url = request.requestedUrl();
    const Address address = classify(url, siteUrl());
    // A note matches whoever asks for its address first; the window shows who that was. The site's
    // call has its request by now: the engine's pop-up blocking is back before the console does
    // anything with the request, however long that takes.
    const SiteWindowNotes::Id note
        = address == Address::None ? 0 : m_siteWindowNotes.request(url, request.isUserInitiated());
    updateWindowBlocking();
    const bool noted = note != 0;
    // The engine counts a request as the user's for seconds after a click; one the console has no
    // action left for is decided as one without.
    const bool userAction = (address == Address::OtherProgram || address == Address::Console
                                || address == Address::Elsewhere)
        && request.isUserInitiated() && takeUserAction();
    const Outcome outcome = decide(noted ? Asker::Site : Asker::Other, userAction, address);
    switch (outcome) {
    case Outcome::EngineWindow: adoptWindow(request, note); return;
    case Outcome::ConsoleWindow:
        openWindow(windowTypeFor(request.destination()), url, request.requestedGeometry());
        return;
    case Outcome::DesktopHandler:
        if (ExternalLinks::open(url)) {
            m_pageLog->line(QtInfoMsg, lcWebZeruvevPage()).nospace().noquote()
                << Logging::SessionContext(m_sessionId, m_supportType) << "handing a window's address of scheme "
                << Logging::pagePiece(url.scheme()) << " to the desktop";
            return;
        }
        refuseWindow(url);
        return;
    case Outcome::DefaultBrowser:
        if (ExternalLinks::mayOpen(url))
            openInBrowser(url);
        else
            refuseToLeave(url);
        return;
    case Outcome::Refuse: break;
    }
    if (!admitsRequestLine())
        return;
    if (address == Address::None)
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType) << "refusing a window without an address, opened from "
            << Logging::pagePiece(SiteOrigin::of(this->url()));
    else if (address == Address::OtherProgram || address == Address::NotWeb)
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace().noquote()
            << Logging::SessionContext(m_sessionId, m_supportType) << "refusing a window of scheme "
            << Logging::pagePiece(url.scheme());
    else
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType)
            << "refusing a window opened without a user action by a frame of another origin";
}

namespace {
// The word a document's window holds once a copy of the window script has acted there: the same in
// every copy, and unknown to the documents, which cannot set it before the script comes.
const QString& windowScriptWord()
{
    static const QString word
        = QLatin1String(kConsoleWords) + QStringLiteral("window-opens-") + QUuid::createUuid().toString(QUuid::Id128);
    return word;
}
} // namespace

QWebEngineScript WebZeruvevPage::windowOpensScript(ScriptCopy copy) const
{
    // In every other document, before its own scripts run: a window asked for without the user's
    // activation of that frame is refused in the document itself. The engine makes a window's
    // contents for every request before the console sees it, and a loop of them stalls the
    // document's process for as long as it runs. The document's own scripts can undo this; it is
    // about the cost only, the console's table still decides what they get.
    //
    // In the site's own documents (every ancestor of the site's origin too): every road to a new
    // window tells the page its address before the engine is asked, and again when the call is over
    // (its request has reached the page by then). The prompt is how: it blocks the document until
    // the page has the note, and the engine says which origin's document called it. The roads:
    // window.open(), the three-argument document.open(), a link's or an area's activation (a click,
    // a middle click, a script's click of a link outside the document), a form's submission (the
    // user's, requestSubmit(), submit()), to a new window by its target or by the modifier keys of
    // the input being handled.
    // A link's or a form's window is asked for after the event's listeners have run, in the same
    // task: the second note follows in the next one. Until a window's first load commits, the
    // engine crashes when its opener writes into it: the blank document's writing functions do
    // nothing until then.
    static const QString source = QStringLiteral(R"JS((function () {
  var site = %1, own = false, below = false;
  try {
    own = below = window.location.origin === site;
    var a = window.location.ancestorOrigins;
    for (var i = 0; a && i < a.length; ++i) { own = own && a[i] === site; below = below || a[i] === site; }
  } catch (e) { own = false; }
  if (%8 && !below) return;
  var once = %7;
  if (Object.prototype.hasOwnProperty.call(window, once)) return;
  Object.defineProperty(window, once, { value: true });
  var open = window.open, docOpen = Document.prototype.open;
  var click = HTMLElement.prototype.click, dispatch = EventTarget.prototype.dispatchEvent;
  var isLink = function (e) { return !!e && (e.localName === 'a' || e.localName === 'area'); };
  var newWindow = function (target, e) {
    var t = String(target || '').toLowerCase();
    return (t !== '' && t !== '_self' && t !== '_parent' && t !== '_top')
      || !!(e && (e.ctrlKey || e.shiftKey || e.metaKey || e.button === 1));
  };
  if (!own) {
    var activation = navigator.userActivation;
    var active = function () { return !!activation && activation.isActive; };
    var refused = function (e) { return isLink(e) && newWindow(e.target, null) && !active(); };
    window.open = function () { return active() ? open.apply(window, arguments) : null; };
    Document.prototype.open = function () {
      return arguments.length > 2 && !active() ? null : docOpen.apply(this, arguments); };
    HTMLElement.prototype.click = function () { if (!refused(this)) click.apply(this, arguments); };
    EventTarget.prototype.dispatchEvent = function (event) {
      return event && event.type === 'click' && refused(this) ? false : dispatch.apply(this, arguments); };
    return;
  }
  var tell = window.prompt, WINDOW = [%2, %3], FORM = [%4, %5], activation = navigator.userActivation;
  var noteOf = function (words) { return words[0] + (activation && activation.isActive ? %6 : ''); };
  var resolve = function (url) {
    try { return new URL(url === undefined ? '' : String(url), document.baseURI).href; } catch (e) { return null; } };
  var around = function (href, words, call) {
    if (href !== null) tell.call(window, noteOf(words), href);
    try { return call(); } finally { if (href !== null) tell.call(window, words[1], href); } };
  var later = function (href, words) {
    tell.call(window, noteOf(words), href);
    setTimeout(function () { tell.call(window, words[1], href); }, 0); };
  var blank = function (w) {
    try { if (w && w.location.href === 'about:blank') { var d = w.document;
      ['open', 'write', 'writeln'].forEach(function (k) {
        Object.defineProperty(d, k, { value: function () {}, configurable: true }); }); } } catch (e) {}
    return w; };
  // The input being handled: its modifier keys and button send a link or a form to a new window.
  var input = null;
  ['click', 'auxclick', 'keydown', 'keypress'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      input = e; setTimeout(function () { if (input === e) input = null; }, 0); }, true); });
  var baseTarget = function (d) { var b = d && d.querySelector('base[target]'); return b ? b.target : ''; };
  var linkTarget = function (l) { return l.target || baseTarget(l.ownerDocument); };
  var formWindow = function (form, submitter) {
    var has = function (n) { return !!submitter && submitter.hasAttribute(n); };
    var target = has('formtarget') ? submitter.formTarget : (form.target || baseTarget(form.ownerDocument));
    var method = String(has('formmethod') ? submitter.formMethod : form.method).toLowerCase();
    if (!newWindow(target, input) || method === 'dialog') return null;
    return { href: has('formaction') ? submitter.formAction : form.action, words: method === 'get' ? FORM : WINDOW };
  };
  window.open = function (url) {
    var args = arguments;
    return blank(around(resolve(url), WINDOW, function () { return open.apply(window, args); })); };
  Document.prototype.open = function (url) {
    var self = this, args = arguments;
    if (args.length <= 2) return docOpen.apply(self, args);
    return blank(around(resolve(url), WINDOW, function () { return docOpen.apply(self, args); })); };
  var loose = function (l, e) { return isLink(l) && !l.isConnected && !!l.href && newWindow(linkTarget(l), e); };
  HTMLElement.prototype.click = function () {
    var self = this, args = arguments;
    return around(loose(self, null) ? self.href : null, WINDOW, function () { return click.apply(self, args); }); };
  EventTarget.prototype.dispatchEvent = function (event) {
    var self = this, args = arguments, link = !!event && event.type === 'click' && loose(self, event);
    return around(link ? self.href : null, WINDOW, function () { return dispatch.apply(self, args); }); };
  ['click', 'auxclick'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      var path = e.composedPath();
      for (var i = 0; i < path.length; ++i) {
        var l = path[i];
        if (isLink(l) && l.href) { if (newWindow(linkTarget(l), e)) later(l.href, WINDOW); return; }
      } }, true); });
  window.addEventListener('submit', function (e) {
    var w = e.target instanceof HTMLFormElement ? formWindow(e.target, e.submitter) : null;
    if (w) later(w.href, w.words); }, true);
  var submit = HTMLFormElement.prototype.submit;
  HTMLFormElement.prototype.submit = function () {
    var self = this, args = arguments, w = formWindow(self, null);
    return around(w ? w.href : null, w ? w.words : WINDOW, function () { return submit.apply(self, args); }); };
})();)JS");
    const QString site = SiteOrigin::of(siteUrl());
    QWebEngineScript script;
    script.setName(copy == ScriptCopy::Page ? QStringLiteral("WindowOpens") : QStringLiteral("WindowOpens ") + site);
    script.setSourceCode(source.arg(SiteOrigin::jsStringLiteral(site), SiteOrigin::jsStringLiteral(kWindowNote),
        SiteOrigin::jsStringLiteral(kWindowDone), SiteOrigin::jsStringLiteral(kFormNote),
        SiteOrigin::jsStringLiteral(kFormDone), SiteOrigin::jsStringLiteral(kByUser),
        SiteOrigin::jsStringLiteral(windowScriptWord()),
        copy == ScriptCopy::Page ? QStringLiteral("false") : QStringLiteral("true")));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

bool WebZeruvevPage::takeSiteWindowNote(const QUrl& securityOrigin, const QString& msg, const QString& address)
{
    using Match = SiteWindowNotes::Match;
    struct Words
    {
        const char* text;
        bool note;
        Match match;
    };
    static constexpr Words words[] = {
        {kWindowNote, true, Match::Exact},
        {kWindowDone, false, Match::Exact},
        {kFormNote, true, Match::AnyQuery},
        {kFormDone, false, Match::AnyQuery},
    };
    const bool byUser = msg.endsWith(QLatin1String(kByUser));
    const QString spoken = byUser ? msg.chopped(int(std::size(kByUser)) - 1) : msg;
    const auto said = std::find_if(
        std::begin(words), std::end(words), [&](const Words& w) { return spoken == QLatin1String(w.text); });
    if (said == std::end(words))
        return false;
    // Another origin's document may say the words; only the site's are notes.
    if (!SiteOrigin::same(securityOrigin, siteUrl()))
        return true;
    if (said->note)
        m_siteWindowNotes.note(QUrl(address), said->match, byUser);
    else
        m_siteWindowNotes.done(QUrl(address), said->match);
    updateWindowBlocking();
    if (said->note) {
        // A note whose call never said it was done lifts the blocking no longer than it lives.
        QTimer::singleShot(m_siteWindowNotes.lifetime(), this, &WebZeruvevPage::updateWindowBlocking);
    }
    return true;
}

void WebZeruvevPage::updateWindowBlocking()
{
    // The engine's pop-up blocking is lifted from the site's note of a call without the user's
    // action until the engine's request for that window comes; a call with the user's activation
    // needs no lifting. Set only when it changes: each setting reaches every renderer of the page.
    const bool lifted = m_siteWindowNotes.needsWindowsWithoutAction();
    if (settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows) != lifted)
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, lifted);
}

QWebEnginePage* WebZeruvevPage::createWindow(QWebEnginePage::WebWindowType)
{
    // Only the request says whether a user asked for the window: it is answered there.
    return nullptr;
}

void WebZeruvevPage::refuseWindow(const QUrl& url)
{
    if (admitsRequestLine())
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace().noquote()
            << Logging::SessionContext(m_sessionId, m_supportType) << "refusing a window of scheme "
            << Logging::pagePiece(url.scheme());
}

void WebZeruvevPage::adoptWindow(QWebEngineNewWindowRequest& request, SiteWindowNotes::Id note)
{
    // The site's own window: the engine's contents with its opener and name, which the site's
    // page drives. Held until it shows that the site asked for it.
    std::erase_if(m_heldWindows, [](const QPointer<WebZeruvevPage>& held) { return !held || !held->isHeld(); });
    if (m_heldWindows.size() >= kMaxHeldWindows) {
        if (admitsRequestLine())
            m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
                << Logging::SessionContext(m_sessionId, m_supportType)
                << "refusing a window while too many wait to show who asked for them";
        return;
    }
    QWebEnginePage* page = QWebEnginePage::createWindow(windowTypeFor(request.destination()));
    if (!page)
        return;
    if (auto* held = qobject_cast<WebZeruvevPage*>(page)) {
        held->holdUntilTheSiteOpens(request.requestedUrl());
        m_heldWindows.emplace_back(held);
        connect(held, &WebZeruvevPage::siteWindowDecided, this, [this, note](bool bySite) {
            if (!bySite)
                return;
            // The note's call is answered: no later request of its address is the site's. Only the
            // note this window's request matched: another call of the same address may be under way.
            m_siteWindowNotes.take(note);
            updateWindowBlocking();
        });
    }
    qCDebug(lcWebZeruvevPage) << Logging::SessionContext(m_sessionId, m_supportType) << "opening the site's window";
    const QRect geometry = request.requestedGeometry();
    request.openIn(page);
    if (auto* held = qobject_cast<WebZeruvevPage*>(page))
        held->contentsAdopted();
    if (!geometry.isEmpty())
        emit page->geometryChangeRequested(geometry);
}

void WebZeruvevPage::holdUntilTheSiteOpens(const QUrl& requested)
{
    m_held = true;
    m_heldUrl = requested;
    m_askedBySite = false;
    m_openerWord = QLatin1String(kConsoleWords) + QStringLiteral("opener-")
        + QUuid::createUuid().toString(QUuid::Id128);
    scripts().insert(openerCheckScript());
    // Only against a window whose first document never comes: far beyond any load.
    m_holdGuard = new QTimer(this);
    m_holdGuard->setSingleShot(true);
    connect(m_holdGuard, &QTimer::timeout, this,
        [this] { decideHeldWindow(false, "no document of its own came to show who asked for it"); });
    m_holdGuard->start(SiteWindowNotes::kGuard);
}

void WebZeruvevPage::contentsAdopted()
{
    setUrlRequestInterceptor(m_interceptor);
}

void WebZeruvevPage::releaseWindow()
{
    emit windowMayShow();
}

void WebZeruvevPage::onMainFrameRequested(const QUrl& initiator)
{
    if (!m_held)
        return;
    // Every document asked for before the window shows must be of the site's asking: the opener of
    // another document's window may send it anywhere, or to the noted address again.
    if (!SiteOrigin::same(initiator, siteUrl())) {
        decideHeldWindow(false, "another document asked for its page");
        return;
    }
    m_askedBySite = true;
}

QWebEngineScript WebZeruvevPage::openerCheckScript() const
{
    // In the console's own world, which the window's documents cannot reach, as the window's
    // document is made: whether its opener is the site's own document (of the site's origin, with
    // only the site above it). A document of another origin than the opener's may not read where
    // the opener is, only whether it is a top window; the one top window that asks this page for
    // windows is the console's, which shows the site.
    static const QString source = QStringLiteral(R"JS((function () {
  var site = %1, o = null, said = %3;
  try { o = window.opener; } catch (e) { o = null; }
  if (o) {
    try {
      var own = o.location.origin === site, a = o.location.ancestorOrigins;
      for (var i = 0; a && i < a.length; ++i) own = own && a[i] === site;
      said = own ? %4 : 'other';
    } catch (e) { said = o === o.top ? %5 : 'other'; }
  }
  window.prompt(%2, said);
})();)JS");
    QWebEngineScript script;
    script.setName(QLatin1String(kOpenerCheckName));
    const auto literal = [](const char* text) { return SiteOrigin::jsStringLiteral(QLatin1String(text)); };
    script.setSourceCode(source.arg(SiteOrigin::jsStringLiteral(SiteOrigin::of(siteUrl())),
        SiteOrigin::jsStringLiteral(m_openerWord), literal(kOpenerNone), literal(kOpenerSite), literal(kOpenerTop)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

void WebZeruvevPage::decideHeldWindow(bool bySite, const char* why)
{
    if (!m_held)
        return;
    m_held = false;
    m_holdGuard->stop();
    const QList<QWebEngineScript> checks = scripts().find(QLatin1String(kOpenerCheckName));
    for (const QWebEngineScript& check : checks)
        scripts().remove(check);
    emit siteWindowDecided(bySite);
    if (bySite) {
        qCDebug(lcWebZeruvevPage) << Logging::SessionContext(m_sessionId, m_supportType) << "showing the site's window";
        emit windowMayShow();
        return;
    }
    if (admitsRequestLine())
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType) << "closing a window unshown: " << why;
    triggerAction(QWebEnginePage::RequestClose);
}

void WebZeruvevPage::openWindow(QWebEnginePage::WebWindowType type, const QUrl& url, const QRect& geometry)
{
    // The engine's own new contents are never given to another document: until their first load
    // commits, a write of the opener into them crashes the engine. The console's window gets a page
    // of its own that loads the address; the opener gets no window it can reach.
    QWebEnginePage* page = QWebEnginePage::createWindow(type);
    if (!page)
        return;
    // The size and place the opener asked for, as the engine would give them to its own contents.
    if (!geometry.isEmpty())
        emit page->geometryChangeRequested(geometry);
    page->load(url);
    if (auto* console = qobject_cast<WebZeruvevPage*>(page))
        console->releaseWindow();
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
    if (admitsRequestLine())
        m_pageLog->line(QtDebugMsg, lcWebZeruvevPage()) << Logging::SessionContext(m_sessionId, m_supportType)
                                                        << "JS alert window requested from"
                                                        << Logging::pagePiece(securityOrigin.toDisplayString());
    if (!mayShowScriptDialog(securityOrigin, msg, "alert"))
        return;
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), msg, QMessageBox::Ok,
        QMessageBox::NoButton);
}

bool WebZeruvevPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    if (admitsRequestLine())
        m_pageLog->line(QtDebugMsg, lcWebZeruvevPage()) << Logging::SessionContext(m_sessionId, m_supportType)
                                                        << "JS confirmation window requested from"
                                                        << Logging::pagePiece(securityOrigin.toDisplayString());
    if (!mayShowScriptDialog(securityOrigin, msg, "confirmation"))
        return false;
    return QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), msg,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        == QMessageBox::Ok;
}

void WebZeruvevPage::javaScriptConsoleMessage(
    QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString& message, int, const QString& sourceID)
{
    // Every frame's console, other origins' among them: through the page's own bounded road, counted
    // against its writer, the origin of the script or document that the engine names as its source.
    const QUrl source(sourceID);
    m_pageLog->consoleMessage(int(level), message, SiteOrigin::of(source), SiteOrigin::same(source, siteUrl()));
}

bool WebZeruvevPage::javaScriptPrompt(
    const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result)
{
    // This window's own opener check, whenever it comes: the engine may still run it in a document
    // made after the window was decided, before the removed script has left every renderer. Only the
    // check this page put in its own script world knows the word; it decides only while held.
    if (!m_openerWord.isEmpty() && msg == m_openerWord) {
        if (m_held)
            decideOpenerCheck(defaultValue);
        return false;
    }
    if (takeSiteWindowNote(securityOrigin, msg, defaultValue))
        return false;
    if (!mayShowScriptDialog(securityOrigin, msg, "prompt"))
        return false;
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

void WebZeruvevPage::decideOpenerCheck(const QString& said)
{
    const bool opener = said == QLatin1String(kOpenerSite) || said == QLatin1String(kOpenerTop)
        || said == QLatin1String(kOpenerNone);
    // A blob's document is asked for by no request the interceptor sees; its address is the site's
    // own and no other document can know it.
    const bool asked = m_askedBySite
        || (m_heldUrl.scheme() == QLatin1String("blob") && SiteOrigin::same(QUrl(m_heldUrl.path()), siteUrl()));
    decideHeldWindow(opener && asked, "its first document is not of the site's asking");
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
    if (policy == PermissionDeniedByUser && admitsRequestLine())
        m_pageLog->line(QtWarningMsg, lcWebZeruvevPage()) << Logging::SessionContext(m_sessionId, m_supportType)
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
    m_pageLog->line(QtDebugMsg, lcWebZeruvevPage()).nospace()
        << "onFileSystemAccessRequested" << ": accessFlags=" << request.accessFlags()
        << ", filePath=" << Logging::pagePiece(request.filePath().toString())
        << ", origin" << Logging::pagePiece(SiteOrigin::of(request.origin()));
    if (mayAccessFileSystem(request.origin(), siteUrl()))
        request.accept();
    else
        request.reject();
}

void WebZeruvevPage::onLifecycleStateChanged(QWebEnginePage::LifecycleState state)
{
    qCInfo(lcWebZeruvevPage).nospace() << "onLifecycleStateChanged"
                                       << ": state=" << state;
    if (state == QWebEnginePage::LifecycleState::Active)
        return;
    if (m_settings && m_settings->disableLifecycleStateEnforcement.value())
        return;
    qCInfo(lcWebZeruvevPage).nospace() << "onLifecycleStateChanged"
                                       << ": forcing Active state";
    setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

void WebZeruvevPage::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // A first load that ended with no document that checked its opener (the engine's error page, or
    // a window whose navigation its opener stopped by writing into it): the site's only if the site
    // asked for it.
    if (m_held && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        decideHeldWindow(m_askedBySite, "its first load ended without a document of the site's asking");
    if (!m_eventTracker)
        return;
    m_eventTracker->track(eventTypeFor(info.status()),
        { { QStringLiteral("url"), Utils::sanitizeUrlForLog(info.url()).toDisplayString() } });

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
    qCInfo(lcWebZeruvevPage) << Logging::Attributes { { Logging::Attr::ApplicationEvent,
                                                          Logging::Attr::TabLoadFinished },
        { Logging::Attr::TabType, QString::fromLatin1(tabTypeName(m_tabType)) },
        { Logging::Attr::TabLoadSuccessful, successful ? QStringLiteral("1") : QStringLiteral("0") } };
}
