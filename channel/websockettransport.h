#pragma once

#include <QPointer>
#include <QWebChannelAbstractTransport>

class QWebSocket;

namespace Logging {
class PageLog;
}

// Carries one bound WebSocket's messages to and from a web channel. The transport is a child of its
// socket; when the socket disconnects the transport goes, and takes the socket with it.
class WebSocketTransport : public QWebChannelAbstractTransport
{
    Q_OBJECT

public:
    // The lines about what the page sends that cannot be delivered go through inputLog, as the session
    // manager's own lines about refused input do: a page can send them as fast as it likes.
    WebSocketTransport(QWebSocket* socket, Logging::PageLog* inputLog);
    ~WebSocketTransport() override;

    void sendMessage(const QJsonObject& message) override;
    // Hands a page's message to the web channel, unless it is a connection id or a call the page may
    // not make.
    void receiveMessage(const QJsonObject& message);
    // A call of one of QObject's own methods (deleteLater, destroyed, ...): a page must not delete
    // or fake the destruction of the native objects it reaches.
    static bool isRefusedCall(const QJsonObject& message);

public slots:
    void textMessageReceived(const QString& message);

signals:
    void connectionIdReceived(const QString& connectionId, QWebSocket* socket);

private:
    // Guarded: when the socket itself is being deleted, this transport goes with it as its child.
    QPointer<QWebSocket> m_socket;
    QPointer<Logging::PageLog> m_inputLog;
};
