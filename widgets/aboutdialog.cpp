/*
 * Builds the dialog's widgets once in the constructor and keeps pointers to those that change
 * later. Texts are set in retranslate, style sheets and the image in applyTheme, so a new language
 * or theme can be applied to the existing widgets. The image is also chosen again at each show.
 */
#include "widgets/aboutdialog.h"

#include "theme/themekey.h"
#include "widgets/aboutbox.h"
#include "widgets/layouts.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>


// Plain pointers are enough: the widgets are children of the dialog, which deletes them.
struct AboutDialog::Form
{
    QLabel* appIconLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* copyrightLabel = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

AboutDialog::AboutDialog(ThemeController& themeController, LanguageController& languageController, QWidget* parent)
    : QDialog(parent)
    , ThemedObject(themeController)
    , LocalizedObject(&languageController)
    , m_form(std::make_unique<Form>())
{
    Form& f = *m_form;
    setObjectName(QStringLiteral("AboutDialog"));
    resize(545, 304);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    auto* column = named(new QVBoxLayout(this), "verticalLayout");
    // The dialog is held at the layout's size hint, so this constraint decides its final size, not
    // the resize above.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = named(new QHBoxLayout(), "horizontalLayout");
    f.appIconLabel = named(new QLabel(this), "appIconLabel");
    f.appIconLabel->setFixedSize(256, 256);
    // A pixmap of another size is stretched to the 256 by 256 square, without keeping its
    // proportions.
    f.appIconLabel->setScaledContents(true);
    row->addWidget(f.appIconLabel);

    auto* texts = named(new QVBoxLayout(), "verticalLayout_2");
    texts->setSpacing(16);
    texts->setContentsMargins(16, 16, 16, 16);
    f.titleLabel = named(new QLabel(QStringLiteral("Application name"), this), "titleLabel");
    QFont titleFont;
    titleFont.setPointSize(12);
    f.titleLabel->setFont(titleFont);
    f.versionLabel = named(new QLabel(this), "versionLabel");
    f.copyrightLabel = named(new QLabel(this), "copyrightLabel");
    for (QLabel* label : { f.titleLabel, f.versionLabel, f.copyrightLabel })
        label->setAlignment(Qt::AlignCenter);
    texts->addWidget(f.titleLabel);
    texts->addWidget(f.versionLabel);
    texts->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    texts->addWidget(f.copyrightLabel);
    row->addLayout(texts);
    column->addLayout(row);

    f.buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok, this), "buttonBox");
    f.buttonBox->setCenterButtons(true);
    column->addWidget(f.buttonBox);
    connect(f.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(f.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // Has to come last, as it writes to the labels and the button box made above.
    retranslate();
}

// Defined here because Form is an incomplete type in the header and unique_ptr could not delete it
// there.
AboutDialog::~AboutDialog() = default;

void AboutDialog::retranslate()
{
    Form& f = *m_form;
    setWindowTitle(tr("About"));
    f.titleLabel->setText(QGuiApplication::applicationDisplayName());
    f.versionLabel->setText(tr("Version: %1").arg(QCoreApplication::applicationVersion()));
    // The two-argument arg() fills both places in one pass, so a percent sign in the first value
    // is not taken for a marker.
    f.copyrightLabel->setText(
        tr("© %1 %2. All rights reserved.").arg(AboutBox::firstYear(), AboutBox::makerName()));
    if (QPushButton* ok = f.buttonBox->button(QDialogButtonBox::Ok))
        ok->setText(tr("OK"));
}

void AboutDialog::applyTheme()
{
    if (!themeController)
        return;
    setStyleSheet(themeController->style(ThemeKey::Dialog));
    if (QPushButton* ok = m_form->buttonBox->button(QDialogButtonBox::Ok))
        ok->setStyleSheet(themeController->style(ThemeKey::Button));
    m_form->appIconLabel->setPixmap(AboutBox::productImage(*themeController));
}

void AboutDialog::showEvent(QShowEvent* event)
{
    if (themeController)
        m_form->appIconLabel->setPixmap(AboutBox::productImage(*themeController));
    QDialog::showEvent(event);
}
