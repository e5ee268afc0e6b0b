/*
 * Gives each session state two strings, a fixed one for the log and a translated one for the
 * menus. Both come from one table indexed by the state's integer value, and both readers go
 * through textsOf, which returns null for a value outside it.
 */
#include "menus/sessionstate.h"

#include <QCoreApplication>

#include <array>

namespace {
struct StateTexts
{
    const char* debug;
    const char* display;
};

// Rows must stay in the order of the enumerators' values. QT_TRANSLATE_NOOP only marks a text for
// extraction; sessionStateText translates it at each call, so it follows the current language.
constexpr std::array<StateTexts, 13> stateTexts = { {
    { "Reconnecting", QT_TRANSLATE_NOOP("QObject", "Reconnecting") },
    { "Idle", QT_TRANSLATE_NOOP("QObject", "Idle") },
    { "Creating session", QT_TRANSLATE_NOOP("QObject", "Creating session") },
    { "In session", QT_TRANSLATE_NOOP("QObject", "In session") },
    { "Remote control", QT_TRANSLATE_NOOP("QObject", "Remote control") },
    { "Remote view", QT_TRANSLATE_NOOP("QObject", "Remote view") },
    { "Session moved", QT_TRANSLATE_NOOP("QObject", "Session moved") },
    { "Session transferred", QT_TRANSLATE_NOOP("QObject", "Session transferred") },
    { "Wrap-up session", QT_TRANSLATE_NOOP("QObject", "Wrap-up session") },
    { "Session ended", QT_TRANSLATE_NOOP("QObject", "Session ended") },
    { "Session report", QT_TRANSLATE_NOOP("QObject", "Session report") },
    { "AgentShare", QT_TRANSLATE_NOOP("QObject", "Agent screen share") },
    { "None", nullptr },
} };

const StateTexts* textsOf(SessionState state)
{
    const int value = static_cast<int>(state);
    if (value < 0 || value >= static_cast<int>(stateTexts.size()))
        return nullptr;
    return &stateTexts[static_cast<size_t>(value)];
}
} // namespace

QString sessionStateText(SessionState state)
{
    const StateTexts* texts = textsOf(state);
    if (!texts || !texts->display)
        return {};
    return QCoreApplication::translate("QObject", texts->display);
}

QDebug operator<<(QDebug debug, SessionState state)
{
    if (const StateTexts* texts = textsOf(state)) {
        // Restores the caller's quoting and spacing after the name is written.
        QDebugStateSaver saver(debug);
        debug.noquote().nospace() << texts->debug;
    }
    return debug;
}
