/*
 * Binds each packet signal of the server to the handlePacket overload for its record and turns the
 * packet into a console-level signal. Input packets first emit their signal and then have the
 * server reply, which also ends the server's wait for that request. A screenshot is answered
 * later, through a callback passed along with the signal, and a launch URL gets no reply. The
 * server is held through a QPointer, so it is tested before each reply.
 */
#include "core/ipcapicontroller.h"

#include "core/commandline.h"
#include "core/ipcserver.h"
#include "platform/keyscan.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIpcApiController, "IpcApiController")

IpcApiController::IpcApiController(QPointer<IpcServer> server, QObject* parent)
    : QObject(parent)
    , m_server(std::move(server))
{
    // Queued connections look up argument types at run time, so the callback type must be
    // registered before the signal can cross them.
    qRegisterMetaType<IpcApiController::ScreenShotRequest>("IpcApiController::ScreenShotRequest");
    // Without a server nothing is connected, and only direct calls of handlePacket have an effect.
    if (!m_server)
        return;
    using namespace IpcProtocol;
    connect(m_server, &IpcServer::stickyLaunchPacketReceived, this,
            qOverload<const StickyLaunch&>(&IpcApiController::handlePacket));
    connect(m_server, &IpcServer::kbdWritePacketReceived, this,
            qOverload<const KbdWrite&>(&IpcApiController::handlePacket));
    connect(m_server, &IpcServer::mouseClickPacketReceived, this,
            qOverload<const MouseClick&>(&IpcApiController::handlePacket));
    connect(m_server, &IpcServer::mouseMovePacketReceived, this,
            qOverload<const MouseMove&>(&IpcApiController::handlePacket));
    connect(m_server, &IpcServer::mouseMoveToPacketReceived, this,
            qOverload<const MouseMoveTo&>(&IpcApiController::handlePacket));
    connect(m_server, &IpcServer::makeScreenshotReceived, this,
            qOverload<const IpcProtocol::ScreenShotRequest&>(&IpcApiController::handlePacket));
}

IpcApiController::~IpcApiController() = default;

void IpcApiController::handlePacket(const IpcProtocol::StickyLaunch& packet)
{
    // Launch URLs may carry sign-in tokens: only their scheme and host reach the log.
    qCDebug(lcIpcApiController).nospace().noquote()
        << "received sticky packet from IPC: url=" << launchUrlForLog(packet.url);
    emit protocolUrlReceived(packet.url);
}

void IpcApiController::handlePacket(const IpcProtocol::MouseClick& packet)
{
    // A click also moves the virtual cursor, so a later relative move starts from it: a click at
    // (100, 50) followed by a move of (5, -10) ends at (105, 40).
    m_cursor = QPointF(packet.x, packet.y);
    emit mouseClicked(m_cursor);
    if (m_server)
        m_server->replyRequest(packet);
}

void IpcApiController::handlePacket(const IpcProtocol::MouseMove& packet)
{
    // Offsets add up on the last position, which is (0, 0) until the first pointer packet.
    m_cursor += QPointF(packet.dx, packet.dy);
    qCDebug(lcIpcApiController).nospace() << "received MouseMove from IPC:" << " dx=" << packet.dx
                                          << ", dy=" << packet.dy << ", x=" << m_cursor.x() << ", y=" << m_cursor.y();
    emit mouseMoved(m_cursor);
    if (m_server)
        m_server->replyRequest(packet);
}

void IpcApiController::handlePacket(const IpcProtocol::MouseMoveTo& packet)
{
    m_cursor = QPointF(packet.x, packet.y);
    qCDebug(lcIpcApiController).nospace() << "received MouseMoveTo from IPC: x=" << packet.x << ", y=" << packet.y;
    emit mouseMoved(m_cursor);
    if (m_server)
        m_server->replyRequest(packet);
}

void IpcApiController::handlePacket(const IpcProtocol::ScreenShotRequest& packet)
{
    qCDebug(lcIpcApiController).nospace() << "received ScreenShotRequest from IPC for"
                                          << " requestCount=" << packet.requestCount;
    // The callback holds its own QPointer and not this object, so it may be kept longer than the
    // controller and does nothing once the server is gone.
    QPointer<IpcServer> server = m_server;
    emit screenShotRequested([server](QPixmap& image) {
        if (server)
            server->replyScreenshotRequest(image);
    });
}

void IpcApiController::handlePacket(const IpcProtocol::KbdWrite& packet)
{
    // Empty text produces no key events but is still answered below; otherwise the server would
    // hold back further requests until its timeout.
    if (packet.text.isEmpty()) {
        qCWarning(lcIpcApiController) << "received empty KbdWrite text from IPC";
    } else {
        // Typed text may be a password: its length is logged, never the text.
        qCDebug(lcIpcApiController) << "received KbdWrite text from IPC:" << packet.text.size() << "bytes";
        emitKeyEvents(packet.text);
    }
    if (m_server)
        m_server->replyRequest(packet);
}

// Each character becomes the key that types it on the layout, with the left shift key held
// around runs of characters that need it.
void IpcApiController::emitKeyEvents(const QByteArray& text)
{
    // If only B and C need shift, "aBC" gives: a down and up, shift down, B down and up, C down
    // and up, shift up.
    bool shiftHeld = false;
    int skipped = 0;
    for (const char c : text) {
        const std::optional<Platform::KeyScan> key = Platform::keyScanForCharacter(c);
        if (!key) {
            // A skipped byte leaves the shift state alone, so a run of shifted characters
            // continues across it.
            ++skipped;
            continue;
        }
        // The shift press itself carries modifier 0, because shift is not yet down; its release
        // carries the shift mask.
        if (key->shift && !shiftHeld) {
            emit virtualKeyEvent(kKeyPress, kVkLeftShift, 0, 0, true);
            shiftHeld = true;
        } else if (!key->shift && shiftHeld) {
            emit virtualKeyEvent(kKeyRelease, kVkLeftShift, 0, kShiftModifier, true);
            shiftHeld = false;
        }
        const int modifiers = shiftHeld ? kShiftModifier : 0;
        emit virtualKeyEvent(kKeyPress, key->virtualKey, 0, modifiers, true);
        emit virtualKeyEvent(kKeyRelease, key->virtualKey, 0, modifiers, true);
    }
    // Text that ends in a shifted run still has shift down here; without this release it would
    // stay pressed for the keys that follow.
    if (shiftHeld)
        emit virtualKeyEvent(kKeyRelease, kVkLeftShift, 0, kShiftModifier, true);
    if (skipped > 0)
        qCWarning(lcIpcApiController) << "KbdWrite: skipped" << skipped << "bytes that no key types";
}
