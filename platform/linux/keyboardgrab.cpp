#include "platform/keyboardgrab.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcKeyboardGrab, "KeyboardGrab")

namespace Platform {
namespace {

void flushWindowSystem()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}

class KeyboardGrabber : public QObject
{
public:
    KeyboardGrabber()
        : QObject(QCoreApplication::instance())
    {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(app, &QGuiApplication::focusWindowChanged, this, &KeyboardGrabber::follow);
        // Another client's grab (the window manager's switcher, held until its keys are up) ends
        // soon: ask again until ours is granted.
        m_retry.setInterval(50);
        connect(&m_retry, &QTimer::timeout, this, [this] { follow(QGuiApplication::focusWindow()); });
    }

    void setEnabled(bool enabled)
    {
        m_enabled = enabled;
        follow(enabled ? QGuiApplication::focusWindow() : nullptr);
    }

    bool active() const { return m_window; }

private:
    void follow(QWindow* focus)
    {
        if (!m_enabled)
            focus = nullptr;
        if (!focus)
            m_retry.stop();
        if (m_window == focus)
            return;
        if (m_window) {
            m_window->setKeyboardGrabEnabled(false);
            // The release has no reply: send it now, not whenever the next request goes out. Only
            // flushed: a sync would deliver pending window events from inside this call.
            flushWindowSystem();
        }
        m_window = nullptr;
        if (focus && focus->setKeyboardGrabEnabled(true)) {
            m_window = focus;
            if (m_retry.isActive())
                qCInfo(lcKeyboardGrab) << "The keyboard grab was granted";
            m_retry.stop();
        } else if (focus) {
            if (!m_retry.isActive())
                qCWarning(lcKeyboardGrab) << "The keyboard grab was refused";
            m_retry.start();
        }
    }

    bool m_enabled = false;
    QPointer<QWindow> m_window;
    QTimer m_retry;
};

KeyboardGrabber* grabber()
{
    static QPointer<KeyboardGrabber> instance;
    if (!instance && QCoreApplication::instance())
        instance = new KeyboardGrabber;
    return instance;
}

} // namespace

void setKeyboardGrabEnabled(bool enabled)
{
    if (auto* g = grabber())
        g->setEnabled(enabled);
}

bool isKeyboardGrabActive()
{
    auto* g = grabber();
    return g && g->active();
}

} // namespace Platform
