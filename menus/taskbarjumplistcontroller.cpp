/*
 * Keeps the jump list as plain data in two lists, tasks and session items, which callers read
 * through the header's accessors. The methods only edit these lists and emit nothing, so a reader
 * has to fetch them again to see a change. Session items are found by id with a linear search.
 */
#include "menus/taskbarjumplistcontroller.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPixmap>

Q_LOGGING_CATEGORY(lcJumpList, "TaskBarJumpListController")

namespace {
const QIcon& activeSessionIcon()
{
    // Built on first use, not at program start, because a QPixmap needs the application object to
    // exist.
    static const QIcon icon(QPixmap(QStringLiteral(":/gfx/jumplist-avatar-yellow.png")));
    return icon;
}

const QIcon& inactiveSessionIcon()
{
    static const QIcon icon(QPixmap(QStringLiteral(":/gfx/jumplist-avatar-gray.png")));
    return icon;
}

const QIcon& newSessionIcon()
{
    static const QIcon icon(QPixmap(QStringLiteral(":/gfx/jumplist-new-session.png")));
    return icon;
}
} // namespace

TaskBarJumpListController::TaskBarJumpListController(LanguageController* languages, QObject* parent)
    : AbstractCompoundMenuController(parent)
    , LocalizedObject(languages)
{
    // The task runs the program as "--action CreateNewSession". The file path and the icon both
    // need the application object, so it must exist before this controller.
    m_tasks.append({ Session_CreateNewSession, QCoreApplication::applicationFilePath(),
        { QStringLiteral("--action"), QStringLiteral("CreateNewSession") }, newSessionIcon(), true });
}

TaskBarJumpListController::~TaskBarJumpListController() = default;

void TaskBarJumpListController::setActionEnabled(Action action, bool enabled)
{
    // A disabled action's task is hidden: the list has no disabled look.
    setActionVisible(action, enabled);
}

void TaskBarJumpListController::setActionVisible(Action action, bool visible)
{
    // Enabled and visible share this one flag, so the later of the two calls decides.
    for (TaskItemData& task : m_tasks) {
        if (task.action == action)
            task.visible = visible;
    }
}

TaskBarJumpListController::SessionItemData TaskBarJumpListController::makeSessionItem(
    int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration) const
{
    SessionItemData item;
    item.id = id;
    item.title = title;
    item.state = state;
    item.program = QCoreApplication::applicationFilePath();
    // For id 7 the arguments are --action ActivateZeruvev --action-args ID=7. The icon is left
    // empty until setSessionActive or deactivateSessions next runs.
    item.arguments = { QStringLiteral("--action"), QStringLiteral("ActivateZeruvev"), QStringLiteral("--action-args"),
        QStringLiteral("ID=") + QString::number(id) };
    item.decoration = decoration;
    item.visible = true;
    item.order = order;
    return item;
}

void TaskBarJumpListController::addSession(
    int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    // Goes to the end whatever the other items' orders are, with 0 as its own order.
    m_sessionItems.append(makeSessionItem(id, 0, title, state, decoration));
}

void TaskBarJumpListController::addSession(
    int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    // Inserts before the first item of a greater order, so equal orders keep their arrival
    // sequence. With 10, 20, 20 in the list, a new 15 goes second and a new 20 goes last.
    auto place = std::find_if(m_sessionItems.begin(), m_sessionItems.end(),
        [order](const SessionItemData& item) { return item.order > order; });
    m_sessionItems.insert(place, makeSessionItem(id, order, title, state, decoration));
}

// The pointer is good only until the list next changes. Null means an unknown id, which the rename
// and state calls ignore.
TaskBarJumpListController::SessionItemData* TaskBarJumpListController::findSession(int id)
{
    for (SessionItemData& item : m_sessionItems) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

void TaskBarJumpListController::removeSession(int id)
{
    for (qsizetype i = 0; i < m_sessionItems.size(); ++i) {
        if (m_sessionItems.at(i).id == id) {
            m_sessionItems.removeAt(i);
            // Leaves at once, as the removal has shifted the later indexes; one call removes one
            // item.
            return;
        }
    }
    qCDebug(lcJumpList) << "there is no session with" << id << "id";
}

void TaskBarJumpListController::renameSession(int id, SessionTitle title)
{
    if (SessionItemData* item = findSession(id)) {
        item->title = title;
        // Cleared so that an old custom name does not outlive the switch to a standard title.
        item->customName.clear();
    }
}

void TaskBarJumpListController::renameSession(int id, const QString& name)
{
    if (SessionItemData* item = findSession(id)) {
        item->title = SessionTitle::Custom;
        item->customName = name;
    }
}

void TaskBarJumpListController::changeSessionState(int id, SessionState state)
{
    if (SessionItemData* item = findSession(id))
        item->state = state;
}

void TaskBarJumpListController::setSessionActive(int id)
{
    // Sets the icon of each item, so the formerly active one is reset too. An unknown id leaves
    // them all inactive.
    for (SessionItemData& item : m_sessionItems)
        item.icon = item.id == id ? activeSessionIcon() : inactiveSessionIcon();
}

void TaskBarJumpListController::deactivateSessions()
{
    for (SessionItemData& item : m_sessionItems)
        item.icon = inactiveSessionIcon();
}

void TaskBarJumpListController::clearSessions()
{
    // The ids are copied first because removeSession changes the list, which must not happen while
    // iterating over it.
    QList<int> ids;
    for (const SessionItemData& item : std::as_const(m_sessionItems))
        ids.append(item.id);
    for (int id : ids)
        removeSession(id);
}

bool TaskBarJumpListController::hasSession(int id) const
{
    return std::any_of(
        m_sessionItems.cbegin(), m_sessionItems.cend(), [id](const SessionItemData& item) { return item.id == id; });
}
