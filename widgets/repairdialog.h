#pragma once

#include "widgets/idialogfactory.h"

#include <QPointer>

class QAbstractButton;
class QMessageBox;

// The question before a repair of the web profile: a modal warning box with a soft repair, a hard
// repair and Cancel. Its texts belong to the repair controller's translation context.
class RepairDialog : public IRepairDialog
{
public:
    explicit RepairDialog(QWidget* parent);
    ~RepairDialog() override;

    bool exec() override;
    Choice choice() const override { return m_choice; }

private:
    QPointer<QMessageBox> m_box;
    QAbstractButton* m_soft;
    QAbstractButton* m_hard;
    Choice m_choice = Choice::None;
};
