#include "menus/systemmenucontroller.h"

#include "core/environment.h"
#include "core/utils.h"
#include "menus/menuactions.h"
#include "menus/sessionmenucontroller.h"
#include "theme/themekey.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>
#include <QShortcut>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSystemMenu, "SystemMenuController")

SystemMenuController::SystemMenuController(QMenu* menu, QPointer<PermissionController> permissions,
    ThemeController* theme, LanguageController* languages, int variant)
    : AbstractCompoundMenuController(menu)
    , ThemedObject(*theme)
    , LocalizedObject(languages)
    , m_menu(menu)
    , m_permissions(std::move(permissions))
{
    // The permission controller may be null: nothing is connected then, and the full variant's
    // camera share entry starts disabled. Passing this as the context ends both connections with
    // the menu controller.
    if (m_permissions) {
        connect(m_permissions, &PermissionController::granted, this,
            [this](PermissionController::Permission p) { onPermissionChanged(p, true); });
        connect(m_permissions, &PermissionController::revoked, this,
            [this](PermissionController::Permission p) { onPermissionChanged(p, false); });
    }

    QMenu* file = addSubMenu(FileMenu);
    // The roles are set explicitly because Qt's default role goes by the item's text on macOS, and
    // the text here is translated.
    addMenuAction(file, AboutApplication, QKeySequence())->setMenuRole(QAction::ApplicationSpecificRole);
    file->addSeparator();
    addMenuAction(file, Preferences, QKeySequence::Preferences)->setMenuRole(QAction::ApplicationSpecificRole);
    file->addSeparator();
    addMenuAction(file, File_Quit, QKeySequence::Quit)->setMenuRole(QAction::QuitRole);

    // This has to come before the separator and Repair, since items are appended in call order and
    // setTrayStandInsShown takes the first top-level separator as the one that leads to Repair.
    if (variant == 1)
        buildFullVariant();

    m_menu->addSeparator();
    addMenuAction(m_menu, Repair, QKeySequence())->setMenuRole(QAction::ApplicationSpecificRole);

    if (isDeveloperMode()) {
        m_menu->addSeparator();
        QMenu* developer = addSubMenu(DeveloperMenu);
        addMenuAction(developer, Developer_TelemetryBrowser, QKeySequence());
        addMenuAction(developer, Developer_InitiateOAuthLogin, QKeySequence());
    }
}

SystemMenuController::~SystemMenuController() = default;

void SystemMenuController::buildFullVariant()
{
    QMenu* edit = addSubMenu(EditMenu);
    addMenuAction(edit, Edit_Cut, QKeySequence::Cut);
    addMenuAction(edit, Edit_Copy, QKeySequence::Copy);
    addMenuAction(edit, Edit_Paste, QKeySequence::Paste);
    edit->addSeparator();
    addMenuAction(edit, Edit_SelectAll, QKeySequence::SelectAll);
    edit->addSeparator();
    addMenuAction(edit, Edit_Search, QKeySequence::Find);

    QMenu* session = addSubMenu(SessionMenu);
    addMenuAction(session, Session_CreateNewSession, actionShortcut(Session_CreateNewSession));
    // The permission signals report only later changes, so the current state is read here. Without
    // a permission controller the entry starts disabled.
    addMenuAction(session, Session_CreateNewCameraShareSession, QKeySequence())
        ->setEnabled(m_permissions && m_permissions->hasPermission(PermissionController::CameraShare));
    // Entries that start hidden or disabled are still created, so that they are in m_actions and a
    // later setActionVisible or setActionEnabled can bring them up in their proper place.
    addMenuAction(session, Session_JoinSession, QKeySequence())->setVisible(false);
    session->addSeparator();
    addMenuAction(session, Session_InviteAgent, QKeySequence())->setVisible(false);
    addMenuAction(session, Session_TransferSession, QKeySequence())->setVisible(false);
    addMenuAction(session, Session_EndSession, actionShortcut(Session_EndSession))->setEnabled(false);
    session->addSeparator();
    addMenuAction(session, Session_SupportHome, QKeySequence());

    // Session entries follow "Go to Support home" and get the window's Alt+digit keys.
    m_sessions = new SessionMenuController(session, languageController, 0, 0);
    connect(m_sessions, &SessionMenuController::sessionTriggered, this, &SystemMenuController::sessionTriggered);

    QMenu* tools = addSubMenu(ToolsMenu);
    addMenuAction(tools, Tools_Chat, actionShortcut(Tools_Chat));
    addMenuAction(tools, Tools_FileBrowser, actionShortcut(Tools_FileBrowser));
    addMenuAction(tools, Tools_DeviceInfo, actionShortcut(Tools_DeviceInfo));
    addMenuAction(tools, Tools_Notes, actionShortcut(Tools_Notes));
    tools->addSeparator();
    addMenuAction(tools, Tools_ShowDashboard, actionShortcut(Tools_ShowDashboard));
    addMenuAction(tools, Tools_ShowDeviceList, actionShortcut(Tools_ShowDeviceList));
    addMenuAction(tools, Tools_Downloads, actionShortcut(Tools_Downloads));

    QMenu* view = addSubMenu(ViewMenu);
    for (Action action : { View_ActualSize, View_ScaleToFit })
        addMenuAction(view, action, QKeySequence());
    for (Action action : { View_ZoomIn, View_ZoomOut, View_Devices, View_Support, View_Helpdesk, View_Reporting })
        addMenuAction(view, action, actionShortcut(action));
    if (isDeveloperMode())
        addMenuAction(view, View_ToggleFullScreen, actionShortcut(View_ToggleFullScreen));

    m_downloadsMenu = addSubMenu(DownloadsMenu);
    // Opens setTrayStandInsShown; with any other variant the flag stays false and that method does
    // nothing.
    m_fullVariant = true;
}

// The tray menu's entries that no window menu offers, made on first need after the sub-menus, with
// the states the hub asked for meanwhile.
void SystemMenuController::setTrayStandInsShown(bool shown)
{
    // A request to hide entries that were never made is already met, so it does not build them.
    if (!m_fullVariant || (m_trayStandIns.isEmpty() && !shown))
        return;
    if (m_trayStandIns.isEmpty()) {
        // Before the separator that leads to "Repair...".
        const QList<QAction*> top = m_menu->actions();
        // Sub-menus are also actions of the menu but not separators, so the first match is the
        // separator before Repair, even in developer mode, where a second one follows Repair.
        const auto repairSeparator = std::find_if(top.begin(), top.end(), [](QAction* a) { return a->isSeparator(); });
        // With a null position insertAction appends, so the entries would then land at the end.
        QAction* before = repairSeparator == top.end() ? nullptr : *repairSeparator;
        auto* separator = new QAction(m_menu);
        separator->setSeparator(true);
        m_menu->insertAction(before, separator);
        m_trayStandIns.append(separator);
        for (Action action : { Help, SignOut }) {
            // addMenuAction appends, which puts the entry below Repair, so it is taken out and
            // inserted again. Removing it deletes nothing: the menu remains its parent, and its
            // connection and map entry stay. All inserts use the same position, so the order
            // becomes new separator, Help, SignOut, old separator, Repair.
            QAction* entry = addMenuAction(m_menu, action, QKeySequence());
            m_menu->removeAction(entry);
            m_menu->insertAction(before, entry);
            // If setActionEnabled(SignOut, false) came before the entry existed, the map holds
            // false and the entry starts disabled. With no request on record it keeps QAction's
            // default, enabled.
            if (const auto enabled = m_requestedEnabled.find(action); enabled != m_requestedEnabled.end())
                entry->setEnabled(*enabled);
            m_trayStandIns.append(entry);
        }
    }
    // This overrides a visibility set for Help or SignOut through setActionVisible, which keeps no
    // record of its requests.
    for (QAction* entry : std::as_const(m_trayStandIns))
        if (entry)
            entry->setVisible(shown);
}

bool SystemMenuController::trayStandInsShown() const
{
    // The separator, first in the list, answers for the whole group. It is not in m_actions, so
    // setActionVisible cannot change it alone.
    return !m_trayStandIns.isEmpty() && m_trayStandIns.first() && m_trayStandIns.first()->isVisible();
}

QString SystemMenuController::menuTitle(int index)
{
    // Titles are translated at each call, which lets retranslate use the same function as the
    // construction.
    switch (index) {
    case FileMenu: return tr("File");
    case EditMenu: return tr("Edit");
    case SessionMenu: return tr("Session");
    case ToolsMenu: return tr("Tools");
    case ViewMenu: return tr("View");
    case DownloadsMenu: return tr("Downloads");
    case DeveloperMenu: return tr("Developer");
    }
    return {};
}

QMenu* SystemMenuController::addSubMenu(int index)
{
    QMenu* menu = m_menu->addMenu(menuTitle(index));
    m_menus.insert(index, menu);
    return menu;
}

// Turns the standard key into its primary binding on this platform. Where there is none, the
// sequence is empty and the other overload makes no window shortcut.
QAction* SystemMenuController::addMenuAction(QMenu* menu, Action action, QKeySequence::StandardKey key)
{
    return addMenuAction(menu, action, QKeySequence(key));
}

QAction* SystemMenuController::addMenuAction(QMenu* menu, Action action, const QKeySequence& key)
{
    auto* qaction = new QAction(actionText(action), menu);
    tagAction(qaction, action);
    qaction->setShortcut(key);

    // The menu's own shortcut works only while the menu is open; the window's works always.
    QWidget* parent = menu->parentWidget();
    QWidget* window = parent ? parent->parentWidget() : nullptr;
    if (window && !key.isEmpty()) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        const QPointer<QAction> guarded(qaction);
        // The window owns the shortcut, so it can outlive the action. With the action as the
        // receiver, the connection ends when the action is destroyed.
        connect(shortcut, &QShortcut::activated, qaction, [guarded] {
            // The shortcut knows nothing of the action's state, so it is checked at each key
            // press: the key of Session_EndSession does nothing until that entry is enabled. Going
            // through trigger makes a key press and a menu pick take the same path.
            if (guarded && guarded->isEnabled() && guarded->isVisible())
                guarded->trigger();
        });
    }

    connect(qaction, &QAction::triggered, this, &SystemMenuController::onActionTriggered);
    menu->addAction(qaction);
    // The map holds one item per action. Adding the same action a second time would leave the
    // first item in its menu but out of reach of the setters and retranslate.
    m_actions.insert(action, qaction);
    return qaction;
}

void SystemMenuController::onActionTriggered()
{
    // sender() is valid only inside a slot called by a signal, so this must not be called
    // directly. A sender without a tag is ignored.
    if (const auto action = taggedAction(sender()))
        emit actionTriggered(*action, QVariantMap());
}

// Goes through setActionEnabled so that the state is recorded as well. Permissions other than
// these two change nothing, and in the small menu neither entry exists, so only the record
// changes.
void SystemMenuController::onPermissionChanged(PermissionController::Permission permission, bool granted)
{
    if (permission == PermissionController::AttendedSession)
        setActionEnabled(Session_CreateNewSession, granted);
    else if (permission == PermissionController::CameraShare)
        setActionEnabled(Session_CreateNewCameraShareSession, granted);
}

void SystemMenuController::setActionEnabled(Action action, bool enabled)
{
    // Recorded before the look-up, so that a request for an entry not yet made is not lost.
    m_requestedEnabled.insert(action, enabled);
    if (QAction* qaction = m_actions.value(action))
        qaction->setEnabled(enabled);
}

void SystemMenuController::setActionVisible(Action action, bool visible)
{
    // An action this menu does not hold is ignored without a record.
    if (QAction* qaction = m_actions.value(action))
        qaction->setVisible(visible);
}

void SystemMenuController::addSession(int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    // The small menu has no session list. Session calls are dropped there and hasSession answers
    // false, so callers need not know the variant.
    if (m_sessions)
        m_sessions->addSession(id, title, state, decoration);
}

void SystemMenuController::addSession(
    int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    if (m_sessions)
        m_sessions->addSession(id, order, title, state, decoration);
}

void SystemMenuController::removeSession(int id)
{
    if (m_sessions)
        m_sessions->removeSession(id);
}

void SystemMenuController::renameSession(int id, SessionTitle title)
{
    if (m_sessions)
        m_sessions->renameSession(id, title);
}

void SystemMenuController::renameSession(int id, const QString& name)
{
    if (m_sessions)
        m_sessions->renameSession(id, name);
}

void SystemMenuController::changeSessionState(int id, SessionState state)
{
    if (m_sessions)
        m_sessions->changeSessionState(id, state);
}

void SystemMenuController::setSessionActive(int id)
{
    if (m_sessions)
        m_sessions->setSessionActive(id);
}

void SystemMenuController::deactivateSessions()
{
    if (m_sessions)
        m_sessions->deactivateSessions();
}

void SystemMenuController::clearSessions()
{
    if (m_sessions)
        m_sessions->clearSessions();
}

bool SystemMenuController::hasSession(int id) const
{
    return m_sessions && m_sessions->hasSession(id);
}

void SystemMenuController::applyTheme()
{
    static const QString styleSheet
        = QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                         "QMenu::item { background-color: transparent; padding: 5px 25px 5px 20px; min-width: 100px;"
                         " border: 1px solid transparent; }"
                         "QMenu::item:selected { background-color: %4; }"
                         "QMenu::item:disabled { color: %5; }"
                         "QMenu::separator { height: 1px; background: %3; }"
                         "QMenu::indicator { width: 13px; height: 13px; }");
    if (!themeController || !m_menu)
        return;
    const auto css = [this](QLatin1String key) { return Utils::colorToCss(themeController->color(key)); };
    // The five colors are filled in by one arg call, so text inside a color is not taken for a
    // place marker, and %3 serves both the border and the separator. Sub-menus are children of
    // m_menu and inherit the style sheet.
    m_menu->setStyleSheet(styleSheet.arg(css(ThemeKey::SystemMenuBackgroundColor),
        css(ThemeKey::SystemMenuForegroundColor), css(ThemeKey::SystemMenuBorderColor),
        css(ThemeKey::SystemMenuSelectedItemColor), css(ThemeKey::SystemMenuDisabledForegroundColor)));
}

void SystemMenuController::retranslate()
{
    // Only texts change here; keys, visibility and enabled states stay. The maps hold guarded
    // pointers, so an item deleted elsewhere reads as null and is skipped.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.value())
            it.value()->setText(actionText(it.key()));
    }
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        if (it.value())
            it.value()->setTitle(menuTitle(it.key()));
    }
}
