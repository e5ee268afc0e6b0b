#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QDialog>

#include <memory>

class LanguageController;

// The older about box: product image, application name, version and the maker's notice.
class AboutDialog : public QDialog, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    AboutDialog(ThemeController& themeController, LanguageController& languageController, QWidget* parent = nullptr);
    ~AboutDialog() override;

    void applyTheme() override;
    void retranslate() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Form;

    std::unique_ptr<Form> m_form;
};
