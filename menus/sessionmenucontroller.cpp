/*
 * Keeps the session entries of a menu in step with the calls that add, rename, restate and remove
 * sessions. Each entry's QAction carries its title, state and decoration as dynamic properties,
 * and updateText alone turns them into the label, so renames, state changes and a language switch
 * share one path. m_entries maps ids to actions and fixes the shortcut positions, while m_orders
 * holds the sort keys of entries added with one. A menu click and a window shortcut both end in
 * the action's triggered signal, which moves the mark and emits sessionTriggered.
 */
#include "menus/sessionmenucontroller.h"

#include "menus/sessionshortcuts.h"

#include "core/logattributes.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>
#include <QShortcut>

Q_LOGGING_CATEGORY(lcSessionMenu, "SessionMenuController")

namespace {
// Each action is its own record: updateText reads the label's ingredients back from these
// properties, so no parallel structure has to be kept in step.
const char* const titleProperty = "Title";
const char* const stateProperty = "State";
const char* const decorationProperty = "NameDecoration";
const char* const customNameProperty = "CustomName";

QKeySequence sessionShortcutAt(qsizetype position)
{
    return position < sessionShortcuts.size() ? sessionShortcuts.at(position) : QKeySequence();
}
} // namespace

SessionMenuController::SessionMenuController(
    QMenu* menu, LanguageController* languages, int insertionMode, int shortcutMode)
    : AbstractSessionMenuController(menu)
    , LocalizedObject(languages)
    , m_menu(menu)
    , m_insertionMode(insertionMode)
    , m_shortcutMode(shortcutMode)
{
    if (m_shortcutMode == 0)
        createWindowShortcuts();
}

SessionMenuController::~SessionMenuController() = default;

void SessionMenuController::createWindowShortcuts()
{
    // The shortcuts need the widget two levels above the menu. If either level is absent none are
    // created, and only the shortcuts set on the entries remain.
    QWidget* parent = m_menu ? m_menu->parentWidget() : nullptr;
    QWidget* window = parent ? parent->parentWidget() : nullptr;
    if (!window)
        return;
    m_windowShortcuts.resize(10);
    for (int i = 0; i < 10; ++i) {
        if (m_windowShortcuts[i])
            m_windowShortcuts[i]->deleteLater();
        auto* shortcut = new QShortcut(sessionShortcutAt(i), window);
        shortcut->setContext(Qt::WindowShortcut);
        m_windowShortcuts[i] = shortcut;
        // Captures the position rather than an id, so the key picks whichever session holds that
        // position when it is pressed, and the shortcuts never need reconnecting.
        connect(shortcut, &QShortcut::activated, this, [this, i] { triggerPosition(i); });
    }
}

void SessionMenuController::triggerPosition(int position)
{
    if (position < 0 || position >= m_entries.size())
        return;
    // QMap iterates in ascending key order: with ids 4, 7 and 9, position 1 is session 7, wherever
    // its entry sits in the menu.
    const QPointer<QAction> action = std::next(m_entries.cbegin(), position).value();
    if (action && action->isEnabled() && action->isVisible())
        action->trigger();
}

void SessionMenuController::reassignShortcuts()
{
    // Has to run after entries are added or removed, because ids shift each other: adding 5 to 4
    // and 7 moves session 7 from Alt+1 to Alt+2.
    qsizetype position = 0;
    for (auto it = m_entries.cbegin(); it != m_entries.cend() && position < sessionShortcuts.size(); ++it, ++position) {
        // An entry whose action is gone still uses up its position, which keeps this numbering
        // equal to the one in triggerPosition.
        if (it.value())
            it.value()->setShortcut(sessionShortcuts.at(position));
    }
}

// Creates and registers the entry for both addSession overloads but does not place it, since the
// two choose the place differently. The menu is the action's parent and so owns it.
QAction* SessionMenuController::createEntry(
    int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    qCDebug(lcSessionMenu).nospace() << "creating QAction for session: id=" << id << ", name=" << title
                                     << ", status=" << state;
    auto* action = new QAction(m_menu);
    action->setCheckable(m_checkable);
    if (m_checkable)
        action->setChecked(false);
    // Stored as ints because updateText reads them with toInt; they must be set before it runs.
    action->setProperty(titleProperty, static_cast<int>(title));
    action->setProperty(stateProperty, static_cast<int>(state));
    action->setProperty(decorationProperty, static_cast<int>(decoration));
    updateText(action);
    // The mark moves before listeners hear of the pick.
    connect(action, &QAction::triggered, this, [this, id] {
        // Qt has already toggled a checkable action by now, so picking the ticked entry again
        // would leave it unticked. This call ticks it again and unticks the others.
        setSessionActive(id);
        emit sessionTriggered(id);
    });
    // A later action may be allocated at the same address: its order must not be inherited.
    connect(action, &QObject::destroyed, this, [this, action] { m_orders.remove(action); });
    m_entries.insert(id, action);
    return action;
}

void SessionMenuController::addSession(int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    qCDebug(lcSessionMenu).nospace() << "adding session: id=" << id << ", title=" << title << ", state=" << state
                                     << ", nameDecoration=" << decoration;
    QAction* action = createEntry(id, title, state, decoration);
    // The insertion point counts here only in a nonzero insertion mode, whereas the ordered
    // overload uses it in any mode.
    if (m_insertionMode != 0 && m_insertionPoint)
        m_menu->insertAction(m_insertionPoint, action);
    else
        m_menu->addAction(action);
    if (m_shortcutMode == 0)
        reassignShortcuts();
}

void SessionMenuController::addSession(
    int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    qCDebug(lcSessionMenu).nospace() << "adding session: id=" << id << ", order=" << order << ", title=" << title
                                     << ", state=" << state << ", nameDecoration=" << decoration;
    QAction* place = m_insertionPoint;
    const QList<QAction*> actions = m_menu->actions();
    for (QAction* existing : actions) {
        // Stops at the first action with a larger order; actions without one count as 0. With
        // orders 10 and 20 present, 15 goes before the 20, while another 20 finds nothing larger
        // and goes to the insertion point, or to the end without one.
        if (m_orders.value(existing, 0) > order) {
            place = existing;
            break;
        }
    }
    QAction* action = createEntry(id, title, state, decoration);
    if (place)
        m_menu->insertAction(place, action);
    else
        m_menu->addAction(action);
    m_orders.insert(action, order);
    if (m_shortcutMode == 0)
        reassignShortcuts();
}

QAction* SessionMenuController::entryAction(int id) const
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.constEnd()) {
        qCWarning(lcSessionMenu).nospace() << "no QAction registered for session ID: id=" << id;
        return nullptr;
    }
    // The QPointer turns null when the action is deleted elsewhere, while its id stays in the map
    // until removeSession.
    if (!it.value()) {
        qCWarning(lcSessionMenu).nospace() << "found null QAction for session ID: id=" << id;
        return nullptr;
    }
    return it.value();
}

void SessionMenuController::removeSession(int id)
{
    qCDebug(lcSessionMenu).nospace() << "removing session: id=" << id;
    if (QAction* action = entryAction(id)) {
        // The entry leaves the menu at once, but deletion waits for the event loop, since a
        // listener may remove the session while this very action is still emitting triggered.
        m_menu->removeAction(action);
        m_orders.remove(action);
        action->deleteLater();
    }
    // Also an entry whose action vanished: a stale id would keep its shortcut position.
    m_entries.remove(id);
    if (m_shortcutMode == 0)
        reassignShortcuts();
}

void SessionMenuController::renameSession(int id, const QString& name)
{
    qCDebug(lcSessionMenu).nospace() << "renaming session: id=" << id << ", title=" << Logging::outsideText(name);
    if (QAction* action = entryAction(id)) {
        action->setProperty(titleProperty, static_cast<int>(SessionTitle::Custom));
        action->setProperty(customNameProperty, name);
        updateText(action);
    }
}

void SessionMenuController::renameSession(int id, SessionTitle title)
{
    qCDebug(lcSessionMenu).nospace() << "renaming session: id=" << id << ", title=" << title;
    if (QAction* action = entryAction(id)) {
        action->setProperty(titleProperty, static_cast<int>(title));
        // An invalid QVariant removes the dynamic property, so no earlier custom name lingers on
        // the action.
        action->setProperty(customNameProperty, QVariant());
        updateText(action);
    }
}

void SessionMenuController::changeSessionState(int id, SessionState state)
{
    qCDebug(lcSessionMenu).nospace() << "changing session state: id=" << id << ", state=" << state;
    if (QAction* action = entryAction(id)) {
        action->setProperty(stateProperty, static_cast<int>(state));
        updateText(action);
    }
}

// An id without an entry matches nothing and leaves all entries inactive.
void SessionMenuController::setSessionActive(int id)
{
    qCDebug(lcSessionMenu).nospace() << "setting session active: id=" << id;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QAction* action = it.value();
        if (!action)
            continue;
        const bool active = it.key() == id;
        // setChecked emits toggled, not triggered, so marking an entry from code is not reported
        // as a pick.
        if (m_checkable)
            action->setChecked(active);
        const QIcon& icon = active ? m_activeIcon : m_inactiveIcon;
        // A null icon means none was configured, and the entry then keeps the icon it has.
        if (!icon.isNull())
            action->setIcon(icon);
    }
}

void SessionMenuController::deactivateSessions()
{
    qCDebug(lcSessionMenu) << "making all sessions inactive";
    for (const QPointer<QAction>& action : std::as_const(m_entries)) {
        if (!action)
            continue;
        if (m_checkable)
            action->setChecked(false);
        if (!m_inactiveIcon.isNull())
            action->setIcon(m_inactiveIcon);
    }
}

void SessionMenuController::clearSessions()
{
    qCDebug(lcSessionMenu) << "clearing all sessions";
    // Works on a copy of the keys because removeSession erases from m_entries.
    const QList<int> ids = m_entries.keys();
    for (int id : ids)
        removeSession(id);
}

// Looks at the id alone, so an entry whose action has vanished still counts.
bool SessionMenuController::hasSession(int id) const
{
    return m_entries.contains(id);
}

void SessionMenuController::setInsertionPoint(QAction* action)
{
    m_insertionPoint = action;
}

// Existing entries keep their icon until the next setSessionActive call.
void SessionMenuController::setActiveIcon(const QIcon& icon)
{
    m_activeIcon = icon;
}

void SessionMenuController::setInactiveIcon(const QIcon& icon)
{
    m_inactiveIcon = icon;
}

void SessionMenuController::setCheckable(bool checkable)
{
    m_checkable = checkable;
    for (const QPointer<QAction>& action : std::as_const(m_entries)) {
        if (action)
            action->setCheckable(checkable);
    }
}

void SessionMenuController::retranslate()
{
    // Titles, states and the surrounding pattern are looked up again in the current language;
    // custom names come back unchanged.
    for (const QPointer<QAction>& action : std::as_const(m_entries)) {
        if (action)
            updateText(action);
    }
}

void SessionMenuController::updateText(QAction* action)
{
    if (!action)
        return;
    const auto title = static_cast<SessionTitle>(action->property(titleProperty).toInt());
    const auto state = static_cast<SessionState>(action->property(stateProperty).toInt());
    const int decoration = action->property(decorationProperty).toInt();
    const QString name
        = title == SessionTitle::Custom ? action->property(customNameProperty).toString() : sessionTitleText(title);
    QString text;
    // addSession takes no name, so an entry added as Custom has an empty label until renameSession
    // supplies one.
    if (!name.isEmpty()) {
        const QString stateText = sessionStateText(state);
        // In English, Customer in state InSession reads "Customer Session (In session)", and in
        // state None "Customer Session". The report title has its own branch because it would
        // otherwise read "Session report Session".
        if (decoration == Decorated) {
            if (state != SessionState::None)
                text = tr("%1 Session (%2)").arg(name, stateText);
            else if (title == SessionTitle::SessionReport)
                text = tr("%1").arg(name);
            else
                text = tr("%1 Session").arg(name);
        } else {
            // Both values go into a single arg call, so a custom name that itself contains "%2" is
            // not substituted a second time.
            text = state == SessionState::None ? name : QStringLiteral("%1 (%2)").arg(name, stateText);
        }
    }
    action->setText(text);
}
