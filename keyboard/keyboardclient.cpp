/*
 * Installs low-level keyboard and mouse hooks and, while capturing, turns input into packets
 * emitted through virtualKeyEvent. A captured key goes first through hostKeyStep, then to the
 * capture shortcuts and then to the translation client, whose packets come back through the packet
 * handler's callback. The static hook procedures reach the object through g_instance. Installed
 * hooks stay until destruction; loading and unloading switch capturing, the grab and the shortcut
 * override. Outside capture the keyboard hook still records held modifiers, so that the first
 * translated key can be preceded by them.
 */
#include "keyboard/keyboardclient.h"

#include "core/utils.h"
#include "keyboard/hostkeystatemachine.h"
#include "keyboard/keyboardpackethandler.h"
#include "keyboard/keycombinationlistener.h"
#include "platform/keyboardgrab.h"
#include "platform/keyboardhook.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <system_error>

Q_LOGGING_CATEGORY(lcKeyboardClient, "KeyboardClient")

using namespace Platform;

namespace {

// Shared by the hook procedures, which Windows-style hooks call without an object.
QPointer<KeyboardClient> g_instance;
// Bits as given by modifierBit. capturedKey clears them once they have been replayed.
quint32 g_heldModifiers = 0;
// Set from a left Ctrl press that carries the Alt flag until that Ctrl is released; hostKeyStep
// treats such a Ctrl as part of AltGr.
bool g_altGrMark = false;

// Left and right Ctrl, Shift and Alt, in the order in which replayHeldModifiers sends them.
constexpr int kModifierKeys[] = { 162, 163, 160, 161, 164, 165 };

quint32 modifierBit(unsigned vk)
{
    switch (vk) {
    case 162:
        return 0x01;
    case 163:
        return 0x02;
    case 160:
        return 0x04;
    case 161:
        return 0x08;
    case 164:
        return 0x10;
    case 165:
        return 0x20;
    default:
        return 0;
    }
}

bool isDown(uintptr_t message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

QString systemErrorText(int code)
{
    return QString::fromStdString(std::system_category().message(code));
}

// The hooks see only the keys of our own focused window: a modifier released in another window
// would stay in the record and go out with the next captured key. The keyboard itself tells which
// are held; without a window system to ask, the record stays as the hooks saw it.
void rebuildHeldModifiers()
{
    uint8_t keyState[256];
    if (!getAsyncKeyboardState(keyState))
        return;
    quint32 held = 0;
    for (int vk : kModifierKeys) {
        // The high bit marks a key that is down now.
        if (keyState[vk] & 0x80)
            held |= modifierBit(static_cast<unsigned>(vk));
    }
    if (held != g_heldModifiers)
        qCDebug(lcKeyboardClient).nospace() << "held modifiers rebuilt from the keyboard: 0x" << Qt::hex
                                            << g_heldModifiers << " -> 0x" << held;
    g_heldModifiers = held;
}

} // namespace

// The translation client keeps working through a raw pointer to the packet handler, so the handler
// is created before it and, by member order, destroyed after it. The listeners and the state
// machine are children of this object and go with it.
KeyboardClient::KeyboardClient(QObject* parent)
    : QObject(parent)
    , m_hooks(std::make_unique<Hooks>())
    , m_packetHandler(std::make_unique<KeyboardPacketHandler>())
    , m_translationClient(JQVKbCreateClient(m_packetHandler.get()))
    , m_captureListener(new KeyCombinationListener(this))
    , m_hostCombinationListener(new KeyCombinationListener(this))
    , m_hostKeyStateMachine(new HostKeyStateMachine(this))
{
    m_packetHandler->setCallback([this](const CJQVKbPacket& packet) {
        emit virtualKeyEvent(packet.keyAction, packet.key, packet.character, packet.modifiers);
    });
    // The same mode that loadKeyboardHook selects for unicode.
    m_translationClient->SetMode(3);
    // Focus back from another application: what was released there never reached the hooks.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Having this object as context ends the connection when it is destroyed. A null window
        // means that focus has left, so there is nothing to read yet.
        connect(app, &QGuiApplication::focusWindowChanged, this, [](QWindow* window) {
            if (window)
                rebuildHeldModifiers();
        });
    }
}

KeyboardClient::~KeyboardClient()
{
    // unloadKeyboardHook leaves the hooks installed, so they are removed here, after the grab and
    // the override are dropped.
    setKeyboardGrabEnabled(false);
    setHookShortcutOverride(false);
    if (m_hooks->keyboard)
        unhookWindowsHookEx(m_hooks->keyboard);
    if (m_hooks->mouse)
        unhookWindowsHookEx(m_hooks->mouse);
}

void KeyboardClient::loadKeyboardHook(bool unicode)
{
    qCDebug(lcKeyboardClient) << "Loading keyboard hook...";
    // A null handle means that no installation has succeeded yet, so each load tries again until
    // one does.
    if (!m_hooks->keyboard)
        installHooks();
    // Comes before the first captured key, so that a modifier already held is in the record when
    // replayHeldModifiers reads it.
    rebuildHeldModifiers();
    m_capturing = true;
    setHookShortcutOverride(true);
    setKeyboardGrabEnabled(true);
    m_translationClient->SetMode(unicode ? 3 : 1);
}

void KeyboardClient::unloadKeyboardHook()
{
    qCDebug(lcKeyboardClient) << "Unloading keyboard hook...";
    m_capturing = false;
    setHookShortcutOverride(false);
    setKeyboardGrabEnabled(false);
}

void KeyboardClient::installHooks()
{
    // Set before the hooks exist, because a hook call that finds no instance just passes its event
    // on.
    g_instance = this;
    qCDebug(lcKeyboardClient) << "Creating KeyboardClient instance: " << this;
    // A failed installation runs again at the next load: connect once.
    if (!m_hostKeyConnection) {
        m_hostKeyConnection = connect(
            m_hostKeyStateMachine, &HostKeyStateMachine::stateChanged, this, [this](HostKeyStateMachine::State state) {
                // The states between these two emit nothing.
                if (state == HostKeyStateMachine::Active)
                    emit hostKeyActivated(true);
                else if (state == HostKeyStateMachine::NotActive)
                    emit hostKeyActivated(false);
            });
    }
    qCDebug(lcKeyboardClient) << "Setting up the low-level hook";
    m_hooks->keyboard = setWindowsHookEx(WH_KEYBOARD_LL, &KeyboardClient::keyboardHookProc);
    if (!m_hooks->keyboard)
        qCCritical(lcKeyboardClient) << "Failed to set up the keyboard low-level hook. Error:"
                                     << systemErrorText(hookLastError());
    // The mouse hook may stand from an attempt in which the keyboard hook failed. Setting another
    // would overwrite its handle, and the destructor could no longer unhook it.
    if (!m_hooks->mouse)
        m_hooks->mouse = setWindowsHookEx(WH_MOUSE_LL, &KeyboardClient::mouseHookProc);
    if (!m_hooks->mouse)
        qCCritical(lcKeyboardClient) << "Failed to set up the mouse low-level hook. Error:"
                                     << systemErrorText(hookLastError());
}

intptr_t KeyboardClient::keyboardHookProc(int code, uintptr_t wParam, intptr_t lParam)
{
    KeyboardClient* self = g_instance.data();
    const auto* event = reinterpret_cast<const KeyboardHookRecord*>(lParam);
    if (!self || !event)
        return callNextHookEx(nullptr, code, wParam, lParam);
    // Returning 1 swallows the event, while the next hook's result lets it continue.
    if (self->m_capturing)
        return self->capturedKey(code, *event, wParam) ? 1 : callNextHookEx(nullptr, code, wParam, lParam);

    const unsigned vk = event->vkCode;
    if (vk == 91 || vk == 92) {
        // A press that began while capturing keeps being swallowed until its key up.
        bool& mark = vk == 91 ? self->m_leftWindowsMark : self->m_rightWindowsMark;
        if (wParam == WM_KEYDOWN && mark)
            return 1;
        // The key up clears the mark and is itself passed on.
        if (wParam == WM_KEYUP)
            mark = false;
    }
    // Keeps the record current between rebuilds, for the moment when capture starts.
    if (const quint32 bit = modifierBit(vk)) {
        if (isDown(wParam))
            g_heldModifiers |= bit;
        else
            g_heldModifiers &= ~bit;
    }
    return callNextHookEx(nullptr, code, wParam, lParam);
}

// True: swallow the event.
bool KeyboardClient::capturedKey(int code, const KeyboardHookRecord& event, uintptr_t message)
{
    const bool down = isDown(message);
    // A key taken by the host key reaches neither the shortcuts nor the remote side, and leaves
    // the held-modifier record as it is.
    if (hostKeyStep(event, down))
        return true;
    m_captureListener->onKeyEvent(event);
    const unsigned vk = event.vkCode;
    if (vk == 91 || vk == 92) {
        bool& mark = vk == 91 ? m_leftWindowsMark : m_rightWindowsMark;
        if (message == WM_KEYDOWN)
            mark = true;
        else if (message == WM_KEYUP)
            mark = false;
    }
    // Must precede the key itself: with left Ctrl held when capture began, the first C goes to the
    // client as Ctrl down, then C down.
    replayHeldModifiers();
    m_translationClient->ProcessKeyEvent(JQVKbKeyEvent::FromVirtualKey(static_cast<int32_t>(vk), down));
    // The client has now been given these modifiers, and leaving the bits set would press them
    // again before every later key.
    g_heldModifiers = 0;
    // 20, 144 and 145 are Caps, Num and Scroll Lock, and 160 to 165 are the sided modifiers; these
    // have been translated already, so both sides see them. A negative code is passed on as the
    // hook convention requires.
    const bool passOn = code < 0 || vk == 20 || vk == 144 || vk == 145 || (vk >= 160 && vk <= 165);
    return !passOn;
}

// The remote side learns of modifiers held when capture began at the first captured key.
void KeyboardClient::replayHeldModifiers()
{
    for (int vk : kModifierKeys) {
        if (g_heldModifiers & modifierBit(static_cast<unsigned>(vk)))
            m_translationClient->ProcessKeyEvent(JQVKbKeyEvent::FromVirtualKey(vk, true));
    }
}

// Returns true when the event belongs to the host key and must go no further.
bool KeyboardClient::hostKeyStep(const KeyboardHookRecord& event, bool down)
{
    // Read before onNativeKey, which may change it; the NotActive case below needs the earlier
    // state.
    const HostKeyStateMachine::State oldState = m_hostKeyStateMachine->state();
    const unsigned vk = event.vkCode;
    // Right Alt can arrive as 165 or as the general Alt key 18 with the extended flag.
    const bool rightAltDown = down && (vk == 165 || (vk == 18 && (event.flags & LLKHF_EXTENDED)));
    const bool rightAltIsHostKey = m_hostKeyStateMachine->hostKeys().contains(165);
    if (vk == 162) {
        // A layout with AltGr accompanies right Alt with a left Ctrl. That Ctrl never reaches the
        // state machine: with 165 as a host key, both its press and its release are swallowed;
        // otherwise both go on to the remote side.
        if (down && (event.flags & LLKHF_ALTDOWN)) {
            g_altGrMark = true;
            return rightAltIsHostKey;
        }
        if (!down && g_altGrMark) {
            g_altGrMark = false;
            return rightAltIsHostKey;
        }
    }
    if (rightAltDown && !rightAltIsHostKey)
        return false;
    // Reports 165 even if the record said 18, because 165 is the number looked up in the host key
    // list.
    if (rightAltDown && g_altGrMark) {
        m_hostKeyStateMachine->onNativeKey(165, true);
        return true;
    }
    m_hostKeyStateMachine->onNativeKey(vk, down);
    switch (m_hostKeyStateMachine->state()) {
    case HostKeyStateMachine::Disabled:
        return false;
    case HostKeyStateMachine::NotActive:
        // When a begun or combined press ends here, the event that ended it still belongs to the
        // host key. Otherwise it is an ordinary key and goes on.
        return oldState == HostKeyStateMachine::BeginPressed || oldState == HostKeyStateMachine::ComboPressed;
    case HostKeyStateMachine::ComboPressed:
        // Host-key combinations are fed in this state alone, so their keys do nothing without the
        // host key.
        m_hostCombinationListener->onKeyEvent(event);
        return true;
    case HostKeyStateMachine::BeginPressed:
    case HostKeyStateMachine::Pressed:
    case HostKeyStateMachine::Active:
        return true;
    }
    return true;
}

intptr_t KeyboardClient::mouseHookProc(int code, uintptr_t wParam, intptr_t lParam)
{
    KeyboardClient* self = g_instance.data();
    const auto* event = reinterpret_cast<const MouseHookRecord*>(lParam);
    if (code < 0 || !self || !self->m_capturing || !event || (wParam != WM_XBUTTONDOWN && wParam != WM_XBUTTONUP))
        return callNextHookEx(nullptr, code, wParam, lParam);
    // The high word of mouseData names the side button.
    const unsigned button = event->mouseData >> 16;
    if (button != XBUTTON1 && button != XBUTTON2)
        return callNextHookEx(nullptr, code, wParam, lParam);
    // The press below sends a complete down and up, so the release has nothing left to send.
    if (wParam != WM_XBUTTONDOWN)
        return callNextHookEx(nullptr, code, wParam, lParam);
    // The side buttons are the browser's Back and Forward keys on the remote side.
    const JQVKbScanCode scan = button == XBUTTON1 ? 0xE06A : 0xE069;
    self->m_translationClient->ProcessKeyEvent(JQVKbKeyEvent::FromScanCode(scan, true, false));
    self->m_translationClient->ProcessKeyEvent(JQVKbKeyEvent::FromScanCode(scan, false, false));
    return 1;
}

void KeyboardClient::setHostKey(const QString& name)
{
    qCDebug(lcKeyboardClient).nospace() << "setHostKey" << ": Host key changed, keycode:" << name;
    const auto options = Utils::hostKeyOptions();
    const auto it = options.constFind(name);
    // An unknown name leaves the present host key in force.
    if (it == options.constEnd()) {
        qCWarning(lcKeyboardClient).nospace() << "setHostKey" << ": Invalid host key to set: " << name;
        return;
    }
    qCDebug(lcKeyboardClient).nospace() << "setHostKey" << ": Host key set to:" << name;
    QList<int> keys;
    for (quint32 vk : it->virtualKeys)
        keys.append(static_cast<int>(vk));
    m_hostKeyStateMachine->setHostKeys(std::move(keys));
}

void KeyboardClient::disableHostKey()
{
    m_hostKeyStateMachine->disable();
}

void KeyboardClient::deactivateHostKey()
{
    m_hostKeyStateMachine->deactivate();
    qCDebug(lcKeyboardClient).nospace() << "deactivateHostKey" << " : deactivated host key";
}

bool KeyboardClient::isHostKeyActive() const
{
    return m_hostKeyStateMachine->state() == HostKeyStateMachine::Active;
}

// The token belongs to the host-key listener and must go back to the host-key methods;
// unregisterShortcut searches a different listener.
quint64 KeyboardClient::registerHostKeyCombination(QKeyCombination combination, std::function<void()> callback)
{
    return m_hostCombinationListener->registerListener(combination, std::move(callback));
}

void KeyboardClient::updateHostKeyCombination(quint64 token, QKeyCombination combination)
{
    m_hostCombinationListener->updateKeyCombinationForRegistration(token, combination);
}

// Returns how many registrations were removed, 0 for an unknown token.
int KeyboardClient::unregisterHostKeyCombination(quint64 token)
{
    return m_hostCombinationListener->unregisterListener(token);
}

quint64 KeyboardClient::registerShortcut(QKeyCombination combination, std::function<void()> callback)
{
    return m_captureListener->registerListener(combination, std::move(callback));
}

int KeyboardClient::unregisterShortcut(quint64 token)
{
    return m_captureListener->unregisterListener(token);
}

// The listeners are cleared along with the client: a modifier whose release never arrived would
// otherwise keep their combinations from firing.
void KeyboardClient::resetKeyState()
{
    m_translationClient->ResetKeyState();
    m_captureListener->resetModifiers();
    m_hostCombinationListener->resetModifiers();
}
