#include "channel/websockettransport.h"

#include "channel/channellog.h"
#include "channel/connectionid.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcWebSocketTransport, "WebSocketTransport")

namespace {
// The web channel's message type of a method call.
constexpr int InvokeMethodType = 6;
} // namespace

WebSocketTransport::WebSocketTransport(QWebSocket* socket)
    : QWebChannelAbstractTransport(socket)
    , m_socket(socket)
{
    qCDebug(lcWebSocketTransport) << "created: socket=" << socket;
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketTransport::textMessageReceived);
    connect(socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
}

WebSocketTransport::~WebSocketTransport()
{
    if (m_socket)
        m_socket->deleteLater();
}

void WebSocketTransport::sendMessage(const QJsonObject& message)
{
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void WebSocketTransport::textMessageReceived(const QString& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcWebSocketTransport) << "Failed to parse text message as JSON object:"
                                        << ChannelLog::shortText(message) << "Error is:" << error.errorString();
        return;
    }
    if (!document.isObject()) {
        qCWarning(lcWebSocketTransport) << "Received JSON message that is not an object: "
                                        << ChannelLog::shortText(message);
        return;
    }
    receiveMessage(document.object());
}

void WebSocketTransport::receiveMessage(const QJsonObject& message)
{
    const QJsonValue connectionId = message.value(QLatin1String("connectionId"));
    if (connectionId.isString()) {
        qCDebug(lcWebSocketTransport) << "connection ID received:" << ConnectionId::forLog(connectionId.toString());
        emit connectionIdReceived(connectionId.toString(), m_socket.data());
        return;
    }
    if (isRefusedCall(message)) {
        qCWarning(lcWebSocketTransport) << "refusing a call of a QObject method from the page:"
                                        << ChannelLog::valueForLog(message.value(QLatin1String("method")));
        return;
    }
    emit messageReceived(message, this);
}

bool WebSocketTransport::isRefusedCall(const QJsonObject& message)
{
    if (message.value(QLatin1String("type")).toInt(-1) != InvokeMethodType)
        return false;
    const QMetaObject& base = QObject::staticMetaObject;
    const QJsonValue method = message.value(QLatin1String("method"));
    // The web channel takes a method by its index or by its name, with or without a signature.
    if (method.isDouble()) {
        const double index = method.toDouble();
        return index >= 0 && index < base.methodCount();
    }
    if (!method.isString())
        return false;
    QByteArray name = QMetaObject::normalizedSignature(method.toString().toUtf8().constData());
    if (const qsizetype paren = name.indexOf('('); paren >= 0)
        name.truncate(paren);
    for (int i = 0; i < base.methodCount(); ++i) {
        if (base.method(i).name() == name)
            return true;
    }
    return false;
}
