/*
 * Joins several menus into one: a call on the hub goes on to each registered controller that still
 * exists, and a click in one of them is logged and emitted again as the hub's own signal.
 * Controllers sit in three lists by what they offer, and the compound ones take part in both
 * action and session calls. Controllers have to be added before the state they should show is
 * sent, since nothing is replayed to a later one. Telemetry scopes, set per controller, name the
 * menu in the click log.
 */
#include "menus/menucontrollerhub.h"

#include "core/logattributes.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMenuHub, "MenuControllerHub")

MenuControllerHub::MenuControllerHub(QObject* parent)
    : QObject(parent)
{
    // Lets the action type travel by name through queued connections, where Qt has to copy the
    // arguments.
    qRegisterMetaType<IMenuActionController::Action>();
}

MenuControllerHub::~MenuControllerHub() = default;

// Connects both signals of each controller. Adding the same one twice would connect it twice, and
// each click would then be logged and emitted twice.
void MenuControllerHub::addControllers(std::initializer_list<QPointer<AbstractCompoundMenuController>> controllers)
{
    for (const auto& controller : controllers) {
        if (controller) {
            connect(controller, &AbstractCompoundMenuController::actionTriggered, this,
                &MenuControllerHub::onActionTriggered);
            connect(controller, &AbstractCompoundMenuController::sessionTriggered, this,
                &MenuControllerHub::onSessionTriggered);
        }
        // A null pointer is appended too; the loops that forward calls skip it, just as they skip
        // a controller deleted later, so controllers need not be removed.
        m_compoundControllers.append(controller);
    }
}

void MenuControllerHub::addControllers(std::initializer_list<QPointer<AbstractMenuActionController>> controllers)
{
    for (const auto& controller : controllers) {
        if (controller) {
            connect(controller, &AbstractMenuActionController::actionTriggered, this,
                &MenuControllerHub::onActionTriggered);
        }
        m_actionControllers.append(controller);
    }
}

void MenuControllerHub::addControllers(std::initializer_list<QPointer<AbstractSessionMenuController>> controllers)
{
    for (const auto& controller : controllers) {
        if (controller) {
            connect(controller, &AbstractSessionMenuController::sessionTriggered, this,
                &MenuControllerHub::onSessionTriggered);
        }
        m_sessionControllers.append(controller);
    }
}

void MenuControllerHub::setTelemetryScope(QObject* controller, const QString& scope)
{
    // The first scope set for a controller stays; later calls for it change nothing.
    if (!m_scopes.contains(controller))
        m_scopes.insert(controller, scope);
}

// Calls the action-only controllers first, then the compound ones, each through the interface they
// share. The call runs before this method returns.
void MenuControllerHub::forActionControllers(const std::function<void(IMenuActionController*)>& call) const
{
    for (const auto& controller : m_actionControllers) {
        if (controller)
            call(controller.data());
    }
    for (const auto& controller : m_compoundControllers) {
        if (controller)
            call(controller.data());
    }
}

// Session counterpart of forActionControllers: session-only controllers first, then the compound
// ones.
void MenuControllerHub::forSessionControllers(const std::function<void(ISessionMenuController*)>& call) const
{
    for (const auto& controller : m_sessionControllers) {
        if (controller)
            call(controller.data());
    }
    for (const auto& controller : m_compoundControllers) {
        if (controller)
            call(controller.data());
    }
}

void MenuControllerHub::setActionEnabled(Action action, bool enabled)
{
    forActionControllers([=](IMenuActionController* c) { c->setActionEnabled(action, enabled); });
}

void MenuControllerHub::setActionVisible(Action action, bool visible)
{
    forActionControllers([=](IMenuActionController* c) { c->setActionVisible(action, visible); });
}

void MenuControllerHub::addSession(int id, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    // The lambda holds its own copies of the arguments, and each controller is called with the
    // same values.
    forSessionControllers([=](ISessionMenuController* c) { c->addSession(id, title, state, decoration); });
}

void MenuControllerHub::addSession(
    int id, qint64 order, SessionTitle title, SessionState state, NameDecorationPolicy decoration)
{
    forSessionControllers([=](ISessionMenuController* c) { c->addSession(id, order, title, state, decoration); });
}

void MenuControllerHub::removeSession(int id)
{
    forSessionControllers([=](ISessionMenuController* c) { c->removeSession(id); });
}

void MenuControllerHub::renameSession(int id, SessionTitle title)
{
    forSessionControllers([=](ISessionMenuController* c) { c->renameSession(id, title); });
}

void MenuControllerHub::renameSession(int id, const QString& name)
{
    // Capturing the name by reference is enough, because the lambda is used up before this call
    // returns.
    forSessionControllers([&](ISessionMenuController* c) { c->renameSession(id, name); });
}

void MenuControllerHub::changeSessionState(int id, SessionState state)
{
    forSessionControllers([=](ISessionMenuController* c) { c->changeSessionState(id, state); });
}

void MenuControllerHub::setSessionActive(int id)
{
    forSessionControllers([=](ISessionMenuController* c) { c->setSessionActive(id); });
}

void MenuControllerHub::deactivateSessions()
{
    forSessionControllers([](ISessionMenuController* c) { c->deactivateSessions(); });
}

void MenuControllerHub::clearSessions()
{
    forSessionControllers([](ISessionMenuController* c) { c->clearSessions(); });
}

bool MenuControllerHub::hasSession(int id) const
{
    // Stays false when no controller is left to ask; otherwise one controller that knows the
    // session is enough.
    bool result = false;
    // Every controller is asked, also after a first yes.
    forSessionControllers([&](ISessionMenuController* c) { result = c->hasSession(id) || result; });
    return result;
}

void MenuControllerHub::logClick(const QString& control)
{
    // sender() is meaningful only while a slot runs for a signal, so logClick has to be called
    // straight from the two slots below. It gives the controller whose menu was clicked, the key
    // under which setTelemetryScope stored the scope.
    const QObject* controller = sender();
    QString scope = m_scopes.value(controller);
    // Asks for the key rather than testing the text, so a scope registered as empty is kept. A
    // controller without a scope is still logged, under "Unknown".
    if (!m_scopes.contains(controller)) {
        qCWarning(lcMenuHub).nospace() << "can't find tracking scope: controller=" << controller;
        scope = QStringLiteral("Unknown");
    }
    qCInfo(lcMenuHub) << Logging::uiEvent(scope, control, Logging::Attr::Clicked);
}

void MenuControllerHub::onActionTriggered(IMenuActionController::Action action, QVariantMap arguments)
{
    // Skips building the log entry when info output is off; the warning about a missing scope is
    // then not given either.
    if (lcMenuHub().isInfoEnabled())
        logClick(actionName(action));
    // Sent after logging, so the click's entry comes before whatever directly connected receivers
    // log.
    emit actionTriggered(action, arguments);
}

void MenuControllerHub::onSessionTriggered(int id)
{
    // The entry carries one fixed control name for all sessions; the id goes only into the signal.
    if (lcMenuHub().isInfoEnabled())
        logClick(QStringLiteral("SessionSelector"));
    emit sessionTriggered(id);
}
