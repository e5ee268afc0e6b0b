/*
 * Builds a warning box with three buttons once; exec() blocks on it and turns the clicked button
 * into a choice that stays readable afterwards.
 */
#include "widgets/repairdialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

RepairDialog::RepairDialog(QWidget* parent)
    : m_box(new QMessageBox(parent))
{
    m_box->setIcon(QMessageBox::Warning);
    m_box->setWindowTitle(QCoreApplication::translate("RepairController", "Repair"));
    m_box->setText(QCoreApplication::translate("RepairController",
        "Repairing will attempt to resolve unexpected issues and reload the Ridivav Zeruvev. You'll have to sign in "
        "again after a hard repair. Running support sessions can be affected."));
    m_soft = new QPushButton(QCoreApplication::translate("RepairController", "Soft repair"), m_box);
    m_hard = new QPushButton(QCoreApplication::translate("RepairController", "Hard repair"), m_box);
    m_box->addButton(m_soft, QMessageBox::AcceptRole);
    m_box->addButton(m_hard, QMessageBox::DestructiveRole);
    // The one button with the reject role, so the message box also uses it for Escape.
    m_box->addButton(QCoreApplication::translate("RepairController", "Cancel"), QMessageBox::RejectRole);
}

RepairDialog::~RepairDialog()
{
    // A parent may have deleted the box already; the guarded pointer is then null and deleting it
    // does nothing.
    delete m_box.data();
}

bool RepairDialog::exec()
{
    m_box->exec();
    // The button decides; Escape and closing the box leave none of the two repairs clicked.
    const QAbstractButton* clicked = m_box ? m_box->clickedButton() : nullptr;
    // The pointers are only compared. A box deleted during exec() gives a null button and so
    // Choice::None.
    m_choice = clicked == m_soft ? Choice::Soft : clicked == m_hard ? Choice::Hard : Choice::None;
    return m_choice != Choice::None;
}
