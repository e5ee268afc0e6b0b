#pragma once

#include "core/localizedobject.h"
#include "menus/abstractcompoundmenucontroller.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

// The model of the task-bar jump list: tasks that start the console with a command-line action,
// and one item per support session that would switch the running console to it. Nothing hands
// the model to the desktop shell, so it never reports a pick.
class TaskBarJumpListController : public AbstractCompoundMenuController, public LocalizedObject
{
    Q_OBJECT

public:
    struct TaskItemData
    {
        IMenuActionController::Action action;
        QString program;
        QStringList arguments;
        QIcon icon;
        bool visible = true;
    };

    struct SessionItemData
    {
        int id = 0;
        QString customName;
        SessionTitle title = SessionTitle::Customer;
        SessionState state = SessionState::None;
        QString program;
        QStringList arguments;
        QIcon icon;
        ISessionMenuController::NameDecorationPolicy decoration = ISessionMenuController::Decorated;
        bool visible = true;
        qint64 order = 0;
    };

    TaskBarJumpListController(LanguageController* languages, QObject* parent = nullptr);
    ~TaskBarJumpListController() override;

    // The items hold no translated text.
    void retranslate() override { }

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

    const QList<TaskItemData>& tasks() const { return m_tasks; }
    const QList<SessionItemData>& sessionItems() const { return m_sessionItems; }

private:
    SessionItemData makeSessionItem(
        int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration) const;
    SessionItemData* findSession(int id);

    QList<TaskItemData> m_tasks;
    QList<SessionItemData> m_sessionItems;
};
