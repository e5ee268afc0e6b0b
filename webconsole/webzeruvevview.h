#pragma once

#include "app/localizedobject.h"
#include "app/proxycredentialsbroker.h"
#include "menus/imenuactioncontroller.h"
#include "webconsole/webzeruvevpage.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class IDialogFactory;
class QAction;
class QMenu;
class ThemeController;
class WebWindowRegistry;

namespace Telemetry {
class EventTracker;
}

// The web view in which the console page runs. After every successful load of a document of the
// console site it injects the integration scripts that connect the page back to the native side.
class WebZeruvevView : public QWebEngineView, public LocalizedObject
{
    Q_OBJECT

public:
    enum class LoadedUrlClass
    {
        Unknown = 0,
        HomePage = 1,
        Reporting = 2,
    };
    Q_ENUM(LoadedUrlClass)

    struct IntegrationSettings
    {
        bool tightIntegration = true;
        quint16 webSocketServerPort = 0;
        QString connectionId;
        WebZeruvevPage::TabType tabType = WebZeruvevPage::Master;
    };
    // Given the id of the last load, revokes it and returns the id for the next (empty when refused).
    using ConnectionIdRenewal = std::function<QString(const QString& lastConnectionId)>;

    struct TranslatableAction
    {
        QPointer<QAction> action;
        std::function<QString()> text;
    };

    WebZeruvevView(IntegrationSettings integration, QWebEngineProfile* profile, QPointer<AppSettings> settings,
        IProxyCredentialsBroker* proxyAuthenticator, LanguageController* languageController,
        ThemeController* themeController, IDialogFactory* dialogFactory, WebWindowRegistry* webWindowRegistry,
        QWidget* parent);
    ~WebZeruvevView() override;

    void load(const QUrl& url);
    void clearLocalStorage();
    void setTelemetryCollector(Telemetry::EventTracker* tracker);
    // Without a renewal every load of the site presents the id the view was made with.
    void setConnectionIdRenewal(ConnectionIdRenewal renewal) { m_renewConnectionId = std::move(renewal); }
    void setSessionContext(const QString& sessionId, const QString& supportType);
    void retranslate() override;

    WebZeruvevPage* zeruvevPage() const { return m_page; }
    const IntegrationSettings& integration() const { return m_integration; }

    static LoadedUrlClass classifyLoadedUrl(const QUrl& url);
    // True for a load that ended well: it succeeded, or its error code is an informational, success or
    // redirection status (100 to 399).
    static bool isSuccessfulLoad(QWebEngineLoadingInfo::LoadStatus status, int errorCode);
    // The initializer script with the port, the connection id and the API flag filled in.
    static QString prepareInitializer(QString script, quint16 port, const QString& connectionId);

signals:
    void fullScreenRequested();
    void exitFullScreenRequested();
    void developerSettingsRequested();
    void aboutDialogRequested();
    void repairRequested();
    void autoLoadStarted();
    void manualLoadStarted();
    void tabCloseRequested();
    void homePageLoaded();
    void navigated(const QUrl& url);
    void loadedUrlClassChanged(WebZeruvevView::LoadedUrlClass urlClass);
    void logExportRequested();
    void telemetryDataExportRequested();
    void webWindowSystemMenuActionTriggered(IMenuActionController::Action action, QVariantMap arguments = {});
    void reloadRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void registerBlobInterceptor();
    void injectIntegrationScripts();
    void onSettingUpdated(const QString& key);
    void onUrlChanged(const QUrl& url);
    void onLoadStarted();
    void onLoadFinished(const QWebEngineLoadingInfo& info);
    QUrl siteUrl() const;

    IntegrationSettings m_integration;
    ConnectionIdRenewal m_renewConnectionId;
    QWebEngineProfile* m_profile;
    QPointer<AppSettings> m_settings;
    std::shared_ptr<IProxyCredentialsBroker::Client> m_proxyClient;
    ThemeController* m_themeController;
    Telemetry::EventTracker* m_eventTracker = nullptr;
    IDialogFactory* m_dialogFactory;
    QList<QPointer<QWebEngineView>> m_openViews;
    QPointer<QWebEngineView> m_devToolsView;
    QMenu* m_contextMenu;
    bool m_manualLoadPending = false;
    QPointer<WebZeruvevPage> m_page;
    WebWindowRegistry* m_webWindowRegistry;
    QString m_sessionId;
    QString m_supportType;
    bool m_windowCreatedTracked = false;
    std::optional<int> m_lastRenderProcessExitCode;
    int m_renderProcessCrashCount = 0;
    std::vector<TranslatableAction> m_translatableActions;
};
