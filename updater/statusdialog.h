#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QVBoxLayout;

// The one window of the update program: the package download's progress in stage one. Closing it
// only hides it; the run goes on.
class StatusDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StatusDialog(QWidget* parent = nullptr);
    ~StatusDialog() override;

public slots:
    void onDownloadProgress(int64_t bytesReceived, int64_t bytesTotal);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Form
    {
        QVBoxLayout* verticalLayout = nullptr;
        QLabel* label = nullptr;
        QProgressBar* progressBar = nullptr;
        QLabel* progressDetailsLabel = nullptr;
    };
    void setupForm();

    std::unique_ptr<Form> m_form;
};
