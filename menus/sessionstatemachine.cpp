/*
 * Moves a session from state to state as its events are reported and tells listeners about each
 * change. Some events are accepted from any state, while others depend on the current one and are
 * ignored or logged when they do not fit. Reconnecting is kept beside the state as a flag, so the
 * session resumes where it was.
 */
#include "menus/sessionstatemachine.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSessionState, "SessionStateMachine")

namespace Logic {

namespace {
const char* stateName(SessionStateMachine::State state)
{
    switch (state) {
    case SessionStateMachine::Idle: return "Idle";
    case SessionStateMachine::PinGenerated: return "PinGenerated";
    case SessionStateMachine::PickedUp: return "PickedUp";
    case SessionStateMachine::RCInitiated: return "RCInitiated";
    case SessionStateMachine::RVInitiated: return "RVInitiated";
    case SessionStateMachine::RCRunning: return "RCRunning";
    case SessionStateMachine::RVRunning: return "RVRunning";
    case SessionStateMachine::RCAgentShare: return "RCAgentShare";
    case SessionStateMachine::RVAgentShare: return "RVAgentShare";
    case SessionStateMachine::Ended: return "Ended";
    case SessionStateMachine::Moved: return "Moved";
    case SessionStateMachine::Transferred: return "Transferred";
    case SessionStateMachine::Unknown: return "Unknown";
    }
    // Reached only by a value outside the enumeration; the stream operator then writes nothing.
    return nullptr;
}
} // namespace

SessionStateMachine::SessionStateMachine(PermissionController* permissions, QObject* parent)
    : QObject(parent)
    , m_permissions(permissions)
{
    // Lets the enum be carried as an argument through queued signal connections.
    qRegisterMetaType<Logic::SessionStateMachine::State>();
}

SessionStateMachine::~SessionStateMachine() = default;

void SessionStateMachine::setState(State next)
{
    // A repeated event for the current state is silent, so it causes no second signal.
    if (next == m_state)
        return;
    // The new state is stored before the signal goes out, so a slot that calls state() already
    // sees it.
    const State previous = std::exchange(m_state, next);
    qCDebug(lcSessionState) << "changed:" << previous << "->" << next;
    emit stateChanged(next, previous);
}

void SessionStateMachine::pinGenerated()
{
    setState(PinGenerated);
}

void SessionStateMachine::pickedUp()
{
    setState(PickedUp);
}

void SessionStateMachine::rcInitiated()
{
    if (m_state == PickedUp)
        setState(RCInitiated);
}

void SessionStateMachine::rcDeclined()
{
    if (m_state == RCInitiated)
        setState(PickedUp);
}

void SessionStateMachine::rcStarted()
{
    // Without the permission the technician only sees the remote screen.
    const bool remoteControl = m_permissions && m_permissions->hasPermission(PermissionController::RemoteControl);
    // A null permission controller counts as no permission and leads to RVRunning.
    setState(remoteControl ? RCRunning : RVRunning);
}

void SessionStateMachine::rcEnded()
{
    setState(PickedUp);
}

void SessionStateMachine::rvInitiated()
{
    setState(RVInitiated);
}

void SessionStateMachine::rvStarted()
{
    // The same event means different things: after RVInitiated the view begins, but during a
    // running view or control it adds the agent's share. RCRunning thus becomes RCAgentShare, and
    // agentShareEnded leads back to RCRunning.
    switch (m_state) {
    case RVInitiated: setState(RVRunning); break;
    case RVRunning: setState(RVAgentShare); break;
    case RCRunning: setState(RCAgentShare); break;
    default:
        qCWarning(lcSessionState) << "invalid transition:" << m_state << "->"
                                  << "RvRunning";
        break;
    }
}

void SessionStateMachine::rvDeclined()
{
    setState(PickedUp);
}

void SessionStateMachine::rvEnded()
{
    setState(PickedUp);
}

void SessionStateMachine::agentShareEnded()
{
    if (m_state == RVAgentShare)
        setState(RVRunning);
    else if (m_state == RCAgentShare)
        setState(RCRunning);
}

void SessionStateMachine::sessionEnded(bool wrapUp)
{
    qCDebug(lcSessionState).nospace() << "sessionEnded: wrapUp=" << wrapUp;
    // Set before the state changes, so that isWrapUp() is already right for listeners of
    // stateChanged.
    m_wrapUp = wrapUp;
    setState(Ended);
}

void SessionStateMachine::moved()
{
    setState(Moved);
}

void SessionStateMachine::transferred()
{
    setState(Transferred);
}

void SessionStateMachine::reconnectStarted()
{
    qCDebug(lcSessionState) << "reconnect started";
    m_reconnecting = true;
    // The state itself stays, so setState would emit nothing. Sending it as both new and previous
    // makes listeners read isReconnecting() again.
    emit stateChanged(m_state, m_state);
}

void SessionStateMachine::reconnected()
{
    qCDebug(lcSessionState) << "reconnected";
    m_reconnecting = false;
    emit stateChanged(m_state, m_state);
}

QDebug operator<<(QDebug debug, SessionStateMachine::State state)
{
    if (const char* name = stateName(state)) {
        QDebugStateSaver saver(debug);
        debug.noquote().nospace() << name;
    }
    return debug;
}

} // namespace Logic
