#pragma once

#include "menus/sessionstate.h"
#include "menus/sessiontitle.h"

#include <QDebug>
#include <QMetaType>
#include <QObject>
#include <QString>

// The list of support sessions that a menu shows, one entry per session, keyed by the main
// window's numeric session id. Operations on unknown ids are ignored.
class ISessionMenuController
{
public:
    enum NameDecorationPolicy : int
    {
        Decorated = 0,
        NonDecorated = 1,
    };

    virtual ~ISessionMenuController() = default;

    virtual void addSession(int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration) = 0;
    // Goes before the first entry whose order is greater: equal orders keep the order of adding.
    virtual void addSession(
        int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
        = 0;
    virtual void removeSession(int id) = 0;
    virtual void renameSession(int id, SessionTitle title) = 0;
    virtual void renameSession(int id, const QString& name) = 0;
    virtual void changeSessionState(int id, SessionState state) = 0;
    virtual void setSessionActive(int id) = 0;
    virtual void deactivateSessions() = 0;
    virtual void clearSessions() = 0;
    virtual bool hasSession(int id) const = 0;

    // Supplied as a real Qt signal by the implementing Qt object.
    virtual void sessionTriggered(int id) = 0;
};

Q_DECLARE_INTERFACE(ISessionMenuController, "halvard.ISessionMenuController")

// "Decorated", "NonDecorated", or empty for other values.
QString nameDecorationDebug(ISessionMenuController::NameDecorationPolicy decoration);
QDebug operator<<(QDebug debug, ISessionMenuController::NameDecorationPolicy decoration);

Q_DECLARE_METATYPE(ISessionMenuController::NameDecorationPolicy)
