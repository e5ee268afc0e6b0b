/*
 * Asks for proxy credentials in a form generated by Qt Designer. setProxyDescription() keeps the
 * proxy's data so that retranslate() can rebuild the prompt in another language. runDialog()
 * blocks until the dialog closes, and user() and password() then read the line edits directly.
 */
#include "widgets/proxycredentialsdialog.h"

#include "ui_proxycredentialsdialog.h"

ProxyCredentialsDialog::ProxyCredentialsDialog(LanguageController* language, QWidget* parent)
    : QDialog(parent)
    , LocalizedObject(language)
    , ui(std::make_unique<Ui::ProxyCredentialsDialog>())
{
    // setupUi() names the dialog only when it has no name yet, so this one stays.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ProxyCredentialsDialog"));
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(
        ui->cancelButton, &QAbstractButton::clicked, ui->cancelButton, [this] { onCancelClicked(); },
        Qt::DirectConnection);
    connect(ui->confirmButton, &QAbstractButton::clicked, this, &QDialog::accept);
    retranslate();
}

ProxyCredentialsDialog::~ProxyCredentialsDialog() = default;

bool ProxyCredentialsDialog::runDialog()
{
    return QDialog::exec() == QDialog::Accepted;
}

void ProxyCredentialsDialog::setProxyDescription(
    const QString& host, int port, const QString& realm, const QString& user, const QString& password)
{
    this->host = host;
    this->port = port;
    this->realm = realm;
    // Reads the three fields just stored, so it has to follow them.
    retranslate();
    ui->userLineEdit->setText(user);
    ui->passwordLineEdit->setText(password);
}

void ProxyCredentialsDialog::setCredentialsRefused(bool refused)
{
    ui->refusedLabel->setVisible(refused);
}

QString ProxyCredentialsDialog::user() const
{
    return ui->userLineEdit->text();
}

QString ProxyCredentialsDialog::password() const
{
    return ui->passwordLineEdit->text();
}

void ProxyCredentialsDialog::retranslate()
{
    // The generated texts come first; those set below replace them.
    ui->retranslateUi(this);
    // One multi-argument substitution: a "%2" inside the host or realm stays as it is.
    ui->titleLabel->setText(tr("Enter your user name and password for the proxy server: %1:%2 (%3).")
                                .arg(host, QString::number(port), realm));
    ui->confirmButton->setText(tr("OK"));
    ui->cancelButton->setText(tr("Cancel"));
}

// Empties both fields before reject() ends the dialog, so that after Cancel user() and password()
// return empty strings.
void ProxyCredentialsDialog::onCancelClicked()
{
    ui->userLineEdit->clear();
    ui->passwordLineEdit->clear();
    reject();
}
