/*
 * Shows a logo at the left of a sidebar header strip. The constructor builds the layout with an
 * empty logo, and applyTheme() loads the image and background colour for the current theme.
 */
#include "widgets/sidebarheaderwidget.h"

#include "core/utils.h"
#include "theme/themekey.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QSvgRenderer>
#include <QSvgWidget>

// Deleting the form frees none of these; the widget owns them through Qt's parent and layout
// ownership.
struct SideBarHeaderWidget::Form
{
    QHBoxLayout* horizontalLayout = nullptr;
    QSvgWidget* logoSvgWidget = nullptr;
    QSpacerItem* spacer = nullptr;
};

SideBarHeaderWidget::SideBarHeaderWidget(ThemeController& theme, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("SideBarHeaderWidget"));
    resize(400, 53);
    setMinimumHeight(50);
    setMaximumHeight(53);
    setWindowTitle(QString());

    m_form->horizontalLayout = new QHBoxLayout(this);
    m_form->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_form->horizontalLayout->setSpacing(10);
    // At the maximum height of 53, the 15-pixel margins leave 23 for the logo.
    m_form->horizontalLayout->setContentsMargins(10, 15, 10, 15);
    m_form->logoSvgWidget = new QSvgWidget(this);
    m_form->logoSvgWidget->setObjectName(QStringLiteral("logoSvgWidget"));
    m_form->horizontalLayout->addWidget(m_form->logoSvgWidget);
    m_form->spacer = new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_form->horizontalLayout->addItem(m_form->spacer);

    // Without this attribute, a QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground);
}

SideBarHeaderWidget::~SideBarHeaderWidget() = default;

QSvgWidget* SideBarHeaderWidget::logoWidget() const
{
    return m_form->logoSvgWidget;
}

void SideBarHeaderWidget::applyTheme()
{
    if (!themeController)
        return;
    m_form->logoSvgWidget->load(themeController->builtInAsset(ThemeKey::SideBarHeaderLogo));
    // Must follow load(), since the view box comes from the new image.
    m_form->logoSvgWidget->setFixedSize(m_form->logoSvgWidget->renderer()->viewBox().size());
    // The selector relies on the object name set in the constructor and keeps the background off
    // child widgets.
    setStyleSheet(QStringLiteral("QWidget[objectName=\"SideBarHeaderWidget\"] { background: %1; }")
                      .arg(Utils::colorToCss(themeController->color(ThemeKey::SideBarHeaderBackground))));
    update();
}
