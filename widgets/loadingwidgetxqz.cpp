/*
 * Fills the shared loading form with an arc spinner and then fixes the sizes of logo, container
 * and spinner. The stored loading type is the source of the label's text: setLoadingType changes
 * it and calls retranslate, which a language change can use as well. applyTheme restyles the same
 * widgets without touching text or type.
 */
#include "widgets/loadingwidgetxqz.h"

#include "core/utils.h"
#include "theme/themekey.h"
#include "widgets/loadingpanelform.h"
#include "widgets/spinnerwidget.h"

#include <QLabel>
#include <QSvgWidget>

struct LoadingWidgetXQZ::Form : LoadingPanelForm
{
    SpinnerWidget* spinnerWidget = nullptr;
};

LoadingWidgetXQZ::LoadingWidgetXQZ(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
    , LocalizedObject(&language)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LoadingWidgetXQZ"));
    // Created without a parent; build places it in the container, which then owns it.
    m_form->spinnerWidget = new SpinnerWidget;
    // The cast limits the assignment to the shared pointers and leaves spinnerWidget alone.
    // Spacing is 32, the margin 24, and both side spaces are 40.
    static_cast<LoadingPanelForm&>(*m_form) = LoadingPanelForm::build(this, m_form->spinnerWidget, {32, 24, 40, 40});
    m_form->loadingLabel->setText(tr("Loading application..."));
    // A fixed size keeps the logo at 156 by 65 whatever size the loaded SVG suggests.
    m_form->logoWidget->setFixedSize(156, 65);
    m_form->containerWidget->setMinimumSize(300, 300);
    m_form->spinnerWidget->setDiameter(100);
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
    // Store the type first: retranslate reads m_loadingType and would otherwise show the previous
    // text.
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
