#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QWidget>

#include <memory>

class LanguageController;

// The error panel of the web console: an image, a message about the network connection and a
// "Try again" button.
class StyledMessageWidget : public QWidget, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    StyledMessageWidget(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~StyledMessageWidget() override;

    void applyTheme() override;
    void retranslate() override;

signals:
    void tryAgainPressed();

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
