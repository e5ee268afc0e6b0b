#pragma once

#include <QAbstractOAuth>
#include <QAbstractOAuthReplyHandler>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace Logging {
class RateLimiter;
}

// The sign-in flow's reply handler. It listens on 127.0.0.1 for the browser's redirect during an
// interactive sign-in, answers only the redirect path with the expected state (anything else gets
// an error page and the sign-in goes on), and reads the token endpoint's replies. A redirect with
// the expected state but without a code ends the sign-in. Any local process can connect, as fast as
// it likes, so the browser's redirect, which comes whole at once, must get through beside it: the
// listen queue holds a burst and is drained faster than such a process fills it (a connection its
// peer has already given up is closed at once), a request that has arrived is read and answered
// before its connection could be closed, a connection that has not sent a whole request in time is
// closed, and only so many are kept open at once: when they are all taken, the oldest that has not
// sent a whole request makes room. Of the lines about such connections and requests only a few are
// written.
class LoginReplyHandler : public QAbstractOAuthReplyHandler
{
    Q_OBJECT

public:
    static constexpr int kDefaultRequestTimeoutMs = 5000;
    static constexpr int kMaxConnections = 16;
    // Connections that wait in the kernel's queue until they are taken: room for a burst, so that the
    // browser's connection is queued rather than refused.
    static constexpr int kListenBacklog = 4096;
    // Connections taken from the queue in one turn of the event loop, which writes the answers and carries
    // the sign-in on: a flood of them must not hold it.
    static constexpr int kConnectionsPerTurn = 64;

    explicit LoginReplyHandler(QObject* parent = nullptr);
    ~LoginReplyHandler() override;

    // Starts listening anew on 127.0.0.1 at the port; what listened before is closed.
    bool listen(quint16 port);
    void close();
    bool isListening() const;
    quint16 port() const { return m_port; }

    void setExpectedState(const QString& state) { m_expectedState = state; }
    void setReplyPage(const QByteArray& html) { m_replyPage = html; }
    void setErrorPage(const QByteArray& html) { m_errorPage = html; }
    void setRefusedPage(const QByteArray& html) { m_refusedPage = html; }
    // How long a connection may take to send its whole request.
    void setRequestTimeout(int timeoutMs) { m_requestTimeoutMs = timeoutMs; }
    int requestTimeout() const { return m_requestTimeoutMs; }

    QString callback() const override;
    void networkReplyFinished(QNetworkReply* reply) override;

    // The seconds of "expires_in" of the last token reply read; none when it had none.
    std::optional<qint64> lastExpiresIn() const { return m_lastExpiresIn; }

    // A redirect request's head (request line and headers) as the browser sends it: the query
    // items of the redirect when it is a GET of "/" carrying the expected state, else nothing.
    static std::optional<QVariantMap> readRedirectRequest(const QByteArray& head, const QString& expectedState);
    // Whether such a redirect ends the sign-in without a code: it carries an "error", or an empty code.
    static bool isRefusal(const QVariantMap& redirect);

    // A token endpoint's successful answer: its members, when it is a JSON object with a text
    // "access_token"; else nothing.
    static std::optional<QVariantMap> readTokenReply(const QByteArray& body);
    // The "error" code of a token endpoint's refusal, empty when there is none.
    static QString readTokenError(const QByteArray& body);

signals:
    // The token request failed. refused: the endpoint turned the grant down for good (invalid_grant).
    void tokenRequestFailed(QAbstractOAuth::Error error, bool refused);
    // The browser came back with the expected state but no code: the sign-in was refused or failed.
    void authorizationRefused(const QString& error);

private:
    void takeConnections();
    void nextTurn();
    void admit(QTcpSocket* socket);
    bool isWaiting(const QTcpSocket* socket) const;
    void makeRoom();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& html);

    QPointer<QTcpServer> m_server;
    // The open connections that have not sent a whole request, in the order they were accepted.
    std::deque<QPointer<QTcpSocket>> m_waiting;
    int m_takenThisTurn = 0;
    bool m_turnScheduled = false;
    quint16 m_port = 0;
    QString m_expectedState;
    QByteArray m_replyPage;
    QByteArray m_errorPage;
    QByteArray m_refusedPage;
    int m_requestTimeoutMs = kDefaultRequestTimeoutMs;
    std::optional<qint64> m_lastExpiresIn;
    Logging::RateLimiter* m_connectionLog;
};
