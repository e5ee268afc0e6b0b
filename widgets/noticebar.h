#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QTimer;
class QToolButton;
class QWindow;

// A notice shown across the top of its window's content, for a desktop that has neither a system
// tray nor a notification service to show it: a title and a text, until it is closed or has been in
// view for its time. Its owner places it in a layout above the content, which moves down while the
// notice shows. A notice raised while its window is minimised, hidden or on another desktop waits:
// its time counts only while the window is in view. Notices raised while one shows wait behind it
// and follow in the order they came, each for its own time. A notice about a subject (one download)
// takes the place of the one about the same subject, shown or waiting: only its latest state is shown.
class NoticeBar : public QFrame, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    NoticeBar(ThemeController& themeController, LanguageController* languageController, QWidget* parent);
    ~NoticeBar() override;

    // Shows the notice, or queues it behind the one shown; msecs <= 0 keeps it until it is closed.
    // Both texts are shown as plain text, whatever they hold. With a subject, the notice replaces the
    // one of the same subject where it stands, and its time starts anew; returns whether it did.
    bool showNotice(const QString& title, const QString& text, int msecs, const QString& subject = QString());
    // The notice shown.
    QString title() const;
    QString text() const;
    // The notices waiting behind it.
    int waitingCount() const { return int(m_waiting.size()); }
    QToolButton* closeButton() const { return m_closeButton; }
    // A notice is up and its window is on screen, not minimised, hidden or on another desktop.
    bool isInView() const { return m_inView; }

    void applyTheme() override;
    void retranslate() override;

signals:
    // The notice's window came into view with the notice up (at once when it already was): the
    // technician can see it from now on.
    void seen(const QString& title, qint64 msecsWaited);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Notice
    {
        QString title;
        QString text;
        int msecs = 0;
        // When it was raised, on m_clock.
        qint64 raisedAt = 0;
        // What it is about; empty for a notice that stands alone.
        QString subject;
    };

    void present(const Notice& notice);
    void watchWindow();
    void followWindow();
    bool windowInView() const;
    void dismiss();

    QLabel* m_title;
    QLabel* m_text;
    QToolButton* m_closeButton;
    QTimer* m_hideTimer;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
    // The notice's time still to be shown in view; <= 0 when it stays until closed.
    qint64 m_remainingMs = 0;
    bool m_inView = false;
    bool m_seen = false;
    qint64 m_raisedAt = 0;
    QString m_subject;
    QElapsedTimer m_clock;
    QElapsedTimer m_inViewSince;
    QList<Notice> m_waiting;
};
