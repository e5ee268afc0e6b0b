#pragma once

#include "core/proxycredentialsbroker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class QAuthenticator;
class QLoggingCategory;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// Asks the sessions back end to create a support session with the page's access token. It keeps no
// state between requests; each reply is handled by itself.
class SessionsApiController : public QObject
{
    Q_OBJECT

public:
    enum class SessionType
    {
        Unknown = 0,
        Attended = 1,
        CameraShare = 2,
        Mobile = 3,
    };
    Q_ENUM(SessionType)

    // Why no session was created.
    enum class Failure
    {
        NotConfigured, // no Site, or a sessions endpoint the token may not go to
        NotSignedIn, // no access token, or the back end refused it; a fresh one is asked for
        Unreachable, // a network error or an error status
        BadReply, // an answer without a readable session id
    };
    Q_ENUM(Failure)

    static constexpr int kTransferTimeoutMs = 15000;

    SessionsApiController(
        AppSettings* settings, IProxyCredentialsBroker* proxyAuthenticator, QObject* parent = nullptr);
    ~SessionsApiController() override;

    static QString sessionTypeName(SessionType type);
    // The bearer token goes only to https on the console's own domains (http and localhost only in
    // developer mode), never with user information in the URL.
    static bool isAllowedEndpoint(const QUrl& url);

    // What a reply body says: the id of the new session, or why there is none.
    struct Reply
    {
        enum class Outcome
        {
            Created,
            NotJson,
            NoSessionId,
        };
        Outcome outcome = Outcome::NotJson;
        QString sessionId;
    };
    static Reply readReply(const QByteArray& body);

    // True when the request was sent.
    bool createSession(SessionType type);

    // Tests shorten the wait for a back end that stalls.
    void setTransferTimeout(int timeoutMs);

signals:
    void authenticationRequired();
    void sessionCreated(const QString& sessionId);
    // The detail is the network's own description of an error, empty for the other failures.
    void sessionCreationFailed(SessionsApiController::Failure failure, const QString& detail);

private slots:
    void onNetworkReplyFinished();

private:
    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);

    AppSettings* m_settings;
    std::shared_ptr<IProxyCredentialsBroker::Client> m_proxyClient;
    QNetworkAccessManager* m_networkManager;
};
