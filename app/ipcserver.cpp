/*
 * Listens on a local socket, cuts the bytes of each connection into packets and emits a signal for
 * them. A new connection is checked for its user, then its data runs through readPackets and
 * readWholePackets to dispatch. Input and screenshot requests expect an answer: handleRequest
 * keeps the connection in m_requestSocket, and the reply methods write to it and clear it. With
 * replies enabled, one request is pending at a time, and a timer gives up on it if no reply comes.
 * A lock file next to the socket settles which process may listen.
 */
#include "app/ipcserver.h"

#include "app/ipcclient.h"
#include "platform/localipc.h"

#include <QBuffer>
#include <QDataStream>
#include <QLocalServer>
#include <QLockFile>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcIpcServer, "IpcServer")

namespace {

// The reply methods block the calling thread for up to this long while the bytes go out.
constexpr int kReplyWriteTimeoutMs = 1000;
constexpr int kDefaultPendingRequestTimeoutMs = 10000;

// The readiness threshold of a connection: the magic's length in characters plus 5.
int minimumPacketSize()
{
    return int(IpcProtocol::magic().size()) + 5;
}

} // namespace

// Nothing listens until start() is called. The server and the timer are children of this object
// and are deleted with it.
IpcServer::IpcServer(QObject* parent, bool repliesEnabled)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_repliesEnabled(repliesEnabled)
    , m_requestTimer(new QTimer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &IpcServer::onNewConnection);
    // Has to be set before listen() to take effect; it limits the socket to the current user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_requestTimer->setSingleShot(true);
    m_requestTimer->setInterval(kDefaultPendingRequestTimeoutMs);
    // Giving up only forgets the connection, which stays open; the next request can then be
    // accepted.
    connect(m_requestTimer, &QTimer::timeout, this, [this] {
        qCWarning(lcIpcServer) << "pending request was not answered in time, connection:" << m_requestSocket.data();
        m_requestSocket = nullptr;
    });
}

IpcServer::~IpcServer()
{
    // The socket closes here, while the lock is still held; the lock is released afterwards, when
    // m_lock is destroyed.
    if (m_server->isListening())
        m_server->close();
}

// Works in a fixed order: name, lock, removal of a dead socket, listen. A failure after the lock
// was taken gives it back, so another process or a later call can try. Calling it while already
// listening counts as success.
bool IpcServer::start()
{
    qCDebug(lcIpcServer) << "starting";
    if (m_server->isListening()) {
        qCWarning(lcIpcServer) << "already listening";
        return true;
    }
    const QString name = IpcClient::serverName();
    if (name.isEmpty()) {
        qCCritical(lcIpcServer) << "failed to start listening, error:" << "no private folder for the socket";
        return false;
    }
    // Removing the socket of a live console would take its hand-overs away, so only the holder of
    // the lock may clear a socket left behind; the lock of a crashed process counts as stale.
    m_lock = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
    // Zero turns off expiry by age. With the default of 30 seconds, the lock of a console that has
    // been running longer could be taken for stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // QLocalServer has not been asked to listen yet and knows nothing of this failure, so it
        // is kept here for serverError().
        m_lockError = QAbstractSocket::AddressInUseError;
        m_lock.reset();
        qCCritical(lcIpcServer) << "failed to start listening, error:" << "another console is listening";
        return false;
    }
    // Clears the result of an earlier attempt; otherwise serverError() would go on reporting the
    // lock instead of the server's own error.
    m_lockError = QAbstractSocket::UnknownSocketError;
    if (!QLocalServer::removeServer(name)) {
        qCCritical(lcIpcServer) << "failed to remove dead socket before listening on it, error:"
                                << m_server->errorString();
        m_lock.reset();
        return false;
    }
    if (!m_server->listen(name)) {
        qCCritical(lcIpcServer) << "failed to start listening, error:" << m_server->errorString();
        m_lock.reset();
        return false;
    }
    qCDebug(lcIpcServer) << "full ServiceName is" << m_server->fullServerName();
    return true;
}

void IpcServer::stop()
{
    if (!m_server->isListening()) {
        qCWarning(lcIpcServer) << "already stopped";
        return;
    }
    qCDebug(lcIpcServer) << "stopping";
    // Closed before the lock is released: whoever takes the lock next removes the socket and
    // listens on the same name. Connections already accepted are not affected.
    m_server->close();
    m_lock.reset();
}

QAbstractSocket::SocketError IpcServer::serverError() const
{
    if (m_lockError != QAbstractSocket::UnknownSocketError)
        return m_lockError;
    return m_server->serverError();
}

bool IpcServer::isListening() const
{
    return m_server->isListening();
}

QString IpcServer::fullServerName() const
{
    return m_server->fullServerName();
}

void IpcServer::setPendingRequestTimeout(int milliseconds)
{
    // If a request is pending, Qt restarts the running timer with the new interval.
    m_requestTimer->setInterval(milliseconds);
}

void IpcServer::onNewConnection()
{
    // Emitted once per call and before the user check, so also when the connections turn out to be
    // refused.
    emit triggerInitialGetVideoRect();
    while (m_server->hasPendingConnections()) {
        QLocalSocket* connection = m_server->nextPendingConnection();
        if (!Platform::isPeerSameUser(connection->socketDescriptor())) {
            qCWarning(lcIpcServer) << "refused connection of another user:" << connection;
            connection->abort();
            // Pending connections are children of the server; without this a refused one would
            // stay in memory until the server is destroyed.
            connection->deleteLater();
            continue;
        }
        qCDebug(lcIpcServer) << "accepted new connection:" << connection;
        connect(connection, &QLocalSocket::readyRead, this, &IpcServer::onConnectionReadyRead);
        connect(connection, &QLocalSocket::stateChanged, this, &IpcServer::onConnectionStateChanged);
        connect(connection, &QLocalSocket::disconnected, this, &IpcServer::onConnectionDisconnected);
        connect(connection, &QLocalSocket::errorOccurred, this,
                [](QLocalSocket::LocalSocketError error) { qCDebug(lcIpcServer) << "connection error:" << error; });
        // Data may have arrived together with the connection.
        if (connection->bytesAvailable() > 0) {
            // Bytes that came before readyRead was connected may raise no further signal, so they
            // are read on the next turn of the event loop. The guard turns null if the socket is
            // deleted before then.
            QTimer::singleShot(0, this, [this, guard = QPointer<QLocalSocket>(connection)] {
                if (guard)
                    readPackets(guard);
            });
        }
    }
}

// Relies on sender(), so the handlers only work when invoked by a socket's signal; a direct call
// ends in the warning and a null result.
QLocalSocket* IpcServer::senderConnection(const char* handler)
{
    auto* connection = qobject_cast<QLocalSocket*>(sender());
    if (!connection)
        qCWarning(lcIpcServer).noquote() << handler << "called from an unknown object:" << sender();
    return connection;
}

void IpcServer::onConnectionStateChanged(QLocalSocket::LocalSocketState state)
{
    if (QLocalSocket* connection = senderConnection("onConnectionStateChanged"))
        qCDebug(lcIpcServer) << "connection state of " << connection << "changed to" << state;
}

void IpcServer::onConnectionReadyRead()
{
    if (QLocalSocket* connection = senderConnection("onConnectionReadyRead"))
        readPackets(connection);
}

void IpcServer::onConnectionDisconnected()
{
    QLocalSocket* connection = senderConnection("onConnectionDisconnected");
    if (!connection)
        return;
    // Packets that arrived just before the peer closed are still handled.
    readPackets(connection);
    if (connection->bytesAvailable() > 0)
        qCWarning(lcIpcServer) << "dropping incomplete packet of closed connection:" << connection;
    // Without this, the request of a closed connection would block others until the timer ran out.
    if (m_requestSocket == connection)
        clearRequestSocket();
    // Deferred, because this runs inside a signal of the very socket being deleted.
    connection->deleteLater();
}

// Packets may arrive in pieces or several at once: take every whole packet that is there and
// leave a partial one for the next arrival of data.
void IpcServer::readPackets(QLocalSocket* connection)
{
    // The wait for a reply's bytes may deliver more data on the same connection; the outer call
    // takes those packets in order.
    if (m_reading.contains(connection))
        return;
    m_reading.insert(connection);
    // Kept as a separate function so that its early returns all come back here and the mark is
    // removed; a mark left behind would silence the connection for good.
    readWholePackets(connection);
    m_reading.remove(connection);
}

void IpcServer::readWholePackets(QLocalSocket* connection)
{
    while (connection->bytesAvailable() > 0) {
        // This only logs. Control goes on to readPacket, whose result decides whether to wait.
        if (connection->bytesAvailable() < minimumPacketSize()) {
            qCDebug(lcIpcServer) << "waiting for more data: connection=" << connection
                                 << ", received=" << connection->bytesAvailable()
                                 << ", minimumPacketSize=" << minimumPacketSize();
        }
        const IpcProtocol::ReadResult result = IpcProtocol::readPacket(connection, kMaximumPacketSize);
        if (result.status == IpcProtocol::ReadStatus::Incomplete)
            return;
        if (result.status == IpcProtocol::ReadStatus::Damaged) {
            // The stream can no longer be framed: what is buffered is dropped.
            qCWarning(lcIpcServer) << "dropping unknown packet";
            // The connection stays open, and data arriving later is parsed afresh from its first
            // byte.
            connection->readAll();
            connection->flush();
            return;
        }
        dispatch(connection, result.packet);
    }
}

// With replies enabled, a second request is dropped while one is pending, even from the same
// connection, and its sender gets no answer. With replies disabled, requests always pass.
template <typename Record>
void IpcServer::handleRequest(QLocalSocket* connection, const Record& record, const char* kind)
{
    if (m_repliesEnabled && m_requestSocket) {
        qCWarning(lcIpcServer).noquote() << QStringLiteral("%1 dropped for connection: ").arg(QLatin1String(kind))
                                         << connection;
        return;
    }
    // Set before the signal is emitted, since a directly connected slot may reply at once and
    // needs the connection.
    setRequestSocket(connection);
    // The branch is chosen at compile time from the record's type. A new record type without its
    // own branch would be passed to the screenshot signal.
    if constexpr (std::is_same_v<Record, IpcProtocol::MouseClick>)
        emit mouseClickPacketReceived(record);
    else if constexpr (std::is_same_v<Record, IpcProtocol::MouseMove>)
        emit mouseMovePacketReceived(record);
    else if constexpr (std::is_same_v<Record, IpcProtocol::MouseMoveTo>)
        emit mouseMoveToPacketReceived(record);
    else if constexpr (std::is_same_v<Record, IpcProtocol::KbdWrite>)
        emit kbdWritePacketReceived(record);
    else
        emit makeScreenshotReceived(record);
}

void IpcServer::dispatch(QLocalSocket* connection, const IpcProtocol::Packet& packet)
{
    using namespace IpcProtocol;
    // Launches, actions and activations expect no reply, so they bypass handleRequest and are
    // delivered even while a request is pending.
    if (const auto* launch = std::get_if<StickyLaunch>(&packet)) {
        emit stickyLaunchPacketReceived(*launch);
    } else if (const auto* click = std::get_if<MouseClick>(&packet)) {
        handleRequest(connection, *click, "MouseClickRequest");
    } else if (const auto* move = std::get_if<MouseMove>(&packet)) {
        handleRequest(connection, *move, "MouseMoveRequest");
    } else if (const auto* moveTo = std::get_if<MouseMoveTo>(&packet)) {
        handleRequest(connection, *moveTo, "MouseMoveToRequest");
    } else if (const auto* write = std::get_if<KbdWrite>(&packet)) {
        handleRequest(connection, *write, "KbdWriteRequest");
    } else if (const auto* screenshot = std::get_if<ScreenShotRequest>(&packet)) {
        handleRequest(connection, *screenshot, "ScreenShotRequest");
    } else if (const auto* action = std::get_if<Action>(&packet)) {
        if (!action->name.isEmpty())
            emit actionTriggered(action->name, action->arguments);
    } else {
        // Takes whatever alternatives of the packet are not named above; a new one needs its own
        // branch or it will ask for activation.
        emit activationRequested();
    }
}

void IpcServer::setRequestSocket(QLocalSocket* connection)
{
    m_requestSocket = connection;
    // Without replies nothing would stop the timer, and each request would end in a timeout
    // warning.
    if (m_repliesEnabled)
        m_requestTimer->start();
}

void IpcServer::clearRequestSocket()
{
    m_requestSocket = nullptr;
    // Left running, the timer would later warn about a request that is already settled.
    m_requestTimer->stop();
}

// The caller must have checked m_requestSocket. Header and payload are joined first, so that a
// single write sends the whole reply.
void IpcServer::writeReply(qint32 type, const QByteArray& payload)
{
    QByteArray packet;
    QDataStream stream(&packet, QIODevice::WriteOnly);
    IpcProtocol::writeHeader(type, stream);
    packet += payload;
    if (stream.status() != QDataStream::Ok || m_requestSocket->write(packet) != packet.size()
        || !m_requestSocket->waitForBytesWritten(kReplyWriteTimeoutMs)) {
        qCWarning(lcIpcServer) << "replyRequest failed, type:" << type;
        return;
    }
    // The magic is counted in UTF-16 characters, two bytes each.
    qCDebug(lcIpcServer) << "replyRequest magic_size " << IpcProtocol::magic().size() * 2;
    qCDebug(lcIpcServer) << "replyRequest type_size " << int(sizeof(qint32));
}

namespace {

QByteArray zeroPosition()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Two doubles of 8 bytes, 16 in all. The mouse replies send zeros, not the real pointer
    // position.
    stream << 0.0 << 0.0;
    return bytes;
}

QByteArray emptyText()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << QString(QLatin1String(""));
    return bytes;
}

} // namespace

// The reply to an input request ends the wait for it, also when it cannot be sent.
void IpcServer::replyInput(qint32 type, const QByteArray& payload)
{
    if (m_requestSocket && m_repliesEnabled)
        writeReply(type, payload);
    else
        qCWarning(lcIpcServer) << "Error: replyRequest expects nullptr != requestSocket! Reply dropped!";
    clearRequestSocket();
}

// The argument only selects the overload, and with it the packet type of the reply; its contents
// are not used.
void IpcServer::replyRequest(const IpcProtocol::MouseClick&)
{
    replyInput(qint32(IpcProtocol::PacketType::MouseClick), zeroPosition());
}

void IpcServer::replyRequest(const IpcProtocol::MouseMove&)
{
    replyInput(qint32(IpcProtocol::PacketType::MouseMove), zeroPosition());
}

void IpcServer::replyRequest(const IpcProtocol::MouseMoveTo&)
{
    replyInput(qint32(IpcProtocol::PacketType::MouseMoveTo), zeroPosition());
}

void IpcServer::replyRequest(const IpcProtocol::KbdWrite&)
{
    replyInput(qint32(IpcProtocol::PacketType::KbdWrite), emptyText());
}

void IpcServer::replyScreenshotRequest(const QPixmap& image)
{
    if (!m_requestSocket || !m_repliesEnabled) {
        qCWarning(lcIpcServer) << "Error: replyScreenshotRequest expects nullptr != requestSocket! Reply dropped!";
        clearRequestSocket();
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    // For PNG, a quality of 100 means the least compression: a larger image, but quicker to
    // encode.
    const bool encoded = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG", 100);
    if (!encoded)
        png = QByteArray();
    // The automation client expects the image twice: once after its size, once as a byte array.
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // An image of 1000 bytes gives 4 + 1000 + 4 + 1000 = 2008 bytes, as the stream puts its own
    // length before the array. After a failed encoding the size is 0 and the null array is written
    // as the length 0xFFFFFFFF alone, 8 bytes together.
    stream << qint32(png.size());
    stream.writeRawData(png.constData(), int(png.size()));
    stream << png;

    QByteArray packet;
    QDataStream header(&packet, QIODevice::WriteOnly);
    IpcProtocol::writeHeader(qint32(IpcProtocol::PacketType::ScreenShotRequest), header);
    packet += payload;
    const bool written = m_requestSocket->write(packet) == packet.size()
                         && m_requestSocket->waitForBytesWritten(kReplyWriteTimeoutMs);
    // A failed encoding is noticed only here, after sending: the client still gets a reply and
    // need not wait for one.
    if (encoded && written && stream.status() == QDataStream::Ok) {
        qCDebug(lcIpcServer) << "replyScreenshotRequest magic_size " << IpcProtocol::magic().size() * 2;
        qCDebug(lcIpcServer) << "replyScreenshotRequest type_size " << int(sizeof(qint32));
        qCDebug(lcIpcServer) << "replyScreenshotRequest blockSize_size " << int(sizeof(qint32));
        qCDebug(lcIpcServer) << "replyScreenshotRequest bArray_size " << png.size();
    } else {
        qCWarning(lcIpcServer) << "Warning: replyScreenshotRequest failed!";
    }
    clearRequestSocket();
}
