#pragma once

#include <QLatin1String>

#include <array>

// The wire vocabulary shared with the console page: DOM event names, event and command types, JSON member
// names and enumeration texts. Everything the page and the native side must spell alike lives here, so that
// the stand-in console page and the channel cannot drift apart silently.
namespace FrontendChannelVocabulary {

// Name under which the channel object is published on a console's web channel.
inline constexpr QLatin1String ChannelObjectName("nativeChannel");

// DOM CustomEvents raised on the page's window.
namespace DomEvent {
inline constexpr QLatin1String FrameEvent("talvern-frame-integration-event");
inline constexpr QLatin1String AppEvent("talvern-app-integration-event");
inline constexpr QLatin1String FrameCommand("talvern-frame-integration-command");
inline constexpr QLatin1String AppCommand("talvern-app-integration-command");
} // namespace DomEvent

// Frame event types, page to native (lower case: dispatch lower-cases the sent type).
namespace FrameEvent {
inline constexpr QLatin1String UserInfo("user-info");
inline constexpr QLatin1String AccessToken("access-token");
inline constexpr QLatin1String SelectedTheme("selected-theme");
inline constexpr QLatin1String Logout("logout");
inline constexpr QLatin1String OpenLink("open-link");
inline constexpr QLatin1String OpenLinkInBrowser("open-link-in-browser");
inline constexpr QLatin1String OpenWindow("open-window");
inline constexpr QLatin1String Pong("pong");
inline constexpr QLatin1String RequestUpdateAccessToken("request-update-access-token");
} // namespace FrameEvent

// App event types, page to native.
namespace AppEvent {
inline constexpr QLatin1String ActiveApp("active-app");
inline constexpr QLatin1String AppCreated("app-created");
inline constexpr QLatin1String AppRemoved("app-removed");
inline constexpr QLatin1String AvailableApps("available-apps");
inline constexpr QLatin1String AppMetadata("app-metadata");
inline constexpr QLatin1String AppProperties("app-properties");
inline constexpr QLatin1String AppPropertiesChanged("app-properties-changed");
} // namespace AppEvent

// Support-session properties inside "app-properties-changed" (matched exactly, case included).
namespace SessionProperty {
inline constexpr QLatin1String CustomerName("customerName");
inline constexpr QLatin1String RcAreaFocused("rcAreaFocused");
inline constexpr QLatin1String RcAreaRect("rcAreaRect");
inline constexpr QLatin1String RemoteAccessType("support-session-remote-access-type");
inline constexpr QLatin1String MoveModeSwitchedOn("moveModeSwitchedOn");
inline constexpr QLatin1String SessionState("sessionState");
} // namespace SessionProperty

// Frame command types, native to page.
namespace FrameCommand {
inline constexpr QLatin1String FocusSearchField("focus-search-field");
inline constexpr QLatin1String GetAccessToken("get-access-token");
inline constexpr QLatin1String GetTheme("get-theme");
inline constexpr QLatin1String GetUserInfo("get-user-info");
inline constexpr QLatin1String Ping("ping");
inline constexpr QLatin1String SetTheme("set-theme");
inline constexpr QLatin1String EventTracked("event-tracked");
inline constexpr QLatin1String UpdateAccessToken("update-access-token");
} // namespace FrameCommand

// App command types, native to page.
namespace AppCommand {
inline constexpr QLatin1String GetActiveApp("get-active-app");
inline constexpr QLatin1String GetAvailableApps("get-available-apps");
inline constexpr QLatin1String GetMetadata("get-metadata");
inline constexpr QLatin1String GetProperties("get-properties");
inline constexpr QLatin1String SwitchToApp("switch-to-app");
inline constexpr QLatin1String GetRcAreaRect("support-session-get-rc-area-rect");
inline constexpr QLatin1String SessionEnd("support-session-end");
inline constexpr QLatin1String TriggerToolbarAction("support-session-trigger-toolbar-action");
inline constexpr QLatin1String SelectPanel("support-session-select-panel");
inline constexpr QLatin1String SendNativeKeyEvent("support-session-send-native-key-event");
inline constexpr QLatin1String TriggerShortcutAction("support-session-trigger-shortcut-action");
inline constexpr QLatin1String PasteClipboardToLockScreen("support-session-paste-clipboard-contents-to-lock-screen");
} // namespace AppCommand

// JSON member names of events and commands.
namespace Field {
inline constexpr QLatin1String Type("type");
// "user-info"
inline constexpr QLatin1String UserInfo("userInfo");
inline constexpr QLatin1String Id("id");
inline constexpr QLatin1String CompanyId("companyId");
inline constexpr QLatin1String Name("name");
inline constexpr QLatin1String Email("email");
inline constexpr QLatin1String AvatarUrl("avatarUrl");
inline constexpr QLatin1String Capabilities("capabilities");
// other frame events and commands
inline constexpr QLatin1String Token("token");
inline constexpr QLatin1String Theme("theme");
inline constexpr QLatin1String Link("link");
inline constexpr QLatin1String WindowType("window-type");
inline constexpr QLatin1String Exposed("exposed");
// app events and commands
inline constexpr QLatin1String App("app");
inline constexpr QLatin1String Apps("apps");
inline constexpr QLatin1String Order("order");
inline constexpr QLatin1String Options("options");
inline constexpr QLatin1String Properties("properties");
inline constexpr QLatin1String Action("action");
inline constexpr QLatin1String Panel("panel");
// "rcAreaRect"
inline constexpr QLatin1String X("x");
inline constexpr QLatin1String Y("y");
inline constexpr QLatin1String W("w");
inline constexpr QLatin1String H("h");
// native key events and shortcut actions
inline constexpr QLatin1String KeyAction("keyAction");
inline constexpr QLatin1String Key("key");
inline constexpr QLatin1String Character("character");
inline constexpr QLatin1String Modifiers("modifiers");
inline constexpr QLatin1String EventType("eventType");
inline constexpr QLatin1String ShiftKey("shiftKey");
inline constexpr QLatin1String CtrlKey("ctrlKey");
inline constexpr QLatin1String Code("code");
} // namespace Field

// The front end's two theme names.
namespace Theme {
inline constexpr QLatin1String Dark("talvern-dark");
inline constexpr QLatin1String Light("talvern-light");
} // namespace Theme

// Enumeration texts, in value order starting at 1 for the two enumerations whose 0 is "Unknown", at 0 for
// the other two.
inline constexpr std::array<QLatin1String, 12> SessionStateTexts {
    QLatin1String("Idle"),
    QLatin1String("PinGenerated"),
    QLatin1String("PickedUp"),
    QLatin1String("RCInitiated"),
    QLatin1String("RVInitiated"),
    QLatin1String("RCRunning"),
    QLatin1String("RVRunning"),
    QLatin1String("AgentShare"),
    QLatin1String("Ended"),
    QLatin1String("Moved"),
    QLatin1String("Transferred"),
    QLatin1String("WrapUp"),
};

inline constexpr std::array<QLatin1String, 2> RemoteAccessTypeTexts {
    QLatin1String("RemoteView"),
    QLatin1String("RemoteControl"),
};

inline constexpr std::array<QLatin1String, 16> SessionActionTexts {
    QLatin1String("ToggleClipboardSync"),
    QLatin1String("SwitchMonitor"),
    QLatin1String("AddDevice"),
    QLatin1String("TurnOnAdminMode"),
    QLatin1String("RebootDevice"),
    QLatin1String("SendFile"),
    QLatin1String("CreateSnapshot"),
    QLatin1String("ShareAgentScreen"),
    QLatin1String("ShowDashboard"),
    QLatin1String("ZoomToActualSize"),
    QLatin1String("ZoomToFit"),
    QLatin1String("ZoomIn"),
    QLatin1String("ZoomOut"),
    QLatin1String("InviteAgent"),
    QLatin1String("TransferSession"),
    QLatin1String("JoinSession"),
};

inline constexpr std::array<QLatin1String, 4> SelectPanelTexts {
    QLatin1String("Chat"),
    QLatin1String("FileBrowser"),
    QLatin1String("DeviceInfo"),
    QLatin1String("Notes"),
};

} // namespace FrontendChannelVocabulary
