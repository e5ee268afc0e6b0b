#include "login/loginreplyhandler.h"

#include "core/logattributes.h"
#include "core/logratelimiter.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <cerrno>
#include <cmath>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLoginReplyHandler, "LoginOrchestrator")

namespace {

// A browser's redirect is one short request line and a few headers.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;

// The listener's server. Most of a flood's connections have been given up by their peer by the time they
// are taken from the queue: such a connection is closed at once, without the cost of a socket object, so
// that the queue drains faster than a flood fills it.
class RedirectServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        char byte = 0;
        const ssize_t peeked = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        const bool gone = peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        if (gone) {
            ::close(int(descriptor));
            return;
        }
        QTcpServer::incomingConnection(descriptor);
    }
};

} // namespace

LoginReplyHandler::LoginReplyHandler(QObject* parent)
    : QAbstractOAuthReplyHandler(parent)
    , m_connectionLog(
          new Logging::RateLimiter(lcLoginReplyHandler(), QStringLiteral("connections to the redirect listener"), this))
{
}

LoginReplyHandler::~LoginReplyHandler() = default;

bool LoginReplyHandler::listen(quint16 port)
{
    close();
    m_server = new RedirectServer(this);
    m_server->setListenBacklogSize(kListenBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &LoginReplyHandler::takeConnections);
    // Loopback only: nobody else on the network may hand this process a code.
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        delete m_server;
        return false;
    }
    m_port = port;
    return true;
}

void LoginReplyHandler::close()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
    }
    m_server = nullptr;
    m_waiting.clear();
}

bool LoginReplyHandler::isListening() const
{
    return m_server && m_server->isListening();
}

QString LoginReplyHandler::callback() const
{
    return m_port == 0 ? QString() : QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void LoginReplyHandler::takeConnections()
{
    while (m_server && m_server->hasPendingConnections() && m_takenThisTurn < kConnectionsPerTurn) {
        if (m_takenThisTurn++ == 0 && !m_turnScheduled) {
            m_turnScheduled = true;
            QTimer::singleShot(0, this, &LoginReplyHandler::nextTurn);
        }
        admit(m_server->nextPendingConnection());
    }
    // The rest wait in the queue; the server stops accepting once it holds a few untaken.
}

void LoginReplyHandler::nextTurn()
{
    m_turnScheduled = false;
    m_takenThisTurn = 0;
    takeConnections();
}

void LoginReplyHandler::admit(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // A connection that keeps silent, or sends its request piece by piece, must not hold a place for long.
    auto* idle = new QTimer(socket);
    idle->setObjectName(QStringLiteral("requestTimer"));
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [this, socket] {
        if (m_connectionLog->admit())
            qCDebug(lcLoginReplyHandler) << "Closing a connection to the redirect listener that sent no whole request";
        socket->abort();
        socket->deleteLater();
    });
    idle->start(m_requestTimeoutMs);
    // A request that came with the connection, as the browser's does, is answered at once and takes no place.
    socket->waitForReadyRead(0);
    if (!isWaiting(socket))
        return;
    m_waiting.emplace_back(socket);
    makeRoom();
}

// Open, not answered yet, and of the current listener.
bool LoginReplyHandler::isWaiting(const QTcpSocket* socket) const
{
    return socket && m_server && socket->parent() == m_server && socket->state() == QAbstractSocket::ConnectedState;
}

void LoginReplyHandler::makeRoom()
{
    std::erase_if(m_waiting, [this](const QPointer<QTcpSocket>& socket) { return !isWaiting(socket); });
    while (qsizetype(m_waiting.size()) > kMaxConnections) {
        const QPointer<QTcpSocket> oldest = m_waiting.front();
        m_waiting.pop_front();
        if (!isWaiting(oldest))
            continue;
        // What it has sent is read before anything is decided: a whole request is answered, a connection
        // its peer has closed goes by itself, and none is closed with bytes waiting.
        oldest->waitForReadyRead(0);
        if (!isWaiting(oldest))
            continue;
        if (m_connectionLog->admit()) {
            qCWarning(lcLoginReplyHandler) << "Too many connections to the redirect listener; closing the oldest that "
                                              "has not sent a whole request";
        }
        oldest->abort();
        oldest->deleteLater();
    }
}

void LoginReplyHandler::onReadyRead(QTcpSocket* socket)
{
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kMaxHeadBytes)
            answer(socket, "400 Bad Request", m_errorPage);
        else
            socket->setProperty("head", head);
        return;
    }
    head.truncate(end + 2);
    socket->setProperty("head", QVariant());
    const std::optional<QVariantMap> redirect = readRedirectRequest(head, m_expectedState);
    if (!redirect || !isListening()) {
        // The sign-in goes on: only the browser's own redirect may end it.
        if (m_connectionLog->admit())
            qCWarning(lcLoginReplyHandler)
                << "Ignoring a request on the redirect listener that is not the expected redirect";
        answer(socket, "400 Bad Request", m_errorPage);
        return;
    }
    if (isRefusal(*redirect)) {
        answer(socket, "200 OK", m_refusedPage);
        emit authorizationRefused(redirect->value(QStringLiteral("error")).toString());
        return;
    }
    answer(socket, "200 OK", m_replyPage);
    emit callbackReceived(*redirect);
}

bool LoginReplyHandler::isRefusal(const QVariantMap& redirect)
{
    return redirect.contains(QStringLiteral("error")) || redirect.value(QStringLiteral("code")).toString().isEmpty();
}

void LoginReplyHandler::answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& html)
{
    if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("requestTimer")))
        idle->stop();
    // The answer outlives the listener, which the sign-in may close at once.
    socket->setParent(this);
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(html.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + html);
    socket->disconnectFromHost();
}

std::optional<QVariantMap> LoginReplyHandler::readRedirectRequest(const QByteArray& head, const QString& expectedState)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QList<QByteArray> parts = head.left(lineEnd < 0 ? head.size() : lineEnd).split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[2].startsWith("HTTP/1."))
        return std::nullopt;
    const QByteArray& target = parts[1];
    const qsizetype question = target.indexOf('?');
    if (target.left(question < 0 ? target.size() : question) != "/" || question < 0)
        return std::nullopt;
    const QString queryText = QString::fromLatin1(target.mid(question + 1));
    // Anything but printable ASCII has no business in a redirect's query.
    for (const QChar c : queryText) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return std::nullopt;
    }
    const QUrlQuery query(queryText);
    if (expectedState.isEmpty()
        || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != expectedState)
        return std::nullopt;
    if (!query.hasQueryItem(QStringLiteral("code")) && !query.hasQueryItem(QStringLiteral("error")))
        return std::nullopt;
    QVariantMap values;
    // As the query carries them: the flow decodes the code itself.
    for (const auto& [name, value] : query.queryItems())
        values.insert(name, value);
    values.insert(QStringLiteral("state"), expectedState);
    return values;
}

std::optional<QVariantMap> LoginReplyHandler::readTokenReply(const QByteArray& body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue accessToken = object.value(QLatin1String("access_token"));
    if (!accessToken.isString() || accessToken.toString().isEmpty())
        return std::nullopt;
    QVariantMap values = object.toVariantMap();
    // Only texts reach the flow as tokens; a refresh token of another type is not one.
    const QJsonValue refreshToken = object.value(QLatin1String("refresh_token"));
    if (!refreshToken.isUndefined() && !refreshToken.isString())
        values.remove(QStringLiteral("refresh_token"));
    // A lifetime is a whole number of seconds; anything else counts as none.
    const QJsonValue expiresIn = object.value(QLatin1String("expires_in"));
    const double seconds = expiresIn.toDouble();
    if (!expiresIn.isUndefined() && !(expiresIn.isDouble() && seconds >= 1 && seconds < 1e9 && seconds == std::floor(seconds)))
        values.remove(QStringLiteral("expires_in"));
    return values;
}

QString LoginReplyHandler::readTokenError(const QByteArray& body)
{
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QLatin1String("error"));
    return error.isString() ? error.toString() : QString();
}

void LoginReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString error = readTokenError(body);
        qCWarning(lcLoginReplyHandler).nospace()
            << "Token request failed, status=" << status << ", error=" << Logging::outsideText(error);
        // Only a refusal of the grant itself is final; a server or network failure may pass.
        const bool refused = (status == 400 || status == 401) && error == QLatin1String("invalid_grant");
        emit tokenRequestFailed(
            status == 0 ? QAbstractOAuth::Error::NetworkError : QAbstractOAuth::Error::ServerError, refused);
        return;
    }
    const std::optional<QVariantMap> tokens = readTokenReply(body);
    if (!tokens) {
        qCWarning(lcLoginReplyHandler) << "Token reply without an access token";
        emit tokenRequestFailed(QAbstractOAuth::Error::OAuthTokenNotFoundError, false);
        return;
    }
    m_lastExpiresIn = tokens->contains(QStringLiteral("expires_in"))
        ? std::optional<qint64>(tokens->value(QStringLiteral("expires_in")).toLongLong())
        : std::nullopt;
    emit tokensReceived(*tokens);
}
