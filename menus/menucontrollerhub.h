#pragma once

#include "menus/abstractcompoundmenucontroller.h"
#include "menus/abstractmenuactioncontroller.h"
#include "menus/abstractsessionmenucontroller.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <initializer_list>

// The one object through which the main window drives all of its menus: every call is forwarded
// to each registered live controller, and every pick is logged as a UI event with the telemetry
// scope of its menu before it is re-emitted. Owns none of the controllers.
class MenuControllerHub : public QObject, public IMenuActionController, public ISessionMenuController
{
    Q_OBJECT
    Q_INTERFACES(IMenuActionController ISessionMenuController)

public:
    explicit MenuControllerHub(QObject* parent = nullptr);
    ~MenuControllerHub() override;

    void addControllers(std::initializer_list<QPointer<AbstractCompoundMenuController>> controllers);
    void addControllers(std::initializer_list<QPointer<AbstractMenuActionController>> controllers);
    void addControllers(std::initializer_list<QPointer<AbstractSessionMenuController>> controllers);
    // The first scope given for a controller stays.
    void setTelemetryScope(QObject* controller, const QString& scope);

    void setActionEnabled(Action action, bool enabled) override;
    void setActionVisible(Action action, bool visible) override;

    void addSession(int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration) override;
    void addSession(
        int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration) override;
    void removeSession(int id) override;
    void renameSession(int id, SessionTitle title) override;
    void renameSession(int id, const QString& name) override;
    void changeSessionState(int id, SessionState state) override;
    void setSessionActive(int id) override;
    void deactivateSessions() override;
    void clearSessions() override;
    bool hasSession(int id) const override;

signals:
    void actionTriggered(IMenuActionController::Action action, QVariantMap arguments = QVariantMap()) override;
    void sessionTriggered(int id) override;

private slots:
    void onActionTriggered(IMenuActionController::Action action, QVariantMap arguments);
    void onSessionTriggered(int id);

private:
    void forActionControllers(const std::function<void(IMenuActionController*)>& call) const;
    void forSessionControllers(const std::function<void(ISessionMenuController*)>& call) const;
    void logClick(const QString& control);

    QList<QPointer<AbstractMenuActionController>> m_actionControllers;
    QList<QPointer<AbstractSessionMenuController>> m_sessionControllers;
    QList<QPointer<AbstractCompoundMenuController>> m_compoundControllers;
    QMap<const QObject*, QString> m_scopes;
};
