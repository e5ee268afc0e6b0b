/*
 * Declares a state holder that is driven by one method per session event and watched through
 * stateChanged. The state is written only by the private setState, and the flag accessors combine
 * it with the stored flags, so a flag shows only in states where it applies.
 */
#pragma once

#include "login/permissioncontroller.h"

#include <QDebug>
#include <QObject>

namespace Logic {

// Follows one support session on the native side through fixed transitions, with a reconnecting
// and a wrap-up flag. Main thread only.
class SessionStateMachine : public QObject
{
    Q_OBJECT

public:
    enum State : int
    {
        Idle = 0,
        PinGenerated = 1,
        PickedUp = 2,
        RCInitiated = 3,
        RVInitiated = 4,
        RCRunning = 5,
        RVRunning = 6,
        RCAgentShare = 7,
        RVAgentShare = 8,
        Ended = 9,
        Moved = 10,
        Transferred = 11,
        Unknown = 12,
    };
    Q_ENUM(State)

    SessionStateMachine(PermissionController* permissions, QObject* parent = nullptr);
    ~SessionStateMachine() override;

    void agentShareEnded();
    void moved();
    void pickedUp();
    void pinGenerated();
    void rcDeclined();
    void rcEnded();
    void rcInitiated();
    void rcStarted();
    void reconnectStarted();
    void reconnected();
    void rvDeclined();
    void rvEnded();
    void rvInitiated();
    void rvStarted();
    void sessionEnded(bool wrapUp);
    void transferred();

    State state() const { return m_state; }
    // A reconnect that starts in Idle stays hidden, but shows as soon as the session leaves Idle
    // unless reconnected() came first.
    bool isReconnecting() const { return m_state != Idle && m_reconnecting; }
    bool isWrapUp() const { return m_state == Ended && m_wrapUp; }

signals:
    // The new state first, the previous one second.
    void stateChanged(Logic::SessionStateMachine::State state, Logic::SessionStateMachine::State previous);

private:
    void setState(State next);

    // Not owned: the destructor leaves it alone, so it must outlive the calls to rcStarted.
    PermissionController* m_permissions;
    State m_state = Idle;
    bool m_wrapUp = false;
    bool m_reconnecting = false;
};

QDebug operator<<(QDebug debug, SessionStateMachine::State state);

} // namespace Logic
