/*
 * A QWidget whose look, language and loading state are set through three separate interfaces, so
 * code holding one of them need not know the widget class.
 */
#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"
#include "widgets/iloadingwidget.h"

#include <QWidget>

#include <memory>

class LanguageController;

// The loading panel of the web console: logo, spinner and one line of text.
class LoadingWidgetXQZ : public QWidget, public ThemedObject, public LocalizedObject, public ILoadingWidget
{
    Q_OBJECT

public:
    LoadingWidgetXQZ(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~LoadingWidgetXQZ() override;

    void applyTheme() override;
    void retranslate() override;

    void setLoadingType(LoadingType type) override;
    LoadingType loadingType() const override;
    void setSpinnerRunning(bool running) override;

private:
    // Defined in the source file, which is why the destructor is declared here and defined there.
    struct Form;
    std::unique_ptr<Form> m_form;
    // The initial value matches the text the constructor puts on the label.
    LoadingType m_loadingType = LoadingType::LoadingApplication;
};
