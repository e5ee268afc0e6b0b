#pragma once

#include "core/localizedobject.h"
#include "login/permissioncontroller.h"
#include "menus/abstractcompoundmenucontroller.h"
#include "theme/themedobject.h"

#include <QKeySequence>
#include <QMap>
#include <QPointer>

class QAction;
class QMenu;
class SessionMenuController;

// Fills a window's system menu with the menu actions, gives each key a window-wide shortcut and
// reports picks. Variant 1 is the main window's full menu with the session list; any other value
// builds the small menu of the secondary windows.
class SystemMenuController : public AbstractCompoundMenuController, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    SystemMenuController(QMenu* menu, QPointer<PermissionController> permissions, ThemeController* theme,
        LanguageController* languages, int variant);
    ~SystemMenuController() override;

    // The translated title of a sub-menu, empty for an unknown index.
    static QString menuTitle(int index);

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

    // The full variant's stand-ins for the tray menu's own entries ("Help", "Sign out"), for a desktop
    // that has no tray: shown or hidden together, after the sub-menus; made when first shown.
    void setTrayStandInsShown(bool shown);
    bool trayStandInsShown() const;

    // The empty Downloads sub-menu of the full variant, null in the small one.
    QMenu* downloadsMenu() const { return m_downloadsMenu; }

    void applyTheme() override;
    void retranslate() override;

private slots:
    void onActionTriggered();

private:
    enum MenuIndex
    {
        FileMenu = 0,
        EditMenu = 1,
        SessionMenu = 2,
        ToolsMenu = 3,
        ViewMenu = 4,
        DownloadsMenu = 5,
        DeveloperMenu = 6,
    };

    void onPermissionChanged(PermissionController::Permission permission, bool granted);
    QMenu* addSubMenu(int index);
    QAction* addMenuAction(QMenu* menu, Action action, const QKeySequence& key);
    QAction* addMenuAction(QMenu* menu, Action action, QKeySequence::StandardKey key);
    void buildFullVariant();

    QMenu* m_menu;
    QPointer<PermissionController> m_permissions;
    SessionMenuController* m_sessions = nullptr;
    QMap<Action, QPointer<QAction>> m_actions;
    QMap<int, QPointer<QMenu>> m_menus;
    QMenu* m_downloadsMenu = nullptr;
    QList<QPointer<QAction>> m_trayStandIns;
    bool m_fullVariant = false;
    // The enabled state last asked for each action, held or not.
    QMap<Action, bool> m_requestedEnabled;
};
