/*
 * Builds the tray menu completely in the constructor and then serves two groups of calls. Calls on
 * fixed actions look the item up in m_actions, while session calls go unchanged to m_sessions,
 * which works on the same QMenu. Picks leave by two signals: actionTriggered for the tagged fixed
 * items and sessionTriggered, relayed from the session list.
 */
#include "menus/systemtraymenucontroller.h"

#include "menus/menuactions.h"
#include "menus/sessionmenucontroller.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(lcTrayMenu, "SystemTrayMenuController")

SystemTrayMenuController::SystemTrayMenuController(LanguageController* languages, QMenu* trayMenu)
    : AbstractCompoundMenuController(trayMenu)
    , LocalizedObject(languages)
    , m_menu(trayMenu)
    , m_sessions(new SessionMenuController(trayMenu, languageController, 1, 1))
{
    // Added first, so it stands above all the fixed actions. It is kept because it becomes the
    // session list's insertion point below, which separates the sessions from those actions.
    QAction* sessionsEnd = m_menu->addSeparator();
    addTrayAction(Session_CreateNewSession)->setIcon(QIcon(QStringLiteral(":/gfx/jumplist-new-session.png")));
    addTrayAction(ViewUnattendedDevices)->setIcon(QIcon(QStringLiteral(":/gfx/jumplist-devices.png")));
    m_menu->addSeparator();
    addTrayAction(Preferences);
    m_menu->addSeparator();
    addTrayAction(Help);
    addTrayAction(AboutApplication);
    m_menu->addSeparator();
    addTrayAction(SignOut);
    addTrayAction(File_Quit);

    m_sessions->setInsertionPoint(sessionsEnd);
    m_sessions->setActiveIcon(QIcon(QStringLiteral(":/gfx/jumplist-avatar-yellow.png")));
    m_sessions->setInactiveIcon(QIcon(QStringLiteral(":/gfx/jumplist-avatar-gray.png")));
    m_sessions->setCheckable(false);
    // A signal connected to a signal: session picks pass through with their arguments and do not
    // reach onActionTriggered.
    connect(m_sessions, &SessionMenuController::sessionTriggered, this, &SystemTrayMenuController::sessionTriggered);
}

SystemTrayMenuController::~SystemTrayMenuController() = default;

// The tag is what onActionTriggered reads to tell which item was picked, and the map entry is what
// the setters and retranslate need. An item added to the menu without this method would have
// neither.
QAction* SystemTrayMenuController::addTrayAction(Action action)
{
    auto* qaction = new QAction(actionText(action), m_menu);
    tagAction(qaction, action);
    connect(qaction, &QAction::triggered, this, &SystemTrayMenuController::onActionTriggered);
    m_menu->addAction(qaction);
    m_actions.insert(action, qaction);
    return qaction;
}

void SystemTrayMenuController::onActionTriggered()
{
    // The items share this slot, so the action comes from the sender's tag; an untagged sender
    // emits nothing.
    if (const auto action = taggedAction(sender()))
        emit actionTriggered(*action, QVariantMap());
}

void SystemTrayMenuController::setActionEnabled(Action action, bool enabled)
{
    // The fixed items exist from the constructor on, so no request has to be stored for later. An
    // action that the tray menu lacks gives a null pointer and is ignored.
    if (QAction* qaction = m_actions.value(action))
        qaction->setEnabled(enabled);
}

void SystemTrayMenuController::setActionVisible(Action action, bool visible)
{
    if (QAction* qaction = m_actions.value(action))
        qaction->setVisible(visible);
}

void SystemTrayMenuController::addSession(
    int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    // No null check is needed in the session methods, because the constructor creates the session
    // list unconditionally.
    m_sessions->addSession(id, title, state, decoration);
}

void SystemTrayMenuController::addSession(
    int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    m_sessions->addSession(id, order, title, state, decoration);
}

void SystemTrayMenuController::removeSession(int id)
{
    m_sessions->removeSession(id);
}

void SystemTrayMenuController::renameSession(int id, SessionTitle title)
{
    m_sessions->renameSession(id, title);
}

void SystemTrayMenuController::renameSession(int id, const QString& name)
{
    m_sessions->renameSession(id, name);
}

void SystemTrayMenuController::changeSessionState(int id, SessionState state)
{
    m_sessions->changeSessionState(id, state);
}

void SystemTrayMenuController::setSessionActive(int id)
{
    m_sessions->setSessionActive(id);
}

void SystemTrayMenuController::deactivateSessions()
{
    m_sessions->deactivateSessions();
}

void SystemTrayMenuController::clearSessions()
{
    m_sessions->clearSessions();
}

bool SystemTrayMenuController::hasSession(int id) const
{
    return m_sessions->hasSession(id);
}

void SystemTrayMenuController::retranslate()
{
    // Covers the fixed items only; the session entries are not in this map.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.value())
            it.value()->setText(actionText(it.key()));
    }
}
