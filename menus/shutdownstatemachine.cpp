/*
 * Walks the shut-down from Idle through an optional confirmation and the closing of sessions to
 * Finished, with a wait for an update in between when asked for. Each operation checks the current
 * state first, then changes it and signals the next piece of work. A single-shot timer limits the
 * session phase, so sessions that never report back cannot hold the shut-down there.
 */
#include "menus/shutdownstatemachine.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShutdown, "ShutdownStateMachine")

namespace {
const char* stateName(ShutdownStateMachine::State state)
{
    switch (state) {
    case ShutdownStateMachine::Idle: return "Idle";
    case ShutdownStateMachine::WaitingForConfirmation: return "WaitingForConfirmation";
    case ShutdownStateMachine::WaitingForSessionsToClose: return "WaitingForSessionsToClose";
    case ShutdownStateMachine::WaitingForUpdateToFinish: return "WaitingForUpdateToFinish";
    case ShutdownStateMachine::Finished: return "Finished";
    }
    return nullptr;
}
} // namespace

ShutdownStateMachine::ShutdownStateMachine(QObject* parent)
    : QObject(parent)
    , m_closeTimer(this)
{
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &ShutdownStateMachine::onCloseTimerTimedOut);
}

ShutdownStateMachine::~ShutdownStateMachine() = default;

// A mismatch is logged with the operation's name and changes nothing, so callers can simply return
// false.
bool ShutdownStateMachine::inState(State expected, const char* operation) const
{
    if (m_state == expected)
        return true;
    qCWarning(lcShutdown).nospace() << operation << ": not in " << expected << " state, state=" << m_state;
    return false;
}

bool ShutdownStateMachine::begin(const Config& config)
{
    qCDebug(lcShutdown).nospace() << "begin: config.withoutConfirmation=" << config.withoutConfirmation
                                  << ", config.sessionCloseTimeoutMs=" << config.sessionCloseTimeoutMs
                                  << ", config.waitForUpdate=" << config.waitForUpdate;
    // A second begin during the update wait cuts that wait short and finishes at once, without
    // updateFinished().
    if (m_state == WaitingForUpdateToFinish) {
        m_waitForUpdate = config.waitForUpdate;
        finish();
        return true;
    }
    // A refused begin must not change what the running shut-down does at its time-out.
    if (!inState(Idle, "begin"))
        return false;
    m_waitForUpdate = config.waitForUpdate;
    // Only sets the length; the timer starts with the session phase, so time spent on the
    // confirmation does not count.
    m_closeTimer.setInterval(config.sessionCloseTimeoutMs);
    if (config.withoutConfirmation) {
        // State and timer are set before the signal, so a slot that calls sessionsClosed()
        // straight away is accepted.
        m_state = WaitingForSessionsToClose;
        m_closeTimer.start();
        emit sessionCloseRequired();
    } else {
        m_state = WaitingForConfirmation;
        emit closeConfirmationRequired();
    }
    return true;
}

bool ShutdownStateMachine::confirmClose()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::confirmClose";
    if (!inState(WaitingForConfirmation, "confirmClose"))
        return false;
    m_state = WaitingForSessionsToClose;
    m_closeTimer.start();
    emit sessionCloseRequired();
    return true;
}

bool ShutdownStateMachine::rejectClose()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::rejectClose";
    if (!inState(WaitingForConfirmation, "rejectClose"))
        return false;
    // Returns to Idle, from which a later begin is accepted again.
    reset();
    return true;
}

bool ShutdownStateMachine::sessionsClosed()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::sessionsClosed";
    if (!inState(WaitingForSessionsToClose, "sessionsClosed"))
        return false;
    // The update setting is not consulted here, only at the time-out. A caller that wants the wait
    // calls waitForUpdate() while the sessions are still closing.
    finish();
    return true;
}

bool ShutdownStateMachine::updateFinished()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::updateFinished";
    if (!inState(WaitingForUpdateToFinish, "updateFinished"))
        return false;
    finish();
    return true;
}

bool ShutdownStateMachine::waitForUpdate()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::waitForUpdate";
    if (!inState(WaitingForSessionsToClose, "waitForUpdate"))
        return false;
    m_state = WaitingForUpdateToFinish;
    // Without the timer the update wait has no time limit and lasts until updateFinished() or
    // another begin.
    m_closeTimer.stop();
    return true;
}

void ShutdownStateMachine::onCloseTimerTimedOut()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::onCloseTimerTimedOut";
    // Listeners hear of the time-out before the machine moves on to the update wait or to
    // Finished.
    emit closeTimerTimedOut();
    if (m_waitForUpdate)
        waitForUpdate();
    else
        finish();
}

void ShutdownStateMachine::finish()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::finish";
    // No operation leads out of this state, so a finished machine refuses any further begin.
    m_state = Finished;
    m_closeTimer.stop();
    emit finished();
}

void ShutdownStateMachine::reset()
{
    qCDebug(lcShutdown) << "ShutdownStateMachine::reset";
    m_state = Idle;
    m_closeTimer.stop();
}

QDebug operator<<(QDebug debug, ShutdownStateMachine::State state)
{
    if (const char* name = stateName(state)) {
        QDebugStateSaver saver(debug);
        debug.noquote().nospace() << name;
    }
    return debug;
}
