/*
 * Turns native key downs and ups into states of the host key and emits signals at each change.
 * keyDown and keyUp keep the set of held keys and choose the next state from it, while setState
 * alone writes the state. setHostKeys has to supply keys first, since events are ignored while
 * Disabled. Key events cannot leave Active; that takes deactivate, disable or setHostKeys.
 */
#include "keyboard/hostkeystatemachine.h"

#include <QDebug>

Q_LOGGING_CATEGORY(lcHostKeyStateMachine, "HostKeyStateMachine")

HostKeyStateMachine::HostKeyStateMachine(QObject* parent)
    : QObject(parent)
{
    connect(this, &HostKeyStateMachine::stateChanged, this, [](State state) {
        qCDebug(lcHostKeyStateMachine).nospace() << "state changed to " << hostKeyStateName(state);
    });
}

QString HostKeyStateMachine::hostKeyStateName(State state)
{
    switch (state) {
    case Disabled:
        return QStringLiteral("Disabled");
    case NotActive:
        return QStringLiteral("NotActive");
    case BeginPressed:
        return QStringLiteral("BeginPressed");
    case Pressed:
        return QStringLiteral("Pressed");
    case ComboPressed:
        return QStringLiteral("ComboPressed");
    case Active:
        return QStringLiteral("Active");
    }
    return QStringLiteral("Unknown");
}

void HostKeyStateMachine::setHostKeys(QList<int> keys)
{
    m_hostKeys = std::move(keys);
    // Replacing the keys while NotActive emits nothing, because setState ignores an equal state.
    setState(m_hostKeys.isEmpty() ? Disabled : NotActive);
}

void HostKeyStateMachine::disable()
{
    if (m_state == Disabled)
        return;
    // The fields are cleared before setState, because directly connected slots run inside it and
    // would otherwise see old keys.
    clearPressed();
    m_counter = 0;
    m_blocked = false;
    m_hostKeys.clear();
    setState(Disabled);
}

void HostKeyStateMachine::deactivate()
{
    if (m_state == Disabled)
        return;
    clearPressed();
    m_counter = 0;
    m_blocked = false;
    setState(NotActive);
}

void HostKeyStateMachine::onNativeKey(ulong virtualKey, bool down)
{
    if (m_state == Disabled)
        return;
    if (down)
        keyDown(static_cast<int>(virtualKey));
    else
        keyUp(static_cast<int>(virtualKey));
}

void HostKeyStateMachine::keyDown(int key)
{
    if (!m_pressed)
        m_pressed = std::make_unique<QSet<int>>();
    m_pressed->insert(key);
    // While blocked, keys are still recorded but change no state; keyUp lifts the block once no
    // host key is held.
    if (m_blocked)
        return;
    switch (m_state) {
    case NotActive:
    case BeginPressed:
        // With host key 163, pressing 65 first sets the block, so a following 163 is only recorded
        // and does not start the host key.
        if (!allPressedAreHostKeys()) {
            m_blocked = true;
            return;
        }
        // A chord completes when all its keys are held: an auto-repeated first key does not count
        // as a second one.
        m_counter = hostKeysHeld();
        // For a chord of two keys the first press gives 1 of 2 and BeginPressed, the second 2 of 2
        // and Pressed.
        if (m_counter >= m_hostKeys.size())
            setState(Pressed);
        else
            setState(BeginPressed);
        break;
    case Pressed:
        if (!isHostKey(key))
            setState(ComboPressed);
        break;
    case Disabled:
    case ComboPressed:
    case Active:
        break;
    }
}

void HostKeyStateMachine::keyUp(int key)
{
    if (m_pressed)
        m_pressed->remove(key);
    if (m_state == Disabled)
        return;
    // The released key is already out of the set, so this looks at what is still held. Other keys
    // may remain down and would block the next press again.
    if (m_blocked && noPressedIsHostKey()) {
        m_blocked = false;
        m_counter = 0;
    }
    const bool pressedEmpty = !m_pressed || m_pressed->isEmpty();
    switch (m_state) {
    case NotActive:
        if (isHostKey(key) && noPressedIsHostKey()) {
            m_counter = 0;
            m_blocked = false;
        }
        break;
    case BeginPressed:
        if (pressedEmpty) {
            setState(NotActive);
            m_counter = 0;
            m_blocked = false;
        }
        break;
    case Pressed:
        // A chord becomes Active when its last host key goes up; releasing the first of two leaves
        // it Pressed.
        if (isHostKey(key) && noPressedIsHostKey()) {
            setState(Active);
            m_counter = 0;
        }
        break;
    case ComboPressed:
        // Waits for every key to go up, in whatever order, so releasing the host key after a
        // combination does not lead to Active.
        if (pressedEmpty) {
            m_blocked = false;
            m_counter = 0;
            setState(NotActive);
        }
        break;
    case Disabled:
    case Active:
        break;
    }
}

void HostKeyStateMachine::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signals, so a slot that calls state() reads the new value. The general
    // signal comes before the specific one.
    m_state = state;
    emit stateChanged(state);
    switch (state) {
    case Disabled:
    case NotActive:
        // Moving from Disabled to NotActive also emits deactivated, so a listener may get it
        // without an earlier activated.
        emit deactivated();
        break;
    case BeginPressed:
        emit beginPressed();
        break;
    case Pressed:
        emit pressed();
        break;
    case ComboPressed:
        emit hostComboStarted();
        break;
    case Active:
        emit activated();
        break;
    }
}

bool HostKeyStateMachine::allPressedAreHostKeys() const
{
    if (!m_pressed)
        return true;
    for (int key : *m_pressed) {
        if (!isHostKey(key))
            return false;
    }
    return true;
}

bool HostKeyStateMachine::noPressedIsHostKey() const
{
    if (!m_pressed)
        return true;
    for (int key : *m_pressed) {
        if (isHostKey(key))
            return false;
    }
    return true;
}

int HostKeyStateMachine::hostKeysHeld() const
{
    int held = 0;
    for (int key : m_hostKeys) {
        if (m_pressed && m_pressed->contains(key))
            ++held;
    }
    return held;
}

void HostKeyStateMachine::clearPressed()
{
    m_pressed.reset();
}
