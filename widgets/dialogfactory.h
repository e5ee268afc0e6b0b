#pragma once

#include "widgets/idialogfactory.h"

#include <QPointer>
#include <QWidget>

class LanguageController;
class ThemeController;

// Creates the console's modal dialogs with the language and theme services. It owns none of them;
// the default parent is guarded, so a destroyed main window leaves dialogs without a parent.
class DialogFactory : public IDialogFactory
{
public:
    DialogFactory(LanguageController* language, ThemeController* theme, QWidget* defaultParent = nullptr);

    void setDefaultParent(QWidget* parent);
    QWidget* parentFor(DialogParent mode, QWidget* widget) const;

    std::unique_ptr<IProxyCredentialsDialog> createProxyCredentialsDialog(DialogParent mode, QWidget* widget) override;
    std::unique_ptr<IScreenChoosingDialog> createScreenChoosingDialog(
        DialogParent mode, QAbstractListModel* screens, QWidget* widget) override;
    std::unique_ptr<IRepairDialog> createRepairDialog(DialogParent mode, QWidget* widget) override;

private:
    LanguageController* m_language;
    ThemeController* m_theme;
    QPointer<QWidget> m_defaultParent;
};
