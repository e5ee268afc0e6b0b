/*
 * Listens on the single-instance socket, accepts peers of the same user and turns their bytes into
 * one signal per packet. Data runs from readyRead through readPackets and readPacket to dispatch.
 * Input and screenshot requests share one request socket: with replies enabled, a further request
 * is dropped until a reply, the timeout or the end of that connection clears it. Connections are
 * listed by last activity, so the one silent for longest is closed first when room is needed.
 */
#include "core/ipcserver.h"

#include "core/ipcclient.h"
#include "platform/localipc.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

Q_LOGGING_CATEGORY(lcIpcServer, "IpcServer")

namespace {

// Replies are written synchronously, so this bounds how long one wait for a slow peer can block
// the event loop.
constexpr int kReplyWriteTimeoutMs = 1000;
constexpr int kDefaultPendingRequestTimeoutMs = 10000;
constexpr int kAcceptsPerPass = 64;
// Short: a hand-over waits in the backlog meanwhile.
constexpr int kAcceptRetryMs = 20;

// The readiness threshold of a connection: the magic's length in characters plus 5.
int minimumPacketSize()
{
    // The ten characters of the magic give 15. A full header is longer, 28 bytes: 4 for the
    // string's length, 20 of UTF-16 and 4 for the type.
    return int(IpcProtocol::magic().size()) + 5;
}

} // namespace

IpcServer::IpcServer(QObject* parent, bool repliesEnabled)
    : QObject(parent)
    , m_acceptRetryTimer(new QTimer(this))
    , m_repliesEnabled(repliesEnabled)
    , m_requestTimer(new QTimer(this))
{
    m_requestTimer->setSingleShot(true);
    m_requestTimer->setInterval(kDefaultPendingRequestTimeoutMs);
    // Only the wait ends here: the connection stays open, new requests are accepted again, and a
    // reply that finds no request socket is dropped.
    connect(m_requestTimer, &QTimer::timeout, this, [this] {
        qCWarning(lcIpcServer) << "pending request was not answered in time, connection:" << m_requestSocket.data();
        m_requestSocket = nullptr;
    });
    m_acceptRetryTimer->setSingleShot(true);
    m_acceptRetryTimer->setInterval(kAcceptRetryMs);
    connect(m_acceptRetryTimer, &QTimer::timeout, this, [this] {
        // closeListener clears the notifier, so a null one means there is nothing left to accept
        // from. Otherwise the waiting peers are taken at once, which may pause accepting again.
        if (m_notifier) {
            m_notifier->setEnabled(true);
            onNewConnection();
        }
    });
}

IpcServer::~IpcServer()
{
    // The socket file is removed here while the lock is still held; the lock goes afterwards, when
    // the members are destroyed.
    closeListener();
}

// The order is fixed: take the lock, clear a leftover socket, listen, then watch the descriptor. A
// failure after the lock was taken gives it back, so that another process can try.
bool IpcServer::start()
{
    qCDebug(lcIpcServer) << "starting";
    if (isListening()) {
        qCWarning(lcIpcServer) << "already listening";
        return true;
    }
    const QString name = IpcClient::serverName();
    if (name.isEmpty()) {
        qCCritical(lcIpcServer) << "failed to start listening, error:" << "no private folder for the socket";
        m_listenError = QAbstractSocket::HostNotFoundError;
        return false;
    }
    // Removing the socket of a live console would take its hand-overs away, so only the holder of
    // the lock may clear a socket left behind; the lock of a crashed process counts as stale.
    m_lock = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
    // With 0, age alone does not make a lock stale. Under QLockFile's default of 30 seconds, the
    // lock of a console that has been running for longer could be taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lockError = QAbstractSocket::AddressInUseError;
        m_lock.reset();
        qCCritical(lcIpcServer) << "failed to start listening, error:" << "another console is listening";
        return false;
    }
    // UnknownSocketError stands for "no error" in both fields. serverError looks at the lock error
    // first, so a value from an earlier attempt must be cleared once the lock is held.
    m_lockError = QAbstractSocket::UnknownSocketError;
    // Binding a local socket to a path that already exists fails, so a leftover file has to go
    // first.
    if (QFile::exists(name) && !QFile::remove(name)) {
        qCCritical(lcIpcServer) << "failed to remove dead socket before listening on it, error:"
                                << "cannot remove" << name;
        m_listenError = QAbstractSocket::AddressInUseError;
        m_lock.reset();
        return false;
    }
    QString error;
    m_listener = Platform::listenLocalSocket(name, &error);
    if (m_listener < 0) {
        qCCritical(lcIpcServer) << "failed to start listening, error:" << error;
        m_listenError = QAbstractSocket::SocketAccessError;
        m_lock.reset();
        return false;
    }
    m_listenError = QAbstractSocket::UnknownSocketError;
    // Kept because closeListener needs the path to delete the socket file.
    m_listenerPath = name;
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IpcServer::onNewConnection);
    qCDebug(lcIpcServer) << "full ServiceName is" << m_listenerPath;
    return true;
}

void IpcServer::stop()
{
    if (!isListening()) {
        qCWarning(lcIpcServer) << "already stopped";
        return;
    }
    qCDebug(lcIpcServer) << "stopping";
    // The lock is released last. If it went first, a new console could create its socket at the
    // same path and closeListener would then delete that one. Connections already accepted stay
    // open and keep delivering packets.
    closeListener();
    m_lock.reset();
}

void IpcServer::closeListener()
{
    if (m_listener < 0)
        return;
    // The notifier goes before the descriptor is closed, so that it does not watch a number the
    // system may reuse.
    delete m_notifier;
    m_notifier = nullptr;
    m_acceptRetryTimer->stop();
    Platform::closeLocalSocket(m_listener);
    m_listener = -1;
    QFile::remove(m_listenerPath);
    m_listenerPath.clear();
}

QAbstractSocket::SocketError IpcServer::serverError() const
{
    // A failed lock ends start() before any attempt to listen, so m_listenError may then still
    // date from an earlier call.
    if (m_lockError != QAbstractSocket::UnknownSocketError)
        return m_lockError;
    return m_listenError;
}

bool IpcServer::isListening() const
{
    return m_listener >= 0;
}

QString IpcServer::fullServerName() const
{
    return m_listenerPath;
}

void IpcServer::setPendingRequestTimeout(int milliseconds)
{
    // On a wait that is already running, QTimer starts over with the new interval.
    m_requestTimer->setInterval(milliseconds);
}

void IpcServer::onNewConnection()
{
    // A bounded number per pass, so that a flood cannot hold the event loop.
    for (int i = 0; i < kAcceptsPerPass && m_listener >= 0; ++i) {
        // The loop tests m_listener before each accept, because a slot run by acceptConnection may
        // stop the server. With 100 peers waiting, 64 are taken in this pass and the other 36 when
        // the notifier fires again.
        const Platform::AcceptResult result = Platform::acceptLocalConnection(m_listener);
        // A break leaves just the switch: the loop goes on to the next peer or, after an idle
        // connection was closed, tries the waiting one again.
        switch (result.status) {
        case Platform::AcceptStatus::NoneWaiting: return;
        case Platform::AcceptStatus::Accepted:
            acceptConnection(result.descriptor);
            break;
        case Platform::AcceptStatus::OutOfResources:
            // The peer waits in the backlog and the socket keeps listening. Logged once: a flood
            // must not flood the log as well.
            if (!m_acceptFailureLogged) {
                qCWarning(lcIpcServer).noquote()
                    << "cannot accept a connection, still listening, error:" << result.errorText;
                m_acceptFailureLogged = true;
            }
            // Room for the waiting peer: the oldest idle connection goes. With none to close, the
            // descriptors are held elsewhere; try again shortly.
            if (dropOldestIdleConnection())
                break;
            pauseAccepting();
            return;
        case Platform::AcceptStatus::Failed:
            qCDebug(lcIpcServer).noquote() << "connection lost before it was accepted:" << result.errorText;
            break;
        }
    }
}

void IpcServer::pauseAccepting()
{
    // The listening socket stays readable while a peer waits, so an enabled notifier would fire
    // again and again without progress. The timer turns it back on.
    m_notifier->setEnabled(false);
    m_acceptRetryTimer->start();
}

void IpcServer::acceptConnection(qintptr descriptor)
{
    emit triggerInitialGetVideoRect();
    if (!Platform::isPeerSameUser(descriptor)) {
        qCWarning(lcIpcServer) << "refused connection of another user";
        // No QLocalSocket owns the descriptor yet, so it must be closed by hand here, and likewise
        // when the takeover below fails.
        Platform::closeLocalSocket(descriptor);
        return;
    }
    auto* connection = new QLocalSocket(this);
    if (!connection->setSocketDescriptor(descriptor)) {
        qCWarning(lcIpcServer) << "cannot take over connection:" << connection->errorString();
        Platform::closeLocalSocket(descriptor);
        delete connection;
        return;
    }
    qCDebug(lcIpcServer) << "accepted new connection:" << connection;
    connect(connection, &QLocalSocket::readyRead, this, &IpcServer::onConnectionReadyRead);
    connect(connection, &QLocalSocket::stateChanged, this, &IpcServer::onConnectionStateChanged);
    connect(connection, &QLocalSocket::disconnected, this, &IpcServer::onConnectionDisconnected);
    connect(connection, &QLocalSocket::errorOccurred, this,
            [](QLocalSocket::LocalSocketError error) { qCDebug(lcIpcServer) << "connection error:" << error; });
    m_connections.append(connection);
    // The new connection is last in the list, so it is closed itself only if all the others are
    // busy.
    if (m_connections.size() > kMaximumConnections)
        dropOldestIdleConnection();
    // Data may have arrived together with the connection.
    QTimer::singleShot(0, this, [this, guard = QPointer<QLocalSocket>(connection)] {
        // The connection may be gone by the time this runs; the guard is null then.
        if (guard && guard->bytesAvailable() > 0)
            readPackets(guard);
    });
}

// Closes a connection at once, without reading what it still holds.
void IpcServer::dropConnection(QLocalSocket* connection)
{
    m_connections.removeOne(connection);
    if (m_requestSocket == connection)
        clearRequestSocket();
    // Disconnecting comes before abort(), whose disconnected signal would otherwise run
    // onConnectionDisconnected and read the packets that are to be discarded.
    connection->disconnect(this);
    connection->abort();
    // Deferred, because the socket may be in the middle of emitting a signal further up the stack.
    connection->deleteLater();
}

bool IpcServer::dropOldestIdleConnection()
{
    for (QLocalSocket* connection : std::as_const(m_connections)) {
        // The request socket is still owed a reply, and a connection in m_reading is in use by
        // readWholePackets further up the stack.
        if (connection == m_requestSocket || m_reading.contains(connection))
            continue;
        qCDebug(lcIpcServer) << "closing the oldest idle connection:" << connection;
        dropConnection(connection);
        // Returning at once is required: dropConnection has just changed the list this loop runs
        // over.
        return true;
    }
    return false;
}

void IpcServer::enforceBufferLimit()
{
    // The limit covers the unread bytes of all connections together. The one holding the most is
    // closed, even if it is the request socket, and at most one goes per call. On a tie the one
    // silent for longer is chosen.
    qint64 total = 0;
    QLocalSocket* largest = nullptr;
    for (QLocalSocket* connection : std::as_const(m_connections)) {
        total += connection->bytesAvailable();
        if (!largest || connection->bytesAvailable() > largest->bytesAvailable())
            largest = connection;
    }
    if (total > kMaximumBufferedBytes && largest && !m_reading.contains(largest)) {
        qCWarning(lcIpcServer) << "too much data buffered, closing connection:" << largest;
        dropConnection(largest);
    }
}

QLocalSocket* IpcServer::senderConnection(const char* handler)
{
    // sender() is set only while a signal runs the slot, so a direct call of a handler yields null
    // and is logged.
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
    QLocalSocket* connection = senderConnection("onConnectionReadyRead");
    if (!connection)
        return;
    // The most recently active connection is the last to be closed for room.
    if (m_connections.removeOne(connection))
        m_connections.append(connection);
    readPackets(connection);
    // Checked after reading, so that whole packets are already taken off before the remainder is
    // counted.
    enforceBufferLimit();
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
    // This follows the reading because a request among the last packets may just have made this
    // connection the request socket. Clearing it lets the next request in without waiting for the
    // timeout.
    if (m_requestSocket == connection)
        clearRequestSocket();
    m_connections.removeOne(connection);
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
    // The entry also keeps dropOldestIdleConnection and enforceBufferLimit from closing the
    // connection while it is being read.
    m_reading.insert(connection);
    readWholePackets(connection);
    m_reading.remove(connection);
}

void IpcServer::readWholePackets(QLocalSocket* connection)
{
    while (connection->bytesAvailable() > 0) {
        // This affects the log only; whether a packet is whole is decided by readPacket.
        if (connection->bytesAvailable() < minimumPacketSize()) {
            qCDebug(lcIpcServer) << "waiting for more data: connection=" << connection
                                 << ", received=" << connection->bytesAvailable()
                                 << ", minimumPacketSize=" << minimumPacketSize();
        }
        // A complete result takes at least a header off the connection and the other two results
        // return, so the loop cannot spin on the same bytes.
        const IpcProtocol::ReadResult result = IpcProtocol::readPacket(connection, kMaximumPacketSize);
        if (result.status == IpcProtocol::ReadStatus::Incomplete)
            return;
        if (result.status == IpcProtocol::ReadStatus::Damaged) {
            // The stream can no longer be framed: what is buffered is dropped.
            qCWarning(lcIpcServer) << "dropping unknown packet";
            // The connection itself stays open, and whatever arrives next is read as the start of
            // a new packet.
            connection->readAll();
            connection->flush();
            return;
        }
        dispatch(connection, result.packet);
    }
}

template <typename Record>
void IpcServer::handleRequest(QLocalSocket* connection, const Record& record, const char* kind)
{
    // A dropped request gets no reply. With replies disabled nothing is held back, and each
    // request simply replaces the stored socket.
    if (m_repliesEnabled && m_requestSocket) {
        qCWarning(lcIpcServer).noquote() << QStringLiteral("%1 dropped for connection: ").arg(QLatin1String(kind))
                                         << connection;
        return;
    }
    // Set before the signal, because a directly connected slot may reply while it is being
    // emitted. A mouse move answered that way frees the socket before the next buffered packet is
    // dispatched; a screenshot still in progress keeps it, and a click behind it is dropped.
    setRequestSocket(connection);
    // The signal is chosen at compile time. The last branch serves ScreenShotRequest, so a new
    // record type needs a branch of its own before it.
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
    // Launches, actions and activations bypass the request socket: they are passed on even while a
    // request is pending, and they get no reply.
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
        // An action without a name is ignored.
        if (!action->name.isEmpty())
            emit actionTriggered(action->name, action->arguments);
    } else {
        // Activation is the one alternative of Packet left at this point.
        emit activationRequested();
    }
}

void IpcServer::setRequestSocket(QLocalSocket* connection)
{
    m_requestSocket = connection;
    // The timer runs only with replies enabled, since only then does a pending request block
    // others.
    if (m_repliesEnabled)
        m_requestTimer->start();
}

void IpcServer::clearRequestSocket()
{
    m_requestSocket = nullptr;
    m_requestTimer->stop();
}

void IpcServer::writeReply(qint32 type, const QByteArray& payload)
{
    // The caller must have checked that m_requestSocket is set. The payload is already encoded and
    // is therefore appended as raw bytes; streaming it as a QByteArray would put a length in
    // front.
    QByteArray packet;
    QDataStream stream(&packet, QIODevice::WriteOnly);
    IpcProtocol::writeHeader(type, stream);
    packet += payload;
    if (stream.status() != QDataStream::Ok || m_requestSocket->write(packet) != packet.size()
        || !m_requestSocket->waitForBytesWritten(kReplyWriteTimeoutMs)) {
        qCWarning(lcIpcServer) << "replyRequest failed, type:" << type;
        return;
    }
    // Ten characters of two bytes each give 20; the string's 4-byte length prefix is not counted.
    qCDebug(lcIpcServer) << "replyRequest magic_size " << IpcProtocol::magic().size() * 2;
    qCDebug(lcIpcServer) << "replyRequest type_size " << int(sizeof(qint32));
}

namespace {

// Two doubles of 8 bytes each, the payload layout of the mouse records. Mouse replies carry this
// fixed position, not the cursor's.
QByteArray zeroPosition()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << 0.0 << 0.0;
    return bytes;
}

QByteArray emptyText()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Streamed as a QString, the type in which a KbdWrite payload travels.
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
    // Cleared after the write, which still needs the pointer; from here on the next request is
    // accepted.
    clearRequestSocket();
}

void IpcServer::replyRequest(const IpcProtocol::MouseClick&)
{
    // The record serves only to select the overload, and with it the packet type of the reply; its
    // values are not used.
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
    // The image may come long after the request, when the peer has disconnected or the wait has
    // timed out.
    if (!m_requestSocket || !m_repliesEnabled) {
        qCWarning(lcIpcServer) << "Error: replyScreenshotRequest expects nullptr != requestSocket! Reply dropped!";
        clearRequestSocket();
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    // PNG is lossless, so the quality value affects only compression: 100 compresses least. If
    // encoding fails, the reply still goes out with no image data, so the client is not left
    // waiting.
    const bool encoded = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG", 100);
    if (!encoded)
        png = QByteArray();
    // The automation client expects the image twice: once after its size, once as a byte array.
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // writeRawData adds no length, so the size is written by hand, while the QByteArray below
    // brings its own. A PNG of 1000 bytes gives 4 + 1000 + 4 + 1000 = 2008 bytes of payload.
    stream << qint32(png.size());
    stream.writeRawData(png.constData(), int(png.size()));
    stream << png;

    QByteArray packet;
    QDataStream header(&packet, QIODevice::WriteOnly);
    IpcProtocol::writeHeader(qint32(IpcProtocol::PacketType::ScreenShotRequest), header);
    packet += payload;
    const bool written = m_requestSocket->write(packet) == packet.size()
                         && m_requestSocket->waitForBytesWritten(kReplyWriteTimeoutMs);
    // By now the packet has been handed to the socket; this test decides only what is logged.
    if (encoded && written && stream.status() == QDataStream::Ok) {
        qCDebug(lcIpcServer) << "replyScreenshotRequest magic_size " << IpcProtocol::magic().size() * 2;
        qCDebug(lcIpcServer) << "replyScreenshotRequest type_size " << int(sizeof(qint32));
        qCDebug(lcIpcServer) << "replyScreenshotRequest blockSize_size " << int(sizeof(qint32));
        qCDebug(lcIpcServer) << "replyScreenshotRequest bArray_size " << png.size();
    } else {
        qCWarning(lcIpcServer) << "Warning: replyScreenshotRequest failed!";
    }
    // Success or failure, the wait ends here, so the next request can be accepted.
    clearRequestSocket();
}
