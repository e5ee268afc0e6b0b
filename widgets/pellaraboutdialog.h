#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QDialog>

#include <memory>

class LanguageController;
class ThirdPartyLicensesDialog;

// The console's about box: product image and names, version, the maker's notice and a link to the
// third-party licences.
class PellarAboutDialog : public QDialog, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    PellarAboutDialog(ThemeController& themeController, LanguageController& languageController,
        QWidget* parent = nullptr);
    ~PellarAboutDialog() override;

    void applyTheme() override;
    void retranslate() override;

    // Null until the licence link is first clicked.
    ThirdPartyLicensesDialog* licensesDialog() const { return m_licensesDialog; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    void updateProductImage();

    std::unique_ptr<Form> m_form;
    ThirdPartyLicensesDialog* m_licensesDialog = nullptr;
};
