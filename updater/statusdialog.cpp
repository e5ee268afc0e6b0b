/*
 * Shows the progress of a download as a bar and a line of text in a small window. The constructor
 * builds the form once, and onDownloadProgress() then updates the two widgets in place, through
 * the pointers kept in the form. Closing is handled so that the window disappears without the
 * application taking it as its end.
 */
#include "updater/statusdialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

StatusDialog::StatusDialog(QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Form>())
{
    setupForm();
    // This replaces the window flags instead of adding to them: a title bar is requested, a close
    // button is not.
    setWindowFlags(Qt::WindowTitleHint);
}

// The form holds plain pointers and deletes no widgets. They are children of the dialog, and the
// QWidget base destructor deletes them.
StatusDialog::~StatusDialog() = default;

void StatusDialog::setupForm()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("StatusDialog"));
    }
    resize(380, 285);
    setMinimumSize(380, 0);

    m_form->verticalLayout = new QVBoxLayout(this);
    m_form->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Ties the window to the layout's size hint: it follows the length of the texts and the user
    // cannot resize it.
    m_form->verticalLayout->setSizeConstraint(QLayout::SetFixedSize);

    m_form->label = new QLabel(this);
    m_form->label->setObjectName(QStringLiteral("label"));
    m_form->label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_form->verticalLayout->addWidget(m_form->label);

    m_form->progressBar = new QProgressBar(this);
    m_form->progressBar->setObjectName(QStringLiteral("progressBar"));
    m_form->progressBar->setValue(0);
    m_form->progressBar->setMinimumSize(300, 0);
    m_form->progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_form->verticalLayout->addWidget(m_form->progressBar);

    m_form->progressDetailsLabel = new QLabel(this);
    m_form->progressDetailsLabel->setObjectName(QStringLiteral("progressDetailsLabel"));
    m_form->progressDetailsLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_form->verticalLayout->addWidget(m_form->progressDetailsLabel);

    setWindowTitle(tr("Zazizor Irazure Zozided"));
    m_form->label->setText(tr("Downloading update..."));
    m_form->progressDetailsLabel->setText(tr("0 of 0 MB done."));
}

void StatusDialog::onDownloadProgress(int64_t bytesReceived, int64_t bytesTotal)
{
    // A total of zero or less means the size is not known. Returning keeps the last display and
    // avoids the division by zero below.
    if (bytesTotal <= 0) {
        return;
    }
    const auto megabytes = [](int64_t bytes) { return QString::number(double(bytes) / 1024 / 1024, 'f', 1); };
    m_form->progressDetailsLabel->setText(tr("%1 of %2 MB done.").arg(megabytes(bytesReceived), megabytes(bytesTotal)));
    // Multiplying first keeps the integer division from giving 0 until the end: 5 of 20 MB gives
    // 25, while 5 / 20 * 100 would give 0.
    m_form->progressBar->setValue(int(bytesReceived * 100 / bytesTotal));
}

void StatusDialog::closeEvent(QCloseEvent* event)
{
    // Refused: closing the window is not the end of the application's last window.
    event->ignore();
    // The base handler rejects a visible dialog, which hides it, while the event stays ignored.
    QDialog::closeEvent(event);
}
