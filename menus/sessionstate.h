#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

// The display state of a session entry in the menus. Distinct from the state that the page
// reports on the front-end channel, which the main window maps onto this one.
enum class SessionState : int
{
    Reconnecting = 0,
    Idle = 1,
    CreatingSession = 2,
    InSession = 3,
    RemoteControl = 4,
    RemoteView = 5,
    SessionMoved = 6,
    SessionTransferred = 7,
    WrapUpSession = 8,
    SessionEnded = 9,
    SessionReport = 10,
    AgentShare = 11,
    None = 12,
};

// Translated display text; empty for None and for values outside the enumeration.
QString sessionStateText(SessionState state);
// Writes nothing for values outside the enumeration.
QDebug operator<<(QDebug debug, SessionState state);

Q_DECLARE_METATYPE(SessionState)
