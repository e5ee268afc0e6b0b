/*
 * Holds what the menus share about an action: its text, its fixed shortcut and the tag that ties a
 * QAction to it. Texts come from a table indexed by the action's number, shortcuts from a map that
 * covers only some actions. A menu tags its QAction with tagAction, and taggedAction later reads
 * the action back from the object that sent a signal.
 */
#include "menus/menuactions.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMap>

#include <array>
#include <stdexcept>

namespace {
using Action = IMenuActionController::Action;

// Same order as the enumerators, since the number is the index: File_Quit is 7 and reads the
// eighth entry, "Quit %1". QT_TRANSLATE_NOOP only marks the literals for extraction; the table
// keeps the source texts, and actionText translates them with the same context, "QObject".
constexpr std::array<const char*, IMenuActionController::ActionCount> actionTexts = {
    QT_TRANSLATE_NOOP("QObject", "About %1"),
    QT_TRANSLATE_NOOP("QObject", "Preferences..."),
    QT_TRANSLATE_NOOP("QObject", "Check for updates"),
    QT_TRANSLATE_NOOP("QObject", "Help"),
    QT_TRANSLATE_NOOP("QObject", "Sign out"),
    QT_TRANSLATE_NOOP("QObject", "View unattended devices"),
    QT_TRANSLATE_NOOP("QObject", "Repair..."),
    QT_TRANSLATE_NOOP("QObject", "Quit %1"),
    QT_TRANSLATE_NOOP("QObject", "Cut"),
    QT_TRANSLATE_NOOP("QObject", "Copy"),
    QT_TRANSLATE_NOOP("QObject", "Paste"),
    QT_TRANSLATE_NOOP("QObject", "Select all"),
    QT_TRANSLATE_NOOP("QObject", "Search"),
    QT_TRANSLATE_NOOP("QObject", "Create new session"),
    QT_TRANSLATE_NOOP("QObject", "Create new Camera share session"),
    QT_TRANSLATE_NOOP("QObject", "Join session"),
    QT_TRANSLATE_NOOP("QObject", "Invite agent"),
    QT_TRANSLATE_NOOP("QObject", "Transfer session"),
    QT_TRANSLATE_NOOP("QObject", "End session"),
    QT_TRANSLATE_NOOP("QObject", "Go to Support home"),
    QT_TRANSLATE_NOOP("QObject", "Toggle clipboard sync"),
    QT_TRANSLATE_NOOP("QObject", "Switch monitor"),
    QT_TRANSLATE_NOOP("QObject", "Add device"),
    QT_TRANSLATE_NOOP("QObject", "Turn on admin mode"),
    QT_TRANSLATE_NOOP("QObject", "Reboot device"),
    QT_TRANSLATE_NOOP("QObject", "Send file"),
    QT_TRANSLATE_NOOP("QObject", "Create snapshot"),
    QT_TRANSLATE_NOOP("QObject", "Share your screen"),
    QT_TRANSLATE_NOOP("QObject", "Chat"),
    QT_TRANSLATE_NOOP("QObject", "File browser"),
    QT_TRANSLATE_NOOP("QObject", "Device info"),
    QT_TRANSLATE_NOOP("QObject", "Notes"),
    QT_TRANSLATE_NOOP("QObject", "Zeruvev dashboard"),
    QT_TRANSLATE_NOOP("QObject", "Unattended devices"),
    QT_TRANSLATE_NOOP("QObject", "Go to downloads folder"),
    QT_TRANSLATE_NOOP("QObject", "Actual size"),
    QT_TRANSLATE_NOOP("QObject", "Scale to fit"),
    QT_TRANSLATE_NOOP("QObject", "Zoom in"),
    QT_TRANSLATE_NOOP("QObject", "Zoom out"),
    QT_TRANSLATE_NOOP("QObject", "Toggle full screen mode"),
    QT_TRANSLATE_NOOP("QObject", "Go to Devices"),
    QT_TRANSLATE_NOOP("QObject", "Go to Support"),
    QT_TRANSLATE_NOOP("QObject", "Go to Helpdesk"),
    QT_TRANSLATE_NOOP("QObject", "Go to Reporting"),
    QT_TRANSLATE_NOOP("QObject", "Telemetry Browser"),
    QT_TRANSLATE_NOOP("QObject", "Initiate OAuth login"),
};
} // namespace

QString actionText(IMenuActionController::Action action)
{
    const int value = static_cast<int>(action);
    if (value < 0 || value >= IMenuActionController::ActionCount)
        return {};
    // Translated at each call, so the text follows the translators installed at that moment; a
    // text fetched earlier does not change with them.
    const QString text = QCoreApplication::translate("QObject", actionTexts[static_cast<size_t>(value)]);
    // Only these two texts have a place marker, and QString::arg warns when it finds none. With
    // the display name "Console", "About %1" becomes "About Console". A translation has to keep
    // the %1.
    if (action == IMenuActionController::AboutApplication || action == IMenuActionController::File_Quit)
        return text.arg(QGuiApplication::applicationDisplayName());
    return text;
}

QKeySequence actionShortcut(IMenuActionController::Action action)
{
    // Built on the first call and kept for later ones. Qt::CTRL stands for the Command key on
    // macOS unless the application turns that swap off. Keys must stay distinct among actions
    // active in the same window, because Qt reports a shared one as ambiguous and triggers
    // neither.
    static const QMap<Action, QKeySequence> shortcuts = {
        { Action::Session_CreateNewSession, QKeySequence(Qt::CTRL | Qt::Key_N) },
        { Action::Session_EndSession, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W) },
        { Action::Tools_Chat, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C) },
        { Action::Tools_FileBrowser, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B) },
        { Action::Tools_DeviceInfo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I) },
        { Action::Tools_Notes, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) },
        { Action::Tools_ShowDashboard, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D) },
        { Action::Tools_ShowDeviceList, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U) },
        { Action::Tools_Downloads, QKeySequence(Qt::CTRL | Qt::Key_J) },
        { Action::View_ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus) },
        { Action::View_ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus) },
        { Action::View_ToggleFullScreen, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11) },
        { Action::View_Devices, QKeySequence(Qt::SHIFT | Qt::Key_1) },
        { Action::View_Support, QKeySequence(Qt::SHIFT | Qt::Key_2) },
        { Action::View_Helpdesk, QKeySequence(Qt::SHIFT | Qt::Key_3) },
        { Action::View_Reporting, QKeySequence(Qt::SHIFT | Qt::Key_4) },
    };
    const auto it = shortcuts.constFind(action);
    // A missing entry is a caller's error, not an empty shortcut: Edit_Copy, for example, throws.
    // Callers ask only for actions listed above or catch the exception.
    if (it == shortcuts.constEnd())
        throw std::invalid_argument("No OS-dependent key sequence was found for the given action");
    return it.value();
}

namespace {
// One name for writer and reader, so that a tag set by tagAction is found by taggedAction.
const char* const actionProperty = "Action";
} // namespace

void tagAction(QAction* qaction, IMenuActionController::Action action)
{
    // Stored as a plain int, which taggedAction can read back with toInt. The QAction must not be
    // null; tagging it again replaces the earlier action.
    qaction->setProperty(actionProperty, static_cast<int>(action));
}

std::optional<IMenuActionController::Action> taggedAction(const QObject* object)
{
    // The cast also gives null for a null object, so a missing sender ends here as well.
    const auto* qaction = qobject_cast<const QAction*>(object);
    if (!qaction)
        return std::nullopt;
    bool ok = false;
    // An untagged QAction yields an invalid QVariant, which clears ok; without that flag its 0
    // would pass for AboutApplication.
    const int value = qaction->property(actionProperty).toInt(&ok);
    if (!ok)
        return std::nullopt;
    // The number is not checked against the enumeration; actionText answers one outside it with an
    // empty text, actionName with "Unknown".
    return static_cast<IMenuActionController::Action>(value);
}
