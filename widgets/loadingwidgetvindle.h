/*
 * A QWidget that takes its colours through applyTheme and its texts through retranslate, while its
 * owner can drive it through ILoadingWidget alone.
 */
#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"
#include "widgets/iloadingwidget.h"

#include <QWidget>

#include <memory>

class LanguageController;

// A second loading panel with the gradient spinner; no window of the console shows it.
class LoadingWidgetVindle : public QWidget, public ThemedObject, public LocalizedObject, public ILoadingWidget
{
    Q_OBJECT

public:
    LoadingWidgetVindle(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~LoadingWidgetVindle() override;

    void applyTheme() override;
    void retranslate() override;

    void setLoadingType(LoadingType type) override;
    LoadingType loadingType() const override;
    void setSpinnerRunning(bool running) override;

private:
    // Keeps the child widget types out of the header; the pointer below owns the struct, not the
    // widgets it points to.
    struct Form;
    std::unique_ptr<Form> m_form;
    // Remembered so that the text can be chosen again after a language change.
    LoadingType m_loadingType = LoadingType::LoadingApplication;
};
