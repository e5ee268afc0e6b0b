#include "channel/websockettransport.h"

#include "channel/connectionid.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcWebSocketTransport, "WebSocketTransport")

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
        qWarning() << "Failed to parse text message as JSON object:" << message << "Error is:" << error.errorString();
        return;
    }
    if (!document.isObject()) {
        qWarning() << "Received JSON message that is not an object: " << message;
        return;
    }
    const QJsonObject object = document.object();
    const QJsonValue connectionId = object.value(QLatin1String("connectionId"));
    if (connectionId.isString()) {
        qCDebug(lcWebSocketTransport) << "connection ID received:" << ConnectionId::forLog(connectionId.toString());
        emit connectionIdReceived(connectionId.toString(), m_socket.data());
        return;
    }
    emit messageReceived(object, this);
}
