/*
 * Signs a user in through the browser, has the new token checked by an exchange service, stores
 * the tokens and keeps the access token fresh. m_currentOperation names the running grant or
 * refresh, and a token or failure that arrives while it is empty is ignored. A grant is announced
 * after the exchange check has passed. A refresh skips that check, is stored at once and leads to
 * the next one at about half of the token's remaining lifetime. Failed refreshes are retried with
 * growing delays until the service refuses the token, which signs the user out.
 */
#include "login/loginorchestrator.h"

#include "core/appsettings.h"
#include "core/logattributes.h"
#include "core/proxycredentialsbroker.h"
#include "core/redirectpolicy.h"
#include "login/loginreplyhandler.h"
#include "widgets/aboutbox.h"

#include "loginconfig.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcLoginOrchestrator, "LoginOrchestrator")

// The flow, with its status reachable: after a failed request the flow stays in the status of that
// request and would refuse the next grant's redirect and the next refresh.
class LoginFlow : public QOAuth2AuthorizationCodeFlow
{
public:
    using QOAuth2AuthorizationCodeFlow::QOAuth2AuthorizationCodeFlow;
    void resetStatus(Status status) { setStatus(status); }
};

// The sign-in's requests: the token endpoint's requests carry the client's Basic header when the
// client has a secret, follow a redirect only within the token endpoint's origin (the code exchange
// and the refresh carry the refresh token and the verifier in their body), and can be abandoned at
// sign-out.
class LoginNetworkManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // Has to run before a token request is made, because createRequest recognises such requests by
    // this address. An empty authorization means that no header is added.
    void setTokenEndpoint(const QUrl& url, const QByteArray& authorization)
    {
        m_tokenUrl = url;
        m_authorization = authorization;
    }

    // Drops the token requests in flight without an answer to anyone.
    void abandonTokenRequests()
    {
        // The list is emptied before the first reply is touched, so nothing set off by an abort
        // can change the list being walked.
        for (const QPointer<QNetworkReply>& reply : std::exchange(m_tokenReplies, {})) {
            if (!reply)
                continue;
            // Disconnecting comes first: abort emits finished, which would otherwise reach the
            // flow as a failed request. With nobody listening any more, the reply has to be
            // deleted here.
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override
    {
        // The query and fragment do not count in the comparison. While no endpoint is set, no
        // request matches, so none gets the header.
        const bool toTokenEndpoint = !m_tokenUrl.isEmpty()
            && original.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) == m_tokenUrl;
        QNetworkRequest request(original);
        if (toTokenEndpoint) {
            // Setting the raw header replaces an Authorization header already on the request. It
            // goes on a copy, since the original is const.
            if (!m_authorization.isEmpty())
                request.setRawHeader("Authorization", m_authorization);
            RedirectPolicy::stopAtRedirects(request);
        }
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        if (toTokenEndpoint) {
            RedirectPolicy::followAllowed(reply, RedirectPolicy::sameOrigin(m_tokenUrl), lcLoginOrchestrator());
            // A QPointer turns null once its reply is deleted. Clearing those entries here keeps
            // the list from growing with each refresh.
            std::erase_if(m_tokenReplies, [](const QPointer<QNetworkReply>& r) { return r.isNull(); });
            m_tokenReplies.emplace_back(reply);
        }
        return reply;
    }

private:
    QUrl m_tokenUrl;
    QByteArray m_authorization;
    std::vector<QPointer<QNetworkReply>> m_tokenReplies;
};

namespace {

// Used in two places: startup treats a token with this much time or less left as expired, and
// scheduleTokenRefresh refreshes at once when half of the remaining lifetime is no longer than
// this.
constexpr qint64 kRefreshAheadLimitSecs = 300;
const QString kScope = QStringLiteral("support: identity: identity:me commerce:");
const QString kExchangePath = QStringLiteral("/api/token/agent/exchange-vrm-token");

// Uses the URL alphabet and drops the padding, so the text can stand in a query as it is. Bytes
// become characters at four for three: 24 bytes give 32 characters, 32 bytes give 43.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The state and the code verifier are made from these bytes and must not be guessable, so they
    // come from the system's source and not from a seeded generator.
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& byte : bytes)
        byte = char(random->bounded(256));
    return bytes;
}

} // namespace

LoginOrchestrator::LoginOrchestrator(AppSettings* settings, IProxyCredentialsBroker* proxyBroker, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_store(settings)
    , m_proxyClient(IProxyCredentialsBroker::registerWith(proxyBroker, QStringLiteral("LoginOrchestrator")))
    , m_networkManager(new LoginNetworkManager(this))
    , m_flow(new LoginFlow(m_networkManager, this))
    , m_replyHandler(new LoginReplyHandler(this))
    , m_refreshCheckTimer(new QTimer(this))
    , m_retryTimer(new QTimer(this))
    , m_grantTimer(new QTimer(this))
    , m_redirectPorts(kRedirectPorts.begin(), kRedirectPorts.end())
    , m_environmentSource(&loginEnvironment)
{
    m_refreshCheckTimer->setObjectName(QStringLiteral("refreshCheckTimer"));
    m_retryTimer->setObjectName(QStringLiteral("retryTimer"));
    m_grantTimer->setObjectName(QStringLiteral("grantTimer"));
    // setTiming assigns the same intervals and time-outs again, so a new timing value has to be
    // handled in both places.
    m_networkManager->setTransferTimeout(m_timing.requestTimeoutMs);
    m_replyHandler->setRequestTimeout(m_timing.redirectRequestTimeoutMs);
    // Covers each request made through this manager, the exchange request as well as the token
    // requests.
    connect(m_networkManager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
        [this](const QNetworkProxy& proxy, QAuthenticator* authenticator) {
            IProxyCredentialsBroker::answerChallenge(m_proxyClient.get(), proxy, authenticator);
        });

    m_refreshCheckTimer->setInterval(m_timing.refreshPollMs);
    m_retryTimer->setInterval(m_timing.retryMs);
    // The other two timers repeat until they are stopped.
    m_grantTimer->setSingleShot(true);
    m_grantTimer->setInterval(m_timing.grantTimeoutMs);
    connect(m_refreshCheckTimer, &QTimer::timeout, this, &LoginOrchestrator::checkRefreshTime);
    connect(m_retryTimer, &QTimer::timeout, this, &LoginOrchestrator::retryLastOperation);
    connect(m_grantTimer, &QTimer::timeout, this, &LoginOrchestrator::onGrantTimeout);

    m_flow->setScope(kScope);
    m_flow->setReplyHandler(m_replyHandler);
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
        // Kept so that initiateGrantFlow can open the page again while the sign-in is still
        // waiting.
        m_authorizationPage = url;
        QDesktopServices::openUrl(url);
    });
    connect(m_flow, &QAbstractOAuth::tokenChanged, this, &LoginOrchestrator::onTokenChanged);
    connect(m_flow, &QAbstractOAuth::statusChanged, this,
        [](QAbstractOAuth::Status status) { qCDebug(lcLoginOrchestrator) << "Status:" << int(status); });
    connect(m_flow, &QAbstractOAuth2::error, this, &LoginOrchestrator::onAuthorizationError);
    connect(m_replyHandler, &LoginReplyHandler::tokenRequestFailed, this, &LoginOrchestrator::onRequestFailed);
    connect(m_replyHandler, &LoginReplyHandler::authorizationRefused, this, &LoginOrchestrator::onAuthorizationRefused);
    // Once the browser is back, the code exchange's own time-out applies.
    connect(m_replyHandler, &QAbstractOAuthReplyHandler::callbackReceived, m_grantTimer, &QTimer::stop);
    m_flow->setModifyParametersFunction(
        [this](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            modifyParameters(stage, parameters);
        });
}

LoginOrchestrator::~LoginOrchestrator()
{
    // The child objects are deleted by the QObject destructor, after this class's members are
    // gone. Dropping the requests now keeps their replies from signalling into a partly destroyed
    // object.
    m_networkManager->abandonTokenRequests();
}

void LoginOrchestrator::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// A timer that is already running starts over with its new interval. The current retry delay is
// left alone; it takes the new base value when the next refresh is started or an operation
// succeeds.
void LoginOrchestrator::setTiming(const Timing& timing)
{
    m_timing = timing;
    m_refreshCheckTimer->setInterval(timing.refreshPollMs);
    m_retryTimer->setInterval(timing.retryMs);
    m_grantTimer->setInterval(timing.grantTimeoutMs);
    m_networkManager->setTransferTimeout(timing.requestTimeoutMs);
    m_replyHandler->setRequestTimeout(timing.redirectRequestTimeoutMs);
}

// An empty list brings back the default ports. initiateGrantFlow draws an index and takes a
// remainder by the number of ports, so it needs at least one.
void LoginOrchestrator::setRedirectPorts(const QList<quint16>& ports)
{
    m_redirectPorts = ports.isEmpty() ? QList<quint16>(kRedirectPorts.begin(), kRedirectPorts.end()) : ports;
}

// An empty function brings back the standard lookup, so the source can be called elsewhere without
// a test.
void LoginOrchestrator::setEnvironmentSource(EnvironmentSource source)
{
    m_environmentSource = source ? std::move(source) : EnvironmentSource(&loginEnvironment);
}

// Times are compared in UTC, whatever zone a replaced clock reports. The timers still run in real
// time: such a clock changes when a poll finds the refresh due, not how often it polls.
QDateTime LoginOrchestrator::now() const
{
    return m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
}

// Reads the store and not the flow, so a new token that still awaits the exchange check is not
// given out.
std::optional<QString> LoginOrchestrator::accessToken() const
{
    return m_store.loadAccessToken();
}

void LoginOrchestrator::modifyParameters(QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters)
{
    switch (stage) {
    case QAbstractOAuth::Stage::RequestingAuthorization: {
        // PKCE S256: a verifier of 43 characters from the system's random source, its hash sent now,
        // the verifier itself with the code.
        m_codeVerifier = base64Url(randomBytes(32));
        // The hash is taken over the 43 characters of the verifier, not over the 32 bytes behind
        // them, because the service receives and hashes that text. The parameters are a multimap,
        // so replace is used: insert would leave a value already present beside the new one.
        parameters->replace(QStringLiteral("code_challenge"),
            QString::fromLatin1(base64Url(QCryptographicHash::hash(m_codeVerifier, QCryptographicHash::Sha256))));
        parameters->replace(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        // Set by onExchangeFinished after the exchange service has asked for a stronger sign-in.
        if (m_mfaNeeded)
            parameters->insert(QStringLiteral("minLoa"), QStringLiteral("3"));
        break;
    }
    case QAbstractOAuth::Stage::RequestingAccessToken: {
        parameters->replace(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        // Decodes a code that is still percent-encoded: "4%2Fab" becomes "4/ab". A code without
        // percent signs passes unchanged.
        const QByteArray code = parameters->value(QStringLiteral("code")).toString().toLatin1();
        parameters->replace(QStringLiteral("code"), QString::fromUtf8(QByteArray::fromPercentEncoding(code)));
        parameters->replace(QStringLiteral("code_verifier"), QString::fromLatin1(m_codeVerifier));
        // The secret stays out of the body; a client that has one is identified by the header that
        // LoginNetworkManager adds.
        parameters->remove(QStringLiteral("client_secret"));
        break;
    }
    case QAbstractOAuth::Stage::RefreshingAccessToken:
        parameters->remove(QStringLiteral("client_secret"));
        // An empty redirect address is left out altogether and not sent as an empty parameter.
        if (parameters->value(QStringLiteral("redirect_uri")).toString().isEmpty())
            parameters->remove(QStringLiteral("redirect_uri"));
        break;
    default:
        break;
    }
}

QUrl LoginOrchestrator::identityService() const
{
    return QUrl(m_environmentSource(m_settings->environment.value()).authorizationUrl).adjusted(QUrl::RemovePath);
}

// Reads the setting anew, so a changed environment applies from the next sign-in or start. The
// flow and the network manager must receive the same token address, or the flow's token requests
// would go out without the header and the redirect limit. A refresh uses what the last call set
// here.
bool LoginOrchestrator::setupEnvironment()
{
    const LoginEnvironment row = m_environmentSource(m_settings->environment.value());
    m_flow->setClientIdentifier(row.clientId);
    m_flow->setAuthorizationUrl(QUrl(row.authorizationUrl));
    m_flow->setAccessTokenUrl(QUrl(row.accessTokenUrl));
    // Without a secret the client is public and proves itself through PKCE alone.
    const QByteArray basic = row.clientSecret.isEmpty()
        ? QByteArray()
        : "Basic " + (row.clientId + QLatin1Char(':') + row.clientSecret).toLatin1().toBase64();
    m_networkManager->setTokenEndpoint(QUrl(row.accessTokenUrl), basic);
    return true;
}

// Starts one browser sign-in: draws a state, finds a free port for the reply and hands over to the
// flow. The operation is marked as running after a port has been found, so a failure before that
// leaves the way free for another attempt.
void LoginOrchestrator::initiateGrantFlow()
{
    // A sign-in waiting in the browser goes on: its page opens again, in case its window was closed or
    // lost, and no second sign-in starts beside it.
    if (m_currentOperation == Operation::Grant && m_grantTimer->isActive() && m_authorizationPage.isValid()) {
        qCInfo(lcLoginOrchestrator) << "initiateGrantFlow: a sign-in waits in the browser, opening its page again";
        QDesktopServices::openUrl(m_authorizationPage);
        return;
    }
    // This also catches a running refresh, and a grant whose browser reply has arrived: its timer
    // has stopped, so the branch above no longer applies.
    if (m_currentOperation) {
        qCWarning(lcLoginOrchestrator) << "Can't initiate Grant flow while another is in progress";
        return;
    }
    // The flow and the reply handler get the same value, which ties the browser's reply to this
    // sign-in. It is drawn anew for each one.
    const QString state = QString::fromLatin1(base64Url(randomBytes(24)));
    m_flow->setState(state);
    m_replyHandler->setExpectedState(state);
    m_replyHandler->setReplyPage(replyPage());
    m_replyHandler->setErrorPage(messagePage(
        tr("This is not the sign-in reply the console is waiting for. Return to the console and sign in again.")));
    m_replyHandler->setRefusedPage(
        messagePage(tr("The sign-in was not completed. Return to the console and sign in again.")));
    // The first port is drawn at random; when another program holds it, the others are tried in turn.
    const int count = int(m_redirectPorts.size());
    const int first = QRandomGenerator::system()->bounded(count);
    quint16 port = 0;
    bool listening = false;
    // Goes once round the list from the drawn position: with three ports and first = 2, the
    // indexes tried are 2, 0 and 1.
    for (int i = 0; i < count && !listening; ++i) {
        port = m_redirectPorts.at((first + i) % count);
        listening = m_replyHandler->listen(port);
        if (!listening)
            qCInfo(lcLoginOrchestrator).nospace() << "initiateGrantFlow: port " << port << " is taken";
    }
    qCDebug(lcLoginOrchestrator).nospace() << "initiateGrantFlow: reply handler port=" << port
                                           << ", mfaNeeded=" << m_mfaNeeded;
    qCDebug(lcLoginOrchestrator).nospace().noquote()
        << "initiateGrantFlow: setting up environment-dependent parameters, environment="
        << m_settings->environment.value();
    setupEnvironment();
    qCDebug(lcLoginOrchestrator) << "initiateGrantFlow: starting OAuth grant flow";
    if (!listening) {
        qCWarning(lcLoginOrchestrator) << "initiateGrantFlow: failed to start reply handler";
        emit errorOccurred();
        return;
    }
    // Marked before grant is called, because the handlers for tokens and failures ignore what
    // arrives without a current operation.
    m_currentOperation = Operation::Grant;
    m_grantTimer->start();
    m_flow->resetStatus(QAbstractOAuth::Status::NotAuthenticated);
    m_flow->grant();
}

// Builds the page for a completed browser sign-in. The texts are HTML-escaped, so an ampersand in
// a translation cannot break the markup. A percent sign in the styles must not be followed by a
// digit, or QString::arg would take it for a placeholder. The page is built for each sign-in,
// which keeps the year current.
QByteArray LoginOrchestrator::replyPage() const
{
    static const QString page = QStringLiteral(R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>
body { font-family: system-ui, -apple-system, sans-serif; margin: 0; }
a { text-decoration: none; }
.box { position: absolute; top: 50%; left: 50%; width: 300px; margin: -200px 0 0 -190px; padding: 40px;
  border: 1px solid #ddd; text-align: center; }
.text { font-size: 18px; margin: 10px 0; }
.subtext { font-size: 14px; margin: 10px 0; }
footer { position: absolute; bottom: 0; left: 0; right: 0; background: #f0f0f0; padding: 20px; text-align: center; }
</style>
</head>
<body>
<div class="box">
<svg xmlns="http://www.w3.org/2000/svg" width="64pt" height="64pt" viewBox="0 0 24 24"><path fill="#2e7d32"
 fill-rule="evenodd" d="M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20zM10.5 16.5L6 12l1.4-1.4 3.1 3.1 6.6-6.6 1.4 1.4z"/></svg>
<p class="text">%2</p>
<p class="subtext">%3</p>
</div>
<footer>
<p><a href="%6" title="%4">%4</a></p>
<p>%5</p>
</footer>
</body>
</html>
)");
    // One pass over the template, so that no text can bring a placeholder of its own.
    return page
        .arg(QGuiApplication::applicationDisplayName().toHtmlEscaped(), tr("Authentication complete").toHtmlEscaped(),
            tr("You may now close this window.").toHtmlEscaped(),
            tr("What's new in the Vantorel Pellar Ridivav Technician Zeruvev").toHtmlEscaped(),
            tr("© %1 Vantorel Pellar. All rights reserved.").arg(now().date().year()).toHtmlEscaped(),
            QString::fromUtf8(HALVARD_LOGIN_WHATS_NEW_URL).toHtmlEscaped())
        .toUtf8();
}

// A plain page with one sentence, used for replies that do not belong to the sign-in and for
// refused ones. Both texts go in through one arg call, so a placeholder inside a text stays as it
// is.
QByteArray LoginOrchestrator::messagePage(const QString& text) const
{
    static const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n"
        "<body style=\"font-family: system-ui, sans-serif; text-align: center; margin-top: 20%\">\n<p>%2</p>\n</body>\n"
        "</html>\n");
    return page.arg(QGuiApplication::applicationDisplayName().toHtmlEscaped(), text.toHtmlEscaped()).toUtf8();
}

// Receives the tokens of a grant and of a refresh alike; the operation that was running decides
// what happens next.
void LoginOrchestrator::onTokenChanged(const QString& token)
{
    // An empty token is the sign-out's own clearing; a token handed over at start-up is dispatched there.
    if (token.isEmpty() || m_inStartup)
        return;
    qCDebug(lcLoginOrchestrator) << "Token changed";
    m_retryTimer->stop();
    m_grantTimer->stop();
    m_replyHandler->close();
    if (!m_currentOperation) {
        // A late answer after a sign-out: nothing is stored.
        qCWarning(lcLoginOrchestrator) << "Got token change event without an ongoing flow";
        return;
    }
    // Taken out and cleared in one step, before any signal is sent, so that a slot called below
    // may start a new operation.
    const Operation operation = *std::exchange(m_currentOperation, std::nullopt);
    m_retryOperation.reset();
    // After a success the next failure waits the base delay again.
    m_retryDelayMs = m_timing.retryMs;
    switch (operation) {
    case Operation::Grant:
        // Stored only once the exchange check has passed.
        requestTalvernToken(token);
        return;
    case Operation::Refresh:
    case Operation::InitialRefresh: {
        // A slot called below may sign the user out. Comparing the count afterwards shows this,
        // and no refresh is then scheduled for a session that has ended.
        const quint64 signOuts = m_signOuts;
        // Stored before the signals are sent, so a slot that calls accessToken gets the new token.
        saveTokens();
        // An initial refresh follows a start without a valid access token, where nobody has been
        // told of a sign-in yet. It therefore reports granted.
        if (operation == Operation::Refresh)
            emit tokenRefreshed(token);
        else
            emit granted(token);
        if (signOuts == m_signOuts && !m_flow->refreshToken().isEmpty())
            scheduleTokenRefresh();
        return;
    }
    }
}

// Ends the operation whose token request failed. A grant is reported and not repeated, since it
// needs the user. A refresh is tried again later, unless the service refused the refresh token;
// then the session ends.
void LoginOrchestrator::onRequestFailed(QAbstractOAuth::Error error, bool refused)
{
    qCCritical(lcLoginOrchestrator).nospace() << "Operation failed, error=" << int(error);
    m_grantTimer->stop();
    m_replyHandler->close();
    if (!m_currentOperation) {
        qCWarning(lcLoginOrchestrator) << "Got error event without an ongoing flow";
        return;
    }
    const Operation operation = *std::exchange(m_currentOperation, std::nullopt);
    if (operation == Operation::Grant) {
        emit errorOccurred();
        return;
    }
    // startRefresh set this timer to outlast the request. As the failure is known now, the shorter
    // delay replaces it: with a limit of 30 s and a delay of 10 s, the wait is 10 s from here and
    // not 40 s from the start.
    m_retryTimer->stop();
    if (refused) {
        signOutForGood();
        return;
    }
    qCInfo(lcLoginOrchestrator) << "Retrying token refresh in" << m_retryDelayMs / 1000.0 << "seconds";
    startRetryTimer(operation, m_retryDelayMs);
}

// Outside a grant this just logs, so a refresh goes on undisturbed.
void LoginOrchestrator::onAuthorizationError(const QString& error, const QString& description, const QUrl& uri)
{
    qCCritical(lcLoginOrchestrator).nospace().noquote()
        << "Error: error=" << Logging::outsideText(error) << ", description=" << Logging::outsideText(description)
        << ", url=" << uri.toDisplayString();
    // The browser came back without a code: this sign-in is over.
    if (m_currentOperation == Operation::Grant)
        onRequestFailed(QAbstractOAuth::Error::ServerError, false);
}

// The limit covers the user's time in the browser. Once the reply is back the timer is stopped,
// and the request's own time-out takes over.
void LoginOrchestrator::onGrantTimeout()
{
    if (m_currentOperation != Operation::Grant)
        return;
    qCWarning(lcLoginOrchestrator) << "initiateGrantFlow: the sign-in in the browser was not completed in time";
    abandonGrant();
}

void LoginOrchestrator::onAuthorizationRefused(const QString& error)
{
    // A reply that comes in after the grant has ended changes nothing.
    if (m_currentOperation != Operation::Grant)
        return;
    // The provider's error code only: a short word, cut short should it be anything else.
    qCCritical(lcLoginOrchestrator).nospace().noquote()
        << "initiateGrantFlow: the browser came back without a code, error=" << Logging::outsideText(error.left(64));
    abandonGrant();
}

// Ends a sign-in that brought no token; the stored tokens stay. The signal comes last, when the
// operation is cleared and the port closed, so a slot may start a new sign-in right away.
void LoginOrchestrator::abandonGrant()
{
    m_currentOperation.reset();
    m_grantTimer->stop();
    m_replyHandler->close();
    m_networkManager->abandonTokenRequests();
    emit errorOccurred();
}

// Asks the exchange service whether it accepts the new access token. The content of a successful
// reply is not kept; it just has to be valid JSON. The grant no longer counts as the current
// operation while this request runs.
void LoginOrchestrator::requestTalvernToken(const QString& accessToken)
{
    qCDebug(lcLoginOrchestrator) << "Requesting Talvern token";
    const QUrl origin(m_environmentSource(m_settings->environment.value()).exchangeBaseUrl);
    QUrl url = origin;
    // Replaces the path and leaves scheme, host and port as configured, so the request stays
    // within the origin that redirects are limited to below.
    url.setPath(kExchangePath);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(accessToken).toLatin1());
    RedirectPolicy::stopAtRedirects(request);
    QNetworkReply* reply = m_networkManager->get(request);
    // The exchange service is the one host of this installation that may see the token.
    RedirectPolicy::followAllowed(reply, RedirectPolicy::sameOrigin(origin), lcLoginOrchestrator());
    // Remembered so that a sign-out can find this request and stop it.
    m_exchangeReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, accessToken] { onExchangeFinished(reply, accessToken); });
}

// Gives a value when both keys are present. A body that is not JSON yields a null document, which
// is not an object, so parse errors need no test of their own. A key with a value other than a
// string gives an empty text, which matches no known reason.
std::optional<LoginOrchestrator::ErrorReply> LoginOrchestrator::readErrorReply(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.contains(QLatin1String("message")) || !object.contains(QLatin1String("reason")))
        return std::nullopt;
    return ErrorReply { object.value(QLatin1String("message")).toString(),
        object.value(QLatin1String("reason")).toString() };
}

void LoginOrchestrator::onExchangeFinished(QNetworkReply* reply, const QString& accessToken)
{
    // This runs inside the reply's own signal, so the reply must outlive the call.
    reply->deleteLater();
    // Cleared if it is still this reply, so that the entry of a newer exchange request is kept.
    if (m_exchangeReply == reply)
        m_exchangeReply = nullptr;
    const QByteArray body = reply->readAll();
    if (reply->error() == QNetworkReply::NoError) {
        // An empty body is a parse error too, so a success status without content fails the
        // sign-in.
        QJsonParseError parseError {};
        QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            qCWarning(lcLoginOrchestrator).noquote() << "requestTalvernToken:" << parseError.errorString();
            failGrant();
            return;
        }
        qCInfo(lcLoginOrchestrator) << "Talvern token obtained";
        completeGrant(accessToken);
        return;
    }
    // Without an HTTP answer, as when the connection fails, the attribute is missing and reads as
    // 0; the general failure below applies.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401) {
        const std::optional<ErrorReply> problem = readErrorReply(body);
        if (problem && problem->reason == QLatin1String("InsufficientLoa")) {
            // Allows one automatic repeat. The first such answer sets the flag and starts a second
            // sign-in that asks for the higher level; if that gets the same answer, the flag is
            // cleared and the sign-in fails.
            if (!m_mfaRetryPending) {
                qCWarning(lcLoginOrchestrator) << "requestTalvernToken: insufficient LOA, MFA needed, retrying";
                m_mfaNeeded = true;
                m_mfaRetryPending = true;
                forgetTokensInMemory();
                // This is not turned away as a second operation, because onTokenChanged cleared
                // the current one before it sent the exchange request.
                initiateGrantFlow();
                return;
            }
            m_mfaRetryPending = false;
            qCCritical(lcLoginOrchestrator) << "requestTalvernToken: login attempt with MFA failed";
        } else if (problem) {
            qCCritical(lcLoginOrchestrator).nospace().noquote()
                << "requestTalvernToken: got unexpected 401 reply, reason=" << Logging::outsideText(problem->reason);
        } else {
            qCCritical(lcLoginOrchestrator) << "requestTalvernToken: got unexpected 401 reply with unknown reason";
        }
    }
    // The body may carry the token back: only its size reaches the log.
    qCCritical(lcLoginOrchestrator).nospace().noquote()
        << "requestTalvernToken: failed to exchange VRM token, error=" << Logging::outsideText(reply->errorString())
        << ", contents=<" << body.size() << " bytes>";
    failGrant();
}

// The tokens are stored before granted is sent, so a slot finds them in place. The refresh is
// scheduled before the signal as well, so a slot that signs out also stops its timer.
void LoginOrchestrator::completeGrant(const QString& accessToken)
{
    saveTokens();
    if (!m_flow->refreshToken().isEmpty())
        scheduleTokenRefresh();
    emit granted(accessToken);
}

void LoginOrchestrator::failGrant()
{
    // A sign-in that did not pass the check leaves nothing behind, in memory or stored.
    forgetTokensInMemory();
    emit errorOccurred();
}

// Clears the flow's tokens and leaves the stored ones alone. Setting the empty token makes the
// flow call onTokenChanged, which returns at once for empty text.
void LoginOrchestrator::forgetTokensInMemory()
{
    m_flow->setRefreshToken(QString());
    m_flow->setToken(QString());
}

// Token storage and refresh.

bool LoginOrchestrator::loadRefreshToken()
{
    const std::optional<QString> token = m_store.loadRefreshToken();
    if (!token)
        return false;
    m_flow->setRefreshToken(*token);
    return true;
}

// The result speaks for the access token alone. When the flow has no refresh token this is logged,
// and nothing is written for it.
bool LoginOrchestrator::saveTokens()
{
    const bool saved = m_store.saveAccessToken(m_flow->token());
    if (m_flow->refreshToken().isEmpty())
        qCCritical(lcLoginOrchestrator) << "No refresh token";
    else
        m_store.saveRefreshToken(m_flow->refreshToken());
    return saved;
}

// Prefers the expiry inside the token, which is an absolute time. Otherwise it takes the lifetime
// given with the last answer and counts it from the moment of this call, which is accurate only
// shortly after that answer.
std::optional<QDateTime> LoginOrchestrator::tokenExpiry(const QString& token) const
{
    if (const std::optional<qint64> exp = LoginTokenStore::readTokenExpiry(token))
        return QDateTime::fromSecsSinceEpoch(*exp, Qt::UTC);
    if (const std::optional<qint64> expiresIn = m_replyHandler->lastExpiresIn())
        return now().addSecs(*expiresIn);
    return std::nullopt;
}

void LoginOrchestrator::scheduleTokenRefresh()
{
    qCDebug(lcLoginOrchestrator) << "Scheduling token refresh";
    const QDateTime current = now();
    const std::optional<QDateTime> expiry = tokenExpiry(m_flow->token());
    // With 3600 s left the delay is 1800 s. With 600 s left it is 300 s, which is within the
    // limit, so the refresh is due at once. An expired token gives a negative delay and an unknown
    // expiry gives 0, with the same outcome.
    const qint64 delay = expiry ? current.secsTo(*expiry) / 2 : 0;
    QDateTime at = delay <= kRefreshAheadLimitSecs ? current : current.addSecs(delay);
    // A short-lived token, or one without a known lifetime, must not refresh in a loop.
    if (m_lastRefreshStarted.isValid())
        at = std::max(at, m_lastRefreshStarted.addSecs(m_timing.refreshFloorSecs));
    // The floor can move the time past now: if the last refresh began 10 s ago and the floor is 60
    // s, the timer is set for 50 s from now.
    if (at <= current) {
        qCWarning(lcLoginOrchestrator) << "Immediate token refresh needed";
        // Removes an earlier planned time, which would otherwise start a second refresh.
        stopRefreshTimer();
        startTokenRefresh();
        return;
    }
    qCDebug(lcLoginOrchestrator) << "Token will be refreshed after" << current.secsTo(at) << "seconds";
    startRefreshTimer(at);
}

// The timer polls and compares with the clock instead of waiting out the whole delay, so time the
// computer spends suspended counts too. The refresh can come up to one poll interval late.
void LoginOrchestrator::startRefreshTimer(const QDateTime& refreshAt)
{
    qCDebug(lcLoginOrchestrator).nospace() << "Starting token refresh timer, refreshAt=" << refreshAt;
    m_refreshAt = refreshAt;
    m_refreshCheckTimer->start();
}

void LoginOrchestrator::stopRefreshTimer()
{
    qCDebug(lcLoginOrchestrator) << "Stopping token refresh timer";
    m_refreshCheckTimer->stop();
    // An invalid time means that no refresh is planned.
    m_refreshAt = QDateTime();
}

void LoginOrchestrator::checkRefreshTime()
{
    if (!m_refreshAt.isValid()) {
        stopRefreshTimer();
        return;
    }
    // A sign-in under way finishes first; the refresh comes at a later poll.
    if (now() < m_refreshAt || m_currentOperation)
        return;
    qCDebug(lcLoginOrchestrator) << "Token refresh time reached";
    // The plan is used up here. The next one is made in onTokenChanged, once this refresh has
    // succeeded.
    stopRefreshTimer();
    startTokenRefresh();
}

void LoginOrchestrator::startTokenRefresh()
{
    qCDebug(lcLoginOrchestrator) << "Initiating token refresh flow";
    m_retryDelayMs = m_timing.retryMs;
    startRefresh(Operation::Refresh);
}

// Differs from startTokenRefresh in the operation, and so in the signal sent on success. Both set
// the delay back to its base, which a retry must not do; retryLastOperation therefore calls
// startRefresh directly.
void LoginOrchestrator::startInitialTokenRefresh()
{
    qCDebug(lcLoginOrchestrator) << "Initiating initial token refresh flow";
    m_retryDelayMs = m_timing.retryMs;
    startRefresh(Operation::InitialRefresh);
}

void LoginOrchestrator::startRefresh(Operation operation)
{
    // One token request at a time: an unanswered one is given up.
    m_networkManager->abandonTokenRequests();
    // The request given up above will not answer, so the flow would stay in its refreshing state
    // and refuse the next refresh. The status is set back to what the token it holds implies.
    if (m_flow->status() == QAbstractOAuth::Status::RefreshingToken)
        m_flow->resetStatus(m_flow->token().isEmpty() ? QAbstractOAuth::Status::NotAuthenticated
                                                      : QAbstractOAuth::Status::Granted);
    m_currentOperation = operation;
    // Recorded for retries as well, so the minimum distance in scheduleTokenRefresh counts from
    // the latest attempt.
    m_lastRefreshStarted = now();
    m_flow->refreshAccessToken();
    // The request's own time limit ends it first: the service may have spent the refresh token on
    // it already, and an attempt that gave up a request still to be answered would go on with the
    // spent token and be refused, which signs out for good.
    startRetryTimer(operation, m_timing.requestTimeoutMs + m_retryDelayMs);
}

// Replaces a wait already running. The operation is kept separately because onRequestFailed clears
// the current one before the retry is due.
void LoginOrchestrator::startRetryTimer(Operation operation, int delayMs)
{
    qCDebug(lcLoginOrchestrator) << "Starting retry timer";
    m_retryOperation = operation;
    m_retryTimer->start(delayMs);
}

// Repeats the refresh with a doubled delay for the wait after it. With a base of 10 s and a limit
// of 60 s, the waits after successive failures are 10, 20, 40, 60 and again 60 s.
void LoginOrchestrator::retryLastOperation()
{
    if (!m_retryOperation)
        return;
    // The timer keeps repeating, so if the browser sign-in is abandoned, the retries go on at a
    // later timeout.
    if (m_currentOperation == Operation::Grant)
        return; // an interactive sign-in ends the retries with its own tokens
    qCWarning(lcLoginOrchestrator) << "Retrying last operation";
    // Each further attempt waits longer, up to the limit.
    m_retryDelayMs = std::min(m_retryDelayMs * 2, m_timing.retryMaxMs);
    startRefresh(*m_retryOperation);
}

// The tokens are gone before the signal is sent, so a slot that asks for the access token does not
// get the old one.
void LoginOrchestrator::signOutForGood()
{
    qCWarning(lcLoginOrchestrator) << "The refresh token was refused, signing out";
    clearTokens();
    emit loggedOut();
}

// Stops what runs for the current session and leaves the stored tokens to the caller. The
// operation is cleared first, so a signal set off by the steps after it finds none running.
void LoginOrchestrator::abandonRunningWork()
{
    m_currentOperation.reset();
    m_retryOperation.reset();
    stopRefreshTimer();
    m_retryTimer->stop();
    m_grantTimer->stop();
    if (m_exchangeReply) {
        // Must come before abort, which emits finished; onExchangeFinished would then report a
        // failed sign-in during a sign-out. As that method no longer runs for this reply, the
        // deletion is done here.
        m_exchangeReply->disconnect(this);
        m_exchangeReply->abort();
        m_exchangeReply->deleteLater();
        m_exchangeReply = nullptr;
    }
    m_networkManager->abandonTokenRequests();
    m_replyHandler->close();
    forgetTokensInMemory();
    // The minimum distance between refreshes does not carry over to the next session.
    m_lastRefreshStarted = QDateTime();
    // Lets onTokenChanged and startup notice a sign-out that happened inside one of their signals.
    ++m_signOuts;
}

// The work is stopped before the store is cleared, so that a late answer cannot write tokens back.
void LoginOrchestrator::clearTokens()
{
    qCDebug(lcLoginOrchestrator) << "Clearing tokens";
    abandonRunningWork();
    m_store.clear();
}

// Takes up the stored session. A valid access token is announced at once and then refreshed if
// there is a refresh token. With a refresh token alone, granted waits for the refresh to succeed.
// With neither, loggedOut is sent. The environment is set first because the refresh needs its
// client and address.
void LoginOrchestrator::startup()
{
    setupEnvironment();
    const bool hasRefreshToken = loadRefreshToken();
    const std::optional<QString> token = m_store.loadAccessToken();
    bool valid = false;
    if (token) {
        if (const std::optional<qint64> exp = LoginTokenStore::readTokenExpiry(*token)) {
            const qint64 remaining = now().secsTo(QDateTime::fromSecsSinceEpoch(*exp, Qt::UTC));
            // A token with 300 s left counts as expired; one with 301 s left is still announced.
            if (remaining <= kRefreshAheadLimitSecs) {
                qCWarning(lcLoginOrchestrator) << "Access token is expired and must be refreshed";
            } else {
                qCInfo(lcLoginOrchestrator) << "Access token is valid";
                // The flow emits tokenChanged during setToken, so the flag has to cover just that
                // call.
                m_inStartup = true;
                m_flow->setToken(*token);
                m_inStartup = false;
                valid = true;
                const quint64 signOuts = m_signOuts;
                emit granted(*token);
                // A slot has signed out in the meantime; going on would start a refresh for a
                // session that has ended.
                if (signOuts != m_signOuts)
                    return;
            }
        } else {
            qCWarning(lcLoginOrchestrator) << "Failed to get access token expiration date";
        }
    }
    if (hasRefreshToken) {
        // One refresh at start: a fresh token, and a refresh token the service still honours.
        qCInfo(lcLoginOrchestrator) << "Starting access token refresh";
        // After a valid token granted has been sent already, so the plain refresh is used, which
        // reports tokenRefreshed.
        if (valid)
            startTokenRefresh();
        else
            startInitialTokenRefresh();
        return;
    }
    // The code above hands the flow a token when the stored one is valid. Without that and without
    // a refresh token, the user has to sign in again.
    if (m_flow->token().isEmpty()) {
        qCWarning(lcLoginOrchestrator) << "No usable tokens found, a new grant flow is needed";
        emit loggedOut();
    }
}
