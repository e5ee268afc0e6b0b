#pragma once

#include "core/environment.h"

#include <QDialog>

#include <memory>

class AppSettings;
class QShowEvent;

// Back-end environment, endpoints and developer switches. Edits stay in the controls until OK;
// every showing starts from the stored values.
class DeveloperSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeveloperSettingsDialog(AppSettings* settings, QWidget* parent = nullptr);
    ~DeveloperSettingsDialog() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onOkClicked();
    void onCancelClicked();
    void onEnvironmentButtonClicked();
    void onUrlEdited();

private:
    struct Form;

    void buildForm();
    void loadFromSettings();
    void selectTheme(const QString& name);

    std::unique_ptr<Form> m_form;
    AppSettings* m_settings;
    bool m_environmentChanged = false;
    Environment m_selectedEnvironment = Environment::Production;
};
