// The main window as a top-level window: its telemetry, the first show with the stored or the
// default geometry, full screen, the screens and their DPI, and the tray messages.
#include "mainwindow/mainwindow.h"

#include "core/appsettings.h"
#include "mainwindow/noticepresenter.h"
#include "telemetry/collector.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/customwindowchrome.h"
#include "widgets/windowsizer.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {

void updateRecursively(QWidget* widget)
{
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->update();
}

} // namespace

QString MainWindow::windowStatesText(bool active, Qt::WindowStates states)
{
    QStringList parts { active ? QStringLiteral("Activated") : QStringLiteral("Deactivated") };
    const std::pair<Qt::WindowState, QString> flags[] = {
        { Qt::WindowActive, QStringLiteral("Active") },
        { Qt::WindowFullScreen, QStringLiteral("FullScreen") },
        { Qt::WindowMaximized, QStringLiteral("Maximized") },
        { Qt::WindowMinimized, QStringLiteral("Minimized") },
    };
    for (const auto& [flag, word] : flags)
        if (states.testFlag(flag))
            parts.append(word);
    if (states == Qt::WindowNoState)
        parts.append(QStringLiteral("NoState"));
    return parts.join(QLatin1Char('|'));
}

Telemetry::EventTracker* MainWindow::windowEventTracker() const
{
    if (m_windowEventTracker)
        return m_windowEventTracker;
    return m_telemetryCollector;
}

void MainWindow::setupResizeTimer()
{
    m_resizeDebounceTimer->setSingleShot(true);
    m_resizeDebounceTimer->setInterval(1000);
    connect(m_resizeDebounceTimer, &QTimer::timeout, this, &MainWindow::trackResize);
}

void MainWindow::setResizeDebounceInterval(std::chrono::milliseconds interval)
{
    m_resizeDebounceTimer->setInterval(interval);
}

void MainWindow::trackResize()
{
    if (Telemetry::EventTracker* tracker = windowEventTracker())
        tracker->track(Telemetry::ApplicationEventType::MainWindow_Resized,
            { { QStringLiteral("size"), QStringLiteral("%1x%2").arg(width()).arg(height()) } });
}

void MainWindow::trackWindowStates()
{
    Telemetry::EventTracker* tracker = windowEventTracker();
    if (!tracker)
        return;
    // Qt keeps activation out of the widget's state; the record carries it as a state flag.
    const bool active = isActiveWindow();
    const Qt::WindowStates states = active ? windowState() | Qt::WindowActive : windowState();
    tracker->track(Telemetry::ApplicationEventType::MainWindow_StateChanged,
        { { QStringLiteral("states"), windowStatesText(active, states) } });
}

void MainWindow::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
        onWindowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
        trackWindowStates();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
        trackWindowStates();
        break;
    default:
        break;
    }
    QMainWindow::changeEvent(event);
}

// However full screen ends (the page, the menu, the window manager), the view's context menu must
// no longer offer to leave it.
void MainWindow::onWindowStateChanged(Qt::WindowStates previous)
{
    const bool wasFullScreen = (previous & ~Qt::WindowActive) == Qt::WindowFullScreen;
    if (wasFullScreen && !windowState().testFlag(Qt::WindowFullScreen) && m_zeruvev && m_zeruvev->widget)
        m_zeruvev->widget->view()->hideExitFullScreenAction();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    m_resizeDebounceTimer->start();
    QMainWindow::resizeEvent(event);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    releaseFirstPaint();
    // A hidden window cannot have the remote side's keyboard.
    updateKeyboardHook();
    QMainWindow::hideEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (QWindow* handle = windowHandle())
        handle->setProperty("_q_no_full_screen_on_maximize", true);
    if (m_firstShow) {
        m_firstShow = false;
        if (QWindow* handle = windowHandle())
            handle->installEventFilter(this);
        restoreGeometryOrDefault();
        // The first paint waits for the size nudge below and for the widgets' theme. Painted at once,
        // the window would be painted whole three times before the console's page could start
        // loading (without the theme, with it, and at the nudged size), each a full composition on
        // the main thread, which the web engine's own work on the page shares.
        setUpdatesEnabled(false);
        m_firstPaintHeld = true;
    }
    if (!m_screenChangeConnected && windowHandle()) {
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::onScreenChanged);
        m_screenChangeConnected = true;
    }
    QMetaObject::invokeMethod(m_windowChrome, &CustomWindowChrome::updateFrame, Qt::QueuedConnection);
    // A nudge of the size once the window is up makes the web view lay out its surface again.
    QTimer::singleShot(m_resizeNudgeDelay, this, &MainWindow::nudgeSize);
    QMainWindow::showEvent(event);
}

void MainWindow::releaseFirstPaint()
{
    if (!m_firstPaintHeld)
        return;
    m_firstPaintHeld = false;
    setUpdatesEnabled(true);
}

void MainWindow::nudgeSize()
{
    // Queued, so that it follows the first theme application of every widget made so far, which
    // is queued as well.
    if (m_firstPaintHeld)
        QMetaObject::invokeMethod(this, &MainWindow::releaseFirstPaint, Qt::QueuedConnection);
    // A resize brings a minimised window back; the next show nudges it instead.
    if (isMinimized() || !isVisible())
        return;
    const QSize current = size();
    resize(current + QSize(2, 2));
    resize(current);
}

void MainWindow::restoreGeometryOrDefault()
{
    if (!m_appSettings || !m_appSettings->saveMainWindowGeometry.value()) {
        resizeToDefault();
        return;
    }
    qCDebug(lcMainWindow) << "showEvent" << ": restoring geometry";
    if (!restoreGeometry(m_appSettings->mainWindowGeometry.value())) {
        qCWarning(lcMainWindow) << "showEvent" << ": couldn't restore geometry, falling back to default";
        resizeToDefault();
    }
}

void MainWindow::resizeToDefault()
{
    QWindow* handle = windowHandle();
    QScreen* screen = handle ? handle->screen() : nullptr;
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect rect(0, 0, int(std::lround(available.width() * 0.9)), int(std::lround(available.height() * 0.9)));
    rect.moveCenter(available.center());
    qCDebug(lcMainWindow) << "resizing to default, new geometry:" << rect;
    setGeometry(rect);
}

void MainWindow::enterFullScreen()
{
    m_fullScreenRequested = true;
    m_windowSizer->enterFullScreen();
    m_windowChrome->setHeaderVisible(false);
}

void MainWindow::exitFullScreen()
{
    m_fullScreenRequested = false;
    m_windowChrome->setHeaderVisible(true);
    m_windowSizer->exitFullScreen();
}

// The page's own full-screen requests (a video, a remote screen) take the whole window.
void MainWindow::connectFullScreenRequests(WebZeruvevWidget* widget)
{
    WebZeruvevView* view = widget->view();
    connect(view, &WebZeruvevView::fullScreenRequested, this, &MainWindow::enterFullScreen);
    connect(view, &WebZeruvevView::exitFullScreenRequested, this, &MainWindow::exitFullScreen);
}

void MainWindow::onDpiScaleFactorChanged(qreal dpi)
{
    const QScreen* current = screen();
    qCDebug(lcMainWindow).nospace() << "DPI scale factor changed: dpi=" << dpi
                                    << ", pixelRatioOfCurrentScreen=" << (current ? current->devicePixelRatio() : 1.0)
                                    << ", fullScreen=" << isFullScreen();
    // Full screen does not survive a DPI change cleanly: the window leaves it and ends normal.
    if (m_fullScreenRequested) {
        QMetaObject::invokeMethod(this, &MainWindow::exitFullScreen, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &QWidget::showFullScreen, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
    }
    m_windowChrome->updateFrame();
    updateRecursively(this);
    if (m_zeruvev && m_zeruvev->widget)
        updateRecursively(m_zeruvev->widget);
}

void MainWindow::onLogicalDpiScaleFactorChanged(qreal dpi)
{
    qCDebug(lcMainWindow).nospace() << "Logical DPI scale factor changed: dpi=" << dpi
                                    << ", fullScreen=" << isFullScreen();
    resize(sizeHint());
}

void MainWindow::onScreenChanged()
{
    qCDebug(lcMainWindow) << "screen changed";
    m_windowChrome->updateFrame();
}

void MainWindow::showNotice(
    const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs, const QString& subject)
{
    m_noticePresenter->show(title, text, icon, msecs, subject);
}

void MainWindow::setNoticeSink(NoticeSink sink)
{
    m_noticePresenter->setSink(std::move(sink));
}
