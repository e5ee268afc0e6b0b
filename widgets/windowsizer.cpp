/*
 * Remembers a window's state on entry to full screen and uses it on exit to choose between
 * maximized and normal; the event filter only logs state changes.
 */
#include "widgets/windowsizer.h"

#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

Q_LOGGING_CATEGORY(lcWindowSizer, "WindowSizer")

WindowSizer::WindowSizer(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    if (!window->isWindow())
        qCWarning(lcWindowSizer)
            << "the given widget is not a top level window, sizing function will not work properly";
    window->installEventFilter(this);
}

WindowSizer::~WindowSizer() = default;

void WindowSizer::enterFullScreen()
{
    // Has to come before showFullScreen(), which replaces the state that exitFullScreen() relies
    // on.
    m_savedState = m_window->windowState();
    qCDebug(lcWindowSizer) << "entering full screen state from " << m_savedState;
    m_window->showFullScreen();
}

void WindowSizer::exitFullScreen()
{
    qCDebug(lcWindowSizer) << "exiting full screen from " << m_window->windowState() << " to " << m_savedState;
    // Compares the whole flag set: an empty one, as before the first enterFullScreen(), leads to
    // showNormal().
    if (m_savedState == Qt::WindowMaximized)
        m_window->showMaximized();
    else
        m_window->showNormal();
}

bool WindowSizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        // The event holds just the old state, so the new one comes from the window.
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        qCDebug(lcWindowSizer) << "window state changed from" << change->oldState() << "to" << m_window->windowState();
    }
    // False lets the window still handle the event.
    return false;
}
