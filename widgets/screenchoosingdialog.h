#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"
#include "widgets/dialogexec.h"
#include "widgets/idialogfactory.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ScreenChoosingDialog;
}

// Lets the user pick the screen that a web page asked to share. The list shows the request's
// screens model live; the dialog neither owns nor copies it.
class ScreenChoosingDialog : public QDialog,
                             public DialogExec<IScreenChoosingDialog>,
                             public ThemedObject,
                             public LocalizedObject
{
    Q_OBJECT

public:
    ScreenChoosingDialog(
        QAbstractListModel* screens, ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~ScreenChoosingDialog() override;

    int selectedScreenIndex() const override;

    void applyTheme() override;
    void retranslate() override;

protected:
    bool runDialog() override;

private:
    std::unique_ptr<Ui::ScreenChoosingDialog> ui;
};
