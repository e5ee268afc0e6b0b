#include "webconsole/webzeruvevview.h"

#include "app/appsettings.h"
#include "app/logattributes.h"
#include "app/utils.h"
#include "channel/connectionid.h"
#include "telemetry/eventtracker.h"
#include "webconsole/siteorigin.h"

#include <QAction>
#include <QCloseEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcWebZeruvev, "WebZeruvev")

namespace {
const QString kBlobInterceptorPath = QStringLiteral(":/IntegrationApi/blobInterceptor.js");
const QString kQWebChannelPath = QStringLiteral(":/IntegrationApi/qwebchannel.js");
const QString kKeyboardHandlerPath = QStringLiteral(":/IntegrationApi/keyboardHandler.js");
const QString kInitializerPath = QStringLiteral(":/IntegrationApi/componentInitializer.js");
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
    m_page = new WebZeruvevPage(
        QWebEnginePage::WebBrowserTab, m_integration.tabType, profile, m_settings, dialogFactory, this);
    qCDebug(lcWebZeruvev) << this << "creating";
    setObjectName(QStringLiteral("WebZeruvevWidget"));
    if (m_integration.tightIntegration)
        qCDebug(lcWebZeruvev) << "WebChannel connection ID:" << ConnectionId::forLog(m_integration.connectionId);

    connect(m_settings, &AppSettings::settingUpdated, this, &WebZeruvevView::onSettingUpdated);
    setPage(m_page);
    // The view reports each load once, with its own outcome, in place of the engine's signal.
    disconnect(m_page, &QWebEnginePage::loadFinished, this, &QWebEngineView::loadFinished);

    QWebEngineSettings* pageSettings = m_page->settings();
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    pageSettings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    registerBlobInterceptor();

    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    qCDebug(lcWebZeruvev) << "Profile:" << m_page->profile();
    pageSettings->setAttribute(QWebEngineSettings::ErrorPageEnabled, m_settings->showDefaultErrorPage.value());
    if (m_integration.tabType == WebZeruvevPage::Master)
        profile->setDownloadPath(m_settings->downloadsFolderPath());

    connect(this, &QWebEngineView::urlChanged, this, &WebZeruvevView::onUrlChanged);
    connect(this, &QWebEngineView::loadStarted, this, &WebZeruvevView::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebZeruvevView::onLoadFinished);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &WebZeruvevView::tabCloseRequested);
    connect(m_page, &WebZeruvevPage::navigated, this, &WebZeruvevView::navigated);
}

WebZeruvevView::~WebZeruvevView()
{
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << this << "destroying";
}

QUrl WebZeruvevView::siteUrl() const
{
    return m_settings ? QUrl(m_settings->site.value()) : QUrl();
}

void WebZeruvevView::registerBlobInterceptor()
{
    QString source = Utils::readFile(kBlobInterceptorPath);
    if (source.isEmpty()) {
        qCWarning(lcWebZeruvev) << "Failed to load blobInterceptor.js from resources";
        return;
    }
    // The interceptor keeps the site's documents; any other origin's documents run it as a no-op.
    source.replace(QStringLiteral("\"%SiteOrigin%\""), SiteOrigin::jsStringLiteral(SiteOrigin::of(siteUrl())));
    qCDebug(lcWebZeruvev) << "Registering BlobInterceptor script," << source.size() << "chars";
    QWebEngineScript script;
    script.setName(QStringLiteral("BlobInterceptor"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    m_page->scripts().insert(script);
}

void WebZeruvevView::load(const QUrl& url)
{
    m_manualLoadPending = true;
    QWebEngineView::load(url);
}

void WebZeruvevView::clearLocalStorage()
{
    page()->runJavaScript(QStringLiteral("localStorage.clear();"), QWebEngineScript::MainWorld);
}

void WebZeruvevView::setTelemetryCollector(Telemetry::EventTracker* tracker)
{
    m_eventTracker = tracker;
    if (m_page)
        m_page->setTelemetryCollector(tracker);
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
    for (const TranslatableAction& entry : m_translatableActions) {
        if (entry.action)
            entry.action->setText(entry.text());
    }
}

void WebZeruvevView::closeEvent(QCloseEvent* event)
{
    if (m_devToolsView)
        m_devToolsView->close();
    stop();
    QWebEngineView::closeEvent(event);
}

void WebZeruvevView::onSettingUpdated(const QString& key)
{
    if (key == QLatin1String("DownloadsFolderPath") && m_integration.tabType == WebZeruvevPage::Master && m_page)
        m_page->profile()->setDownloadPath(m_settings->downloadsFolderPath());
}

void WebZeruvevView::onUrlChanged(const QUrl& url)
{
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << "URL changed to"
                          << Utils::sanitizeUrlForLog(url);
}

void WebZeruvevView::onLoadStarted()
{
    if (!m_manualLoadPending) {
        emit autoLoadStarted();
        return;
    }
    m_manualLoadPending = false;
    emit manualLoadStarted();
}

bool WebZeruvevView::isSuccessfulLoad(QWebEngineLoadingInfo::LoadStatus status, int errorCode)
{
    return status == QWebEngineLoadingInfo::LoadSucceededStatus || (errorCode >= 100 && errorCode < 400);
}

void WebZeruvevView::onLoadFinished(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    const bool success = isSuccessfulLoad(info.status(), info.errorCode());
    const QUrl lastRequested = m_page ? m_page->lastRequestedUrl() : QUrl();
    qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                          << "load finished, error code: " << info.errorCode()
                          << ", last page URL: " << Utils::sanitizeUrlForLog(lastRequested).toDisplayString();

    if (!success && m_page && m_page->ignoresNavigationErrors()) {
        qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                              << "ignoring navigation error by URL filtering";
        emit loadFinished(false);
        return;
    }
    if (lastRequested.scheme() == QLatin1String("mailto")) {
        emit loadFinished(success);
        return;
    }
    if (success) {
        if (m_integration.tightIntegration)
            injectIntegrationScripts();
        const QUrl current = url();
        const QString fragment = current.fragment(QUrl::FullyDecoded);
        const QString path = current.path(QUrl::FullyDecoded);
        qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType) << "onLoadFinished: "
                              << "url=" << Utils::sanitizeUrlForLog(current).toDisplayString()
                              << ", fragment=" << Utils::sanitizeUrlForLog(current).fragment() << ", path=" << path;
        if (fragment.isEmpty() && path == QLatin1String("/"))
            emit homePageLoaded();
    }
    emit loadFinished(success);

    const LoadedUrlClass urlClass = classifyLoadedUrl(url());
    qCDebug(lcWebZeruvev) << "onLoadFinished: loadedUrlClass=" << urlClass;
    emit loadedUrlClassChanged(urlClass);
}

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

QString WebZeruvevView::prepareInitializer(QString script, quint16 port, const QString& connectionId)
{
    script.replace(QStringLiteral("%WebSocketServerPort%"), QString::number(port));
    script.replace(QStringLiteral("%ConnectionId%"), connectionId);
    script.replace(QStringLiteral("\"%UseApiV2%\""), QStringLiteral("true"));
    return script;
}

void WebZeruvevView::injectIntegrationScripts()
{
    // Each new document gets its own id, whatever its origin, so an id a page once saw opens nothing
    // after that page has gone.
    if (m_renewConnectionId) {
        m_integration.connectionId = m_renewConnectionId(m_integration.connectionId);
        if (m_integration.connectionId.isEmpty()) {
            qCWarning(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                                    << "no connection id for the page; not injecting the integration scripts";
            return;
        }
    }
    // The scripts carry the connection id, the channel's only credential: no other site's document
    // may see them.
    if (!SiteOrigin::same(url(), siteUrl())) {
        qCDebug(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                              << "not injecting the integration scripts into a document of another origin:"
                              << SiteOrigin::of(url());
        return;
    }
    const QString initializer = prepareInitializer(
        Utils::readFile(kInitializerPath), m_integration.webSocketServerPort, m_integration.connectionId);
    const QString scripts = Utils::readFile(kKeyboardHandlerPath) + Utils::readFile(kQWebChannelPath) + initializer;
    // Checked again inside the page: the document may have changed since the load ended.
    const QString source = QStringLiteral("if (window.location.origin === %1) {\n%2\n}")
                               .arg(SiteOrigin::jsStringLiteral(SiteOrigin::of(siteUrl())), scripts);
    page()->runJavaScript(source, QWebEngineScript::MainWorld);
}
