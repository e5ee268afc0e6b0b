#pragma once

#include "core/localizedobject.h"

#include <QDialog>

#include <memory>

class LanguageController;

// The licence notices of the third-party components, read-only, with a link to Qt's own box.
class ThirdPartyLicensesDialog : public QDialog, public LocalizedObject
{
    Q_OBJECT

public:
    // The document compiled into the resources; plain text, not translated.
    static QString licenseText();

    ThirdPartyLicensesDialog(LanguageController& languageController, QWidget* parent = nullptr);
    ~ThirdPartyLicensesDialog() override;

    void retranslate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    std::unique_ptr<Form> m_form;
};
