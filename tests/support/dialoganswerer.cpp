#include "support/dialoganswerer.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace TestSupport {

DialogAnswerer::DialogAnswerer(QObject* parent)
    : QObject(parent)
{
    answerWith(QMessageBox::NoButton);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    m_timer.start();
}

void DialogAnswerer::answerWith(QMessageBox::StandardButton button)
{
    m_answer = [button](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            QAbstractButton* target = button == QMessageBox::NoButton ? static_cast<QAbstractButton*>(box->defaultButton())
                                                                       : box->button(button);
            if (!target && !box->buttons().isEmpty())
                target = box->buttons().first();
            if (target) {
                target->click();
                return;
            }
        }
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->accept();
        else
            dialog->close();
    };
}

void DialogAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->property("halvardTestAnswered").toBool())
        return;
    modal->setProperty("halvardTestAnswered", true);
    Seen s;
    s.className = QString::fromLatin1(modal->metaObject()->className());
    s.title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        s.text = box->text();
        s.informativeText = box->informativeText();
        s.icon = box->icon();
    }
    m_seen.append(s);
    QPointer<QWidget> guard(modal);
    if (m_answer && guard)
        m_answer(guard.data());
}

} // namespace TestSupport
