#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QFrame>

class QLabel;
class QTimer;
class QToolButton;

// A notice shown across the top of its parent, for a desktop that has neither a system tray nor a
// notification service to show it: a title and a text, until it is closed or its time is up. It
// follows its parent's width and stays above the parent's other children.
class NoticeBar : public QFrame, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    NoticeBar(ThemeController& themeController, LanguageController* languageController, QWidget* parent);
    ~NoticeBar() override;

    // Shows the notice in place of the one shown before; msecs <= 0 keeps it until it is closed.
    // Both texts are shown as plain text, whatever they hold.
    void showNotice(const QString& title, const QString& text, int msecs);
    QString title() const;
    QString text() const;
    QToolButton* closeButton() const { return m_closeButton; }

    void applyTheme() override;
    void retranslate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOnParent();

    QLabel* m_title;
    QLabel* m_text;
    QToolButton* m_closeButton;
    QTimer* m_hideTimer;
};
