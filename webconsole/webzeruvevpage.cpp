#include "webconsole/webzeruvevpage.h"

#include "core/appsettings.h"
#include "core/logattributes.h"
#include "core/utils.h"
#include "telemetry/eventtracker.h"
#include "webconsole/desktopmediarequest.h"
#include "webconsole/navigationfilter.h"
#include "webconsole/siteorigin.h"
#include "webconsole/tokenrequestinterceptor.h"
#include "widgets/idialogfactory.h"
#include "widgets/screenchooser.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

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

bool WebZeruvevPage::acceptNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (url.toString().startsWith(QLatin1String("data:")))
        return true;

    m_lastRequestedUrl = url;
    const QUrl logUrl = Utils::sanitizeUrlForLog(url);
    qCDebug(lcWebZeruvevPage).nospace() << Logging::SessionContext(m_sessionId, m_supportType)
                                        << "acceptNavigationRequest: " << "url=" << logUrl.toDisplayString()
                                        << ", type=" << type << ", isMainFrame=" << isMainFrame
                                        << ", fragment=" << logUrl.fragment() << ", path=" << url.path(QUrl::FullyDecoded)
                                        << ", host=" << url.host(QUrl::FullyDecoded)
                                        << ", authority=" << url.adjusted(QUrl::RemovePassword).authority()
                                        << ", site=" << siteUrl().toDisplayString() << ", windowType=" << m_windowType
                                        << ", masterTab=" << (m_tabType == Master ? "master" : "child");
    m_openedExternally = false;
    m_ignoreErrors = false;
    bool closeAfterHandOut = false;

    if (const UrlFilterRule* rule = NavigationFilter::firstMatch(url)) {
        qCDebug(lcWebZeruvevPage).nospace()
            << Logging::SessionContext(m_sessionId, m_supportType)
            << "regular expression filter list match, allow=" << (rule->action == UrlFilterAction::Allow)
            << ", ignoreErrors=" << (rule->errors == UrlFilterErrors::Ignore)
            << ", ignoreWindowType=" << (rule->windowType == UrlFilterWindowType::Ignore);
        m_openedExternally = rule->action == UrlFilterAction::OpenExternally;
        m_ignoreErrors = rule->errors == UrlFilterErrors::Ignore;
        closeAfterHandOut = rule->windowType == UrlFilterWindowType::Ignore;
    }

    if (m_openedExternally) {
        qCDebug(lcWebZeruvevPage) << "opening external URL in default browser:" << logUrl.toString();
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

void WebZeruvevPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    qCDebug(lcWebZeruvevPage) << Logging::SessionContext(m_sessionId, m_supportType)
                              << "JS alert window requested from" << securityOrigin.toDisplayString();
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), msg,
        QMessageBox::Ok, QMessageBox::NoButton);
}

bool WebZeruvevPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    qCDebug(lcWebZeruvevPage) << Logging::SessionContext(m_sessionId, m_supportType)
                              << "JS confirmation window requested from" << securityOrigin.toDisplayString();
    return QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), msg,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        == QMessageBox::Ok;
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

void WebZeruvevPage::onFileSystemAccessRequested(QWebEngineFileSystemAccessRequest request)
{
    qCDebug(lcWebZeruvevPage).nospace() << "onFileSystemAccessRequested" << ": accessFlags=" << request.accessFlags()
                                        << ", filePath=" << request.filePath() << ", origin" << request.origin();
    // The whole origin: the same host under another scheme or port is another site.
    if (SiteOrigin::same(request.origin(), siteUrl()))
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
