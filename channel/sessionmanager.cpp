/*
 * Accepts WebSocket connections on the loopback interface and pairs each with the web channel
 * whose connection id it presents. The origin is checked first; an admitted socket then waits in
 * m_pendingSockets, its early messages in m_pendingMessages, until it names a registered id and
 * moves to m_boundSockets behind a transport on that channel. Ids enter m_channels when a console
 * is created and are swapped when its page loads another document, so a channel must be registered
 * before its page connects. Launch URLs take a separate path: they are checked, a launch scheme is
 * turned into https, and the window opens them.
 */
#include "channel/sessionmanager.h"

#include "channel/channellog.h"
#include "channel/connectionid.h"
#include "channel/frontendchannel.h"
#include "channel/frontendchannelvocabulary.h"
#include "channel/iconsolewindow.h"
#include "channel/websockettransport.h"
#include "core/appsettings.h"
#include "core/environment.h"
#include "core/ipcapicontroller.h"
#include "core/logratelimiter.h"
#include "core/utils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <QWebChannel>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>

Q_LOGGING_CATEGORY(lcSessionManager, "SessionManager")

namespace {

const QLatin1String ConnectionIdKey("connectionId");
const QLatin1String AutoLoginMarker("RidivavAppSetupStickyLogin");

// The exact comparison is enough because QUrl keeps schemes in lower case.
bool isLaunchScheme(const QString& scheme)
{
    return scheme == QLatin1String("hlvd") || scheme == QLatin1String("tessalypellar");
}

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    return -1;
}

} // namespace

SessionManager::SessionManager(QPointer<AppSettings> settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_server(QStringLiteral("WebChannel Server"), QWebSocketServer::NonSecureMode)
    , m_inputLog(
          new Logging::PageLog(lcSessionManager(), QStringLiteral("refused or unidentified channel input"), this))
{
    m_inputLog->limiter()->setBudget(Logging::RateLimiter::DefaultBurst, Logging::kPageLogBudget);
    // This only warns. The Site is read again at each handshake, so the server starts anyway and
    // begins to admit pages once the setting becomes valid.
    if (const QUrl site = siteUrl(); !site.isValid() || site.host().isEmpty())
        qCWarning(lcSessionManager) << "the Site setting is not a valid URL; every WebSocket connection is refused";
    startServer();
}

// The delegated constructor has the server listening before the window is attached. A manager
// built by that constructor alone has no window, so createWithUrl() returns null there.
SessionManager::SessionManager(QPointer<AppSettings> settings, IConsoleWindow* mainWindow,
    QPointer<IpcApiController> ipcApiController, QObject* parent)
    : SessionManager(settings, parent)
{
    m_mainWindow = mainWindow;
    // The interface is not a QObject, so the cross-cast finds the side that can be watched. If the
    // cast fails, mainWindow() returns null as though the window were gone.
    m_mainWindowObject = dynamic_cast<QObject*>(mainWindow);
    m_ipcApiController = ipcApiController;
    if (m_ipcApiController)
        connect(m_ipcApiController, &IpcApiController::protocolUrlReceived, this,
            &SessionManager::handleUrlProtocolEvent);
}

SessionManager::~SessionManager()
{
    // Bound sockets belong to their transports; sockets that never identified themselves are ours.
    const QList<QWebSocket*> pending = m_pendingSockets;
    m_pendingSockets.clear();
    m_pendingMessages.clear();
    // abort() can emit disconnected at once, so the handlers are cut first to keep them from
    // running during destruction.
    for (QWebSocket* socket : pending) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

quint16 SessionManager::serverPort() const
{
    return m_server.serverPort();
}

void SessionManager::startServer()
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &SessionManager::onNewConnection);
    // Emitted during the handshake, which must be decided before it returns.
    connect(&m_server, &QWebSocketServer::originAuthenticationRequired, this,
        &SessionManager::onOriginAuthenticationRequired, Qt::DirectConnection);
    // Port 0 asks the system for a free port, so the number is known only after listen() and
    // reaches the console through serverPort().
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qCCritical(lcSessionManager) << "failed to start WebChannel Server. Error:" << m_server.errorString();
}

QString SessionManager::createWebChannel(FrontendChannel* frontendChannel)
{
    auto* channel = new QWebChannel(frontendChannel);
    const QString connectionId = registerWebChannel(channel);
    // The object is published before the id is returned, so no page can present the id and find
    // the channel without its object.
    channel->registerObject(FrontendChannelVocabulary::ChannelObjectName, frontendChannel);
    qCDebug(lcSessionManager) << "front-end channel registered:" << frontendChannel;
    return connectionId;
}

QString SessionManager::registerWebChannel(QWebChannel* channel)
{
    const QString connectionId = ConnectionId::create();
    qCDebug(lcSessionManager).nospace() << "WebChannel created:"
                                        << " channel=" << channel
                                        << ", connectionId=" << ConnectionId::forLog(connectionId);
    m_channels.insert(connectionId, channel);
    // A channel registered twice still gets one slot call, which is enough because that call
    // sweeps out all dead entries. The connection belongs to the channel and not to the id, so a
    // renewal needs no new one.
    connect(channel, &QObject::destroyed, this, &SessionManager::onWebChannelDestroyed, Qt::UniqueConnection);
    return connectionId;
}

QString SessionManager::renewConnectionId(const QString& connectionId)
{
    // Taking both entries first makes the old id unusable before anything else happens. The next
    // document binds under a different key, so it need not wait for the old socket to finish
    // closing.
    const QPointer<QWebChannel> channel = m_channels.take(connectionId);
    const QPointer<QWebSocket> bound = m_boundSockets.take(connectionId);
    if (bound)
        closeSocket(bound);
    // take() gives null for an id that was never registered or was already renewed, and also for a
    // channel that has been destroyed. Renewing the same id twice therefore fails the second time.
    if (!channel) {
        qCWarning(lcSessionManager) << "not renewing an unknown connection:" << ConnectionId::forLog(connectionId);
        return {};
    }
    const QString renewed = ConnectionId::create();
    qCDebug(lcSessionManager).nospace() << "connection renewed:"
                                        << " channel=" << channel.data()
                                        << ", revoked=" << ConnectionId::forLog(connectionId)
                                        << ", connectionId=" << ConnectionId::forLog(renewed);
    m_channels.insert(renewed, channel);
    return renewed;
}

void SessionManager::onWebChannelDestroyed(QObject* channel)
{
    // The channel's guarded pointer is already null here: drop every entry that no longer has one.
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        if (it.value()) {
            ++it;
            continue;
        }
        qCDebug(lcSessionManager).nospace() << "WebChannel destroyed:"
                                            << " channel=" << channel
                                            << ", connectionId=" << ConnectionId::forLog(it.key());
        m_boundSockets.remove(it.key());
        // erase() already returns the next entry, so the iterator must not be advanced again on
        // this branch.
        it = m_channels.erase(it);
    }
}

// Read at each use: the developer settings may switch the Site while the console runs.
QUrl SessionManager::siteUrl() const
{
    // Without settings the URL is empty, which isSiteOrigin() answers with a refusal.
    return m_settings ? QUrl(m_settings->site.value()) : QUrl();
}

bool SessionManager::isSiteOrigin(const QString& origin) const
{
    const QUrl site = siteUrl();
    if (!site.isValid() || site.host().isEmpty())
        return false;
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return false;
    return url.scheme() == site.scheme() && url.host() == site.host()
        && url.port(defaultPort(url.scheme())) == site.port(defaultPort(site.scheme()));
}

void SessionManager::onOriginAuthenticationRequired(QWebSocketCorsAuthenticator* authenticator)
{
    const bool allowed = isSiteOrigin(authenticator->origin());
    if (!allowed)
        m_inputLog->line(QtWarningMsg, lcSessionManager())
            << "refusing WebSocket connection from origin:" << ChannelLog::shortText(authenticator->origin());
    authenticator->setAllowed(allowed);
}

void SessionManager::onNewConnection()
{
    m_inputLog->line(QtDebugMsg, lcSessionManager()) << "incoming WebSocket connection";
    while (m_server.hasPendingConnections()) {
        QWebSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            break;
        acceptSocket(socket);
    }
}

void SessionManager::acceptSocket(QWebSocket* socket)
{
    // Both limits are needed, as a message may come as one large frame or as many small ones. Qt
    // closes a socket that exceeds either; connectSocketToChannel() raises them again after
    // binding.
    socket->setMaxAllowedIncomingMessageSize(MaxPendingMessageSize);
    socket->setMaxAllowedIncomingFrameSize(MaxPendingMessageSize);
    connect(socket, &QWebSocket::textMessageReceived, this, &SessionManager::onPendingSocketTextMessageReceived);
    // Covers a peer that leaves while still pending. Binding and closeSocket() both cut this
    // handler with disconnect(this), so a bound socket is not deleted from here.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        forgetPendingSocket(socket);
        socket->deleteLater();
    });
    // Covers a deletion without a disconnected signal. By then the captured pointer is only an
    // address: it serves as a lookup key and must not be dereferenced.
    connect(socket, &QObject::destroyed, this, [this, socket] { forgetPendingSocket(socket); });

    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    // The timer is a child of the socket and dies with it, but socket->disconnect(this) does not
    // cut the timer's own signal. The membership test is what keeps a socket that was bound in
    // time from being closed when the timeout, 5000 ms by default, runs out.
    connect(timer, &QTimer::timeout, this, [this, socket] {
        if (!m_pendingSockets.contains(socket))
            return;
        m_inputLog->line(QtWarningMsg, lcSessionManager())
            << "closing WebSocket that did not send its connection ID in time:" << socket;
        closeSocket(socket);
    });
    timer->start(m_identificationTimeout);

    m_pendingSockets.append(socket);
    // With a limit of 32, the 33rd socket causes the first in the list to be closed, the one that
    // has waited longest. closeSocket() also takes it off the list, which brings the count back to
    // 32.
    if (m_pendingSockets.size() > MaxPendingSockets) {
        // The flag is not reset, so this warning appears once per manager however often the limit
        // is hit.
        if (!m_warnedPendingSockets) {
            qCWarning(lcSessionManager) << "too many WebSockets without a connection ID; closing the oldest";
            m_warnedPendingSockets = true;
        }
        closeSocket(m_pendingSockets.first());
    }
}

void SessionManager::onPendingSocketTextMessageReceived(const QString& message)
{
    // sender() is meaningful only while a signal is being delivered. The work is in
    // receivePendingMessage(), which takes the socket as an argument and so can be called
    // directly.
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (!socket) {
        qCWarning(lcSessionManager) << "onPendingSocketTextMessageReceived called from unknown object:" << sender();
        return;
    }
    receivePendingMessage(socket, message);
}

void SessionManager::receivePendingMessage(QWebSocket* socket, const QString& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    // A malformed message does not cost the socket its place: it stays pending with its timer
    // running and may still send a valid id.
    if (error.error != QJsonParseError::NoError) {
        m_inputLog->line(QtWarningMsg, lcSessionManager())
            << "ignoring invalid JSON message:" << ChannelLog::shortText(message);
        return;
    }
    // For an array, object() is empty and the value undefined. So {"connectionId":"abc"} tries to
    // bind, while {"connectionId":7} or an array is cached like an ordinary message.
    const QJsonValue connectionId = document.object().value(ConnectionIdKey);
    if (document.isObject() && connectionId.isString()) {
        qCDebug(lcSessionManager) << "got connection ID:" << ConnectionId::forLog(connectionId.toString());
        connectSocketToChannel(connectionId.toString(), socket);
        return;
    }
    cacheMessage(socket, document);
}

void SessionManager::cacheMessage(QWebSocket* socket, const QJsonDocument& document)
{
    m_inputLog->line(QtDebugMsg, lcSessionManager()).nospace()
        << "caching message for pending socket:"
        << " socket=" << socket << ", message="
        << ChannelLog::valueForLog(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    // The subscript creates the list on the first message. Arrival order must be kept, because
    // connectSocketToChannel() replays the list from front to back.
    QList<QJsonDocument>& messages = m_pendingMessages[socket];
    messages.append(document);
    if (messages.size() > MaxPendingMessages) {
        if (!m_warnedPendingMessages) {
            qCWarning(lcSessionManager) << "too many messages before the connection ID; dropping the oldest";
            m_warnedPendingMessages = true;
        }
        messages.removeFirst();
    }
}

// A socket gets one attempt. Past the null check each way out either binds it or closes it, so an
// unknown id cannot be followed by a second guess on the same connection.
void SessionManager::connectSocketToChannel(const QString& connectionId, QPointer<QWebSocket> socket)
{
    if (!socket)
        return;
    // The pending handlers go first: later messages belong to the transport and not to
    // receivePendingMessage(), and the pending disconnect handler must not delete a socket that
    // the transport takes over.
    socket->disconnect(this);
    const QList<QJsonDocument> cached = m_pendingMessages.take(socket);
    m_pendingSockets.removeOne(socket);

    const auto channelIt = m_channels.constFind(connectionId);
    if (channelIt == m_channels.constEnd()) {
        m_inputLog->line(QtWarningMsg, lcSessionManager())
            << "no channel found for connection:" << ConnectionId::forLog(connectionId);
        closeSocket(socket);
        return;
    }
    const QPointer<QWebChannel> channel = channelIt.value();
    if (!channel) {
        qCWarning(lcSessionManager) << "failed to connect to null channel, connectionId="
                                    << ConnectionId::forLog(connectionId);
        closeSocket(socket);
        return;
    }
    const QPointer<QWebSocket> bound = m_boundSockets.value(connectionId);
    // The first socket keeps the id and the newcomer is closed. A bound socket that has
    // disconnected but is not yet deleted does not count, so a page can connect again with the
    // same id.
    if (bound && bound->state() != QAbstractSocket::UnconnectedState) {
        m_inputLog->line(QtWarningMsg, lcSessionManager())
            << "refusing a second socket for a bound connection:" << ConnectionId::forLog(connectionId);
        closeSocket(socket);
        return;
    }

    qCDebug(lcSessionManager).nospace() << "connecting socket to channel:"
                                        << " socket=" << socket.data()
                                        << ", connectionId=" << ConnectionId::forLog(connectionId)
                                        << ", channel=" << channel.data() << ", channelCount=" << m_channels.size();
    m_boundSockets.insert(connectionId, socket);
    // The channel's own messages may be large; the pending bound no longer applies.
    socket->setMaxAllowedIncomingMessageSize(QWebSocket::maxIncomingMessageSize());
    socket->setMaxAllowedIncomingFrameSize(QWebSocket::maxIncomingFrameSize());
    auto* transport = new WebSocketTransport(socket, m_inputLog);
    // The channel must be attached to the transport before the replay below, or the early messages
    // would reach nobody. Arrays were cached too, but are dropped there because receiveMessage()
    // is given objects.
    channel->connectTo(transport);
    for (const QJsonDocument& document : cached) {
        if (document.isObject())
            transport->receiveMessage(document.object());
    }
}

void SessionManager::forgetPendingSocket(QWebSocket* socket)
{
    m_pendingSockets.removeOne(socket);
    m_pendingMessages.remove(socket);
}

// Closes a socket this manager will not bind; it is deleted once it has disconnected.
void SessionManager::closeSocket(QWebSocket* socket)
{
    forgetPendingSocket(socket);
    // With the old handlers gone, messages that arrive during the closing handshake are ignored.
    // The deletion is then connected with the socket itself as receiver, so it works even if this
    // manager is gone by that time.
    socket->disconnect(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    // A socket that is already down emits no further disconnected signal, so its deletion is
    // scheduled here. If both paths run, the second deleteLater() does no harm.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

IConsoleWindow* SessionManager::mainWindow() const
{
    // The raw pointer is not cleared when the window dies, but the guard is, so the window must be
    // fetched through this method.
    return m_mainWindowObject ? m_mainWindow : nullptr;
}

QUrl SessionManager::adjustedLaunchUrl(const QUrl& url)
{
    QUrl adjusted = url;
    if (isLaunchScheme(adjusted.scheme()))
        adjusted.setScheme(QStringLiteral("https"));
    return adjusted;
}

bool SessionManager::isAllowedLaunchUrl(const QUrl& url)
{
    // The host test applies to launch schemes as well, so a link is held to the same hosts before
    // and after its scheme is rewritten.
    if (!url.isValid() || !Utils::isAllowedHost(url))
        return false;
    const QString scheme = url.scheme();
    return isLaunchScheme(scheme) || scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isDeveloperMode());
}

bool SessionManager::isAutoLoginUrl(const QUrl& url)
{
    // Decoding first lets a percent-encoded marker match. Only the path is searched, so a marker
    // in the query does not count.
    return url.path(QUrl::FullyDecoded).contains(AutoLoginMarker, Qt::CaseInsensitive);
}

WebZeruvevWidget* SessionManager::createWithUrl(const QUrl& url, bool forceTabActivation)
{
    // The window is checked before a channel is made, so a refused call leaves no id registered.
    IConsoleWindow* window = mainWindow();
    if (!window || !window->hasNoZeruvev()) {
        qCWarning(lcSessionManager) << "a new console can't be created";
        return nullptr;
    }
    const QUrl adjusted = adjustedLaunchUrl(url);
    qCDebug(lcSessionManager) << "creating new session with URL:" << Utils::sanitizeUrlForLog(adjusted);

    auto frontendChannel = std::make_unique<FrontendChannel>();
    // The web channel is a child of the object handed to the window. If the window creates no
    // console and lets the object go, the channel goes too and onWebChannelDestroyed() removes the
    // id.
    const QString connectionId = createWebChannel(frontendChannel.get());
    // The window may keep the renewal longer than this manager lives. The guarded pointer turns a
    // late call into an empty id, which means refused.
    const QPointer<SessionManager> manager = this;
    return window->createNewZeruvev(adjusted, serverPort(), connectionId, std::move(frontendChannel),
        forceTabActivation, [manager](const QString& lastConnectionId) {
            return manager ? manager->renewConnectionId(lastConnectionId) : QString();
        });
}

WebZeruvevWidget* SessionManager::openHomePage()
{
    return createWithUrl(siteUrl(), false);
}

// The order of the tests matters: an auto-login link is recognised before the sign-in check, so it
// still works while signed out.
void SessionManager::handleUrlProtocolEvent(const QUrl& url)
{
    qCDebug(lcSessionManager) << "handling URL protocol event: url=" << Utils::sanitizeUrlForLog(url);
    IConsoleWindow* window = mainWindow();
    if (!url.isValid()) {
        qCWarning(lcSessionManager) << "received invalid sticky launch URL";
        if (window)
            window->launchUrlNotOpened(IConsoleWindow::LaunchUrlRefusal::NotAllowed);
        return;
    }
    if (!isAllowedLaunchUrl(url)) {
        qCWarning(lcSessionManager) << "received forbidden sticky launch URL";
        if (window)
            window->launchUrlNotOpened(IConsoleWindow::LaunchUrlRefusal::NotAllowed);
        return;
    }
    if (isLaunchScheme(url.scheme()))
        qCDebug(lcSessionManager) << "hlvd/tessalypellar URL scheme detected, adjusting";
    const QUrl adjusted = adjustedLaunchUrl(url);

    if (adjusted.path(QUrl::FullyDecoded).isEmpty()) {
        qCWarning(lcSessionManager) << "ignoring URL with empty path";
    } else if (isAutoLoginUrl(adjusted)) {
        qCDebug(lcSessionManager) << "auto-login URL detected";
        if (window)
            window->loginWithAutoLoginUrl(adjusted);
    } else if (window && window->isLoggedIn()) {
        // The one console exists from the start on, so this opens nothing: the technician hears why.
        const bool consoleOpen = !window->hasNoZeruvev();
        // The state had to be read before this call, which may itself fill the window. Read
        // afterwards, a console that was just opened would be reported as a refusal.
        createWithUrl(adjusted, true);
        if (consoleOpen)
            window->launchUrlNotOpened(IConsoleWindow::LaunchUrlRefusal::ConsoleOpen);
    } else {
        qCWarning(lcSessionManager) << "new tab won't be created in logged out state";
        if (window)
            window->launchUrlNotOpened(IConsoleWindow::LaunchUrlRefusal::SignedOut);
        return;
    }
    // Looked up again because the calls above run the window's code, after which the window may no
    // longer exist.
    if (IConsoleWindow* front = mainWindow())
        front->bringToFront();
}
