/*
 * Fills the shared loading form with a gradient spinner and then adjusts its logo size and label
 * font. setLoadingType stores the type and goes through retranslate, so a change of type and a
 * change of language pick the text in the same switch. Colours and the logo image come from
 * applyTheme, not from the constructor's body.
 */
#include "widgets/loadingwidgetvindle.h"

#include "core/utils.h"
#include "theme/themekey.h"
#include "widgets/gradientspinnerwidget.h"
#include "widgets/loadingpanelform.h"

#include <QLabel>
#include <QSvgWidget>

struct LoadingWidgetVindle::Form : LoadingPanelForm
{
    GradientSpinnerWidget* spinnerWidget = nullptr;
};

LoadingWidgetVindle::LoadingWidgetVindle(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , ThemedObject(theme)
    , LocalizedObject(&language)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LoadingWidgetVindle"));
    m_form->spinnerWidget = new GradientSpinnerWidget;
    // Assigns just the base part of the form, so the spinnerWidget pointer set above survives. The
    // metrics are spacing 40, margin 40, 20 beside the logo and 40 beside the label.
    static_cast<LoadingPanelForm&>(*m_form) = LoadingPanelForm::build(this, m_form->spinnerWidget, {40, 40, 20, 40});
    m_form->loadingLabel->setText(tr("Loading application..."));
    // The label and logo already exist here because build has run; this keeps the logo at least
    // 200 by 28 even when its SVG is smaller.
    m_form->logoWidget->setMinimumSize(200, 28);
    m_form->loadingLabel->setFont(QFont(QStringLiteral("Lato"), 12));
}

// Defined here, where Form is complete, because unique_ptr needs the full type to delete it.
LoadingWidgetVindle::~LoadingWidgetVindle() = default;

void LoadingWidgetVindle::applyTheme()
{
    if (!themeController)
        return;
    m_form->containerWidget->setStyleSheet(themeController->style(ThemeKey::WidgetContainer));
    m_form->spinnerWidget->setTrackColor(themeController->color(ThemeKey::LoadingWidgetSpinnerBackgroundColor));
    m_form->spinnerWidget->setHeadColor(themeController->color(ThemeKey::LoadingWidgetSpinnerForegroundColor));
    m_form->logoWidget->load(themeController->builtInAsset(ThemeKey::LoadingScreenLogo));
    m_form->loadingLabel->setStyleSheet(
        QStringLiteral("\n                color: %1;\n            ")
            .arg(Utils::colorToCss(themeController->color(ThemeKey::LoadingWidgetForegroundColor))));
    update();
}

void LoadingWidgetVindle::retranslate()
{
    switch (m_loadingType) {
    case LoadingType::LoadingApplication: m_form->loadingLabel->setText(tr("Loading application...")); break;
    case LoadingType::CreatingSession: m_form->loadingLabel->setText(tr("Creating session...")); break;
    }
}

void LoadingWidgetVindle::setLoadingType(LoadingType type)
{
    m_loadingType = type;
    retranslate();
}

LoadingType LoadingWidgetVindle::loadingType() const
{
    return m_loadingType;
}

void LoadingWidgetVindle::setSpinnerRunning(bool running)
{
    m_form->spinnerWidget->setRunning(running);
}
