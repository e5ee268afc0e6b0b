// The main window between keyboard capture and the console page: forwarding captured keys, the
// capture decision, the host key and its combinations, the paste shortcut and the session tools.
#include "mainwindow/mainwindow.h"

#include "channel/frontendchannel.h"
#include "core/appsettings.h"
#include "core/logattributes.h"
#include "keyboard/keyboardclient.h"
#include "keyboard/keycodenames.h"
#include "menus/menucontrollerhub.h"
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/customwindowchrome.h"
#include "widgets/windowsizer.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QWebEngineLoadingInfo>
#include <QWindow>

namespace {

// Masks within m_shortcutModifierBits, which sendMoveModeShortcut keeps up to date. They must not
// overlap: with both keys held the field is 0x14, and releasing Ctrl leaves 0x10.
constexpr quint8 LeftCtrlBit = 0x04;
constexpr quint8 LeftShiftBit = 0x10;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Shared by the main window and the popped-out session windows, so both meet the same condition
// before they may capture keys. The window is dereferenced unchecked and must not be null.
bool isActiveVisibleAndNotMinimized(const QWidget* window)
{
    return window->isActiveWindow() && window->isVisible() && !window->isMinimized();
}

} // namespace

// Has to run before registerConsoleKeyboardShortcuts, which finds its handlers in the map filled
// here; with an empty map every combination would be refused with a warning.
void MainWindow::setupKeyboardForwarding()
{
    // Each key must equal the key of the matching setting in hostKeyCombinationSettings, because
    // registerHostKeyCombination looks the handler up by that text.
    m_hostKeyCombinationHandlers = {
        { QStringLiteral("HostKeySettings/SnapShot"), &MainWindow::handleSnapshot },
        { QStringLiteral("HostKeySettings/ChatWindowToggle"), &MainWindow::handleChatWindowToggle },
        { QStringLiteral("HostKeySettings/FullScreenToggle"), &MainWindow::handleFullScreenToggle },
        { QStringLiteral("HostKeySettings/CtrlAltDel"), &MainWindow::handleCtrlAltDel },
        { QStringLiteral("HostKeySettings/EndSessionPopup"), &MainWindow::handleEndSessionPopup },
        { QStringLiteral("HostKeySettings/QualityIndicator"), &MainWindow::handleQualityIndicator },
    };
    if (!m_keyboardClient)
        return;
    // Captured keys arrive here one packet at a time, and onVirtualKeyEvent decides where each
    // goes.
    connect(m_keyboardClient, &KeyboardClient::virtualKeyEvent, this, &MainWindow::onVirtualKeyEvent);
    // The direct connection runs the handler inside the emit, so the remote focus has ended and
    // the hook decision is made before the client carries on.
    connect(m_keyboardClient, &KeyboardClient::hostKeyActivated, m_keyboardClient,
        [this](bool active) { onHostKeyActivated(active); }, Qt::DirectConnection);
}

void MainWindow::connectKeyboardToChannelApi(FrontendChannelApiV2* api)
{
    // Direct connections again: the focus flag and the hook change before the emitting call
    // returns, not on a later pass of the event loop.
    connect(api, &FrontendChannelApiV2::sessionRcAreaFocusChanged, this, &MainWindow::onSessionRcAreaFocusChanged,
        Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::moveModeChanged, this, &MainWindow::onMoveModeChanged, Qt::DirectConnection);
    connect(api, &FrontendChannelApiV2::loggedOut, this, [this] { endRemoteFocus("signed out"); },
        Qt::DirectConnection);
}

// A page that loads anew, fails to load or loses its render process never reports the focus lost.
void MainWindow::connectKeyboardToConsoleView(WebZeruvevView* view)
{
    connect(view, &QWebEngineView::loadStarted, this, [this] { endRemoteFocus("page load started"); });
    // The signal also reports loads that start, stop or succeed, so the status is checked and only
    // a failure ends the focus here. The connection belongs to the page the view holds at the time
    // of this call.
    connect(view->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            endRemoteFocus("page load failed");
    });
    connect(view, &QWebEngineView::renderProcessTerminated, this, [this] { endRemoteFocus("render process ended"); });
}

// Common exit for every event that takes the keyboard from the remote side without a focus report
// from the page. The early return makes overlapping triggers harmless: after a page load has
// started, its failure finds the flag already false and does nothing.
void MainWindow::endRemoteFocus(const char* reason)
{
    if (!m_inSessionRcAreaFocused)
        return;
    qCDebug(lcMainWindow) << "remote-control area focus ended:" << reason;
    // The flag is cleared before updateKeyboardHook, which reads it; in the opposite order the
    // hook would stay loaded.
    m_inSessionRcAreaFocused = false;
    releasePressedKeys();
    updateKeyboardHook();
}

// In move mode a key becomes a shortcut for the page and never reaches the remote session, so it
// is not recorded either. Otherwise it is recorded and sent as a native key event. Without a
// channel it is dropped unrecorded, since the remote side never saw it and needs no release.
void MainWindow::onVirtualKeyEvent(int keyAction, int key, int character, int modifiers)
{
    if (m_moveModeOn) {
        sendMoveModeShortcut(keyAction, key);
        return;
    }
    FrontendChannelApiV2* api = channelApi();
    if (!api)
        return;
    recordKeyPacket(CJQVKbPacket { keyAction, key, character, modifiers });
    api->sendNativeKeyEvent(keyAction, key, character, modifiers);
}

// An auto-repeated packet is sent every time but recorded once; when full, the oldest entry goes.
void MainWindow::recordKeyPacket(const CJQVKbPacket& packet)
{
    KeyPacketRing& ring = m_recentKeyPackets;
    // Looks through the live entries only, from the oldest at head onwards, wrapping at the end of
    // the array. A packet found again keeps its old place in the order.
    for (int i = 0; i < ring.count; ++i) {
        if (ring.entries[(ring.head + i) % KeyPacketRing::capacity] == packet)
            return;
    }
    // The tail is the next slot to write. When the ring is full it coincides with head, so this
    // write replaces the oldest entry.
    ring.entries[ring.tail] = packet;
    ring.tail = (ring.tail + 1) % KeyPacketRing::capacity;
    // Once full, head moves along with tail. With a capacity of 4, for example, and head and tail
    // both at 0, the write goes to slot 0, both move to 1 and the count stays 4.
    if (ring.count < KeyPacketRing::capacity)
        ++ring.count;
    else
        ring.head = ring.tail;
}

// Translates the key code into a name through the table of the current layout, updates the left
// Ctrl and Shift state, then passes the key on as a shortcut. A code the table does not know is
// dropped without a trace.
void MainWindow::sendMoveModeShortcut(int keyAction, int key)
{
    // Without settings the local layout is assumed, the same fallback updateKeyboardHook uses when
    // it loads the hook.
    const bool useRemoteLayout = m_appSettings && m_appSettings->useRemoteKeyboardLayout.value();
    const KeyCodeNameMap& names = keyCodeNameTable(useRemoteLayout);
    const auto it = names.constFind(key);
    if (it == names.constEnd())
        return;
    const QString name = it.value();
    const bool down = isKeyDownAction(keyAction);
    // Sets or clears one bit and leaves the other alone. The cast is there because ~ widens the
    // quint8 to int.
    const auto track = [this, down](quint8 bit) {
        if (down)
            m_shortcutModifierBits |= bit;
        else
            m_shortcutModifierBits &= static_cast<quint8>(~bit);
    };
    if (name == QLatin1String("CtrlLeft"))
        track(LeftCtrlBit);
    else if (name == QLatin1String("ShiftLeft"))
        track(LeftShiftBit);
    // The bits are already updated at this point, so pressing the left Shift key reports Shift as
    // held, and releasing it reports Shift as up.
    if (FrontendChannelApiV2* api = channelApi())
        api->triggerShortcutAction(keyCodeEventType(name, down), m_shortcutModifierBits & LeftShiftBit,
            m_shortcutModifierBits & LeftCtrlBit, normalizeKeyCodeName(name));
}

// Empties the ring from the oldest entry and sends a release for each recorded key-down, so that
// no key stays held on the remote side once capture stops. Recorded key-ups are dropped without
// sending. The ring is emptied even without a channel, which keeps old packets from being replayed
// into a later one.
void MainWindow::releasePressedKeys()
{
    KeyPacketRing& ring = m_recentKeyPackets;
    FrontendChannelApiV2* api = channelApi();
    for (; ring.count > 0; --ring.count) {
        const CJQVKbPacket& packet = ring.entries[ring.head];
        ring.head = (ring.head + 1) % KeyPacketRing::capacity;
        // Clearing the lowest bit turns the recorded down action into the action sent as its
        // release: a value of 3 would go out as 2. Key, character and modifiers are repeated as
        // recorded.
        if (api && isKeyDownAction(packet.keyAction))
            api->sendNativeKeyEvent(packet.keyAction & ~1, packet.key, packet.character, packet.modifiers);
    }
    // The client's own key state is reset as well, after the releases have gone out, so the next
    // capture does not start from keys held earlier.
    if (m_keyboardClient)
        m_keyboardClient->resetKeyState();
}

// True only for a web window that carries a popped-out session, while the page reports the
// remote-control area focused and that window is in front. Other kinds of window fail the cast and
// count as having no session. The window must not be null.
bool MainWindow::isPopOutSessionWindowFocused(QWidget* window) const
{
    const auto* webWindow = qobject_cast<const WebWindow*>(window);
    const std::optional<QString> sessionId = webWindow ? webWindow->popOutSessionId() : std::nullopt;
    qCDebug(lcMainWindow).nospace().noquote()
        << "Checking window: popOutSessionInfo=" << sessionId.value_or(QStringLiteral("no value"))
        << ", inSessionRcAreaFocused=" << boolText(m_inSessionRcAreaFocused)
        << ", isActiveWindow=" << boolText(window->isActiveWindow())
        << ", isVisible=" << boolText(window->isVisible()) << ", isMinimized=" << boolText(window->isMinimized());
    return sessionId && m_inSessionRcAreaFocused && isActiveVisibleAndNotMinimized(window);
}

// The single place that loads or unloads the keyboard hook, working the decision out afresh from
// the current state. Callers therefore set m_inSessionRcAreaFocused first and then call this;
// extra calls do not load or unload twice.
void MainWindow::updateKeyboardHook()
{
    if (m_zeruvev)
        qCDebug(lcMainWindow).nospace().noquote()
            << "updateKeyboardHook activeZeruvev=" << m_zeruvev->id
            << ", supportAppActive=" << boolText(m_zeruvev->supportAppActive)
            << ", inSessionRcAreaFocused=" << boolText(m_inSessionRcAreaFocused)
            << ", isActiveWindow=" << boolText(isActiveWindow()) << ", isVisible=" << boolText(isVisible())
            << ", isMinimized=" << boolText(isMinimized());
    // The main window qualifies only with a console whose support app is active. The pop-out check
    // below does not ask for that, but both need the remote-control area focused.
    bool wanted = m_zeruvev && m_zeruvev->supportAppActive && m_inSessionRcAreaFocused
        && isActiveVisibleAndNotMinimized(this);
    if (!wanted) {
        for (QWidget* window : m_webWindowRegistry->windows()) {
            if (isPopOutSessionWindowFocused(window)) {
                wanted = true;
                break;
            }
        }
    }
    // The client is asked whether the hook is loaded instead of a copy being kept here, so only a
    // real change of state leads to a load or unload.
    if (m_keyboardClient) {
        const bool loaded = m_keyboardClient->isKeyboardHookLoaded();
        if (wanted && !loaded) {
            // The argument is the opposite of the remote-layout setting, and true when there are
            // no settings. It is read only when the hook is loaded, so a changed setting does not
            // affect a hook that is already in place.
            m_keyboardClient->loadKeyboardHook(!(m_appSettings && m_appSettings->useRemoteKeyboardLayout.value()));
        } else if (!wanted && loaded) {
            m_keyboardClient->unloadKeyboardHook();
        }
    }
    // A second pass, independent of the hook: when a popped-out session has the focus, the page is
    // told to make that session its current one.
    for (QWidget* window : m_webWindowRegistry->windows()) {
        const auto* webWindow = qobject_cast<const WebWindow*>(window);
        if (!webWindow || !isPopOutSessionWindowFocused(window))
            continue;
        // The optional holds a value here, because isPopOutSessionWindowFocused returns true only
        // for a window with a session id.
        const QString sessionId = *webWindow->popOutSessionId();
        if (FrontendChannelApiV2* api = channelApi())
            api->switchApp(sessionId);
        else
            qCWarning(lcMainWindow).noquote() << "Failed to activate card for popped-out session, sessionId="
                                              << sessionId;
    }
}

// The page's own report of where the focus is. Unlike endRemoteFocus it has no early return, so a
// repeated loss runs through again; the ring is then already empty and no release is sent twice.
void MainWindow::onSessionRcAreaFocusChanged(const QString& sessionId, bool focused)
{
    qCDebug(lcMainWindow).nospace().noquote()
        << "RC area focus changed: focused=" << boolText(focused) << ", sessionId=" << Logging::outsideText(sessionId);
    m_inSessionRcAreaFocused = focused;
    if (focused) {
        // A host key still active when the remote area gains focus is switched off, so that the
        // keys that follow are not taken as host-key combinations.
        if (m_keyboardClient && m_keyboardClient->isHostKeyActive())
            m_keyboardClient->deactivateHostKey();
    } else {
        releasePressedKeys();
    }
    updateKeyboardHook();
}

void MainWindow::onMoveModeChanged(const QString& app, bool switchedOn)
{
    qCDebug(lcMainWindow).nospace().noquote()
        << "move mode changed: app=" << Logging::outsideText(app) << ", switchedOn=" << boolText(switchedOn);
    // The hook is left as it is; the flag only decides which way onVirtualKeyEvent sends the next
    // key.
    m_moveModeOn = switchedOn;
}

// The page then reports its remote-control area unfocused; a page that cannot (an error page, a
// page without a focused widget) must not keep the keyboard, so the capture ends here already.
void MainWindow::onHostKeyActivated(bool active)
{
    // Letting go of the host key does not give the keyboard back. Capture resumes when the page
    // reports its remote-control area focused again and the window conditions hold.
    if (!active)
        return;
    qCDebug(lcMainWindow) << "Host key pressed, clearing focus";
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    endRemoteFocus("host key");
}

// Called when the console is created: the paste shortcut and every host-key combination with its
// current sequence, so that the default combinations work before the user edits any of them.
void MainWindow::registerConsoleKeyboardShortcuts()
{
    if (!m_keyboardClient || !m_zeruvev || !m_zeruvev->frontendChannel)
        return;
    // The callbacks below are held by the keyboard client and may run after the channel or the
    // client is gone, so they hold guarded pointers and check them.
    const QPointer<FrontendChannel> channel = m_zeruvev->frontendChannel.get();
    const QPointer<KeyboardClient> client = m_keyboardClient;
    const quint64 pasteToken
        = m_keyboardClient->registerShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_V), [channel] {
              if (channel)
                  channel->apiV2()->triggerPasteClipboardContentsToLockScreen();
          });
    // The paste token is kept nowhere but in this connection, which ties the shortcut's life to
    // the channel that it pastes through.
    connect(channel, &QObject::destroyed, m_keyboardClient, [client, pasteToken] {
        if (client)
            client->unregisterShortcut(pasteToken);
    });
    // Without settings there are no sequences to read, so only the paste shortcut is registered.
    if (!m_appSettings)
        return;
    for (const Setting<QKeySequence>* setting : hostKeyCombinationSettings())
        registerHostKeyCombination(setting->key, setting->value());
}

// Points into m_appSettings without checking it, so the caller must have done so, and the pointers
// are good only as long as the settings object lives.
std::array<const Setting<QKeySequence>*, 6> MainWindow::hostKeyCombinationSettings() const
{
    return { &m_appSettings->chatWindowToggle, &m_appSettings->fullScreenToggle, &m_appSettings->snapShot,
        &m_appSettings->ctrlAltDel, &m_appSettings->endSessionPopup, &m_appSettings->qualityIndicator };
}

// Binds the handler stored under this key to the sequence and remembers the token, which later
// updates and removals need. An empty sequence or an unknown key is logged and leaves everything
// as it was.
void MainWindow::registerHostKeyCombination(const QString& key, const QKeySequence& sequence)
{
    if (!m_zeruvev || !m_zeruvev->frontendChannel || !m_keyboardClient)
        return;
    if (sequence.isEmpty()) {
        qCWarning(lcMainWindow).nospace().noquote()
            << "registerHostKeyCombination" << ": empty key sequence for " << key;
        return;
    }
    const auto handler = m_hostKeyCombinationHandlers.constFind(key);
    if (handler == m_hostKeyCombinationHandlers.constEnd()) {
        qCWarning(lcMainWindow).nospace().noquote()
            << "registerHostKeyCombination" << ": no handler found for " << key;
        return;
    }
    // Only the first chord of a sequence counts.
    const QKeyCombination combination = sequence[0];
    // A second registration under one key would leave a listener that nothing can remove.
    if (const auto existing = m_hostKeyCombinationTokens.constFind(key);
        existing != m_hostKeyCombinationTokens.constEnd()) {
        m_keyboardClient->updateHostKeyCombination(existing.value(), combination);
        return;
    }
    const QPointer<MainWindow> window = this;
    // The member pointer is copied out of the map, so the callback does not depend on an iterator
    // that a later change to the map could invalidate.
    const HostKeyCombinationHandler member = handler.value();
    const quint64 token = m_keyboardClient->registerHostKeyCombination(combination, [window, member] {
        if (window)
            (window->*member)();
    });
    m_hostKeyCombinationTokens.insert(key, token);
    const QPointer<KeyboardClient> client = m_keyboardClient;
    connect(m_zeruvev->frontendChannel.get(), &QObject::destroyed, m_keyboardClient, [client, token] {
        if (client)
            client->unregisterHostKeyCombination(token);
    });
    qCDebug(lcMainWindow).nospace() << "registerHostKeyCombination"
                                    << ": registered host key combination: " << combination;
}

// Handles an edited setting in three ways: a key without a token is registered, an empty sequence
// removes the combination, and anything else changes the chord under the existing token.
void MainWindow::updateHostKeyCombination(const QString& key, const QKeySequence& sequence)
{
    qCDebug(lcMainWindow).nospace() << "updateHostKeyCombination" << ": called.";
    const auto token = m_hostKeyCombinationTokens.constFind(key);
    if (token == m_hostKeyCombinationTokens.constEnd()) {
        qCWarning(lcMainWindow).nospace().noquote()
            << "updateHostKeyCombination" << "No previous registration found for " << key;
        // This is also the way back for a combination that was cleared: clearing it removed its
        // token, so the next non-empty sequence is registered from the start.
        registerHostKeyCombination(key, sequence);
        return;
    }
    if (sequence.isEmpty()) {
        qCWarning(lcMainWindow).nospace().noquote()
            << "updateHostKeyCombination" << ": empty key sequence for " << key;
        // The call erases the map entry that the token iterator points to, so the function has to
        // return without using it again.
        unRegisterHostKeyCombination(key);
        return;
    }
    qCDebug(lcMainWindow).nospace() << "updateHostKeyCombination"
                                    << ": updating host key combination in keyboard client...";
    if (m_keyboardClient)
        m_keyboardClient->updateHostKeyCombination(token.value(), sequence[0]);
}

void MainWindow::unRegisterHostKeyCombination(const QString& key)
{
    const auto token = m_hostKeyCombinationTokens.constFind(key);
    if (token == m_hostKeyCombinationTokens.constEnd()) {
        qCWarning(lcMainWindow).nospace().noquote()
            << "unRegisterHostKeyCombination" << "No registration found for " << key;
        return;
    }
    // Copied before the erase, which invalidates the iterator. The entry goes even when there is
    // no client left to tell.
    const quint64 value = token.value();
    m_hostKeyCombinationTokens.erase(token);
    if (m_keyboardClient)
        m_keyboardClient->unregisterHostKeyCombination(value);
}

// Asks the page to select the chat panel of the current session. No open or closed state is kept
// here.
void MainWindow::handleChatWindowToggle()
{
    qCDebug(lcMainWindow).nospace() << "handleChatWindowToggle" << ": called.";
    if (!m_zeruvev) {
        qCWarning(lcMainWindow).nospace() << "handleChatWindowToggle" << ": No console available";
        return;
    }
    if (FrontendChannelApiV2* api = channelApi())
        api->triggerSelectPanel(m_zeruvev->sessionId(), FrontendChannelApiV2::SelectPanel::Chat);
}

void MainWindow::handleFullScreenToggle()
{
    qCDebug(lcMainWindow).nospace() << "handleFullScreenToggle" << ": called.";
    // Asks the window for its actual state, so the toggle still goes the right way after full
    // screen was left by other means.
    if (isFullScreen())
        exitFullScreen();
    else
        enterFullScreen();
}

// Needs both a console and a connected channel; if either is missing the request is only logged,
// with no notice to the user.
void MainWindow::handleSnapshot()
{
    qCDebug(lcMainWindow).nospace() << "handleSnapshot" << ": called.";
    if (!m_zeruvev) {
        qCWarning(lcMainWindow).nospace() << "handleSnapshot" << ": No console available";
        return;
    }
    FrontendChannelApiV2* api = channelApi();
    if (!api) {
        qCWarning(lcMainWindow).nospace() << "handleSnapshot"
                                          << ": No frontend channel available, frontEndChannel ptr: " << nullptr;
        return;
    }
    qCDebug(lcMainWindow).nospace() << "handleSnapshot" << ": Creating snapshot for console" << m_zeruvev->id;
    api->triggerSessionAction(m_zeruvev->sessionId(), FrontendChannelApiV2::SessionAction::CreateSnapshot);
}

void MainWindow::handleCtrlAltDel()
{
    qCDebug(lcMainWindow).nospace() << "handleCtrlAltDel" << ": called.";
}

void MainWindow::handleEndSessionPopup()
{
    qCDebug(lcMainWindow).nospace() << "handleEndSessionPopup" << ": called.";
    // Shares the menu command's path, including its checks and its notices to the user.
    endSessionInActiveZeruvev();
}

void MainWindow::handleQualityIndicator()
{
    qCDebug(lcMainWindow).nospace() << "handleQualityIndicator" << ": called.";
}

// Works out three groups of actions from the console and session state, then sets every one of
// them on or off, so nothing stays enabled from an earlier session. Without a console it returns
// early and the actions keep their last state.
void MainWindow::updateActionShortcuts()
{
    if (!m_zeruvev) {
        qDebug() << "updateActionShortcuts: no active console, returning...";
        return;
    }
    const QString& activeSessionId = m_zeruvev->sessionId();
    const bool supportAppActive = m_zeruvev->supportAppActive;
    // An empty session id stands for the support home, where there is no session to act on.
    const bool supportHomeSelected = activeSessionId.isEmpty();
    const bool forceDisable = supportHomeSelected || !supportAppActive;
    const bool shouldEnable = !forceDisable;
    qDebug().nospace().noquote() << "updateActionShortcuts:" << " activeSessionId=" << activeSessionId
                                 << ", supportAppActive=" << boolText(supportAppActive)
                                 << ", supportHomeSelected=" << boolText(supportHomeSelected)
                                 << ", forceDisable=" << boolText(forceDisable)
                                 << ", shouldEnable=" << boolText(shouldEnable)
                                 << ", shouldEnableForWrapUp=" << boolText(shouldEnable);
    bool panels = false;
    bool endSession = false;
    bool tools = false;
    if (!forceDisable) {
        using S = FrontendChannelApiV2::SessionState;
        // Finished or not yet started sessions offer nothing. With a PIN generated the session can
        // only be ended, and during wrap-up only the panels are of use. Any state not named here,
        // including one added later, enables all three groups.
        switch (m_zeruvev->sessionState(activeSessionId)) {
        case S::Idle:
        case S::Ended:
        case S::Moved:
        case S::Transferred: break;
        case S::PinGenerated: endSession = true; break;
        case S::WrapUp: panels = true; break;
        default: panels = endSession = tools = true; break;
        }
    }
    using A = IMenuActionController;
    for (A::Action action : { A::Tools_Chat, A::Tools_DeviceInfo, A::Tools_Notes })
        m_menuHub->setActionEnabled(action, panels);
    m_menuHub->setActionEnabled(A::Session_EndSession, endSession);
    for (A::Action action : { A::Tools_FileBrowser, A::View_ActualSize, A::View_ScaleToFit, A::View_ZoomIn,
             A::View_ZoomOut })
        m_menuHub->setActionEnabled(action, tools);
    // Signed in or not: a technician on an error page or a signed-out page can still ask for the home.
    m_menuHub->setActionEnabled(A::Session_SupportHome, !(supportHomeSelected && supportAppActive));
}

// Deactivation leaves m_inSessionRcAreaFocused as it was, so coming back to the window can load
// the hook again without a new focus report from the page.
void MainWindow::onWindowActivated()
{
    qCDebug(lcMainWindow) << "window activated";
    updateKeyboardHook();
}

void MainWindow::onWindowDeactivated()
{
    qCDebug(lcMainWindow) << "window deactivated";
    // Once the hook is unloaded, the release of a key still held would no longer be captured, so
    // the releases are sent first.
    releasePressedKeys();
    updateKeyboardHook();
}

// Serves two watched objects: the native window handle, where key and wheel events can be stopped,
// and the main window itself, whose state changes are only observed and still go on to the base
// class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == windowHandle()) {
        // Recorded before the capture check below, which returns early; otherwise the Ctrl state
        // would go stale while the hook is loaded.
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            m_ctrlHeldOnWindow = static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
        // The capture has seen these keys already; while the remote side has the keyboard nothing
        // here may act on them, not even a shortcut.
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride)
            && m_keyboardClient && m_keyboardClient->isKeyboardHookLoaded()) {
            // Accepting a ShortcutOverride tells Qt that the key is not to be used as a shortcut,
            // and returning true stops its delivery.
            event->accept();
            return true;
        }
        // Ctrl with the wheel would otherwise reach the web page, where it changes the zoom.
        if (type == QEvent::Wheel && m_ctrlHeldOnWindow)
            return true;
    } else if (watched == this) {
        switch (type) {
        case QEvent::WindowStateChange: {
            const Qt::WindowStates previous = static_cast<QWindowStateChangeEvent*>(event)->oldState();
            if (previous == Qt::WindowFullScreen && !(windowState() & Qt::WindowFullScreen) && m_zeruvev
                && m_zeruvev->widget)
                m_zeruvev->widget->view()->hideExitFullScreenAction();
            // A minimized window no longer meets the capture condition, so the hook is checked
            // again at once.
            if (windowState() & Qt::WindowMinimized)
                updateKeyboardHook();
            break;
        }
        // The handle exists only once the native window has been created, so showing the window is
        // the moment to attach the filter.
        case QEvent::Show:
            // The window handle sees the keys right after the capture, which filters the whole
            // application; installing again is harmless.
            if (QWindow* handle = windowHandle())
                handle->installEventFilter(this);
            break;
        // Only the hook decision is repeated here; releasing held keys is left to the deactivation
        // of the window.
        case QEvent::FocusOut: updateKeyboardHook(); break;
        case QEvent::WindowActivate: onWindowActivated(); break;
        case QEvent::WindowDeactivate: onWindowDeactivated(); break;
        default: break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Sends the request to close the session and does not wait for or learn the outcome. The checks
// run from console to session to channel, so the notice names the first thing that is missing.
void MainWindow::endSessionInActiveZeruvev()
{
    qCInfo(lcMainWindow) << "trying to end session in the active console";
    // Picked from a menu or typed blind as a host-key combination: a request that goes nowhere says why.
    const auto notEnded
        = [this](const QString& why) { showNotice(tr("Session not ended"), why, QSystemTrayIcon::Warning, 10000); };
    if (!m_zeruvev) {
        qCWarning(lcMainWindow) << "endSessionInActiveZeruvev: active console is null";
        notEnded(tr("The console is not open."));
        return;
    }
    // The console is open but shows the support home, where the session id is empty.
    if (m_zeruvev->sessionId().isEmpty()) {
        qCWarning(lcMainWindow) << "endSessionInActiveZeruvev: no active session";
        notEnded(tr("No support session is active."));
        return;
    }
    FrontendChannelApiV2* api = channelApi();
    if (!api) {
        qCWarning(lcMainWindow) << "endSessionInActiveZeruvev: the console's channel is not connected";
        notEnded(tr("The console is not connected. Please try again once it has loaded."));
        return;
    }
    api->requestSessionClose(m_zeruvev->sessionId());
}
