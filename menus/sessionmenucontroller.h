#pragma once

#include "core/localizedobject.h"
#include "menus/abstractsessionmenucontroller.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QPointer>

class QAction;
class QMenu;
class QShortcut;

// Lists the support sessions in a menu, one checkable or iconed entry per session, and reports
// the picked one. In shortcut mode 0 the entries carry Alt+0..Alt+9 in ascending id order and the
// window answers those keys while the menu is closed.
class SessionMenuController : public AbstractSessionMenuController, public LocalizedObject
{
    Q_OBJECT

public:
    SessionMenuController(QMenu* menu, LanguageController* languages, int insertionMode, int shortcutMode);
    ~SessionMenuController() override;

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

    void setInsertionPoint(QAction* action);
    void setActiveIcon(const QIcon& icon);
    void setInactiveIcon(const QIcon& icon);
    void setCheckable(bool checkable);

    void retranslate() override;

private:
    QAction* createEntry(int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration);
    // The entry's action, or null after the warning line when the id is unknown or the action gone.
    QAction* entryAction(int id) const;
    void createWindowShortcuts();
    void triggerPosition(int position);
    void reassignShortcuts();
    void updateText(QAction* action);

    QMenu* m_menu;
    int m_insertionMode;
    int m_shortcutMode;
    QMap<int, QPointer<QAction>> m_entries;
    QMap<QAction*, qint64> m_orders;
    QAction* m_insertionPoint = nullptr;
    QIcon m_activeIcon;
    QIcon m_inactiveIcon;
    bool m_checkable = true;
    QList<QPointer<QShortcut>> m_windowShortcuts;
};
