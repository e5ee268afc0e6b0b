/*
 * Declares the tray form of the compound menu interface, with fixed actions held in a map and
 * sessions left to a separate controller on the same menu. Both parts are set up in the
 * constructor, so the calls may come in any order afterwards.
 */
#pragma once

#include "core/localizedobject.h"
#include "menus/abstractcompoundmenucontroller.h"

#include <QMap>
#include <QPointer>

class QAction;
class QMenu;
class SessionMenuController;

// Fills the tray icon's context menu: the sessions at the top, then seven fixed actions.
// No keys, no menu roles, no theme styling.
class SystemTrayMenuController : public AbstractCompoundMenuController, public LocalizedObject
{
    Q_OBJECT

public:
    SystemTrayMenuController(LanguageController* languages, QMenu* trayMenu);
    ~SystemTrayMenuController() override;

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

    void retranslate() override;

private slots:
    void onActionTriggered();

private:
    QAction* addTrayAction(Action action);

    QMenu* m_menu;
    // Set in the constructor's initializer list and not reassigned, so the session methods use it
    // unchecked.
    SessionMenuController* m_sessions;
    // Guarded pointers: an item deleted along with its menu reads as null here instead of
    // dangling.
    QMap<Action, QPointer<QAction>> m_actions;
};
