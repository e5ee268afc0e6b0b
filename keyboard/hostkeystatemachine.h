/*
 * Declares a state machine fed through onNativeKey, whose private handlers compare the held keys
 * with the host keys and report each move by signals.
 */
#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcHostKeyStateMachine)

// Recognises the host key (one virtual key or a chord) in the stream of native key downs and ups.
class HostKeyStateMachine : public QObject
{
    Q_OBJECT
public:
    // BeginPressed means part of a chord is held, Pressed the whole of it. From there another key
    // leads to ComboPressed, and release alone to Active.
    enum State : quint8 { Disabled, NotActive, BeginPressed, Pressed, ComboPressed, Active };
    Q_ENUM(State)

    explicit HostKeyStateMachine(QObject* parent = nullptr);

    void setHostKeys(QList<int> keys);
    QList<int> hostKeys() const { return m_hostKeys; }
    State state() const { return m_state; }
    static QString hostKeyStateName(State state);

signals:
    void beginPressed();
    void pressed();
    void activated();
    void deactivated();
    void hostComboStarted();
    void stateChanged(HostKeyStateMachine::State state);

public slots:
    void disable();
    void deactivate();
    void onNativeKey(ulong virtualKey, bool down);

private:
    void keyDown(int key);
    void keyUp(int key);
    void setState(State state);
    bool isHostKey(int key) const { return m_hostKeys.contains(key); }
    bool allPressedAreHostKeys() const;
    bool noPressedIsHostKey() const;
    // The number of distinct host keys held.
    int hostKeysHeld() const;
    void clearPressed();

    State m_state = Disabled;
    QList<int> m_hostKeys;
    // Created at the first key down and dropped on reset; null counts as nothing held.
    std::unique_ptr<QSet<int>> m_pressed;
    int m_counter = 0;
    // Set when a foreign key is held before the chord is complete.
    bool m_blocked = false;
};
