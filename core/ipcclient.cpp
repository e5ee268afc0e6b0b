/*
 * Opens the local socket to the running console and writes serialised packets to it. Connecting is
 * asynchronous: the socket's own signals are passed on as the outcome, and a send before the
 * connection stands is refused, not queued. The socket is a child of the client and is destroyed
 * with it.
 */
#include "core/ipcclient.h"

#include "platform/localipc.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIpcClient, "IpcClient")

namespace {
// Named pipes of this length are refused on the console's original platform; keep the limit.
constexpr int kMaximumServiceNameLength = 48;
} // namespace

IpcClient::IpcClient(QObject* parent)
    : QObject(parent)
    , m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::stateChanged, this,
            [](QLocalSocket::LocalSocketState state) { qCDebug(lcIpcClient) << "state changed to" << state; });
    connect(m_socket, &QLocalSocket::connected, this, &IpcClient::connected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, &IpcClient::error);
}

IpcClient::~IpcClient() = default;

QString IpcClient::serverName()
{
    return Platform::localServerName(IpcProtocol::serviceName());
}

bool IpcClient::connectToServer()
{
    // A second call during an attempt or on a live connection is refused and leaves that
    // connection untouched.
    if (m_socket->isOpen() || m_socket->state() != QLocalSocket::UnconnectedState) {
        qCWarning(lcIpcClient) << "socket is already open";
        return false;
    }
    const QString name = serverName();
    // The bare name may have at most 47 characters, while the full name is measured in encoded
    // bytes against the platform's limit. An empty full name is refused here too.
    if (IpcProtocol::serviceName().size() >= kMaximumServiceNameLength || name.isEmpty()
        || name.toLocal8Bit().size() > Platform::maximumLocalServerNameLength()) {
        qCCritical(lcIpcClient) << "service name is too long";
        return false;
    }
    m_socket->connectToServer(name, QIODevice::ReadWrite);
    return true;
}

bool IpcClient::isConnected() const
{
    if (m_socket->state() == QLocalSocket::ConnectedState)
        return true;
    qCWarning(lcIpcClient) << "socket is not connected, state:" << m_socket->state();
    return false;
}

bool IpcClient::sendBytes(const QByteArray& packet, const SendOptions& options)
{
    // An empty array is how serialize reports failure.
    if (packet.isEmpty()) {
        qCWarning(lcIpcClient) << "failed to serialize data";
        return false;
    }
    qCDebug(lcIpcClient) << "serialized" << packet.size() << "bytes of data, sending...";
    if (m_socket->write(packet) != packet.size()) {
        qCWarning(lcIpcClient) << "socket write failed:" << m_socket->errorString();
        return false;
    }
    // A timeout does not fail the send: the socket has already taken the bytes into its buffer and
    // can write them later from the event loop.
    if (!m_socket->waitForBytesWritten(options.timeoutMs))
        qCWarning(lcIpcClient) << "socket write timed out";
    if (options.flush)
        m_socket->flush();
    return true;
}
