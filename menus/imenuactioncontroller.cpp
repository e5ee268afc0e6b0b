/*
 * Turns an action into its enumerator name for logs, through a table indexed by the action's
 * number; the stream operator prints what the lookup returns.
 */
#include "menus/imenuactioncontroller.h"

#include <array>

namespace {
// Entries stand in enumerator order: Help is 3 and so reads the fourth entry. A new action needs
// its name at the same position; a missing entry would leave a null pointer at the end.
constexpr std::array<const char*, IMenuActionController::ActionCount> actionNames = {
    "AboutApplication",
    "Preferences",
    "CheckForUpdates",
    "Help",
    "SignOut",
    "ViewUnattendedDevices",
    "Repair",
    "File_Quit",
    "Edit_Cut",
    "Edit_Copy",
    "Edit_Paste",
    "Edit_SelectAll",
    "Edit_Search",
    "Session_CreateNewSession",
    "Session_CreateNewCameraShareSession",
    "Session_JoinSession",
    "Session_InviteAgent",
    "Session_TransferSession",
    "Session_EndSession",
    "Session_SupportHome",
    "Tools_ToggleClipboardSync",
    "Tools_SwitchMonitor",
    "Tools_AddDevice",
    "Tools_TurnOnAdminMode",
    "Tools_RebootDevice",
    "Tools_SendFile",
    "Tools_CreateSnapshot",
    "Tools_ShareYourScreen",
    "Tools_Chat",
    "Tools_FileBrowser",
    "Tools_DeviceInfo",
    "Tools_Notes",
    "Tools_ShowDashboard",
    "Tools_ShowDeviceList",
    "Tools_Downloads",
    "View_ActualSize",
    "View_ScaleToFit",
    "View_ZoomIn",
    "View_ZoomOut",
    "View_ToggleFullScreen",
    "View_Devices",
    "View_Support",
    "View_Helpdesk",
    "View_Reporting",
    "Developer_TelemetryBrowser",
    "Developer_InitiateOAuthLogin",
};
} // namespace

QString actionName(IMenuActionController::Action action)
{
    const int value = static_cast<int>(action);
    // The enumeration's underlying type is int, so a cast can bring in any int; the index is
    // checked before it reaches the array.
    if (value < 0 || value >= IMenuActionController::ActionCount)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(actionNames[static_cast<size_t>(value)]);
}

QDebug operator<<(QDebug debug, IMenuActionController::Action action)
{
    // Restores the caller's quoting and spacing on return.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << actionName(action);
    return debug;
}
