#include "widgets/loadingwidgetxqz.h"

#include "app/utils.h"
#include "theme/themekey.h"
#include "widgets/panelstyle.h"
#include "widgets/spinnerwidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSvgWidget>
#include <QVBoxLayout>

struct LoadingWidgetXQZ::Form
{
    QWidget* containerWidget = nullptr;
    QSvgWidget* logoWidget = nullptr;
    SpinnerWidget* spinnerWidget = nullptr;
    QLabel* loadingLabel = nullptr;
};

namespace {
QSpacerItem* sideSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Preferred, QSizePolicy::Minimum);
}
} // namespace

LoadingWidgetXQZ::LoadingWidgetXQZ(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
    , LocalizedObject(&language)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LoadingWidgetXQZ"));
    resize(915, 606);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFont(QFont(QStringLiteral("Lato"), 10));

    auto* gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_form->containerWidget = new QWidget(this);
    m_form->containerWidget->setObjectName(QStringLiteral("containerWidget"));
    m_form->containerWidget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    PanelStyle::setWhiteContainerPalette(m_form->containerWidget);
    gridLayout->addWidget(m_form->containerWidget, 0, 0);

    auto* verticalLayout = new QVBoxLayout(m_form->containerWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(32);
    verticalLayout->setContentsMargins(24, 24, 24, 24);

    auto* logoLayout = new QHBoxLayout;
    logoLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    logoLayout->addItem(sideSpacer());
    m_form->logoWidget = new QSvgWidget(m_form->containerWidget);
    m_form->logoWidget->setObjectName(QStringLiteral("logoWidget"));
    m_form->logoWidget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    logoLayout->addWidget(m_form->logoWidget);
    logoLayout->addItem(sideSpacer());
    verticalLayout->addLayout(logoLayout);

    m_form->spinnerWidget = new SpinnerWidget(m_form->containerWidget);
    m_form->spinnerWidget->setObjectName(QStringLiteral("spinnerWidget"));
    m_form->spinnerWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_form->spinnerWidget->setMinimumSize(110, 110);
    verticalLayout->addWidget(m_form->spinnerWidget);

    auto* labelLayout = new QHBoxLayout;
    labelLayout->setObjectName(QStringLiteral("horizontalLayout"));
    labelLayout->addItem(sideSpacer());
    m_form->loadingLabel = new QLabel(m_form->containerWidget);
    m_form->loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    m_form->loadingLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    PanelStyle::setTextPalette(m_form->loadingLabel);
    m_form->loadingLabel->setText(tr("Loading application..."));
    labelLayout->addWidget(m_form->loadingLabel);
    labelLayout->addItem(sideSpacer());
    verticalLayout->addLayout(labelLayout);

    setAttribute(Qt::WA_StyledBackground);
    m_form->logoWidget->setAttribute(Qt::WA_NoSystemBackground);
    m_form->logoWidget->setFixedSize(156, 65);
    m_form->containerWidget->setMinimumSize(300, 300);
    m_form->spinnerWidget->setDiameter(100);
    PanelStyle::addDropShadow(m_form->containerWidget);
}

LoadingWidgetXQZ::~LoadingWidgetXQZ() = default;

void LoadingWidgetXQZ::applyTheme()
{
    if (!themeController)
        return;
    m_form->containerWidget->setStyleSheet(themeController->style(ThemeKey::WidgetContainer));
    m_form->spinnerWidget->setArcColor(themeController->color(ThemeKey::SpinnerWidgetLoadingPen));
    m_form->spinnerWidget->setTrackColor(themeController->color(ThemeKey::SpinnerWidgetBackground));
    m_form->logoWidget->load(themeController->builtInAsset(ThemeKey::LoadingScreenLogo));
    m_form->loadingLabel->setStyleSheet(
        QStringLiteral("\n                color: %1;\n            ")
            .arg(Utils::colorToCss(themeController->color(ThemeKey::LoadingWidgetForegroundColor))));
    update();
}

void LoadingWidgetXQZ::retranslate()
{
    switch (m_loadingType) {
    case LoadingType::LoadingApplication: m_form->loadingLabel->setText(tr("Loading application...")); break;
    case LoadingType::CreatingSession: m_form->loadingLabel->setText(tr("Creating session...")); break;
    }
}

void LoadingWidgetXQZ::setLoadingType(LoadingType type)
{
    m_loadingType = type;
    retranslate();
}

LoadingType LoadingWidgetXQZ::loadingType() const
{
    return m_loadingType;
}

void LoadingWidgetXQZ::setSpinnerRunning(bool running)
{
    m_form->spinnerWidget->setRunning(running);
}
