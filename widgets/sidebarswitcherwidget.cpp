/*
 * Lays out a fixed-height row of checkable icon buttons, keyed by ButtonType, and turns a click on
 * one into buttonClicked. addButton creates a button, files it in m_buttons and connects it; the
 * click handler, applyTheme and retranslate then walk that map, so they need no change for a new
 * type. selectButton takes the same path as a user's click. Colours are set in applyTheme alone,
 * so a button added after a theme pass gets them with the next pass.
 */
#include "widgets/sidebarswitcherwidget.h"

#include "theme/themekey.h"
#include "widgets/iconbutton.h"

#include <QApplication>
#include <QHBoxLayout>

struct SideBarSwitcherWidget::Form
{
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
};

namespace {
constexpr int kSwitcherHeight = 60;
}

SideBarSwitcherWidget::SideBarSwitcherWidget(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
    , LocalizedObject(&language)
    , m_form(std::make_unique<Form>())
{
    qRegisterMetaType<SideBarSwitcherWidget::ButtonType>();
    setObjectName(QStringLiteral("SideBarSwitcherWidget"));
    resize(400, kSwitcherHeight);
    // Equal minimum and maximum pin the height at 60 and leave the width free, so the resize in
    // retranslate can change only the width.
    setMinimumHeight(kSwitcherHeight);
    setMaximumHeight(kSwitcherHeight);
    setWindowTitle(QString());
    setAutoFillBackground(false);

    m_form->horizontalLayout_2 = new QHBoxLayout(this);
    m_form->horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_form->horizontalLayout_2->setSpacing(4);
    m_form->horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    m_form->buttonLayout = new QHBoxLayout;
    m_form->buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    m_form->horizontalLayout_2->addLayout(m_form->buttonLayout);

    setAttribute(Qt::WA_StyledBackground);
}

SideBarSwitcherWidget::~SideBarSwitcherWidget() = default;

QString SideBarSwitcherWidget::buttonName(ButtonType type)
{
    switch (type) {
    case Sessions: return tr("Sessions");
    case Downloads: return tr("Downloads");
    }
    // Reached only by a value outside the enum; without a default label the compiler can warn
    // about an enumerator that has no name here.
    return QString();
}

IconButton* SideBarSwitcherWidget::button(ButtonType type) const
{
    // A type that was never added gives a null pointer.
    return m_buttons.value(type);
}

void SideBarSwitcherWidget::applyCornerRadii(IconButton* button, ButtonType type) const
{
    // With a theme radius of 8, Sessions gets { 0, 8, 0, 0 } and Downloads { 8, 8, 0, 0 }; without
    // a theme controller the corners stay square.
    const int radius = themeController ? themeController->size(ThemeKey::ButtonBorderRadius) : 0;
    button->setCornerRadii(CornerRadii { type == Downloads ? radius : 0, radius, 0, 0 });
}

void SideBarSwitcherWidget::addButton(const ButtonInfo& info)
{
    auto* button = new IconButton(this);
    button->setCheckable(true);
    // The click handler is connected only at the end, so this initial choice announces nothing.
    button->setChecked(info.type == Sessions);
    button->setIconPath(info.iconPath, ControlState::Any);
    button->setIconPath(info.checkedIconPath, ControlState::Checked);
    const QString name = buttonName(info.type);
    button->setToolTip(name);
    button->setText(name);
    button->setFixedHeight(kSwitcherHeight);
    button->setContentsMargins(0, 0, 0, 0);
    button->setShape(IconButton::RoundedRect);
    button->setFractionalScaleFix(true);
    applyCornerRadii(button, info.type);
    QFont font = QApplication::font();
    font.setPointSize(10);
    button->setFont(font);

    // Add each type once: a second insert would replace the map entry while the earlier button
    // stayed in the layout, out of the loops' reach.
    m_buttons.insert(info.type, button);
    m_form->buttonLayout->addWidget(button);
    connect(button, &IconButton::clicked, this, &SideBarSwitcherWidget::onButtonClicked);
}

void SideBarSwitcherWidget::selectButton(ButtonType type)
{
    if (IconButton* button = m_buttons.value(type))
        button->click();
}

void SideBarSwitcherWidget::onButtonClicked()
{
    // sender() is set only while a signal is being delivered, so a direct call ends here.
    auto* clicked = qobject_cast<IconButton*>(sender());
    if (!clicked)
        return;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (it.value() == clicked) {
            // Clicking a checkable button that is already checked unchecks it; this puts the check
            // back, so one button stays selected.
            clicked->setChecked(true);
            emit buttonClicked(it.key());
        } else {
            it.value()->setChecked(false);
        }
    }
}

void SideBarSwitcherWidget::retranslate()
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const QString name = buttonName(it.key());
        it.value()->setText(name);
        it.value()->setToolTip(name);
    }
    resize(sizeHint());
}

void SideBarSwitcherWidget::applyTheme()
{
    if (!themeController)
        return;
    const auto color = [this](QLatin1String key) { return themeController->color(key); };
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        IconButton* button = it.value();
        button->setTextColor(color(ThemeKey::SideBarHeaderSwitcherButtonForeground), ControlState::Any);
        button->setTextColor(color(ThemeKey::SideBarHeaderSwitcherButtonCheckedForeground), ControlState::Checked);
        button->setIconColor(color(ThemeKey::SwitcherButtonIcon), ControlState::Any);
        button->setIconColor(color(ThemeKey::SwitcherButtonCheckedIcon), ControlState::Checked);
        button->setBackgroundColor(color(ThemeKey::SideBarHeaderSwitcherButtonBackground), ControlState::Any);
        button->setBackgroundColor(
            color(ThemeKey::SideBarHeaderSwitcherButtonCheckedBackground), ControlState::Checked);
        applyCornerRadii(button, it.key());
    }
    update();
}
