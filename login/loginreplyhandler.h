#pragma once

#include <QAbstractOAuth>
#include <QAbstractOAuthReplyHandler>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class QTcpServer;
class QTcpSocket;

// The sign-in flow's reply handler. It listens on 127.0.0.1 for the browser's redirect during an
// interactive sign-in, answers only the redirect path with the expected state (anything else gets
// an error page and the sign-in goes on), and reads the token endpoint's replies.
class LoginReplyHandler : public QAbstractOAuthReplyHandler
{
    Q_OBJECT

public:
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

    QString callback() const override;
    void networkReplyFinished(QNetworkReply* reply) override;

    // The seconds of "expires_in" of the last token reply read; none when it had none.
    std::optional<qint64> lastExpiresIn() const { return m_lastExpiresIn; }

    // A redirect request's head (request line and headers) as the browser sends it: the query
    // items of the redirect when it is a GET of "/" carrying the expected state, else nothing.
    static std::optional<QVariantMap> readRedirectRequest(const QByteArray& head, const QString& expectedState);

    // A token endpoint's successful answer: its members, when it is a JSON object with a text
    // "access_token"; else nothing.
    static std::optional<QVariantMap> readTokenReply(const QByteArray& body);
    // The "error" code of a token endpoint's refusal, empty when there is none.
    static QString readTokenError(const QByteArray& body);

signals:
    // The token request failed. refused: the endpoint turned the grant down for good (invalid_grant).
    void tokenRequestFailed(QAbstractOAuth::Error error, bool refused);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& html);

    QPointer<QTcpServer> m_server;
    quint16 m_port = 0;
    QString m_expectedState;
    QByteArray m_replyPage;
    QByteArray m_errorPage;
    std::optional<qint64> m_lastExpiresIn;
};
