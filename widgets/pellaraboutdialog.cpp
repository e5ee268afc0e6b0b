/*
 * Builds a fixed-size, modal about box in code and fills it in separate passes. The constructor
 * creates the widgets and ends with retranslate(), which sets the texts; applyTheme() adds the
 * style sheets and the product image, and showEvent() fetches the image again. The licence link is
 * a label whose mouse presses reach the dialog through eventFilter(), which creates the licences
 * dialog on the first press and shows the same one afterwards.
 */
#include "widgets/pellaraboutdialog.h"

#include "theme/themekey.h"
#include "widgets/aboutbox.h"
#include "widgets/thirdpartylicensesdialog.h"
#include "widgets/layouts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kProductName = QStringLiteral("Vantorel Pellar Ridivav Zeruvev");
// Must stay a part of kProductName: retranslate() cuts it out to get the brand, so "Vantorel
// Pellar Ridivav Zeruvev" leaves "Vantorel Pellar".
const QString kShortName = QStringLiteral("Ridivav Zeruvev");


// Starts from the application's default font, so the family follows the application and only size,
// weight and underline are set here.
QFont pointFont(int pointSize, bool bold = false, bool underline = false)
{
    QFont font;
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QLabel* textLabel(QWidget* parent, const char* name, const QFont& font)
{
    auto* label = named(new QLabel(parent), name);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// With the default policy the height is an upper limit and the gap may shrink; with Expanding it
// is the preferred height and the gap takes spare room.
QSpacerItem* gap(int height, QSizePolicy::Policy policy = QSizePolicy::Maximum)
{
    return new QSpacerItem(20, height, QSizePolicy::Minimum, policy);
}

} // namespace

// Bare pointers to widgets that the dialog owns as their parent: destroying the form deletes none
// of them.
struct PellarAboutDialog::Form
{
    QLabel* appIconLabel = nullptr;
    QLabel* brandNameLabel = nullptr;
    QLabel* shortNameLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* copyrightLabel = nullptr;
    QLabel* thirdPartyLicensesLabel = nullptr;
    QPushButton* closeButton = nullptr;
};

PellarAboutDialog::PellarAboutDialog(
    ThemeController& themeController, LanguageController& languageController, QWidget* parent)
    : QDialog(parent)
    , ThemedObject(themeController)
    , LocalizedObject(&languageController)
    , m_form(std::make_unique<Form>())
{
    Form& f = *m_form;
    setObjectName(QStringLiteral("PellarAboutDialog"));
    setFixedSize(512, 257);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    auto* column = named(new QVBoxLayout(this), "verticalLayout");
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto* upperRow = named(new QHBoxLayout(), "horizontalLayout");
    upperRow->setSpacing(40);
    // Read before the margins are set, so that only the left one changes and the other three keep
    // the layout's own values.
    const QMargins defaults = upperRow->contentsMargins();
    upperRow->setContentsMargins(70, defaults.top(), defaults.right(), defaults.bottom());
    f.appIconLabel = named(new QLabel(this), "appIconLabel");
    f.appIconLabel->setFixedSize(120, 84);
    f.appIconLabel->setScaledContents(false);
    upperRow->addWidget(f.appIconLabel);

    auto* texts = named(new QVBoxLayout(), "verticalLayout_2");
    texts->setSpacing(0);
    texts->setContentsMargins(0, 32, 0, 0);
    f.brandNameLabel = textLabel(this, "brandNameLabel", pointFont(14, true));
    f.brandNameLabel->setText(QStringLiteral("Brand name"));
    f.shortNameLabel = textLabel(this, "shortNameLabel", pointFont(14, true));
    f.shortNameLabel->setText(QStringLiteral("Application short name"));
    f.versionLabel = textLabel(this, "versionLabel", pointFont(12));
    f.copyrightLabel = textLabel(this, "copyrightLabel", pointFont(10));
    f.thirdPartyLicensesLabel = textLabel(this, "thirdPartyLicensesLabel", pointFont(9, false, true));
    f.thirdPartyLicensesLabel->setCursor(Qt::PointingHandCursor);
    texts->addWidget(f.brandNameLabel);
    texts->addItem(gap(2));
    texts->addWidget(f.shortNameLabel);
    texts->addItem(gap(16));
    texts->addWidget(f.versionLabel);
    texts->addItem(gap(6));
    texts->addWidget(f.copyrightLabel);
    texts->addItem(gap(6));
    texts->addWidget(f.thirdPartyLicensesLabel);
    // Takes the spare height, so the texts above stay together at their small distances.
    texts->addItem(gap(6, QSizePolicy::Expanding));
    upperRow->addLayout(texts);
    column->addLayout(upperRow);

    auto* lowerRow = named(new QHBoxLayout(), "horizontalLayout_2");
    lowerRow->setContentsMargins(0, 0, 0, 24);
    f.closeButton = named(new QPushButton(this), "closeButton");
    f.closeButton->setMinimumHeight(40);
    f.closeButton->setFont(pointFont(12, true));
    // Equal expanding spacers on both sides keep the button in the middle.
    lowerRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    lowerRow->addWidget(f.closeButton);
    lowerRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(lowerRow);

    // A QLabel has no clicked signal; without this filter the link would do nothing.
    f.thirdPartyLicensesLabel->installEventFilter(this);
    connect(f.closeButton, &QPushButton::clicked, this, &QDialog::accept);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // Comes last because it writes to the widgets created above.
    retranslate();
}

// Defined here, where Form is complete, as the unique_ptr needs to delete it.
PellarAboutDialog::~PellarAboutDialog() = default;

void PellarAboutDialog::retranslate()
{
    Form& f = *m_form;
    setWindowTitle(tr("About"));
    f.appIconLabel->setText(QString());
    f.versionLabel->setText(tr("Version: %1").arg(QCoreApplication::applicationVersion()));
    f.thirdPartyLicensesLabel->setText(tr("Third-party licenses"));
    f.closeButton->setText(tr("Close"));
    // Works on a copy, since remove() changes the string it is called on.
    f.brandNameLabel->setText(QString(kProductName).remove(kShortName).trimmed());
    f.shortNameLabel->setText(kShortName);
    f.copyrightLabel->setText(
        tr("© %1 %2. All rights reserved.").arg(AboutBox::firstYear(), AboutBox::makerName()));
}

void PellarAboutDialog::applyTheme()
{
    // Without a theme controller the dialog keeps the look it has.
    if (!themeController)
        return;
    const ThemeController& theme = *themeController;
    Form& f = *m_form;
    setStyleSheet(theme.style(ThemeKey::Dialog));
    f.brandNameLabel->setStyleSheet(theme.style(ThemeKey::Text));
    f.shortNameLabel->setStyleSheet(theme.style(ThemeKey::Text));
    for (QLabel* label : { f.versionLabel, f.copyrightLabel, f.thirdPartyLicensesLabel })
        label->setStyleSheet(theme.style(ThemeKey::SecondaryText));
    f.closeButton->setStyleSheet(theme.style(ThemeKey::Button));
    updateProductImage();
}

void PellarAboutDialog::updateProductImage()
{
    if (themeController)
        m_form->appIconLabel->setPixmap(AboutBox::productImage(*themeController));
}

void PellarAboutDialog::showEvent(QShowEvent* event)
{
    // Fetched before the dialog appears, so the image fits the theme controller's state at each
    // showing.
    updateProductImage();
    QDialog::showEvent(event);
}

bool PellarAboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to the press, not the release, and to whichever mouse button was used. Returning true
    // ends the event here; other events go to the base class.
    if (watched == m_form->thirdPartyLicensesLabel && event->type() == QEvent::MouseButtonPress) {
        // Created once with this dialog as parent, which deletes it; later presses show it again
        // or bring it to the front.
        if (!m_licensesDialog)
            m_licensesDialog = new ThirdPartyLicensesDialog(*languageController, this);
        m_licensesDialog->show();
        m_licensesDialog->raise();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
