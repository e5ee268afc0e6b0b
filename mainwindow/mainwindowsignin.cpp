// The main window's sign-in state: the home page with the stored token, the signed-in and
// signed-out forms of the menus, the tokens passed to and from the page, and signing out.
#include "mainwindow/mainwindow.h"

#include "core/appsettings.h"
#include "core/environment.h"
#include "core/languagecontroller.h"
#include "core/logattributes.h"
#include "core/utils.h"
#include "login/accesstokenprocessor.h"
#include "login/loginorchestrator.h"
#include "login/logintokenstore.h"
#include "login/permissioncontroller.h"
#include "menus/menucontrollerhub.h"
#include "theme/themecontroller.h"
#include "webconsole/navigationfilter.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/settingsdialog.h"

#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <algorithm>

namespace {

const QString AccessTokenQueryItem = QStringLiteral("vrm-token");

// The token may only travel to the Site over a secure connection; plain http is for the local
// stand-in of developer mode.
bool tokenMayTravelTo(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isDeveloperMode());
}

} // namespace

bool MainWindow::isLoggedIn() const
{
    return m_loggedIn;
}

void MainWindow::loginWithAutoLoginUrl(const QUrl& url)
{
    qCInfo(lcMainWindow) << "logging in with auto-login URL";
    // The link is a sign-in of its own: the page that takes it must be seen.
    releaseSignInCard();
    leaveDocumentBeforeSignIn();
    loadUrlInZeruvev(url);
}

void MainWindow::loadUrlInZeruvev(const QUrl& url)
{
    if (m_zeruvev && m_zeruvev->widget)
        m_zeruvev->widget->load(url);
}

QUrl MainWindow::homePageUrl(const QString& site, const std::optional<QString>& accessToken)
{
    QUrl url(site, QUrl::TolerantMode);
    if (!accessToken || !tokenMayTravelTo(url))
        return url;
    QUrlQuery query;
    query.addQueryItem(AccessTokenQueryItem, *accessToken);
    url.setQuery(query);
    return url;
}

QUrl MainWindow::signOutUrl(const QString& site)
{
    QUrl url(site, QUrl::TolerantMode);
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("oauth/logout"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

void MainWindow::loadHomePage()
{
    if (!m_appSettings)
        return;
    const std::optional<QString> token = storedAccessToken();
    const QString site = m_appSettings->site.value();
    const QUrl url = homePageUrl(site, token);
    if (!token) {
        qCWarning(lcMainWindow).noquote() << "loadHomePage" << ": access token is empty";
        loadUrlInZeruvev(url);
        return;
    }
    if (!url.hasQuery())
        qCWarning(lcMainWindow).noquote() << "loadHomePage"
                                          << ": the Site is not secure, the access token is not handed over";
    qCDebug(lcMainWindow).noquote() << "loadHomePage" << ": homePageUrl="
                                    << Utils::sanitizeUrlForLog(url).toDisplayString();
    if (m_zeruvev && m_zeruvev->widget)
        m_zeruvev->widget->view()->load(url);
}

void MainWindow::enterLoggedInState()
{
    if (m_loggedIn)
        return;
    qCDebug(lcMainWindow) << "going to logged in state";
    m_loggedIn = true;
    m_signedOutHere = false;
    using A = IMenuActionController;
    for (A::Action action : { A::Session_SupportHome, A::View_Support, A::View_Devices, A::View_Helpdesk,
             A::View_Reporting, A::SignOut, A::Session_CreateNewSession, A::ViewUnattendedDevices })
        m_menuHub->setActionEnabled(action, true);
}

// The menus once a sign-in has ended: the home entry and the apps' View entries are disabled.
void MainWindow::disableSignedInActions()
{
    using A = IMenuActionController;
    for (A::Action action :
        { A::Session_SupportHome, A::View_Support, A::View_Devices, A::View_Helpdesk, A::View_Reporting })
        m_menuHub->setActionEnabled(action, false);
}

void MainWindow::enterLoggedOutState()
{
    m_signInHeld = false;
    if (!m_loggedIn)
        return;
    qCDebug(lcMainWindow) << "going to logged out state";
    m_loggedIn = false;
    disableSignedInActions();
    clearPageSessions();
    if (themeController)
        themeController->setDarkModeEnabled(false);
    setSignedInEmail(QString());
    // The signed-out technician holds no capability: the actions that need one go with it.
    if (m_permissionController)
        m_permissionController->setCapabilities({});
    using A = IMenuActionController;
    for (A::Action action :
        { A::SignOut, A::Session_CreateNewCameraShareSession, A::Session_CreateNewSession, A::ViewUnattendedDevices })
        m_menuHub->setActionEnabled(action, false);
}

// While the sign-in page is shown, or held after a sign-in ended here (the loading page of a load
// may show over it meanwhile), the page behind it is the one that was signed out: what it still
// reports of a user or a token is not believed. A new sign-in, or a page load that replaces the
// sign-in page, ends this.
bool MainWindow::showsSignInPage() const
{
    return m_zeruvev && m_zeruvev->widget
        && (m_zeruvev->widget->currentPage() == WebZeruvevWidget::LoginPage || m_zeruvev->widget->isLoginPageHeld());
}

void MainWindow::onUserInfoUpdated(const FrontendChannelApiV2::UserInfo& info)
{
    if (showsSignInPage()) {
        qCWarning(lcMainWindow) << "the page reported a user while the sign-in page is shown; ignored";
        return;
    }
    enterLoggedInState();
    setSignedInEmail(info.email);
    logCompanyId(info.companyId);
    if (m_permissionController)
        m_permissionController->setCapabilities(info.capabilities);
}

void MainWindow::setSignedInEmail(const QString& email)
{
    if (m_settingsDialog)
        m_settingsDialog->setSignedInEmail(email);
}

void MainWindow::logCompanyId(const QString& companyId)
{
    if (companyId.isEmpty())
        return;
    qDebug() << Logging::Attributes {
        { Logging::Attr::ApplicationEvent, Logging::Attr::CompanyIdUpdated },
        { Logging::Attr::CompanyId, companyId },
    };
}

void MainWindow::onAccessTokenUpdated(const QString& token)
{
    if (showsSignInPage()) {
        qCWarning(lcMainWindow) << "the page reported an access token while the sign-in page is shown; ignored";
        return;
    }
    if (m_appSettings)
        m_appSettings->accessToken.setValue(token);
    processAccessToken(token);
}

void MainWindow::processAccessToken(const QString& token)
{
    AccessTokenProcessor processor;
    const AccessTokenProcessor::Result result = processor.process(token);
    if (result != AccessTokenProcessor::Result::Success) {
        qCWarning(lcMainWindow).nospace() << "processAccessToken" << ": failed to process token, result=" << result;
        return;
    }
    setApplicationLocale(processor.locale());
}

void MainWindow::setApplicationLocale(const QString& locale)
{
    qCDebug(lcMainWindow).nospace().noquote() << "setApplicationLocale" << ": locale=" << locale;
    if (!languageController)
        return;
    languageController->setLanguage(languageFromCode(locale));
    if (m_appSettings)
        m_appSettings->language.setValue(languageCode(languageController->language()));
}

// Sign-out ends the sign-in on this machine whatever the Site's page does or whether it can be
// reached at all: on a shared machine an unreachable Site must not leave the stored sign-in behind.
void MainWindow::signOut()
{
    qCInfo(lcMainWindow) << "signing out";
    if (!isLoggedIn() && !m_signInHeld) {
        qCWarning(lcMainWindow) << "already signed out";
        return;
    }
    m_loginOrchestrator->clearTokens();
    m_signedOutHere = true;
    enterLoggedOutState();
    leaveThroughSiteSignOut();
}

// The sign-in card shows at once, and the Site's sign-out page loads behind it so that the Site's
// own session ends too where the Site can be reached. A load of it that fails shows the error page, as
// any failed load does; the next load that lands on a page of the Site brings the card back.
void MainWindow::leaveThroughSiteSignOut()
{
    if (!m_zeruvev || !m_zeruvev->widget)
        return;
    qCInfo(lcMainWindow) << "signed out, showing the sign-in page";
    holdSignInCard();
    if (!m_appSettings)
        return;
    m_siteSignOutLoading = true;
    // Loaded by the page, not by the view: a load of the view's own puts the loading page up.
    m_zeruvev->widget->view()->page()->load(signOutUrl(m_appSettings->site.value()));
}

// The sign-out page's own end, loaded or failed, ends the sign-out.
void MainWindow::followSiteSignOut(const QWebEngineLoadingInfo& info)
{
    if (!m_siteSignOutLoading || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        qCInfo(lcMainWindow) << "the Site's sign-out page has loaded";
        m_siteSignOutLoading = false;
        return;
    }
    // An earlier load that the sign-out cut short ends here too: only the sign-out page's own failure counts.
    if (m_appSettings
        && info.url().matches(signOutUrl(m_appSettings->site.value()), QUrl::RemoveQuery | QUrl::RemoveFragment)) {
        qCWarning(lcMainWindow).nospace() << "the Site's sign-out page failed to load: error=" << info.errorCode();
        m_siteSignOutLoading = false;
    }
}

// The pages that begin or end a sign-in: the identity service's, and the Site's sign-out page.
bool MainWindow::isSignInOrOutPage(const QUrl& url) const
{
    return WebZeruvevWidget::isUrlLoginRelated(url)
        || (m_appSettings
            && url.matches(signOutUrl(m_appSettings->site.value()), QUrl::RemoveQuery | QUrl::RemoveFragment));
}

// No step of the view's history may cross a sign-in or a sign-out: Back from a signed-in page to the
// identity service's page would put the sign-in card up over a stored sign-in, Back to the sign-out
// page would sign out again without a question, and Back past either would show the pages of a
// sign-in that has ended. Once such a page is in the history, the history goes, up to the page now shown.
void MainWindow::forgetSignInAndOutInHistory()
{
    if (!m_zeruvev || !m_zeruvev->widget)
        return;
    QWebEngineHistory* history = m_zeruvev->widget->view()->page()->history();
    if (history->count() < 2)
        return;
    const QList<QWebEngineHistoryItem> items = history->items();
    const bool crossesSignIn = std::any_of(
        items.begin(), items.end(), [this](const QWebEngineHistoryItem& item) { return isSignInOrOutPage(item.url()); });
    if (!crossesSignIn)
        return;
    qCInfo(lcMainWindow) << "a page of signing in or out leaves the view's history";
    history->clear();
}

// Once the window puts the sign-in card up after ending a sign-in (a sign-out, the page's sign-out, a
// refused stored sign-in), no page of the Site shows in its place until a sign-in is granted: whatever
// the view loads meanwhile (the Site's sign-out page, a home page queued before, a reload) would be a
// page of the ended sign-in, shown as if still signed in.
void MainWindow::holdSignInCard()
{
    if (!m_zeruvev || !m_zeruvev->widget)
        return;
    if (m_appSettings && m_appSettings->disableOAuthLogin.value()) {
        // Developer mode's switch: the Site's own sign-in shows in place of the card.
        m_zeruvev->widget->showLoginPage();
        return;
    }
    m_zeruvev->widget->setLoginPageHeld(true);
}

void MainWindow::releaseSignInCard()
{
    if (m_zeruvev && m_zeruvev->widget)
        m_zeruvev->widget->setLoginPageHeld(false);
}

std::optional<QString> MainWindow::storedAccessToken() const
{
    return m_loginOrchestrator->accessToken();
}

// The Site's sign-out page, however it was reached, is the Site signed out: a token handed to it
// would arrive before its own sign-out event and outlive it in the page.
bool MainWindow::tokenWithheldFromPage() const
{
    if (m_siteSignOutLoading)
        return true;
    if (!m_appSettings || !m_zeruvev || !m_zeruvev->widget)
        return false;
    return m_zeruvev->widget->view()->url().matches(
        signOutUrl(m_appSettings->site.value()), QUrl::RemoveQuery | QUrl::RemoveFragment);
}

void MainWindow::sendStoredTokenToPage()
{
    FrontendChannelApiV2* api = channelApi();
    if (!api || tokenWithheldFromPage())
        return;
    if (const std::optional<QString> token = storedAccessToken())
        api->updateAccessToken(*token);
}

void MainWindow::onUpdateAccessTokenRequested()
{
    sendStoredTokenToPage();
}

void MainWindow::onTokenRefreshed(const QString& token)
{
    m_signInHeld = true;
    if (tokenWithheldFromPage())
        return;
    if (FrontendChannelApiV2* api = channelApi())
        api->updateAccessToken(token);
}

// The page's sign-out ends the stored sign-in too; the window leaves the signed-in state first and
// then lands where a start without a stored sign-in lands: on the sign-in page.
void MainWindow::connectSignInToChannelApi(FrontendChannelApiV2* api)
{
    connect(api, &FrontendChannelApiV2::loggedOut, this, &MainWindow::onPageLoggedOut);
}

// After a sign-out of the window's own the stored sign-in is gone already, and the Site's sign-out
// page reports it once more when its channel connects: a sign-in started from the card meanwhile
// goes on.
void MainWindow::onPageLoggedOut()
{
    if (!m_signedOutHere)
        m_loginOrchestrator->clearTokens();
    showSignInPage();
}

void MainWindow::showSignInPage()
{
    if (!m_zeruvev || !m_zeruvev->widget)
        return;
    qCInfo(lcMainWindow) << "signed out, showing the sign-in page";
    holdSignInCard();
}

void MainWindow::setupLoginOrchestrator()
{
    m_signInHeld = storedAccessToken().has_value()
        || (m_appSettings && LoginTokenStore(m_appSettings).loadRefreshToken().has_value());
    connect(m_loginOrchestrator, &LoginOrchestrator::granted, this, &MainWindow::onLoginGranted);
    connect(m_loginOrchestrator, &LoginOrchestrator::tokenRefreshed, this, &MainWindow::onTokenRefreshed);
    connect(m_loginOrchestrator, &LoginOrchestrator::errorOccurred, this, &MainWindow::onLoginError);
    connect(m_loginOrchestrator, &LoginOrchestrator::loggedOut, this, &MainWindow::onLoginLoggedOut);
    QMetaObject::invokeMethod(this, &MainWindow::startSignIn, Qt::QueuedConnection);
}

void MainWindow::startSignIn()
{
    if (m_signInStarted)
        return;
    m_signInStarted = true;
    // The console's page takes the sign-in pages only from the service it signs in with.
    NavigationFilter::setSignInService(m_loginOrchestrator->identityService());
    m_loginOrchestrator->startup();
}

void MainWindow::onLoginGranted()
{
    m_signInHeld = true;
    // The home page with the new token replaces the sign-out page, loaded or not.
    m_siteSignOutLoading = false;
    m_signedOutHere = false;
    releaseSignInCard();
    leaveDocumentBeforeSignIn();
    raise();
    activateWindow();
    loadHomePage();
}

// The document the page shows when a sign-in begins was loaded before it (the Site's sign-out page,
// say): what it reports from then on, a sign-out above all, is not this sign-in's. It is no longer
// heard; the document loaded for the sign-in is, as soon as its own channel connects.
void MainWindow::leaveDocumentBeforeSignIn()
{
    if (m_zeruvev && m_zeruvev->widget)
        m_zeruvev->widget->view()->revokeDocumentConnection();
}

void MainWindow::onLoginError()
{
    raise();
    activateWindow();
    if (m_zeruvev && m_zeruvev->widget)
        m_zeruvev->widget->resetLoginWidget();
}

// Either nothing was stored at start, or the sign-in service gave up a sign-in it held (its refresh
// was refused). Then the menus follow, the technician is told, and the card shows at once; the page
// that was handed the old token is left through the Site's own sign-out behind it.
void MainWindow::onLoginLoggedOut()
{
    if (m_signInHeld) {
        enterLoggedOutState();
        qCWarning(lcMainWindow) << "the sign-in has expired, signed out";
        m_signedOutHere = true;
        leaveThroughSiteSignOut();
        showNotice(
            tr("Signed out"), tr("Your sign-in has expired. Please sign in again."), QSystemTrayIcon::Warning, 10000);
        return;
    }
    if (!m_zeruvev || !m_zeruvev->widget)
        return;
    // Nothing was signed in here yet: the console's loads go on as every load does (the loading page,
    // then the card for the identity service's page, the Site's own page where it signs in on its own,
    // or the error page). Only a sign-in that the window itself ended holds the card.
    qCWarning(lcMainWindow) << "Starting in logged out state";
    m_zeruvev->widget->showLoginPage();
}
