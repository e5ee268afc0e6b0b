#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace TestSupport {

// Answers modal dialogs while a test runs code that opens them. Each modal widget that appears is
// recorded and handed to the answer function; the default answer presses the message box's
// default button or accepts the dialog.
class DialogAnswerer : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget* dialog)>;

    explicit DialogAnswerer(QObject* parent = nullptr);

    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    // Presses the message box button with this standard value (or accepts other dialogs).
    void answerWith(QMessageBox::StandardButton button);

    struct Seen
    {
        QString className;
        QString title;
        QString text; // the message box text, or empty
        QString informativeText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    QList<Seen> seen() const { return m_seen; }

private:
    void poll();

    QTimer m_timer;
    Answer m_answer;
    QList<Seen> m_seen;
};

} // namespace TestSupport
