/*
 * Puts the web view and three native pages into one stack and switches between them as loads
 * start, succeed or fail. The view's signals enter through onManualLoadStarted,
 * setLoadingTypeForUrl and onPageLoadingChanged, and each page change ends in showPage, which
 * checks the index and applies the login hold. The loading text is state shared between loads: a
 * session-creating address changes it and the next successful load puts it back. The stack order
 * set up in the constructor has to match the Page enum, because pages are addressed by index.
 */
#include "webconsole/webzeruvevwidget.h"

#include "core/appsettings.h"
#include "core/utils.h"
#include "webconsole/webconsolehosts.h"
#include "webconsole/webzeruvevview.h"
#include "widgets/backgroundwidget.h"
#include "widgets/layouts.h"
#include "widgets/loadingwidgetxqz.h"
#include "widgets/loginwidget.h"
#include "widgets/styledmessagewidget.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QStackedWidget>

Q_LOGGING_CATEGORY(lcWebZeruvevWidget, "WebZeruvevWidget")

WebZeruvevWidget::WebZeruvevWidget(QWebEngineProfile* profile, quint16 port, const QString& connectionId,
    QPointer<AppSettings> settings, IProxyCredentialsBroker* proxyAuthenticator, ThemeController& themeController,
    LanguageController& languageController, IDialogFactory* dialogFactory, WebZeruvevPage::TabType tabType,
    WebWindowRegistry* webWindowRegistry, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_proxyAuthenticator(proxyAuthenticator)
    , m_languageController(&languageController)
    , m_stack(new QStackedWidget(this))
{
    m_view = new WebZeruvevView({true, port, connectionId, tabType}, profile, m_settings, proxyAuthenticator,
        &languageController, &themeController, dialogFactory, webWindowRegistry, m_stack);
    m_loadingOverlay = new BackgroundWidget(themeController, m_stack);
    m_errorOverlay = new BackgroundWidget(themeController, m_stack);
    m_loginPage = new BackgroundWidget(themeController, m_stack);
    m_errorOverlay->setObjectName(QStringLiteral("WebZeruvevWidget_ErrorOverlay"));
    m_loadingOverlay->setObjectName(QStringLiteral("WebZeruvevWidget_LoadingOverlay"));

    // The local keeps the concrete type for the widget calls below; the member sees the same
    // object only as ILoadingWidget.
    auto* loading = new LoadingWidgetXQZ(themeController, languageController, m_loadingOverlay);
    loading->setObjectName(QStringLiteral("WebZeruvevWidget_LoadingWidgetXQZ"));
    m_loadingOverlay->layout()->addWidget(loading);
    m_loadingWidget = loading;

    m_loginWidget = new LoginWidget(themeController, languageController, m_loginPage);
    m_loginPage->layout()->addWidget(m_loginWidget);
    connect(m_loginWidget, &LoginWidget::loginButtonClicked, this, &WebZeruvevWidget::oauthLoginRequested);

    m_errorWidget = new StyledMessageWidget(themeController, languageController, m_errorOverlay);
    m_errorWidget->setObjectName(QStringLiteral("WebZeruvevWidget_ErrorWidget"));
    m_errorOverlay->layout()->addWidget(m_errorWidget);

    m_stack->setObjectName(QStringLiteral("WebZeruvevWidget_StackedWidget"));
    // Insertion order gives each page its index, so it must follow the Page enum: view 0, loading
    // 1, error 2, login 3. A page inserted between them would make showPage raise the wrong one.
    m_stack->addWidget(m_view);
    // The first widget added to an empty stack becomes the current one, so the view is hidden
    // until a load has something to show.
    m_view->hide();
    m_stack->addWidget(m_loadingOverlay);
    m_stack->addWidget(m_errorOverlay);
    m_stack->addWidget(m_loginPage);

    QHBoxLayout* layout = createZeroMarginHBoxLayout();
    layout->addWidget(m_stack);
    setLayout(layout);

    connect(m_errorWidget, &StyledMessageWidget::tryAgainPressed, m_view, &WebZeruvevView::reloadRequested);
    connect(m_view, &WebZeruvevView::manualLoadStarted, this, &WebZeruvevWidget::onManualLoadStarted);
    // Bound to the page the view holds at this moment; a page set on the view later would not
    // report its loads here.
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this, &WebZeruvevWidget::onPageLoadingChanged);
    connect(m_view, &WebZeruvevView::navigated, this, &WebZeruvevWidget::setLoadingTypeForUrl);

    // The spinner starts at rest, and this class sets it running only through
    // setLoadingAnimationPaused(false); showing the loading page does not.
    m_loadingWidget->setSpinnerRunning(false);
    showPage(LoadingPage);
}

WebZeruvevWidget::~WebZeruvevWidget() = default;

QWebEngineProfile* WebZeruvevWidget::profile() const
{
    return m_view->page()->profile();
}

void WebZeruvevWidget::load(const QUrl& url)
{
    // Chosen before the load begins so that the text already fits the address. The visible page is
    // not changed here.
    setLoadingTypeForUrl(url);
    m_view->load(url);
}

void WebZeruvevWidget::setLoadingAnimationPaused(bool paused)
{
    if (m_loadingWidget)
        m_loadingWidget->setSpinnerRunning(!paused);
}

void WebZeruvevWidget::showLoadingPage()
{
    showPage(LoadingPage);
}

// Sets no hold, so the next successful load of a console page replaces the card; setLoginPageHeld
// keeps it up.
void WebZeruvevWidget::showLoginPage()
{
    showPage(LoginPage);
}

void WebZeruvevWidget::setLoginPageHeld(bool held)
{
    m_loginPageHeld = held;
    if (held)
        showPage(LoginPage);
}

void WebZeruvevWidget::resetLoginWidget()
{
    if (m_loginWidget)
        m_loginWidget->showLoginError();
}

int WebZeruvevWidget::currentPage() const
{
    return m_stack->currentIndex();
}

void WebZeruvevWidget::closeEvent(QCloseEvent* event)
{
    // Qt sends no close event to the children of a closing widget, so the view is closed
    // explicitly.
    m_view->close();
    QWidget::closeEvent(event);
}

void WebZeruvevWidget::showPage(int index)
{
    if (index < 0 || index >= m_stack->count()) {
        qCWarning(lcWebZeruvevWidget).nospace() << "trying to switch to an invalid page: page=" << index;
        return;
    }
    // Only the view is replaced. Since the view is raised through this method alone, the load
    // handler needs no check of the hold: with it set, a successful load asks for 0 and gets 3.
    if (index == ViewPage && m_loginPageHeld) {
        qCDebug(lcWebZeruvevWidget) << "the sign-in has ended: the sign-in card shows in place of the view";
        index = LoginPage;
    }
    m_stack->setCurrentIndex(index);
}

void WebZeruvevWidget::setLoadingTypeForUrl(const QUrl& url)
{
    // Only the default type may be replaced, so a special message survives redirects until a load
    // succeeds.
    if (!m_loadingWidget || m_loadingWidget->loadingType() != LoadingType::LoadingApplication)
        return;
    const QString text = url.toString();
    // The whole address is searched, query included. The second word needs its own test because
    // "createunattendedsession" does not contain "createsession".
    if (text.contains(QLatin1String("createsession"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("createunattendedsession"), Qt::CaseInsensitive)) {
        qCDebug(lcWebZeruvevWidget) << "setting custom loading message for 'createsession'";
        m_loadingWidget->setLoadingType(LoadingType::CreatingSession);
    }
}

void WebZeruvevWidget::onManualLoadStarted()
{
    setLoadingTypeForUrl(m_view->url());
    showPage(LoadingPage);
}

void WebZeruvevWidget::onPageLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Back to the default, or setLoadingTypeForUrl would ignore every later address. A failed
        // load skips this, so a retry keeps its message.
        if (m_loadingWidget && m_loadingWidget->loadingType() != LoadingType::LoadingApplication)
            m_loadingWidget->setLoadingType(LoadingType::LoadingApplication);
        if (!isUrlLoginRelated(info.url())) {
            showPage(ViewPage);
        } else if (m_settings->disableOAuthLogin.value()) {
            qCWarning(lcWebZeruvevWidget).nospace() << "onPageLoadingChanged" << ": OAuth login is disabled, showing web view";
            showPage(ViewPage);
        } else {
            qCDebug(lcWebZeruvevWidget).nospace() << "onPageLoadingChanged" << ": OAuth login is enabled, showing login UI";
            showPage(LoginPage);
        }
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A cancelled proxy sign-in takes precedence over the engine's error, whose code is passed
        // on in both cases.
        m_errorWidget->setReason(m_view->proxySignInCancelled() ? StyledMessageWidget::Reason::ProxySignInCancelled
                                                                : failureReason(info.errorDomain(), info.errorCode()),
            info.errorCode());
        showPage(ErrorPage);
        break;
    // Started and stopped loads leave the current page as it is.
    default:
        break;
    }
}

// The network connection may be at fault in every failure but two: the server answered, with an
// error status, or refused the connection (the engine's ERR_CONNECTION_REFUSED). A load that fails
// for an HTTP error carries its status as the code.
StyledMessageWidget::Reason WebZeruvevWidget::failureReason(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    constexpr int ConnectionRefused = -102;
    // The domain is tested first because a code has meaning only within it: 503 in the HTTP domain
    // gives HttpStatus, while outside it -102 gives ConnectionRefused and -105 gives Network.
    if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return StyledMessageWidget::Reason::HttpStatus;
    if (code == ConnectionRefused)
        return StyledMessageWidget::Reason::ConnectionRefused;
    return StyledMessageWidget::Reason::Network;
}

bool WebZeruvevWidget::isUrlLoginRelated(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    bool matches = false;
    for (const char* identityHost :
        {HALVARD_IDENTITY_HOST_PRODUCTION, HALVARD_IDENTITY_HOST_STAGE, HALVARD_IDENTITY_HOST_DEVELOPMENT}) {
        if (host.endsWith(QLatin1String(identityHost))) {
            matches = true;
            break;
        }
    }
    // Sign-in addresses can carry codes in their query, so the log gets the result of
    // sanitizeUrlForLog and not the address itself.
    qCDebug(lcWebZeruvevWidget).nospace() << "isUrlLoginRelated" << ": url="
                                          << Utils::sanitizeUrlForLog(url).toString(QUrl::FullyEncoded) << ", matches=" << matches;
    return matches;
}
