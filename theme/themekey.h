/*
 * Names the strings by which theme objects and their readers meet: the Section constants pick an
 * object inside the theme, the others pick an entry inside such an object. parseThemeLayer stores
 * entries under their own text without comparing them with this list, so a misspelt key passes the
 * parser unnoticed and only the look-up misses, falling back to the base and then to a default.
 * Being inline constexpr, the constants have one definition across all including files and need no
 * start-up initialisation, so objects built before main can use them.
 */
#pragma once

#include <QLatin1String>

// The one list of theme key strings. Every part that builds or reads a theme uses these constants,
// never a literal of its own. The texts are case-sensitive and some keep irregular forms on purpose
// (SideBarSplitterHandlerWidth beside SideBarSplitterHandleBackground, DownloadBarItem... beside
// DownloadsBarItem...): stored themes and readers depend on them exactly as written.
namespace ThemeKey {

// Top-level sections of a theme object.
namespace Section {
// parseThemeLayer asks for these five names and ignores other top-level entries. Each section
// fills a map of its own, so the same key text in two sections would not clash.
inline constexpr QLatin1String Colors { "Colors" };
inline constexpr QLatin1String Fonts { "Fonts" };
// Entries must be JSON strings; they are stored as written, without any check of the style-sheet
// syntax.
inline constexpr QLatin1String Styles { "Styles" };
// Entries must be JSON numbers; a size written as text, such as "12", is logged and left out.
inline constexpr QLatin1String Sizes { "Sizes" };
// Entries are JSON strings; whether the path names an accepted image type is tested only when
// builtInAsset() is asked for it.
inline constexpr QLatin1String BuiltInAssets { "BuiltInAssets" };
} // namespace Section

// Colours
inline constexpr QLatin1String ButtonBackground { "ButtonBackground" };
// Like the rest of this group, an entry is an array of red, green, blue and optional alpha, read
// with color(). Icon in the name therefore means the tint, not an image: builtInAsset() searches
// another map and would not find it. A key absent from both the active layer and the base shows up
// as red.
inline constexpr QLatin1String ButtonIcon { "ButtonIcon" };
inline constexpr QLatin1String DialogBackground { "DialogBackground" };
inline constexpr QLatin1String DialogForeground { "DialogForeground" };
// The Color ending is part of the text and is not used consistently: DialogForeground has none.
// Dropping it here would make the look-up miss.
inline constexpr QLatin1String ErrorWidgetForegroundColor { "ErrorWidgetForegroundColor" };
inline constexpr QLatin1String LoadingWidgetForegroundColor { "LoadingWidgetForegroundColor" };
inline constexpr QLatin1String LoadingWidgetSpinnerBackgroundColor { "LoadingWidgetSpinnerBackgroundColor" };
inline constexpr QLatin1String LoadingWidgetSpinnerForegroundColor { "LoadingWidgetSpinnerForegroundColor" };
inline constexpr QLatin1String SideBarHeaderBackground { "SideBarHeaderBackground" };
inline constexpr QLatin1String SideBarHeaderSwitcherButtonBackground { "SideBarHeaderSwitcherButtonBackground" };
// Constant name and text are identical throughout this list; keep them so when adding a key, as a
// difference compiles without complaint.
inline constexpr QLatin1String SideBarHeaderSwitcherButtonCheckedBackground {
    "SideBarHeaderSwitcherButtonCheckedBackground"
};
inline constexpr QLatin1String SideBarHeaderSwitcherButtonCheckedForeground {
    "SideBarHeaderSwitcherButtonCheckedForeground"
};
inline constexpr QLatin1String SideBarHeaderSwitcherButtonForeground { "SideBarHeaderSwitcherButtonForeground" };
inline constexpr QLatin1String SideBarSplitterHandleBackground { "SideBarSplitterHandleBackground" };
inline constexpr QLatin1String SpinnerWidgetBackground { "SpinnerWidgetBackground" };
// Holds a plain colour like its neighbours; pen width or style cannot be given through it.
inline constexpr QLatin1String SpinnerWidgetLoadingPen { "SpinnerWidgetLoadingPen" };
inline constexpr QLatin1String StyledMessageWidgetErrorColor { "StyledMessageWidgetErrorColor" };
inline constexpr QLatin1String SwitcherButtonCheckedIcon { "SwitcherButtonCheckedIcon" };
inline constexpr QLatin1String SwitcherButtonIcon { "SwitcherButtonIcon" };
inline constexpr QLatin1String SystemMenuBackgroundColor { "SystemMenuBackgroundColor" };
inline constexpr QLatin1String SystemMenuBorderColor { "SystemMenuBorderColor" };
inline constexpr QLatin1String SystemMenuDisabledForegroundColor { "SystemMenuDisabledForegroundColor" };
inline constexpr QLatin1String SystemMenuForegroundColor { "SystemMenuForegroundColor" };
inline constexpr QLatin1String SystemMenuSelectedItemColor { "SystemMenuSelectedItemColor" };
inline constexpr QLatin1String WidgetHorizontalSeparator { "WidgetHorizontalSeparator" };
inline constexpr QLatin1String WindowHeaderBackground { "WindowHeaderBackground" };
inline constexpr QLatin1String WindowHeaderClickedButton { "WindowHeaderClickedButton" };
inline constexpr QLatin1String WindowHeaderForeground { "WindowHeaderForeground" };
// Each state is a key of its own, and a look-up never falls back from a hovered or pressed key to
// the plain one. If a dark layer lists only WindowHeaderForeground, the hovered and pressed
// foregrounds still come from the base, so a layer that changes one state usually has to list the
// others too.
inline constexpr QLatin1String WindowHeaderHoveredBackground { "WindowHeaderHoveredBackground" };
inline constexpr QLatin1String WindowHeaderHoveredButton { "WindowHeaderHoveredButton" };
inline constexpr QLatin1String WindowHeaderHoveredCloseButton { "WindowHeaderHoveredCloseButton" };
inline constexpr QLatin1String WindowHeaderHoveredForeground { "WindowHeaderHoveredForeground" };
inline constexpr QLatin1String WindowHeaderPressedBackground { "WindowHeaderPressedBackground" };
inline constexpr QLatin1String WindowHeaderPressedCloseButton { "WindowHeaderPressedCloseButton" };
inline constexpr QLatin1String WindowHeaderPressedForeground { "WindowHeaderPressedForeground" };

// Colours of parts of the interface that the console does not build
inline constexpr QLatin1String CreateSessionButtonBackground { "CreateSessionButtonBackground" };
// The parser keeps entries for these keys like any others, so a theme that carries them loads
// without a warning.
inline constexpr QLatin1String CreateSessionButtonForeground { "CreateSessionButtonForeground" };
inline constexpr QLatin1String CreateSessionButtonHoveredBackground { "CreateSessionButtonHoveredBackground" };
inline constexpr QLatin1String CreateSessionButtonHoveredForeground { "CreateSessionButtonHoveredForeground" };
inline constexpr QLatin1String CreateSessionButtonIconColor { "CreateSessionButtonIconColor" };
inline constexpr QLatin1String CreateSessionButtonPressedBackground { "CreateSessionButtonPressedBackground" };
inline constexpr QLatin1String CreateSessionButtonPressedForeground { "CreateSessionButtonPressedForeground" };
// A colour, despite the Text ending; the wording itself is not part of the theme.
inline constexpr QLatin1String DownloadsBarEmptyText { "DownloadsBarEmptyText" };
inline constexpr QLatin1String DownloadsBarItemBackground { "DownloadsBarItemBackground" };
inline constexpr QLatin1String DownloadsBarItemCancelButtonBackground { "DownloadsBarItemCancelButtonBackground" };
inline constexpr QLatin1String DownloadsBarItemCancelButtonForeground { "DownloadsBarItemCancelButtonForeground" };
inline constexpr QLatin1String DownloadsBarItemCancelButtonHoveredBackground {
    "DownloadsBarItemCancelButtonHoveredBackground"
};
inline constexpr QLatin1String DownloadsBarItemCancelButtonPressedBackground {
    "DownloadsBarItemCancelButtonPressedBackground"
};
// The cancel button has hovered and pressed backgrounds but only a pressed foreground; there is no
// key for a hovered one.
inline constexpr QLatin1String DownloadsBarItemCancelButtonPressedForeground {
    "DownloadsBarItemCancelButtonPressedForeground"
};
inline constexpr QLatin1String DownloadsBarItemDetailsLabelForeground { "DownloadsBarItemDetailsLabelForeground" };
inline constexpr QLatin1String DownloadsBarItemForeground { "DownloadsBarItemForeground" };
inline constexpr QLatin1String DownloadsBarItemHoveredBackground { "DownloadsBarItemHoveredBackground" };
inline constexpr QLatin1String ProgressBarBackground { "ProgressBarBackground" };
inline constexpr QLatin1String ProgressBarChunk { "ProgressBarChunk" };
inline constexpr QLatin1String SideBarBackground { "SideBarBackground" };
inline constexpr QLatin1String SideBarHeaderSwitcherBackground { "SideBarHeaderSwitcherBackground" };
inline constexpr QLatin1String SpinnerWidgetDownloadItemPen { "SpinnerWidgetDownloadItemPen" };
inline constexpr QLatin1String ThumbnailActiveBackground { "ThumbnailActiveBackground" };
inline constexpr QLatin1String ThumbnailActiveButtonBackground { "ThumbnailActiveButtonBackground" };
inline constexpr QLatin1String ThumbnailActiveButtonHoveredBackground { "ThumbnailActiveButtonHoveredBackground" };
inline constexpr QLatin1String ThumbnailActiveButtonPressedBackground { "ThumbnailActiveButtonPressedBackground" };
inline constexpr QLatin1String ThumbnailBarBackground { "ThumbnailBarBackground" };
inline constexpr QLatin1String ThumbnailBarButtonBackground { "ThumbnailBarButtonBackground" };
// The button foregrounds are shared by active and inactive thumbnails, whereas the button
// backgrounds have separate Active and Inactive keys.
inline constexpr QLatin1String ThumbnailButtonForeground { "ThumbnailButtonForeground" };
inline constexpr QLatin1String ThumbnailButtonPressedForeground { "ThumbnailButtonPressedForeground" };
inline constexpr QLatin1String ThumbnailDescriptionLabelColor { "ThumbnailDescriptionLabelColor" };
inline constexpr QLatin1String ThumbnailHorizontalDecoration { "ThumbnailHorizontalDecoration" };
inline constexpr QLatin1String ThumbnailInactiveBackground { "ThumbnailInactiveBackground" };
inline constexpr QLatin1String ThumbnailInactiveButtonBackground { "ThumbnailInactiveButtonBackground" };
inline constexpr QLatin1String ThumbnailInactiveButtonHoveredBackground { "ThumbnailInactiveButtonHoveredBackground" };
inline constexpr QLatin1String ThumbnailInactiveButtonPressedBackground { "ThumbnailInactiveButtonPressedBackground" };
inline constexpr QLatin1String ThumbnailLeftDecoration { "ThumbnailLeftDecoration" };
inline constexpr QLatin1String ThumbnailNameLabelColor { "ThumbnailNameLabelColor" };
inline constexpr QLatin1String ThumbnailSnapshotBackground { "ThumbnailSnapshotBackground" };

// Sizes, in pixels
inline constexpr QLatin1String ButtonBorderRadius { "ButtonBorderRadius" };
// Sizes are read with size() as whole numbers: a stored 2.9 becomes 2. A key found in neither the
// active layer nor the base yields 10.
inline constexpr QLatin1String ButtonHeight { "ButtonHeight" };
inline constexpr QLatin1String DownloadBarItemBackgroundBorderRadius { "DownloadBarItemBackgroundBorderRadius" };
// Maximum and minimum are looked up independently and nothing compares them. A layer that sets
// only this one to 200 over a base minimum of 250 would hand out a maximum below the minimum, so
// change the two together.
inline constexpr QLatin1String SideBarMaximumWidth { "SideBarMaximumWidth" };
inline constexpr QLatin1String SideBarMinimumWidth { "SideBarMinimumWidth" };
inline constexpr QLatin1String SideBarSplitterHandlerWidth { "SideBarSplitterHandlerWidth" };
inline constexpr QLatin1String SwitcherButtonBorderRadius { "SwitcherButtonBorderRadius" };
inline constexpr QLatin1String ThumbnailBackgroundBorderRadius { "ThumbnailBackgroundBorderRadius" };

// Style-sheet texts
inline constexpr QLatin1String Button { "Button" };
// Style keys are read with style(), whose default is a rule that colours text red. Look-ups match
// the whole key, so short names such as Button or Text do not collide with longer ones that begin
// the same way.
inline constexpr QLatin1String Dialog { "Dialog" };
inline constexpr QLatin1String DropDown { "DropDown" };
inline constexpr QLatin1String ErrorButton { "ErrorButton" };
inline constexpr QLatin1String RadioButton { "RadioButton" };
inline constexpr QLatin1String SecondaryButton { "SecondaryButton" };
inline constexpr QLatin1String SecondaryText { "SecondaryText" };
inline constexpr QLatin1String TertiaryButton { "TertiaryButton" };
inline constexpr QLatin1String Text { "Text" };
inline constexpr QLatin1String WidgetContainer { "WidgetContainer" };
inline constexpr QLatin1String WindowHeaderButton { "WindowHeaderButton" };

// Built-in images, paths below ":/gfx/"
inline constexpr QLatin1String AboutIcon { "AboutIcon" };
// A separate key, not a variant chosen by dark mode: asking for AboutIcon never leads here. The
// reader has to pick between the two, or a Dark layer can give AboutIcon another path.
inline constexpr QLatin1String AboutIconDark { "AboutIconDark" };
inline constexpr QLatin1String AppIcon { "AppIcon" };
// No look-up switches to this image by itself; a reader gets it only by asking for this key.
inline constexpr QLatin1String BackgroundWidgetBackgroundHalloweenImage { "BackgroundWidgetBackgroundHalloweenImage" };
inline constexpr QLatin1String BackgroundWidgetBackgroundImage { "BackgroundWidgetBackgroundImage" };
// Stands outside the alphabetical order of its group, which has no effect because entries are
// found by text, not by position.
inline constexpr QLatin1String ZeruvevAvatar { "ZeruvevAvatar" };
inline constexpr QLatin1String ErrorScreenAvatar { "ErrorScreenAvatar" };
inline constexpr QLatin1String FileIcon { "FileIcon" };
inline constexpr QLatin1String LoadingScreenLogo { "LoadingScreenLogo" };
inline constexpr QLatin1String SideBarHeaderLogo { "SideBarHeaderLogo" };
// As for the other images, the stored path must end in ico, svg or png, in either letter case, or
// builtInAsset() returns an empty string.
inline constexpr QLatin1String TrayIcon { "TrayIcon" };

} // namespace ThemeKey
