#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

// What a session entry is called; Custom means a name given with renameSession.
enum class SessionTitle : int
{
    Customer = 0,
    Zeruvev = 1,
    Loading = 2,
    SessionReport = 3,
    Custom = 4,
};

// Translated display text; empty for Custom and for values outside the enumeration.
QString sessionTitleText(SessionTitle title);
// Writes nothing for values outside the enumeration.
QDebug operator<<(QDebug debug, SessionTitle title);

Q_DECLARE_METATYPE(SessionTitle)
