#pragma once

#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebSocketServer>

#include "core/pagelog.h"

#include <chrono>

class AppSettings;
class FrontendChannel;
class IConsoleWindow;
class IpcApiController;
class WebZeruvevWidget;
class QWebChannel;
class QWebSocket;
class QWebSocketCorsAuthenticator;

// The loopback WebSocket server through which console pages reach their web channels. Each console's
// web channel is registered under a fresh connection id; a page's socket names that id in its first
// message and is then bound to that channel. Only pages of the Site's origin may connect, one socket
// per id at a time, and sockets that do not identify themselves promptly are closed.
class SessionManager : public QObject
{
    Q_OBJECT

public:
    // Sockets that have not named a connection id yet, and the messages each may send before it; past
    // either bound the oldest is dropped.
    static constexpr qsizetype MaxPendingSockets = 32;
    static constexpr qsizetype MaxPendingMessages = 32;
    // Largest message a socket may send before it is bound.
    static constexpr quint64 MaxPendingMessageSize = 64 * 1024;
    static constexpr std::chrono::milliseconds DefaultIdentificationTimeout { 5000 };

    explicit SessionManager(QPointer<AppSettings> settings, QObject* parent = nullptr);
    // The console's session manager: creates the one console in the window and follows the launch
    // URLs that a second instance forwards. The window must be a QObject; it is watched, not owned.
    SessionManager(QPointer<AppSettings> settings, IConsoleWindow* mainWindow,
        QPointer<IpcApiController> ipcApiController, QObject* parent = nullptr);
    ~SessionManager() override;

    // Creates the console for the URL with its channel object and web channel; null when the window
    // is gone or already holds its console. "hlvd:" and "tessalypellar:" URLs are opened as https.
    WebZeruvevWidget* createWithUrl(const QUrl& url, bool forceTabActivation);
    WebZeruvevWidget* openHomePage();
    // A launch URL that a second instance forwarded.
    void handleUrlProtocolEvent(const QUrl& url);

    // True when the path names the sticky sign-in hand-over.
    static bool isAutoLoginUrl(const QUrl& url);
    // A launch URL the console may open: valid, of an allowed host, and of a launch scheme or https
    // (http only in developer mode).
    static bool isAllowedLaunchUrl(const QUrl& url);
    // The launch URL as the console opens it: the launch schemes become https.
    static QUrl adjustedLaunchUrl(const QUrl& url);

    // Publishes the console's channel object on a new web channel (a child of the channel object, so it
    // goes with it) and returns the connection id its page must present.
    QString createWebChannel(FrontendChannel* frontendChannel);
    // Registers a web channel under a fresh connection id, until the channel is destroyed.
    QString registerWebChannel(QWebChannel* channel);
    // Replaces a channel's connection id with a fresh one, for the next document its page loads: the old
    // id is revoked and a socket bound with it is closed. Empty when the old id is not registered.
    QString renewConnectionId(const QString& connectionId);

    // The listening port, or 0 when the server could not listen.
    quint16 serverPort() const;
    qsizetype pendingSocketCount() const { return m_pendingSockets.size(); }
    void setIdentificationTimeout(std::chrono::milliseconds timeout) { m_identificationTimeout = timeout; }
    // Lines about refused or not yet identified sockets and their messages, and about what bound
    // sockets send that cannot be delivered: any local process or page can make them, so of each
    // interval's only the first few are written and the rest counted.
    void setInputLogInterval(std::chrono::milliseconds interval) { m_inputLog->setWindow(interval); }

    // Takes an accepted socket as pending: it has a few seconds and a few messages to name its id.
    // Every socket the server accepts comes here.
    void acceptSocket(QWebSocket* socket);
    // A text message from a socket that has not named its connection id yet: the id binds the socket,
    // anything else is kept for the channel. Each accepted socket's messages arrive here until it is bound.
    void receivePendingMessage(QWebSocket* socket, const QString& message);

private:
    void startServer();
    void onOriginAuthenticationRequired(QWebSocketCorsAuthenticator* authenticator);
    void onNewConnection();
    void onPendingSocketTextMessageReceived(const QString& message);
    void connectSocketToChannel(const QString& connectionId, QPointer<QWebSocket> socket);
    void onWebChannelDestroyed(QObject* channel);

    QUrl siteUrl() const;
    bool isSiteOrigin(const QString& origin) const;
    void cacheMessage(QWebSocket* socket, const QJsonDocument& document);
    void forgetPendingSocket(QWebSocket* socket);
    void closeSocket(QWebSocket* socket);

    IConsoleWindow* mainWindow() const;

    QPointer<AppSettings> m_settings;
    // The window is guarded through its QObject side.
    IConsoleWindow* m_mainWindow = nullptr;
    QPointer<QObject> m_mainWindowObject;
    QPointer<IpcApiController> m_ipcApiController;
    QWebSocketServer m_server;
    QMap<QString, QPointer<QWebChannel>> m_channels;
    // The socket bound to each connection id while it is connected.
    QMap<QString, QPointer<QWebSocket>> m_boundSockets;
    // Accepted sockets without a connection id yet, oldest first, and what they sent meanwhile.
    QList<QWebSocket*> m_pendingSockets;
    QMap<QWebSocket*, QList<QJsonDocument>> m_pendingMessages;
    std::chrono::milliseconds m_identificationTimeout = DefaultIdentificationTimeout;
    // What sockets send before they are bound to a console's page: a page's lines of their own, with a
    // bound on the lines besides the bytes.
    Logging::PageLog* m_inputLog;
    bool m_warnedPendingSockets = false;
    bool m_warnedPendingMessages = false;
};
