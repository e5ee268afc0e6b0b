#include "support/windowmanagerstate.h"

#include "support/processrunner.h"

#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace TestSupport {

namespace {

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/xdotool"), arguments);
    return process.waitForFinished(TestSupport::scaledTimeout(30000)) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Whether a grab holds the keyboard that a window had the focus of, told by the focus events the X
// server sends the window: a grab takes the focus away with a focus-out of the grab mode and gives
// it back with a focus-in of the ungrab mode.
class FocusGrabWatch
{
public:
    explicit FocusGrabWatch(xcb_window_t window)
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const uint32_t events = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
        roundTrip();
    }
    ~FocusGrabWatch() { xcb_disconnect(m_connection); }
    FocusGrabWatch(const FocusGrabWatch&) = delete;
    FocusGrabWatch& operator=(const FocusGrabWatch&) = delete;

    bool lostToAGrab()
    {
        // After a round trip, the events of what the server did before are all in.
        roundTrip();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            const uint8_t mode = reinterpret_cast<const xcb_focus_in_event_t*>(event)->mode;
            if (type == XCB_FOCUS_OUT && mode == XCB_NOTIFY_MODE_GRAB)
                m_lost = true;
            else if (type == XCB_FOCUS_IN && mode == XCB_NOTIFY_MODE_UNGRAB)
                m_lost = false;
            std::free(event);
        }
        return m_lost;
    }

private:
    void roundTrip() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    bool m_lost = false;
};

} // namespace

bool isIconified(const QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"),
        { QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_STATE") });
    return xprop.waitForFinished(TestSupport::scaledTimeout(30000)) && xprop.exitCode() == 0
        && xprop.readAllStandardOutput().contains("window state: Iconic");
}

bool altTabFrom(unsigned long focusedWindow)
{
    FocusGrabWatch watch { xcb_window_t(focusedWindow) };
    if (!xdotool({ QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("key"), QStringLiteral("Tab") }))
        return false;
    const bool taken = QTest::qWaitFor([&] { return watch.lostToAGrab(); }, scaledTimeout(20000));
    return xdotool({ QStringLiteral("keyup"), QStringLiteral("alt") }) && taken;
}

} // namespace TestSupport
