#pragma once

#include "channel/iconsolewindow.h"
#include "core/localizedobject.h"
#include "core/proxycredentialsbroker.h"
#include "menus/imenuactioncontroller.h"
#include "webconsole/webzeruvevpage.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class IDialogFactory;
class PrintDialog;
class QAction;
class QAuthenticator;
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
    using ConnectionIdRenewal = IConsoleWindow::ConnectionIdRenewal;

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
    // The document shown now reaches the channel no more: its id is revoked and its socket closed, so
    // nothing it sends from here on is heard. The next document the view loads gets an id as always.
    void revokeDocumentConnection();
    void setSessionContext(const QString& sessionId, const QString& supportType);
    void retranslate() override;

    // A pop-up web window for the page, owned by the parent or ownerless; its view. Unless shown at
    // once, it shows when its page says it may.
    QWebEngineView* createWebWindow(QWidget* parent, bool shown = true);
    void openInWebWindow(const QUrl& url);
    void hideExitFullScreenAction();
    // Adds the console's words to the profile's user agent once and follows the language.
    void updateUserAgent();
    // How long after a render-process end the page is reloaded.
    void setRenderProcessReloadDelay(std::chrono::milliseconds delay) { m_renderProcessReloadDelay = delay; }
    QMenu* contextMenu() const { return m_contextMenu; }

    WebZeruvevPage* zeruvevPage() const { return m_page; }
    // Whether the current load failed because the user cancelled the proxy's sign-in.
    bool proxySignInCancelled() const { return m_proxySignInCancelled; }

    // Asks where to save a PDF: (parent, caption, folder, filter) -> path, empty when cancelled.
    using SaveFileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    PrintDialog* printDialog() const { return m_printDialog.get(); }
    const IntegrationSettings& integration() const { return m_integration; }

    static LoadedUrlClass classifyLoadedUrl(const QUrl& url);
    // True for a load that ended well: it succeeded, or its error code is an informational, success or
    // redirection status (100 to 399).
    static bool isSuccessfulLoad(QWebEngineLoadingInfo::LoadStatus status, int errorCode);
    // The initializer script with the port, the connection id and the API flag filled in.
    static QString prepareInitializer(QString script, quint16 port, const QString& connectionId);
    // The script that asks the page for the bytes of the PDF document shown at the frame's URL; it
    // yields "" in a document that is not the site's.
    static QString readBlobScript(const QUrl& frameUrl, const QUrl& site);
    // The expression's value in a document of the site's origin, else "".
    static QString siteDocumentScript(const QString& expression, const QUrl& site);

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
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    struct PrintDialogDeleter
    {
        void operator()(PrintDialog* dialog) const;
    };

    void onPrintRequested();
    void onPrintRequestedByFrame(const QUrl& frameUrl);
    void onPrintDataRead(const QVariant& result);
    void savePdf(const QByteArray& pdfData);
    static QString withPdfSuffix(const QString& path);
    void registerBlobInterceptor();
    void injectIntegrationScripts();
    void onSettingUpdated(const QString& key);
    void onUrlChanged(const QUrl& url);
    void onLoadStarted();
    void onLoadFinished(const QWebEngineLoadingInfo& info);
    QUrl siteUrl() const;
    // The Site setting's address followed by the path.
    QUrl siteAddress(const QString& path) const;

    // Input through which a user asks the page for something: a press of a key, a button or a touch.
    bool isUserAction(const QEvent* event);
    QWebEngineView* createBackgroundTab();
    QWebEngineView* createExternalLinkView();
    void setupContextMenu();
    void setupDeveloperMenu(QMenu* developer);
    QAction* addTranslatableAction(QMenu* menu, std::function<QString()> text);
    void registerTranslatable(QAction* action, std::function<QString()> text);
    void openDevTools();
    void openInternalPage(const QUrl& url);
    void openFileManagerRoom();
    void onContextMenuRequested(const QPoint& pos);
    void onFullScreenRequested(QWebEngineFullScreenRequest request);
    void onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void onProxyAuthenticationRequired(const QUrl& requestUrl, QAuthenticator* authenticator, const QString& proxyHost);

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
    // The last key let go, to tell the X server's repeats of a held key from new presses.
    quint32 m_releasedKey = 0;
    ulong m_releasedAt = 0;
    QList<QPointer<QWebEngineView>> m_internalPageViews;
    QMenu* m_contextMenu;
    QAction* m_exitFullScreenAction = nullptr;
    QAction* m_exitFullScreenSeparator = nullptr;
    bool m_manualLoadPending = false;
    // The user cancelled the proxy's sign-in during the current load; it is not asked again until the next.
    bool m_proxySignInCancelled = false;
    QPointer<WebZeruvevPage> m_page;
    WebWindowRegistry* m_webWindowRegistry;
    QString m_sessionId;
    QString m_supportType;
    bool m_windowCreatedTracked = false;
    std::optional<int> m_lastRenderProcessExitCode;
    int m_renderProcessCrashCount = 0;
    std::chrono::milliseconds m_renderProcessReloadDelay{1000};
    std::vector<TranslatableAction> m_translatableActions;
    std::unique_ptr<PrintDialog, PrintDialogDeleter> m_printDialog;
    SaveFileChooser m_saveFileChooser;
    // False once the view's own destructor has run: the page, a child of the view, answers its
    // scripts from its destructor, when only the view's base classes are left.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
