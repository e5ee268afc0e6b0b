#pragma once

#include <QDebug>
#include <QMetaType>
#include <QObject>
#include <QVariantMap>

// The commands that every menu of the console can offer, and the operations through which the main
// window enables, disables, shows and hides them.
class IMenuActionController
{
public:
    enum Action : int
    {
        AboutApplication = 0,
        Preferences,
        CheckForUpdates,
        Help,
        SignOut,
        ViewUnattendedDevices,
        Repair,
        File_Quit,
        Edit_Cut,
        Edit_Copy,
        Edit_Paste,
        Edit_SelectAll,
        Edit_Search,
        Session_CreateNewSession,
        Session_CreateNewCameraShareSession,
        Session_JoinSession,
        Session_InviteAgent,
        Session_TransferSession,
        Session_EndSession,
        Session_SupportHome,
        Tools_ToggleClipboardSync,
        Tools_SwitchMonitor,
        Tools_AddDevice,
        Tools_TurnOnAdminMode,
        Tools_RebootDevice,
        Tools_SendFile,
        Tools_CreateSnapshot,
        Tools_ShareYourScreen,
        Tools_Chat,
        Tools_FileBrowser,
        Tools_DeviceInfo,
        Tools_Notes,
        Tools_ShowDashboard,
        Tools_ShowDeviceList,
        Tools_Downloads,
        View_ActualSize,
        View_ScaleToFit,
        View_ZoomIn,
        View_ZoomOut,
        View_ToggleFullScreen,
        View_Devices,
        View_Support,
        View_Helpdesk,
        View_Reporting,
        Developer_TelemetryBrowser,
        Developer_InitiateOAuthLogin,
    };
    static constexpr int ActionCount = Developer_InitiateOAuthLogin + 1;

    virtual ~IMenuActionController() = default;

    // An implementation without an entry for the action ignores these calls.
    virtual void setActionEnabled(Action action, bool enabled) = 0;
    virtual void setActionVisible(Action action, bool visible) = 0;

    // Supplied as a real Qt signal by the implementing Qt object.
    virtual void actionTriggered(Action action, QVariantMap arguments) = 0;
};

Q_DECLARE_INTERFACE(IMenuActionController, "halvard.IMenuActionController")

// The enumerator name, or "Unknown" for a value outside the enumeration.
QString actionName(IMenuActionController::Action action);
QDebug operator<<(QDebug debug, IMenuActionController::Action action);

Q_DECLARE_METATYPE(IMenuActionController::Action)
