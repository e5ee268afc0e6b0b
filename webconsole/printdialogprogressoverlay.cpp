/*
 * A widget over a generated form whose label is the only store of the text, so the reader returns
 * whatever the setter last put there.
 */
#include "printdialogprogressoverlay.h"

#include "ui_printdialogprogressoverlay.h"

PrintDialogProgressOverlay::PrintDialogProgressOverlay(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PrintDialogProgressOverlay>())
{
    m_ui->setupUi(this);
}

PrintDialogProgressOverlay::~PrintDialogProgressOverlay() = default;

void PrintDialogProgressOverlay::setText(const QString& text)
{
    m_ui->label->setText(text);
}

QString PrintDialogProgressOverlay::text() const
{
    return m_ui->label->text();
}
