#pragma once

#include <QLoggingCategory>
#include <QObject>

Q_DECLARE_LOGGING_CATEGORY(lcWindowSizer)

// Puts a top-level window into full screen and back into the state it had before.
class WindowSizer : public QObject
{
    Q_OBJECT

public:
    explicit WindowSizer(QWidget* window);
    ~WindowSizer() override;

    void enterFullScreen();
    void exitFullScreen();
    Qt::WindowStates savedState() const { return m_savedState; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Qt::WindowStates m_savedState;
};
