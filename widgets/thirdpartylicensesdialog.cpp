/*
 * Shows the licence notices from the resources in a read-only, fixed-pitch text box above a label
 * that acts as a link to Qt's own box. The notices are read once, in the constructor; retranslate
 * changes only the window title and the label. The label's clicks arrive through eventFilter.
 */
#include "widgets/thirdpartylicensesdialog.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTextEdit>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcThirdPartyLicensesDialog, "ThirdPartyLicensesDialog")

namespace {

// The notices are laid out for a fixed-pitch font; "Courier New" is not on every system.
QFont noticeFont()
{
    QFont font(QStringLiteral("Courier New"), 9);
    // QFont accepts an unknown family and silently substitutes another, perhaps a proportional
    // one, so the installed families are checked first.
    if (!QFontDatabase::families().contains(font.family()))
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system font brings its own size.
    font.setPointSize(9);
    return font;
}

} // namespace

struct ThirdPartyLicensesDialog::Form
{
    QTextEdit* thirdPartyTextEdit = nullptr;
    QLabel* aboutQtLabel = nullptr;
};

// Reads the resource as UTF-8. On failure it logs a warning and returns an empty string, so the
// dialog still opens, without notices.
QString ThirdPartyLicensesDialog::licenseText()
{
    QFile file(QStringLiteral(":/licenses/third-party-licenses.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcThirdPartyLicensesDialog) << "licence notices cannot be read:" << file.errorString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

ThirdPartyLicensesDialog::ThirdPartyLicensesDialog(LanguageController& languageController, QWidget* parent)
    : QDialog(parent)
    , LocalizedObject(&languageController)
    , m_form(std::make_unique<Form>())
{
    Form& f = *m_form;
    setObjectName(QStringLiteral("ThirdPartyLicensesDialog"));
    resize(618, 350);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    // Ties the dialog's size limits to the layout's, so it cannot be made smaller than the text
    // box's 600 x 300 needs.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    f.thirdPartyTextEdit = new QTextEdit(this);
    f.thirdPartyTextEdit->setObjectName(QStringLiteral("thirdPartyTextEdit"));
    f.thirdPartyTextEdit->setReadOnly(true);
    f.thirdPartyTextEdit->setMinimumSize(600, 300);
    f.thirdPartyTextEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    f.thirdPartyTextEdit->setFont(noticeFont());
    // Keeps the line breaks of the notices; longer lines scroll sideways.
    f.thirdPartyTextEdit->setLineWrapMode(QTextEdit::NoWrap);
    f.thirdPartyTextEdit->setPlainText(licenseText());
    column->addWidget(f.thirdPartyTextEdit);
    column->addItem(new QSpacerItem(17, 1, QSizePolicy::Minimum, QSizePolicy::Fixed));

    f.aboutQtLabel = new QLabel(this);
    f.aboutQtLabel->setObjectName(QStringLiteral("aboutQtLabel"));
    QFont underlined;
    underlined.setUnderline(true);
    f.aboutQtLabel->setFont(underlined);
    f.aboutQtLabel->setCursor(Qt::PointingHandCursor);
    f.aboutQtLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    column->addWidget(f.aboutQtLabel);

    // QLabel has no signal for a plain click, so the dialog watches the label's events.
    f.aboutQtLabel->installEventFilter(this);
    setModal(true);
    // Comes last because it writes to the label.
    retranslate();
}

ThirdPartyLicensesDialog::~ThirdPartyLicensesDialog() = default;

void ThirdPartyLicensesDialog::retranslate()
{
    setWindowTitle(tr("Third-party licenses"));
    m_form->aboutQtLabel->setText(tr("About Qt"));
}

bool ThirdPartyLicensesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A press of any mouse button opens the box, which blocks until it is closed; the press is
    // then consumed and does not reach the label.
    if (watched == m_form->aboutQtLabel && event->type() == QEvent::MouseButtonPress) {
        QMessageBox::aboutQt(this, tr("About Qt"));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
