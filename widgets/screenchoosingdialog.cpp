/*
 * Shows the offered screens in a combo box that works directly on the caller's model. The
 * constructor sets up the generated form, applies texts and theme, and sets the model last.
 * runDialog() blocks until the user shares or cancels, and selectedScreenIndex() then reads the
 * combo box's current row.
 */
#include "widgets/screenchoosingdialog.h"

#include "theme/themekey.h"

#include "ui_screenchoosingdialog.h"

#include <QApplication>
#include <QPushButton>

ScreenChoosingDialog::ScreenChoosingDialog(
    QAbstractListModel* screens, ThemeController& theme, LanguageController& language, QWidget* parent)
    : QDialog(parent)
    , ThemedObject(theme)
    , LocalizedObject(&language)
    , ui(std::make_unique<Ui::ScreenChoosingDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowTitleHint, true);
    // Blocks the parent window and those above it, not the whole application.
    setWindowModality(Qt::WindowModal);
    // The dialog has to outlive its closing: chooseScreen() reads the row after exec() and deletes
    // the dialog itself.
    setAttribute(Qt::WA_DeleteOnClose, false);

    QFont titleFont = QApplication::font();
    titleFont.setPointSize(10);
    ui->titleLabel->setFont(titleFont);
    // Capitals by the font, so every translation of the label shows them.
    QFont labelFont = QApplication::font();
    labelFont.setPointSize(8);
    labelFont.setCapitalization(QFont::AllUppercase);
    ui->label->setFont(labelFont);

    retranslate();
    applyTheme();
    // The combo box selects the first row by itself when the model has one.
    ui->comboBox->setModel(screens);
}

ScreenChoosingDialog::~ScreenChoosingDialog() = default;

bool ScreenChoosingDialog::runDialog()
{
    return QDialog::exec() == QDialog::Accepted;
}

// Gives -1 when nothing is selected, as with an empty list; chooseScreen() finds no valid model
// index for that row and returns nothing.
int ScreenChoosingDialog::selectedScreenIndex() const
{
    return ui->comboBox->currentIndex();
}

void ScreenChoosingDialog::retranslate()
{
    ui->retranslateUi(this);
    // Follows retranslateUi(), so these texts are the ones that stay.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Share"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
}

void ScreenChoosingDialog::applyTheme()
{
    if (!themeController)
        return;
    QPalette palette = this->palette();
    palette.setColor(backgroundRole(), themeController->color(ThemeKey::DialogBackground));
    setPalette(palette);

    QPushButton* share = ui->buttonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
    for (QPushButton* button : { share, cancel }) {
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        button->setFixedHeight(themeController->size(ThemeKey::ButtonHeight));
    }
    // A style sheet on the dialog also reaches its children; those set on the buttons and the
    // combo box take precedence.
    setStyleSheet(themeController->style(ThemeKey::Dialog));
    share->setStyleSheet(themeController->style(ThemeKey::Button));
    cancel->setStyleSheet(themeController->style(ThemeKey::SecondaryButton));

    for (QLabel* label : { ui->label, ui->titleLabel }) {
        QPalette labelPalette = label->palette();
        labelPalette.setColor(foregroundRole(), themeController->color(ThemeKey::DialogForeground));
        label->setPalette(labelPalette);
    }
    ui->comboBox->setStyleSheet(themeController->style(ThemeKey::DropDown));
    update();
}
