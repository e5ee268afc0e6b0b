#pragma once

#include "webconsole/webzeruvevpage.h"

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
class StyledMessageWidget;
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
    // While held, the sign-in card stays up whatever the view loads; showLoginPage() goes on holding.
    void setLoginPageHeld(bool held);
    bool isLoginPageHeld() const { return m_loginPageHeld; }
    void resetLoginWidget();

    int currentPage() const;
    ILoadingWidget* loadingWidget() const { return m_loadingWidget; }
    StyledMessageWidget* errorWidget() const { return m_errorWidget; }
    LoginWidget* loginWidget() const { return m_loginWidget; }

    static bool isUrlLoginRelated(const QUrl& url);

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
