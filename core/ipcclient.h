#pragma once

#include "core/ipcprotocol.h"

#include <QLocalSocket>
#include <QObject>

// The client side of the single-instance socket: connects to the running console and writes
// packets to it. It never reads.
class IpcClient : public QObject
{
    Q_OBJECT

public:
    struct SendOptions
    {
        qint32 timeoutMs = 0; // how long to wait for the written bytes
        bool flush = false;
    };

    explicit IpcClient(QObject* parent = nullptr);
    ~IpcClient() override;

    // Starts connecting; the outcome arrives as connected() or error().
    bool connectToServer();

    template <typename Record>
    bool send(const Record& record, const SendOptions& options)
    {
        if (!isConnected())
            return false;
        return sendBytes(IpcProtocol::serialize(record), options);
    }

    // The name the client connects to; the server listens on the same.
    static QString serverName();

signals:
    void connected();
    void error(QLocalSocket::LocalSocketError socketError);

private:
    bool isConnected() const;
    bool sendBytes(const QByteArray& packet, const SendOptions& options);

    QLocalSocket* m_socket;
};
