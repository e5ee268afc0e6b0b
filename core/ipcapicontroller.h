#pragma once

#include "core/ipcprotocol.h"

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QUrl>

#include <functional>

class IpcServer;

// Turns the packets of the single-instance server into console-level signals: launch URLs,
// pointer movements of a virtual cursor, key events of typed text and screenshot requests, and
// has the server answer each input request.
class IpcApiController : public QObject
{
    Q_OBJECT

public:
    // Called by whoever takes the screenshot; sends the reply while the server still exists.
    using ScreenShotRequest = std::function<void(QPixmap&)>;

    explicit IpcApiController(QPointer<IpcServer> server, QObject* parent = nullptr);
    ~IpcApiController() override;

    void handlePacket(const IpcProtocol::StickyLaunch& packet);
    void handlePacket(const IpcProtocol::KbdWrite& packet);
    void handlePacket(const IpcProtocol::MouseClick& packet);
    void handlePacket(const IpcProtocol::MouseMove& packet);
    void handlePacket(const IpcProtocol::MouseMoveTo& packet);
    void handlePacket(const IpcProtocol::ScreenShotRequest& packet);

    QPointF cursor() const { return m_cursor; }

    static constexpr int kKeyPress = 1;
    static constexpr int kKeyRelease = 0;
    static constexpr int kVkLeftShift = 160;
    static constexpr int kShiftModifier = 32;

signals:
    void protocolUrlReceived(const QUrl& url);
    void screenShotRequested(const IpcApiController::ScreenShotRequest& request);
    void mouseMoved(const QPointF& cursor);
    void mouseClicked(const QPointF& cursor);
    // action (1 press, 0 release), Windows virtual-key code, 0, modifier mask (32: shift), true
    void virtualKeyEvent(int action, int virtualKey, int scanCode, int modifiers, bool injected);

private:
    void emitKeyEvents(const QByteArray& text);

    QPointer<IpcServer> m_server;
    QPointF m_cursor;
};

Q_DECLARE_METATYPE(IpcApiController::ScreenShotRequest)
