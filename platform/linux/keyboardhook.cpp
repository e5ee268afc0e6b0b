#include "platform/keyboardhook.h"

#include "platform/keyboardlayout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

struct Platform::HookEntry
{
    int kind;
    HookProc proc;
};

namespace Platform {
namespace {

std::vector<HookEntry*>& chain(int kind)
{
    static std::vector<HookEntry*> keyboard;
    static std::vector<HookEntry*> mouse;
    return kind == WH_KEYBOARD_LL ? keyboard : mouse;
}

// The chain being run on this thread and the position reached in it.
thread_local int t_runningKind = 0;
thread_local int t_position = -1;
int g_lastError = 0;
bool g_shortcutOverride = false;

constexpr unsigned kRightAltScanCode = 0xE038;

intptr_t runFrom(int kind, int position, int code, uintptr_t wParam, intptr_t lParam)
{
    auto& hooks = chain(kind);
    if (position < 0 || position >= static_cast<int>(hooks.size()))
        return 0;
    const int savedKind = t_runningKind;
    const int savedPosition = t_position;
    t_runningKind = kind;
    t_position = position;
    const intptr_t result = hooks[static_cast<size_t>(position)]->proc(code, wParam, lParam);
    t_runningKind = savedKind;
    t_position = savedPosition;
    return result;
}

uint32_t eventTime()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return static_cast<uint32_t>(clock.elapsed());
}

// Turns the active window's key and side-button events into hook events, at their first
// delivery (to the window), before any widget sees them.
class HookEventFilter : public QObject
{
public:
    explicit HookEventFilter(QObject* parent)
        : QObject(parent)
    {
        // Releases that happen while another window is active never come here: start afresh.
        if (auto* app = qobject_cast<QGuiApplication*>(parent))
            connect(app, &QGuiApplication::focusWindowChanged, this, &HookEventFilter::forgetHeldKeys);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (!g_shortcutOverride)
                return false;
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!isActiveWindow(watched))
                return false;
            return keyEvent(static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (!isActiveWindow(watched))
                return false;
            return mouseEvent(static_cast<QMouseEvent*>(event));
        default: return false;
        }
    }

private:
    static bool isActiveWindow(QObject* watched)
    {
        auto* window = qobject_cast<QWindow*>(watched);
        return window && window == QGuiApplication::focusWindow();
    }

    static unsigned virtualKeyOf(const QKeyEvent* event, unsigned scanCode)
    {
        if (event->modifiers() & Qt::KeypadModifier) {
            const int key = event->key();
            if (key >= Qt::Key_0 && key <= Qt::Key_9)
                return 0x60 + static_cast<unsigned>(key - Qt::Key_0);
            if (key == Qt::Key_Period || key == Qt::Key_Comma)
                return 0x6E;
        }
        return mapVirtualKeyEx(scanCode, MAPVK_VSC_TO_VK_EX, 0);
    }

    intptr_t send(unsigned vk, unsigned scanCode, bool down, uint32_t extraFlags)
    {
        const bool altHeld = m_leftAlt || m_rightAlt;
        const bool ctrlHeld = m_leftCtrl || m_rightCtrl;
        KeyboardHookRecord record;
        record.vkCode = vk;
        record.scanCode = scanCode & 0xFF;
        record.flags = extraFlags | ((scanCode & 0xE000) == 0xE000 ? LLKHF_EXTENDED : 0) | (down ? 0 : LLKHF_UP);
        record.time = eventTime();
        const bool sys = altHeld && !ctrlHeld;
        const uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        return dispatchKeyboardHook(message, record);
    }

    void track(unsigned vk, bool down)
    {
        switch (vk) {
        case 162: m_leftCtrl = down; break;
        case 163: m_rightCtrl = down; break;
        case 164: m_leftAlt = down; break;
        case 165: m_rightAlt = down; break;
        default: break;
        }
    }

    // A key of the window system: its set-1 scan code and virtual key. A level-three shift key
    // other than Right Alt (such as keycode 92) is AltGr; a key without a virtual key is VK_NONE,
    // so that the hooks still decide whether it reaches the window.
    static std::pair<unsigned, unsigned> keyOf(const QKeyEvent* event)
    {
        if (event->key() == Qt::Key_AltGr)
            return { kRightAltScanCode, 165 };
        const unsigned scanCode = scanCodeFromEvdev(event->nativeScanCode() - 8);
        const unsigned vk = scanCode ? virtualKeyOf(event, scanCode) : 0;
        return { scanCode, vk ? vk : VK_NONE };
    }

    bool keyEvent(const QKeyEvent* event)
    {
        // Key events that Qt made itself carry no key code: they never came from the keyboard.
        const unsigned native = event->nativeScanCode();
        if (native <= 8)
            return false;
        const bool down = event->type() == QEvent::KeyPress;
        // X11 repeats a held key as release and press; the hooks expect repeated presses only.
        if (!down && event->isAutoRepeat())
            return m_swallowed.value(native, false);
        const auto [scanCode, vk] = keyOf(event);

        const bool altGr
            = scanCode == kRightAltScanCode && (event->key() == Qt::Key_AltGr || isRightAltLevelThree());
        if (altGr && down) {
            m_leftCtrl = true;
            send(162, 0x1D, true, LLKHF_ALTDOWN);
        }
        if (down)
            track(vk, true);
        // The Alt keys carry the Alt flag themselves; a real Left Ctrl never does, so that it is
        // not mistaken for the Ctrl half of AltGr.
        const bool altFlag = (m_leftAlt || m_rightAlt) && vk != 162;
        const intptr_t result = send(vk, scanCode, down, altFlag ? LLKHF_ALTDOWN : 0);
        if (!down)
            track(vk, false);
        if (altGr && !down) {
            send(162, 0x1D, false, LLKHF_ALTDOWN);
            m_leftCtrl = false;
        }
        if (down)
            m_swallowed.insert(native, result != 0);
        return result != 0;
    }

    static bool mouseEvent(const QMouseEvent* event)
    {
        const Qt::MouseButton button = event->button();
        if (button != Qt::BackButton && button != Qt::ForwardButton)
            return false;
        MouseHookRecord record;
        const QPointF global = event->globalPosition();
        record.x = static_cast<int32_t>(global.x());
        record.y = static_cast<int32_t>(global.y());
        record.mouseData = static_cast<uint32_t>(button == Qt::BackButton ? XBUTTON1 : XBUTTON2) << 16;
        record.time = eventTime();
        const uint32_t message = event->type() == QEvent::MouseButtonPress ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        return dispatchMouseHook(message, record) != 0;
    }

    void forgetHeldKeys()
    {
        m_leftCtrl = m_rightCtrl = m_leftAlt = m_rightAlt = false;
        m_swallowed.clear();
    }

    bool m_leftCtrl = false;
    bool m_rightCtrl = false;
    bool m_leftAlt = false;
    bool m_rightAlt = false;
    QHash<unsigned, bool> m_swallowed;
};

QPointer<HookEventFilter> g_filter;

void updateFilter()
{
    const bool wanted = !chain(WH_KEYBOARD_LL).empty() || !chain(WH_MOUSE_LL).empty();
    if (wanted && !g_filter) {
        g_filter = new HookEventFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_filter);
    } else if (!wanted && g_filter) {
        delete g_filter;
    }
}

} // namespace

HookHandle setWindowsHookEx(int hookId, HookProc proc)
{
    if ((hookId != WH_KEYBOARD_LL && hookId != WH_MOUSE_LL) || !proc) {
        g_lastError = EINVAL;
        return nullptr;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        g_lastError = ENXIO; // no window system to take events from
        return nullptr;
    }
    auto* entry = new HookEntry { hookId, proc };
    chain(hookId).push_back(entry);
    updateFilter();
    return entry;
}

bool unhookWindowsHookEx(HookHandle hook)
{
    if (!hook)
        return false;
    // A handle unhooked before is stale: compare it, never read through it.
    for (int kind : { WH_KEYBOARD_LL, WH_MOUSE_LL }) {
        auto& hooks = chain(kind);
        const auto it = std::find(hooks.begin(), hooks.end(), hook);
        if (it == hooks.end())
            continue;
        hooks.erase(it);
        delete hook;
        updateFilter();
        return true;
    }
    return false;
}

intptr_t callNextHookEx(HookHandle, int code, uintptr_t wParam, intptr_t lParam)
{
    if (t_runningKind == 0)
        return 0;
    return runFrom(t_runningKind, t_position - 1, code, wParam, lParam);
}

int hookLastError()
{
    return g_lastError;
}

intptr_t dispatchKeyboardHook(uint32_t message, const KeyboardHookRecord& record)
{
    const int newest = static_cast<int>(chain(WH_KEYBOARD_LL).size()) - 1;
    return runFrom(WH_KEYBOARD_LL, newest, HC_ACTION, message, reinterpret_cast<intptr_t>(&record));
}

intptr_t dispatchMouseHook(uint32_t message, const MouseHookRecord& record)
{
    const int newest = static_cast<int>(chain(WH_MOUSE_LL).size()) - 1;
    return runFrom(WH_MOUSE_LL, newest, HC_ACTION, message, reinterpret_cast<intptr_t>(&record));
}

bool getAsyncKeyboardState(uint8_t keyState[256])
{
    // Qt's own connection: where Qt takes its events from no X server, there is nothing to ask.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!reply)
        return false;
    std::fill_n(keyState, 256, uint8_t(0));
    for (unsigned keycode = 9; keycode < 256; ++keycode) {
        if (!(reply->keys[keycode / 8] & (1u << (keycode % 8))))
            continue;
        const unsigned scanCode = scanCodeFromEvdev(keycode - 8);
        const unsigned vk = scanCode ? mapVirtualKeyEx(scanCode, MAPVK_VSC_TO_VK_EX, 0) : 0;
        if (vk > 0 && vk < 256)
            keyState[vk] |= 0x80;
    }
    std::free(reply);
    // Shift, Ctrl and Alt: down while either of their keys is.
    for (unsigned generic = 0; generic < 3; ++generic)
        keyState[0x10 + generic] |= keyState[160 + 2 * generic] | keyState[161 + 2 * generic];
    return true;
}

void setHookShortcutOverride(bool on)
{
    g_shortcutOverride = on;
}

} // namespace Platform
