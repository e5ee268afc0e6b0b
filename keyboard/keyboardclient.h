#pragma once

#include <QKeyCombination>
#include <QLoggingCategory>
#include <QObject>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcKeyboardClient)

class HostKeyStateMachine;
class IJQVKbClient;
class KeyCombinationListener;
class KeyboardPacketHandler;
namespace Platform {
struct HookEntry;
struct KeyboardHookRecord;
}

// Captures the keyboard and the mouse's side buttons while a remote-control area has the focus:
// runs the host key, routes host-key combinations and capture shortcuts to their listeners and
// turns every other key into keyboard packets, swallowing it locally (lock and modifier keys
// excepted, so that the local state stays true).
class KeyboardClient : public QObject
{
    Q_OBJECT
public:
    explicit KeyboardClient(QObject* parent = nullptr);
    ~KeyboardClient() override;

    void loadKeyboardHook(bool unicode);
    void unloadKeyboardHook();
    bool isKeyboardHookLoaded() const { return m_capturing; }

    void setHostKey(const QString& name);
    void disableHostKey();
    void deactivateHostKey();
    bool isHostKeyActive() const;

    quint64 registerHostKeyCombination(QKeyCombination combination, std::function<void()> callback);
    void updateHostKeyCombination(quint64 token, QKeyCombination combination);
    int unregisterHostKeyCombination(quint64 token);
    quint64 registerShortcut(QKeyCombination combination, std::function<void()> callback);
    int unregisterShortcut(quint64 token);

    void resetKeyState();

signals:
    void virtualKeyEvent(int keyAction, int key, int character, int modifiers);
    void hostKeyActivated(bool active);

private:
    static intptr_t keyboardHookProc(int code, uintptr_t wParam, intptr_t lParam);
    static intptr_t mouseHookProc(int code, uintptr_t wParam, intptr_t lParam);
    void installHooks();
    bool hostKeyStep(const Platform::KeyboardHookRecord& event, bool down);
    bool capturedKey(int code, const Platform::KeyboardHookRecord& event, uintptr_t message);
    void replayHeldModifiers();

    struct Hooks
    {
        Platform::HookEntry* keyboard = nullptr;
        Platform::HookEntry* mouse = nullptr;
    };
    std::unique_ptr<Hooks> m_hooks;
    std::unique_ptr<KeyboardPacketHandler> m_packetHandler;
    std::unique_ptr<IJQVKbClient> m_translationClient;
    bool m_capturing = false;
    bool m_leftWindowsMark = false;
    bool m_rightWindowsMark = false;
    KeyCombinationListener* m_captureListener;
    KeyCombinationListener* m_hostCombinationListener;
    HostKeyStateMachine* m_hostKeyStateMachine;
    QMetaObject::Connection m_hostKeyConnection;
};
