/*
 * Builds the window's header bar: a menu button at the left, the title in the middle and the
 * minimize, maximize and close buttons at the right. It only presents: the window buttons are
 * handed out through accessors and not connected here, while the menu button opens the menu given
 * to setSystemMenu. applyTheme restyles everything and ends in setMaximized, which alone styles
 * the maximize button, as its icon depends on both the theme and the window state. The three size
 * methods report device pixels, unlike the widget's own logical sizes.
 */
#include "widgets/windowheaderwidget.h"

#include "core/logattributes.h"
#include "core/platformutils.h"
#include "core/utils.h"
#include "theme/themekey.h"
#include "widgets/iconbutton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>

Q_LOGGING_CATEGORY(lcWindowHeaderWidget, "WindowHeaderWidget")

struct WindowHeaderWidget::Form
{
    IconButton* menuButton = nullptr;
    QLabel* titleLabel = nullptr;
    QPushButton* minimizeButton = nullptr;
    QPushButton* maximizeButton = nullptr;
    QPushButton* closeButton = nullptr;
};

namespace {

constexpr int kHeaderHeight = 35;
constexpr int kButtonSide = 35;
constexpr int kTitlePointSize = 11;

// The caller must still add the button to a layout; the parent owns it. The name is read as
// Latin-1.
QPushButton* windowButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(kButtonSide, kButtonSide);
    return button;
}

// The layout takes ownership of the spacer when it is added, so each place needs a new one.
QSpacerItem* expandingSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

WindowHeaderWidget::WindowHeaderWidget(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
    , LocalizedObject(&language)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("WindowHeaderWidget"));
    // A plain QWidget subclass paints the background from its style sheet only with this
    // attribute; applyTheme relies on it.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Equal minimum and maximum heights fix the bar at 35 logical pixels while its width follows
    // the window.
    setMinimumSize(0, kHeaderHeight);
    setMaximumSize(QWIDGETSIZE_MAX, kHeaderHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_form->menuButton = new IconButton(this);
    m_form->menuButton->setObjectName(QStringLiteral("menuButton"));
    m_form->menuButton->setFixedSize(165, kHeaderHeight);
    m_form->menuButton->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    QFont menuFont = m_form->menuButton->font();
    menuFont.setPointSize(kTitlePointSize);
    m_form->menuButton->setFont(menuFont);
    m_form->menuButton->setIconTextLayout(IconButton::Horizontal);
    // The product name, never translated.
    m_form->menuButton->setText(QStringLiteral("Ridivav Zeruvev"));
    layout->addWidget(m_form->menuButton);
    // This spacer and the one after the title share the free room equally, which centres the title
    // between the menu button and the window buttons, not in the window as a whole.
    layout->addItem(expandingSpacer());

    m_form->titleLabel = new QLabel(this);
    m_form->titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = m_form->titleLabel->font();
    titleFont.setPointSize(kTitlePointSize);
    m_form->titleLabel->setFont(titleFont);
    layout->addWidget(m_form->titleLabel);
    layout->addItem(expandingSpacer());

    m_form->minimizeButton = windowButton(this, "minimizeButton");
    m_form->maximizeButton = windowButton(this, "maximizeButton");
    m_form->closeButton = windowButton(this, "closeButton");
    layout->addWidget(m_form->minimizeButton);
    layout->addWidget(m_form->maximizeButton);
    layout->addWidget(m_form->closeButton);

    connect(m_form->menuButton, &IconButton::clicked, this, &WindowHeaderWidget::onMenuButtonClicked);

    // Without our own chrome the system frame supplies these three.
    if (!Utils::Platform::hasFramelessWindowChrome()) {
        // Hidden, not left out: the accessors, applyTheme and the width calculation use these
        // pointers on every platform.
        m_form->closeButton->hide();
        m_form->maximizeButton->hide();
        m_form->minimizeButton->hide();
    }
}

WindowHeaderWidget::~WindowHeaderWidget() = default;

QString WindowHeaderWidget::iconPath(IconKind kind, bool dark)
{
    // The row is the theme mode, 0 for light and 1 for dark; the column is the numeric value of
    // IconKind. The order of the paths must therefore follow the order of the enumerators, in both
    // rows.
    static const QString kPaths[2][6] = {
        {
            QStringLiteral(":/gfx/Pellar/Win_icon_hamburger.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_restore.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_maximize.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_minimize.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_close.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_close_active.svg"),
        },
        {
            QStringLiteral(":/gfx/Pellar/Win_icon_hamburger-dark.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_restore-dark.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_maximize-dark.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_minimize-dark.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_close-dark.svg"),
            QStringLiteral(":/gfx/Pellar/Win_icon_close_active-dark.svg"),
        },
    };
    // The check takes CloseActive as the highest value, so a kind added after it gets an empty
    // path until the bound and the table grow with it.
    const int index = static_cast<int>(kind);
    if (index < 0 || index > static_cast<int>(IconKind::CloseActive))
        return QString();
    return kPaths[dark ? 1 : 0][index];
}

QPushButton* WindowHeaderWidget::closeButton() const
{
    return m_form->closeButton;
}

QPushButton* WindowHeaderWidget::minimizeButton() const
{
    return m_form->minimizeButton;
}

QPushButton* WindowHeaderWidget::maximizeButton() const
{
    return m_form->maximizeButton;
}

IconButton* WindowHeaderWidget::menuButton() const
{
    return m_form->menuButton;
}

QLabel* WindowHeaderWidget::titleLabel() const
{
    return m_form->titleLabel;
}

int WindowHeaderWidget::headerHeight() const
{
    // Converts to device pixels and drops the fraction: 35 at a scale of 1.5 is 52.5 and gives 52.
    return static_cast<int>(rect().height() * devicePixelRatioF());
}

int WindowHeaderWidget::menuAreaWidth() const
{
    // The button is 165 logical pixels wide, which gives 206 at a scale of 1.25.
    return static_cast<int>(m_form->menuButton->rect().width() * devicePixelRatioF());
}

int WindowHeaderWidget::buttonsAreaWidth() const
{
    // Adds up before scaling, so the fraction is dropped only once: 105 at 1.5 gives 157, where
    // three separately rounded buttons would give 156.
    const int logical = m_form->closeButton->rect().width() + m_form->minimizeButton->rect().width()
        + m_form->maximizeButton->rect().width();
    return static_cast<int>(logical * devicePixelRatioF());
}

void WindowHeaderWidget::setTitle(const QString& title)
{
    m_form->titleLabel->setText(title);
}

void WindowHeaderWidget::setSystemMenu(const QPointer<QMenu>& menu)
{
    // The menu is not owned here; the QPointer turns null when the menu is deleted, and the click
    // handler checks for that.
    m_systemMenu = menu;
}

QString WindowHeaderWidget::buttonStyle(const QString& icon, QLatin1String background, QLatin1String hovered,
    QLatin1String pressed, const QString& activeIcon) const
{
    // Uses themeController unchecked, so callers must have tested it, as setMaximized and
    // applyTheme do.
    const auto css = [this](QLatin1String key) { return Utils::colorToCss(themeController->color(key)); };
    // The theme's template receives five values in this order: icon, background, hovered
    // background, pressed background and active icon. One call fills them all, so a percent sign
    // inside an inserted value is not taken for a placeholder.
    return themeController->style(ThemeKey::WindowHeaderButton)
        .arg(icon, css(background), css(hovered), css(pressed), activeIcon);
}

void WindowHeaderWidget::setMaximized(bool maximized)
{
    // Stored before the controller is checked, so that a state set without a theme is not lost and
    // the next applyTheme shows it.
    m_maximized = maximized;
    if (!themeController)
        return;
    const bool dark = themeController->isDarkModeEnabled();
    // The icon shows what a click would do: a maximized window offers to restore.
    const QString icon = iconPath(maximized ? IconKind::Restore : IconKind::Maximize, dark);
    m_form->maximizeButton->setStyleSheet(buttonStyle(icon, ThemeKey::WindowHeaderBackground,
        ThemeKey::WindowHeaderHoveredButton, ThemeKey::WindowHeaderClickedButton, icon));
}

void WindowHeaderWidget::applyTheme()
{
    if (!themeController)
        return;
    const bool dark = themeController->isDarkModeEnabled();
    const auto color = [this](QLatin1String key) { return themeController->color(key); };
    IconButton* menu = m_form->menuButton;

    menu->setIconPath(iconPath(IconKind::Menu, dark), ControlState::Any);
    // The selector limits the background to the header itself; a bare rule would spread to the
    // child widgets. It has to match the object name set in the constructor.
    setStyleSheet(QStringLiteral("QWidget[objectName=\"WindowHeaderWidget\"] {\n"
                                 "                background-color: %1;\n"
                                 "            }")
                      .arg(Utils::colorToCss(color(ThemeKey::WindowHeaderBackground))));

    menu->setBackgroundColor(color(ThemeKey::WindowHeaderBackground), ControlState::Any);
    menu->setBackgroundColor(color(ThemeKey::WindowHeaderHoveredBackground), ControlState::Hovered);
    menu->setBackgroundColor(color(ThemeKey::WindowHeaderPressedBackground), ControlState::Pressed);
    menu->setTextColor(color(ThemeKey::WindowHeaderForeground), ControlState::Any);
    menu->setTextColor(color(ThemeKey::WindowHeaderHoveredForeground), ControlState::Hovered);
    menu->setTextColor(color(ThemeKey::WindowHeaderPressedForeground), ControlState::Pressed);
    menu->setIconColor(color(ThemeKey::WindowHeaderForeground), ControlState::Any);
    menu->setIconColor(color(ThemeKey::WindowHeaderHoveredForeground), ControlState::Hovered);
    menu->setIconColor(color(ThemeKey::WindowHeaderPressedForeground), ControlState::Pressed);

    // Starts again from the application's font, so a change of it is picked up, while the size
    // stays the header's own.
    QFont font = QApplication::font();
    font.setPointSize(kTitlePointSize);
    menu->setFont(font);

    // Unlike the other two, the close button has its own hover and press colours and a separate
    // active icon.
    m_form->closeButton->setStyleSheet(buttonStyle(iconPath(IconKind::Close, dark), ThemeKey::WindowHeaderBackground,
        ThemeKey::WindowHeaderHoveredCloseButton, ThemeKey::WindowHeaderPressedCloseButton,
        iconPath(IconKind::CloseActive, dark)));
    const QString minimize = iconPath(IconKind::Minimize, dark);
    m_form->minimizeButton->setStyleSheet(buttonStyle(minimize, ThemeKey::WindowHeaderBackground,
        ThemeKey::WindowHeaderHoveredButton, ThemeKey::WindowHeaderClickedButton, minimize));
    m_form->titleLabel->setStyleSheet(
        QStringLiteral("color:%1").arg(Utils::colorToCss(color(ThemeKey::WindowHeaderForeground))));
    // Passes the stored state back in: the state stays the same, and the maximize button gets the
    // new theme's icon and colours.
    setMaximized(m_maximized);
    update();
}

void WindowHeaderWidget::retranslate()
{
    // The header translates no words itself: the title arrives through setTitle and the menu
    // button keeps its fixed name.
    m_form->minimizeButton->setText(QString());
    m_form->maximizeButton->setText(QString());
    m_form->closeButton->setText(QString());
    applyTheme();
}

void WindowHeaderWidget::onMenuButtonClicked()
{
    if (lcWindowHeaderWidget().isInfoEnabled())
        qCInfo(lcWindowHeaderWidget) << Logging::uiEvent(
            QStringLiteral("WindowHeader"), QStringLiteral("MenuButton"), QStringLiteral("Clicked"));
    // Without a menu, or after it has been deleted, a click is only logged.
    if (m_systemMenu) {
        // popup expects screen coordinates; the menu opens at the button's lower left corner, and
        // the call returns without waiting for a choice.
        const QPoint corner = m_form->menuButton->mapToGlobal(m_form->menuButton->rect().bottomLeft());
        m_systemMenu->popup(corner);
    }
}
