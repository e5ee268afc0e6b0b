/*
 * Declares a credentials prompt used through IProxyCredentialsDialog: the proxy's description goes
 * in, the dialog runs, and the entered values are read back.
 */
#pragma once

#include "core/localizedobject.h"
#include "widgets/dialogexec.h"
#include "widgets/idialogfactory.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ProxyCredentialsDialog;
}

// Asks for the user name and password of a proxy that challenged a request.
class ProxyCredentialsDialog : public QDialog, public DialogExec<IProxyCredentialsDialog>, public LocalizedObject
{
    Q_OBJECT

public:
    ProxyCredentialsDialog(LanguageController* language, QWidget* parent = nullptr);
    // Defined in the source file, where the generated form class is complete, as the unique_ptr
    // needs.
    ~ProxyCredentialsDialog() override;

    void setProxyDescription(
        const QString& host, int port, const QString& realm, const QString& user, const QString& password) override;
    void setCredentialsRefused(bool refused) override;
    QString user() const override;
    QString password() const override;

    void retranslate() override;

protected:
    bool runDialog() override;

private:
    void onCancelClicked();

    std::unique_ptr<Ui::ProxyCredentialsDialog> ui;
    // Kept with the port and realm so that retranslate() can rebuild the prompt.
    QString host;
    int port = 0;
    QString realm;
};
