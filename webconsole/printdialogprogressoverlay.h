#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class PrintDialogProgressOverlay;
}

// The translucent cover of the print dialog while it renders or prints, with a progress text.
class PrintDialogProgressOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit PrintDialogProgressOverlay(QWidget* parent);
    ~PrintDialogProgressOverlay() override;

    void setText(const QString& text);
    QString text() const;

private:
    std::unique_ptr<Ui::PrintDialogProgressOverlay> m_ui;
};
