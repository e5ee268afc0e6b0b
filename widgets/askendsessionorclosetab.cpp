/*
 * Runs a modal message box with two buttons of its own beside Cancel and translates the clicked
 * one into an EndSessionChoice value.
 */
#include "widgets/askendsessionorclosetab.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int askEndSessionOrCloseTab(QWidget* parent)
{
    QMessageBox box(parent);
    box.setText(QObject::tr(
        "This session is active. Do you want to close the tab, or just end the session and keep the tab open?"));
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setStandardButtons(QMessageBox::Cancel);
    box.button(QMessageBox::Cancel)->setText(QObject::tr("Cancel"));
    QPushButton* closeTab = box.addButton(QObject::tr("End session and Close tab"), QMessageBox::YesRole);
    QPushButton* endSession = box.addButton(QObject::tr("End session"), QMessageBox::NoRole);
    box.exec();
    // The added buttons have no standard code to compare with, so the choice is read from the
    // button pointers.
    if (box.clickedButton() == closeTab)
        return static_cast<int>(EndSessionChoice::EndSessionAndCloseTab);
    if (box.clickedButton() == endSession)
        return static_cast<int>(EndSessionChoice::EndSession);
    // Escape and closing the box also end here, since Cancel is its escape button.
    return static_cast<int>(EndSessionChoice::Cancel);
}
