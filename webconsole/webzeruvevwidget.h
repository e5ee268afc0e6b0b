#pragma once

#include "webconsole/webzeruvevpage.h"
#include "widgets/styledmessagewidget.h"

#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWidget>

class AppSettings;
class BackgroundWidget;
class IDialogFactory;
class ILoadingWidget;
class IProxyCredentialsBroker;
class LanguageController;
class LoginWidget;
class QStackedWidget;
class ThemeController;
class WebWindowRegistry;
class WebZeruvevView;

// The console area's widget: the console's view, and the loading, error and sign-in pages shown in
// its place while the console loads, after a failed load and on the identity service's pages.
class WebZeruvevWidget : public QWidget
{
    Q_OBJECT

public:
    enum Page
    {
        ViewPage = 0,
        LoadingPage = 1,
        ErrorPage = 2,
        LoginPage = 3,
    };

    WebZeruvevWidget(QWebEngineProfile* profile, quint16 port, const QString& connectionId,
        QPointer<AppSettings> settings, IProxyCredentialsBroker* proxyAuthenticator, ThemeController& themeController,
        LanguageController& languageController, IDialogFactory* dialogFactory, WebZeruvevPage::TabType tabType,
        WebWindowRegistry* webWindowRegistry, QWidget* parent = nullptr);
    ~WebZeruvevWidget() override;

    WebZeruvevView* view() const { return m_view; }
    QWebEngineProfile* profile() const;
    void load(const QUrl& url);
    void setLoadingAnimationPaused(bool paused);
    void showLoadingPage();
    void showLoginPage();
    // Held once a sign-in has ended here: the Site's pages loaded meanwhile are those of the ended
    // sign-in, so a load that succeeds on one shows the sign-in card in the view's place. Loads still
    // show the loading page while they run and the error page when they fail. Releasing leaves the
    // card up for the next page to replace.
    void setLoginPageHeld(bool held);
    bool isLoginPageHeld() const { return m_loginPageHeld; }
    void resetLoginWidget();

    int currentPage() const;
    ILoadingWidget* loadingWidget() const { return m_loadingWidget; }
    StyledMessageWidget* errorWidget() const { return m_errorWidget; }
    LoginWidget* loginWidget() const { return m_loginWidget; }

    static bool isUrlLoginRelated(const QUrl& url);
    // What the error page says about a failed load, from the engine's error: the network connection,
    // unless the server answered with an error status or refused the connection.
    static StyledMessageWidget::Reason failureReason(QWebEngineLoadingInfo::ErrorDomain domain, int code);

signals:
    void oauthLoginRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(int index);
    void setLoadingTypeForUrl(const QUrl& url);
    void onManualLoadStarted();
    void onPageLoadingChanged(const QWebEngineLoadingInfo& info);

    QPointer<AppSettings> m_settings;
    IProxyCredentialsBroker* m_proxyAuthenticator;
    LanguageController* m_languageController;
    QStackedWidget* m_stack;
    bool m_loginPageHeld = false;
    WebZeruvevView* m_view;
    BackgroundWidget* m_loadingOverlay;
    BackgroundWidget* m_errorOverlay;
    BackgroundWidget* m_loginPage;
    StyledMessageWidget* m_errorWidget;
    ILoadingWidget* m_loadingWidget;
    LoginWidget* m_loginWidget;
};
