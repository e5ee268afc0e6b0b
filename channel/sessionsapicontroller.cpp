/*
 * Asks the back end over HTTP to create a session and reports the outcome through signals.
 * createSession() checks the settings, posts a small JSON body with the bearer token and returns
 * at once; onNetworkReplyFinished() later turns the reply into sessionCreated or
 * sessionCreationFailed. When sign-in is the cause, authenticationRequired goes out just before
 * the failure. Nothing is stored about a running request, so several may overlap, and the signals
 * do not say which of them they answer.
 */
#include "channel/sessionsapicontroller.h"

#include "channel/channellog.h"
#include "core/appsettings.h"
#include "core/environment.h"
#include "core/redirectpolicy.h"
#include "core/utils.h"

#include <QAuthenticator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

Q_LOGGING_CATEGORY(lcSessionsApiController, "SessionsApiController")

namespace {

// An error status as the back end gave it; Qt's own text names the URL, which is not the user's business.
QString errorDetail(const QNetworkReply* reply)
{
    // No status means that no HTTP answer arrived, as with a refused connection or a timeout, so
    // Qt's text is all there is.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return reply->errorString();
    // A 503 gives "HTTP 503 Service Unavailable". The reason phrase may be empty, and trimming
    // then leaves "HTTP 503" without a trailing space.
    return QStringLiteral("HTTP %1 %2")
        .arg(status.toInt())
        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
        .trimmed();
}

} // namespace

SessionsApiController::SessionsApiController(
    AppSettings* settings, IProxyCredentialsBroker* proxyAuthenticator, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_proxyClient(IProxyCredentialsBroker::registerWith(proxyAuthenticator, QStringLiteral("SessionsApiController")))
    , m_networkManager(new QNetworkAccessManager(this))
{
    connect(m_networkManager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
        &SessionsApiController::onProxyAuthenticationRequired);
    m_networkManager->setTransferTimeout(kTransferTimeoutMs);
}

SessionsApiController::~SessionsApiController() = default;

QString SessionsApiController::sessionTypeName(SessionType type)
{
    // Without a default label, compilers can warn when a new enumerator is not handled. A value
    // outside the enumeration falls through to the empty string.
    switch (type) {
    case SessionType::Unknown: return QStringLiteral("Unknown");
    case SessionType::Attended: return QStringLiteral("Attended");
    case SessionType::CameraShare: return QStringLiteral("CameraShare");
    case SessionType::Mobile: return QStringLiteral("Mobile");
    }
    return QString();
}

// Used twice: on the configured endpoint before the token is put into a request, and as the check
// handed to the redirect policy. Loosening it therefore widens where the token may be sent.
bool SessionsApiController::isAllowedEndpoint(const QUrl& url)
{
    if (!url.isValid() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme();
    const bool secure = scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isDeveloperMode());
    return secure && Utils::isAllowedHost(url);
}

// An empty body is a parse error and gives NotJson. Valid JSON without a string sessionId gives
// NoSessionId, be it an array, {} or {"sessionId":5}, because object() is empty for an array and
// isString() rejects the number.
SessionsApiController::Reply SessionsApiController::readReply(const QByteArray& body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return { Reply::Outcome::NotJson, QString() };
    const QJsonValue id = document.object().value(QStringLiteral("sessionId"));
    if (!id.isString())
        return { Reply::Outcome::NoSessionId, QString() };
    return { Reply::Outcome::Created, id.toString() };
}

// True means only that the request was sent; its outcome comes later by signal. On each path that
// returns false, sessionCreationFailed has already been emitted before the return, so a caller
// that handles both would see the failure twice.
bool SessionsApiController::createSession(SessionType type)
{
    const QString typeName = sessionTypeName(type);
    qCDebug(lcSessionsApiController).nospace().noquote() << "createSession: type=" << typeName;
    if (m_settings->site.value().isEmpty()) {
        qCWarning(lcSessionsApiController) << "session creation aborted, a valid BackendUrl is needed";
        emit sessionCreationFailed(Failure::NotConfigured, QString());
        return false;
    }
    const QString token = m_settings->accessToken.value();
    if (token.isEmpty()) {
        qCWarning(lcSessionsApiController) << "session creation aborted, a valid authorization token is needed";
        emit authenticationRequired();
        emit sessionCreationFailed(Failure::NotSignedIn, QString());
        return false;
    }
    const QUrl url(m_settings->sessionsApiEndpointUrl.value());
    qCDebug(lcSessionsApiController).nospace().noquote()
        << "createSession: apiUrl=" << ChannelLog::urlForLog(url).toString();
    if (!isAllowedEndpoint(url)) {
        qCWarning(lcSessionsApiController).noquote()
            << "session creation aborted, the sessions endpoint is not allowed:"
            << ChannelLog::urlForLog(url).toString();
        emit sessionCreationFailed(Failure::NotConfigured, QString());
        return false;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/json"));
    request.setRawHeader(QByteArrayLiteral("accept"), QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());

    // The back end gets the exact type name and also this coarser split: CameraShare and Mobile
    // are sent as "mobile", Attended and Unknown as "desktop".
    const bool mobile = type == SessionType::CameraShare || type == SessionType::Mobile;
    const QByteArray body = QJsonDocument(
        QJsonObject {
            { QStringLiteral("sessionType"), typeName },
            { QStringLiteral("sourceApp"), QStringLiteral("RidivavZeruvev") },
            { QStringLiteral("supportType"), mobile ? QStringLiteral("mobile") : QStringLiteral("desktop") },
        })
                                .toJson(QJsonDocument::Compact);
    // The body can be logged because it holds only the type names and fixed text; the token
    // travels in a header.
    qCDebug(lcSessionsApiController).nospace().noquote() << "createSession: bodyData=" << QString::fromUtf8(body);

    // Has to be set before post(), which works from the request as it is at that moment. The reply
    // is then given the endpoint check, so that a redirect is judged by the same rule as the first
    // URL.
    RedirectPolicy::stopAtRedirects(request);
    QNetworkReply* reply = m_networkManager->post(request, body);
    RedirectPolicy::followAllowed(reply, &SessionsApiController::isAllowedEndpoint, lcSessionsApiController());
    connect(reply, &QNetworkReply::finished, this, &SessionsApiController::onNetworkReplyFinished);
    return true;
}

void SessionsApiController::setTransferTimeout(int timeoutMs)
{
    // The manager applies the value to requests started afterwards. A transfer that runs into the
    // timeout is aborted and ends in onNetworkReplyFinished() as Unreachable.
    m_networkManager->setTransferTimeout(timeoutMs);
}

void SessionsApiController::onNetworkReplyFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // The guard covers each return below. deleteLater() is used because the reply is still
    // emitting finished, and deleting it inside its own signal would be unsafe.
    const auto release = qScopeGuard([reply] {
        qCDebug(lcSessionsApiController) << "deleting reply object:" << reply;
        reply->deleteLater();
    });
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcSessionsApiController).noquote() << "Error="
                + QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
        // Qt reports HTTP 401 as this error. The stored token was present but not accepted, so the
        // user is sent to sign in just as when it is missing.
        if (reply->error() == QNetworkReply::AuthenticationRequiredError) {
            emit authenticationRequired();
            emit sessionCreationFailed(Failure::NotSignedIn, QString());
        } else {
            emit sessionCreationFailed(Failure::Unreachable, errorDetail(reply));
        }
        return;
    }
    // The body is never logged: it is the back end's to say what it holds.
    const Reply answer = readReply(reply->readAll());
    // Both bad outcomes follow a request that succeeded at the HTTP level, so the session may
    // exist on the back end although the caller is told of a failure.
    switch (answer.outcome) {
    case Reply::Outcome::NotJson:
        qCWarning(lcSessionsApiController) << "session created, but could not parse response";
        emit sessionCreationFailed(Failure::BadReply, QString());
        return;
    case Reply::Outcome::NoSessionId:
        qCWarning(lcSessionsApiController) << "session created, but could not read Session ID";
        emit sessionCreationFailed(Failure::BadReply, QString());
        return;
    case Reply::Outcome::Created: break;
    }
    qCDebug(lcSessionsApiController).noquote() << "session created, Session ID:" << ChannelLog::text(answer.sessionId);
    emit sessionCreated(answer.sessionId);
}

void SessionsApiController::onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator)
{
    qCDebug(lcSessionsApiController).nospace().noquote()
        << "proxy authentication required: hostName=" << proxy.hostName() << ", port=" << proxy.port();
    // The authenticator must be filled before this slot returns, so the connection cannot be a
    // queued one. If it is left unfilled, Qt gives up on the proxy and the request ends with an
    // error.
    if (IProxyCredentialsBroker::answerChallenge(m_proxyClient.get(), proxy, authenticator))
        qCDebug(lcSessionsApiController) << "using new proxy credentials";
    else
        qCDebug(lcSessionsApiController) << "proxy credentials input dialog canceled";
}
