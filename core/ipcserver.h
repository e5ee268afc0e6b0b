#pragma once

#include "core/ipcprotocol.h"

#include <QAbstractSocket>
#include <QLocalSocket>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class QLockFile;
class QSocketNotifier;
class QTimer;

// The running console's end of the single-instance socket: accepts connections of the same user,
// turns every packet into a signal and, when replies are on, answers the automation client's
// input and screenshot requests on the connection they came from.
class IpcServer : public QObject
{
    Q_OBJECT

public:
    IpcServer(QObject* parent, bool repliesEnabled);
    ~IpcServer() override;

    bool start();
    void stop();
    QAbstractSocket::SocketError serverError() const;
    bool isListening() const;
    QString fullServerName() const;

    void replyRequest(const IpcProtocol::MouseClick&);
    void replyRequest(const IpcProtocol::MouseMove&);
    void replyRequest(const IpcProtocol::MouseMoveTo&);
    void replyRequest(const IpcProtocol::KbdWrite&);
    void replyScreenshotRequest(const QPixmap& image);

    // A request that is not answered within this time no longer holds back later requests.
    void setPendingRequestTimeout(int milliseconds);

    static constexpr qint64 kMaximumPacketSize = 1 << 20;
    // Beyond these the oldest idle connection, or the one holding the most bytes, is closed: a
    // flood of connections must neither use up the process's descriptors nor its memory.
    static constexpr int kMaximumConnections = 32;
    static constexpr qint64 kMaximumBufferedBytes = 4 * kMaximumPacketSize;

signals:
    void stickyLaunchPacketReceived(const IpcProtocol::StickyLaunch& packet);
    void kbdWritePacketReceived(const IpcProtocol::KbdWrite& packet);
    void mouseClickPacketReceived(const IpcProtocol::MouseClick& packet);
    void mouseMovePacketReceived(const IpcProtocol::MouseMove& packet);
    void mouseMoveToPacketReceived(const IpcProtocol::MouseMoveTo& packet);
    void makeScreenshotReceived(const IpcProtocol::ScreenShotRequest& packet);
    void triggerInitialGetVideoRect();
    void actionTriggered(const QString& name, const QMap<QString, QString>& arguments);
    void activationRequested();

private:
    void onNewConnection();
    void acceptConnection(qintptr descriptor);
    void pauseAccepting();
    void closeListener();
    void dropConnection(QLocalSocket* connection);
    bool dropOldestIdleConnection();
    void enforceBufferLimit();
    void onConnectionReadyRead();
    void onConnectionStateChanged(QLocalSocket::LocalSocketState state);
    void onConnectionDisconnected();

    void readPackets(QLocalSocket* connection);
    void readWholePackets(QLocalSocket* connection);
    void dispatch(QLocalSocket* connection, const IpcProtocol::Packet& packet);
    template <typename Record>
    void handleRequest(QLocalSocket* connection, const Record& record, const char* kind);
    void setRequestSocket(QLocalSocket* connection);
    void clearRequestSocket();
    void replyInput(qint32 type, const QByteArray& payload);
    void writeReply(qint32 type, const QByteArray& payload);
    QLocalSocket* senderConnection(const char* handler);

    QPointer<QLocalSocket> m_requestSocket;
    qintptr m_listener = -1;
    QString m_listenerPath;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_acceptRetryTimer;
    bool m_acceptFailureLogged = false;
    QAbstractSocket::SocketError m_listenError = QAbstractSocket::UnknownSocketError;
    // Oldest activity first.
    QList<QLocalSocket*> m_connections;
    bool m_repliesEnabled;
    std::unique_ptr<QLockFile> m_lock;
    QAbstractSocket::SocketError m_lockError = QAbstractSocket::UnknownSocketError;
    QTimer* m_requestTimer;
    QSet<QLocalSocket*> m_reading;
};
