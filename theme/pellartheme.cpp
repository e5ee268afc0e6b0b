/*
 * Builds the built-in theme as two JSON objects during static initialisation: a complete light
 * base and a dark layer to put over it. Both have the same five sections, filled from ThemeKey
 * names, with colours as number arrays and styles as Qt style sheet texts. The dark layer lists
 * just the entries that have a dark variant, plus a few repeated ones, and leaves its sizes empty.
 * Many colours occur twice, once in a style text and once in the colour section, so a change to
 * one usually needs the same change in the other.
 */
#include "theme/pellartheme.h"

#include "theme/themekey.h"

#include <QJsonArray>

namespace {

// Channels run from 0 to 255 and are stored unchecked, in the order red, green, blue. rgb(42, 50,
// 56) becomes [42, 50, 56], the same colour as #2A3238 in the button style.
QJsonArray rgb(int red, int green, int blue)
{
    return QJsonArray { red, green, blue };
}

// Alpha runs from 0 to 255 here, while the style texts write it from 0 to 1. The values below are
// the fractions times 255 rounded down: 0.5 gives 127, 0.3 gives 76 and 0.1 gives 25.
QJsonArray rgba(int red, int green, int blue, int alpha)
{
    return QJsonArray { red, green, blue, alpha };
}

// Style texts. The dark layer's texts have the same rules, declarations and design tokens as the
// base texts; only the values differ.

const char* const kButtonLight = R"(QPushButton {
    background-color: #000000; /* Interactive::Primary::Default */
    border-radius: 4px;
    height: 40px;
    min-width: 40px;
    font-weight: 700;
    color: #FFFFFF; /* Type::Inverted */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: #2A3238; /* Interactive::Primary::Hover */
}
QPushButton:pressed {
    background-color: #3D4852; /* Interactive::Primary::Pressed */
}
QPushButton:disabled {
    background-color: rgba(0, 0, 0, 0.1); /* Interactive::Primary::Disabled */
    color: rgba(0, 0, 0, 0.3); /* Type::Disabled */
}
)";

// Black and white trade places with the light text. In both variants :pressed has to follow
// :hover, because a button under the mouse matches both while pressed and the later of two equal
// rules wins.
const char* const kButtonDark = R"(QPushButton {
    background-color: #FFFFFF; /* Interactive::Primary::Default */
    border-radius: 4px;
    height: 40px;
    min-width: 40px;
    font-weight: 700;
    color: #000000; /* Type::Inverted */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: #F2F6F7; /* Interactive::Primary::Hover */
}
QPushButton:pressed {
    background-color: #D9E3E9; /* Interactive::Primary::Pressed */
}
QPushButton:disabled {
    background-color: rgba(255, 255, 255, 0.1); /* Interactive::Primary::Disabled */
    color: rgba(255, 255, 255, 0.3); /* Type::Disabled */
}
)";

// The height is 38px because the border adds 1px above and below: 38 + 2 = 40, level with the
// borderless buttons. The same sum holds for the minimum width, so a thicker border needs smaller
// numbers here. The disabled rule replaces only the border colour and keeps its width and line
// style.
const char* const kSecondaryButtonLight = R"(QPushButton {
    background-color: transparent;
    border: 1px solid rgba(88, 121, 143, 0.5); /* Border::Default */
    border-radius: 4px;
    height: 38px;
    min-width: 38px;
    font-weight: 700;
    color: #000000; /* Type::Default */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: rgba(88, 121, 143, 0.1); /* Interactive::Secondary::Hover */
}
QPushButton:pressed {
    background-color: rgba(88, 121, 143, 0.3); /* Interactive::Secondary::Pressed */
}
QPushButton:disabled {
    color: rgba(0, 0, 0, 0.3); /* Type::Disabled */
    border-color: rgba(0, 0, 0, 0.3); /* Type::Disabled */
}
)";

// Keeps the opacities of the light text, 0.5 for the border, 0.1 for hover and 0.3 for pressed,
// over a lighter base colour. The fills are translucent, so the shade on screen depends on what
// lies behind the button.
const char* const kSecondaryButtonDark = R"(QPushButton {
    background-color: transparent;
    border: 1px solid rgba(152, 182, 201, 0.5); /* Border::Default */
    border-radius: 4px;
    height: 38px;
    min-width: 38px;
    font-weight: 700;
    color: #FFFFFF; /* Type::Default */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: rgba(152, 182, 201, 0.1); /* Interactive::Secondary::Hover */
}
QPushButton:pressed {
    background-color: rgba(152, 182, 201, 0.3); /* Interactive::Secondary::Pressed */
}
QPushButton:disabled {
    color: rgba(255, 255, 255, 0.3); /* Type::Disabled */
    border-color: rgba(255, 255, 255, 0.3); /* Type::Disabled */
}
)";

// Has no border, so it uses the full 40px height. Hover and pressed share their tokens and values
// with the secondary button and should change together with it.
const char* const kTertiaryButtonLight = R"(QPushButton {
    background-color: transparent;
    border-radius: 4px;
    height: 40px;
    min-width: 40px;
    font-weight: 700;
    color: #000000; /* Type::Default */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: rgba(88, 121, 143, 0.1); /* Interactive::Secondary::Hover */
}
QPushButton:pressed {
    background-color: rgba(88, 121, 143, 0.3); /* Interactive::Secondary::Pressed */
}
QPushButton:disabled {
    color: rgba(0, 0, 0, 0.3); /* Type::Disabled */
}
)";

// The disabled rule sets just the text colour; the transparent background still comes from the
// first rule.
const char* const kTertiaryButtonDark = R"(QPushButton {
    background-color: transparent;
    border-radius: 4px;
    height: 40px;
    min-width: 40px;
    font-weight: 700;
    color: #FFFFFF; /* Type::Default */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: rgba(152, 182, 201, 0.1); /* Interactive::Secondary::Hover */
}
QPushButton:pressed {
    background-color: rgba(152, 182, 201, 0.3); /* Interactive::Secondary::Pressed */
}
QPushButton:disabled {
    color: rgba(255, 255, 255, 0.3); /* Type::Disabled */
}
)";

// An outline at rest that fills with colour on hover and press. Both of those rules also set the
// text colour, since the resting red would be hard to read on the red fill. The border colour
// stays as it is in each state.
const char* const kErrorButtonLight = R"(QPushButton {
    background-color: transparent;
    border: 1px solid #D33A61; /* Border::Danger */
    border-radius: 4px;
    height: 38px;
    min-width: 38px;
    font-weight: 700;
    color: #D33A61; /* Type::Danger */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: #A52251; /* Interactive::Danger::Hover */
    color: #FFFFFF; /* Type::Inverted */
}
QPushButton:pressed {
    background-color: #801248; /* Interactive::Danger::Pressed */
    color: #FFFFFF; /* Type::Inverted */
}
)";

// The pressed fill, #E6A2A2, is also the resting text colour, so without the switch to black the
// label would vanish while the button is held down.
const char* const kErrorButtonDark = R"(QPushButton {
    background-color: transparent;
    border: 1px solid #E6A2A2; /* Border::Danger */
    border-radius: 4px;
    height: 38px;
    min-width: 38px;
    font-weight: 700;
    color: #E6A2A2; /* Type::Danger */
    padding: 0px 16px;
}
QPushButton:hover {
    background-color: #D96F7E; /* Interactive::Danger::Hover */
    color: #000000; /* Type::Inverted */
}
QPushButton:pressed {
    background-color: #E6A2A2; /* Interactive::Danger::Pressed */
    color: #000000; /* Type::Inverted */
}
)";

// Bare declarations without a selector or braces, unlike the button texts. Set directly as a
// widget's style sheet, they reach its child widgets too.
const char* const kWidgetContainerLight = R"(background-color: #FFFFFF; /* Surface::Default */
border-radius: 10px;
)";

// Repeats the radius although only the colour differs: each dark text is complete in itself, not a
// patch on its light twin.
const char* const kWidgetContainerDark = R"(background-color: #000000; /* Surface::Default */
border-radius: 10px;
)";

// On focus the border grows from 1px to 2px while the padding stays at 8px, so the frame takes one
// more pixel on each side. The disabled rule changes background and text and leaves the border to
// the first rule.
const char* const kDropDownLight = R"(QComboBox {
    background-color: #FFFFFF; /* Surface::Default */
    border: 1px solid rgba(88, 121, 143, 0.5); /* Border::Default */
    border-radius: 4px;
    color: #000000; /* Type::Default */
    padding: 8px 8px;
    font-weight: 400;
    font-size: 10pt;
}
QComboBox[text=""] {
    color: rgba(42, 50, 56, 0.7); /* Type::Secondary */
}
QComboBox:focus {
    border: 2px solid #8552F6; /* Border::Brand */
}
QComboBox:disabled {
    background-color: #F2F6F7; /* Surface::Secondary */
    color: rgba(0, 0, 0, 0.3); /* Type::Disabled */
}
QComboBox::drop-down:button {
    width: 32px;
    border: none;
}
QComboBox:down-arrow {
    image: url(:/gfx/Pellar/drop-down.svg);
}
)";

// The arrow image is the same file as in the light text, unlike the radio button pictures, which
// have dark files of their own.
const char* const kDropDownDark = R"(QComboBox {
    background-color: #000000; /* Surface::Default */
    border: 1px solid rgba(152, 182, 201, 0.5); /* Border::Default */
    border-radius: 4px;
    color: #FFFFFF; /* Type::Default */
    padding: 8px 8px;
    font-weight: 400;
    font-size: 10pt;
}
QComboBox[text=""] {
    color: rgba(217, 227, 233, 0.7); /* Type::Secondary */
}
QComboBox:focus {
    border: 2px solid #C2A4FF; /* Border::Brand */
}
QComboBox:disabled {
    background-color: #2A3238; /* Surface::Secondary */
    color: rgba(255, 255, 255, 0.3); /* Type::Disabled */
}
QComboBox::drop-down:button {
    width: 32px;
    border: none;
}
QComboBox:down-arrow {
    image: url(:/gfx/Pellar/drop-down.svg);
}
)";

// The indicator is drawn entirely from pictures, one for each mix of checked, hovered and
// disabled; pressed reuses the hovered picture. The disabled rules stand last so that they win
// over equally specific rules before them.
const char* const kRadioButtonLight = R"(QRadioButton {
    color: #000000; /* Type::Default */
}
QRadioButton:disabled {
    color: rgba(0, 0, 0, 0.3); /* Type::Disabled */
}
QRadioButton::indicator {
    width: 20px;
    height: 20px;
}
QRadioButton::indicator::unchecked {
    image: url(:/gfx/Pellar/radio-unchecked.svg);
}
QRadioButton::indicator::unchecked:hover {
    image: url(:/gfx/Pellar/radio-unchecked-hovered.svg);
}
QRadioButton::indicator:unchecked:pressed {
    image: url(:/gfx/Pellar/radio-unchecked-hovered.svg);
}
QRadioButton::indicator:checked {
    image: url(:/gfx/Pellar/radio-checked.svg);
}
QRadioButton::indicator:checked:hover {
    image: url(:/gfx/Pellar/radio-checked-hovered.svg);
}
QRadioButton::indicator:checked:pressed {
    image: url(:/gfx/Pellar/radio-checked-hovered.svg);
}
QRadioButton::indicator:disabled:checked {
    image: url(:/gfx/Pellar/radio-checked-disabled.svg);
}
QRadioButton::indicator:disabled:unchecked {
    image: url(:/gfx/Pellar/radio-unchecked-disabled.svg);
}
)";

const char* const kRadioButtonDark = R"(QRadioButton {
    color: #FFFFFF; /* Type::Default */
}
QRadioButton:disabled {
    color: rgba(255, 255, 255, 0.3); /* Type::Disabled */
}
QRadioButton::indicator {
    width: 20px;
    height: 20px;
}
QRadioButton::indicator::unchecked {
    image: url(:/gfx/Pellar/radio-unchecked-dark.svg);
}
QRadioButton::indicator::unchecked:hover {
    image: url(:/gfx/Pellar/radio-unchecked-hovered-dark.svg);
}
QRadioButton::indicator:unchecked:pressed {
    image: url(:/gfx/Pellar/radio-unchecked-hovered-dark.svg);
}
QRadioButton::indicator:checked {
    image: url(:/gfx/Pellar/radio-checked-dark.svg);
}
QRadioButton::indicator:checked:hover {
    image: url(:/gfx/Pellar/radio-checked-hovered-dark.svg);
}
QRadioButton::indicator:checked:pressed {
    image: url(:/gfx/Pellar/radio-checked-hovered-dark.svg);
}
QRadioButton::indicator:disabled:checked {
    image: url(:/gfx/Pellar/radio-checked-disabled-dark.svg);
}
QRadioButton::indicator:disabled:unchecked {
    image: url(:/gfx/Pellar/radio-unchecked-disabled-dark.svg);
}
)";

// The QWidget selector also matches subclasses, so on a dialog this colours the child widgets as
// well, unless a more specific rule applies. The values equal DialogBackground and
// DialogForeground in the colour section.
const char* const kDialogLight = R"(QWidget {
    background-color: #FFFFFF; /* Surface::Default */
    color: #000000; /* Type::Default */
}
)";

// Matches the dark layer's DialogBackground and DialogForeground; keep the two in step.
const char* const kDialogDark = R"(QWidget {
    background-color: #000000; /* Surface::Default */
    color: #FFFFFF; /* Type::Default */
}
)";

// Bare declarations again. These are ordinary string literals, so the closing newline that the raw
// strings get from their layout is written out.
const char* const kTextLight = "color: #000000; /* Type::Default */\n";
const char* const kTextDark = "color: #FFFFFF; /* Type::Default */\n";

// At 0.7 opacity the background shows through, so the final shade of the text depends on the
// surface below it.
const char* const kSecondaryTextLight = "color: rgba(70, 91, 107, 0.7); /* Type::Secondary */\n";
const char* const kSecondaryTextDark = "color: rgba(217, 227, 233, 0.7); /* Type::Secondary */\n";

// The window header fills the placeholders: %1 normal image, %2 normal, %3 hover and %4 pressed
// background, %5 image while hovered or pressed.
const char* const kWindowHeaderButton = R"(QPushButton {
    border: none;
    image: url(%1);
    background-color: %2;
}
QPushButton:hover {
    image: url(%5);
    background-color: %3;
}
QPushButton:pressed {
    image: url(%5);
    background-color: %4;
}
)";

// Collects each section in its own object and joins them at the end. If a key is listed twice in
// one section, the later value replaces the earlier one without any warning.
QJsonObject buildBaseTheme()
{
    using namespace ThemeKey;
    // Several entries repeat a colour of the style texts: 133, 82, 246 is #8552F6, the focus
    // border of the drop-down, and 211, 58, 97 is #D33A61 of the error button. The window header
    // is black with a white foreground even in this light theme. Its close button fills with 165,
    // 34, 81 on hover and 128, 18, 72 when pressed, the #A52251 and #801248 of the error button.
    const QJsonObject colors {
        { ButtonBackground, rgb(0, 0, 0) },
        { ButtonIcon, rgb(0, 0, 0) },
        { SpinnerWidgetLoadingPen, rgb(133, 82, 246) },
        { SpinnerWidgetBackground, rgba(88, 121, 143, 127) },
        { LoadingWidgetForegroundColor, rgb(0, 0, 0) },
        { ErrorWidgetForegroundColor, rgb(0, 0, 0) },
        { StyledMessageWidgetErrorColor, rgb(211, 58, 97) },
        { DialogBackground, rgb(255, 255, 255) },
        { DialogForeground, rgb(0, 0, 0) },
        { WindowHeaderBackground, rgb(0, 0, 0) },
        { WindowHeaderHoveredBackground, rgb(42, 50, 56) },
        { WindowHeaderPressedBackground, rgb(61, 72, 82) },
        { WindowHeaderHoveredButton, rgb(42, 50, 56) },
        { WindowHeaderClickedButton, rgb(61, 72, 82) },
        { WindowHeaderHoveredCloseButton, rgb(165, 34, 81) },
        { WindowHeaderPressedCloseButton, rgb(128, 18, 72) },
        { WindowHeaderForeground, rgb(255, 255, 255) },
        { WindowHeaderHoveredForeground, rgb(255, 255, 255) },
        { WindowHeaderPressedForeground, rgb(255, 255, 255) },
        { SystemMenuBackgroundColor, rgb(255, 255, 255) },
        { SystemMenuForegroundColor, rgb(0, 0, 0) },
        { SystemMenuDisabledForegroundColor, rgba(0, 0, 0, 76) },
        { SystemMenuBorderColor, rgba(88, 121, 143, 127) },
        { SystemMenuSelectedItemColor, rgba(88, 121, 143, 25) },
        { WidgetHorizontalSeparator, rgba(88, 121, 143, 127) },
    };
    // Plain numbers without a unit. The side bar minimum has to stay at or below its maximum, here
    // 350 against 500.
    const QJsonObject sizes {
        { SideBarMaximumWidth, 500 },
        { SideBarMinimumWidth, 350 },
        { SideBarSplitterHandlerWidth, 12 },
        { ButtonHeight, 40 },
        { ButtonBorderRadius, 5 },
        { SwitcherButtonBorderRadius, 5 },
        { DownloadBarItemBackgroundBorderRadius, 5 },
        { ThumbnailBackgroundBorderRadius, 5 },
    };
    // WindowHeaderButton is the one entry that is not a ready style sheet: its %1 to %5 must be
    // filled in before use.
    const QJsonObject styles {
        { Button, kButtonLight },
        { SecondaryButton, kSecondaryButtonLight },
        { TertiaryButton, kTertiaryButtonLight },
        { ErrorButton, kErrorButtonLight },
        { WidgetContainer, kWidgetContainerLight },
        { DropDown, kDropDownLight },
        { RadioButton, kRadioButtonLight },
        { Dialog, kDialogLight },
        { Text, kTextLight },
        { SecondaryText, kSecondaryTextLight },
        { WindowHeaderButton, kWindowHeaderButton },
    };
    // These paths leave out the :/gfx/ prefix that the style texts spell in full. The dark about
    // picture has a key of its own in this base section, so the dark layer does not override
    // AboutIcon.
    const QJsonObject assets {
        { LoadingScreenLogo, "Pellar/logo-vertical-light.svg" },
        { ZeruvevAvatar, "" },
        { ErrorScreenAvatar, "Pellar/network-error.svg" },
        { BackgroundWidgetBackgroundHalloweenImage, "" },
        { BackgroundWidgetBackgroundImage, "Pellar/pattern-background-gray.svg" },
        { AppIcon, "Pellar/pellar.ico" },
        { TrayIcon, "Pellar/systray_icon_128_128.png" },
        { AboutIcon, "Pellar/about.png" },
        { AboutIconDark, "Pellar/about-dark.png" },
        { FileIcon, "file-icon.svg" },
    };
    // Fonts is present but empty, so the object has the same five sections as the dark layer.
    return QJsonObject {
        { Section::Colors, colors },
        { Section::Fonts, QJsonObject() },
        { Section::Styles, styles },
        { Section::Sizes, sizes },
        { Section::BuiltInAssets, assets },
    };
}

// Holds overrides, not a full theme. A new colour or style that should look different in dark mode
// needs an entry here as well as in buildBaseTheme(); one added only there has no dark value.
QJsonObject buildDarkThemeLayer()
{
    using namespace ThemeKey;
    // Alpha values match the base theme and only the red, green and blue parts change. No window
    // header colours appear, as that bar is already dark in the base.
    const QJsonObject colors {
        { ButtonBackground, rgb(255, 255, 255) },
        { ButtonIcon, rgb(255, 255, 255) },
        { SpinnerWidgetLoadingPen, rgb(194, 164, 255) },
        { SpinnerWidgetBackground, rgba(152, 182, 201, 127) },
        { LoadingWidgetForegroundColor, rgb(255, 255, 255) },
        { ErrorWidgetForegroundColor, rgb(255, 255, 255) },
        { StyledMessageWidgetErrorColor, rgb(230, 162, 162) },
        { DialogBackground, rgb(0, 0, 0) },
        { DialogForeground, rgb(255, 255, 255) },
        { SystemMenuBackgroundColor, rgb(0, 0, 0) },
        { SystemMenuForegroundColor, rgb(255, 255, 255) },
        { SystemMenuDisabledForegroundColor, rgba(255, 255, 255, 76) },
        { SystemMenuBorderColor, rgba(152, 182, 201, 127) },
        { SystemMenuSelectedItemColor, rgba(152, 182, 201, 25) },
        { WidgetHorizontalSeparator, rgba(152, 182, 201, 127) },
    };
    // WindowHeaderButton is left out because its text contains no colour or picture of its own;
    // the dark ones arrive through its placeholders.
    const QJsonObject styles {
        { Button, kButtonDark },
        { SecondaryButton, kSecondaryButtonDark },
        { TertiaryButton, kTertiaryButtonDark },
        { ErrorButton, kErrorButtonDark },
        { WidgetContainer, kWidgetContainerDark },
        { DropDown, kDropDownDark },
        { RadioButton, kRadioButtonDark },
        { Dialog, kDialogDark },
        { Text, kTextDark },
        { SecondaryText, kSecondaryTextDark },
    };
    // ErrorScreenAvatar repeats the base value. The application, tray and about icons are not
    // listed and so have no dark override.
    const QJsonObject assets {
        { LoadingScreenLogo, "Pellar/logo-vertical-dark.svg" },
        { ZeruvevAvatar, "" },
        { ErrorScreenAvatar, "Pellar/network-error.svg" },
        { BackgroundWidgetBackgroundHalloweenImage, "" },
        { BackgroundWidgetBackgroundImage, "Pellar/pattern-background-gray-dark.svg" },
        { FileIcon, "file-icon-dark.svg" },
    };
    // Fonts and sizes are given as empty objects, which keeps the shape of the base theme while
    // overriding nothing in them.
    return QJsonObject {
        { Section::Colors, colors },
        { Section::Fonts, QJsonObject() },
        { Section::Styles, styles },
        { Section::Sizes, QJsonObject() },
        { Section::BuiltInAssets, assets },
    };
}

} // namespace

// Both objects are built before main() in this order. The order across source files is not fixed,
// so a static initialiser elsewhere must not read them. A namespace-level const is local to its
// file unless declared extern beforehand, so the include of the header above has to stay.
const QJsonObject pellarBaseTheme = buildBaseTheme();
const QJsonObject pellarDarkThemeLayer = buildDarkThemeLayer();
