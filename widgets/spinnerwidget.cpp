/*
 * Draws a track circle with an arc on it and turns the arc from a timer. The timer ticks only
 * while the widget is shown: showEvent starts it unless the last setRunning call said false, and
 * hideEvent stops it. Each tick moves m_angle, and paintEvent draws the arc inside the square that
 * resizeEvent worked out.
 */
#include "widgets/spinnerwidget.h"

#include <QPainter>
#include <QPen>
#include <QTimer>

namespace {
constexpr int kStep = 64; // 4 degrees in sixteenths
constexpr int kFullTurn = 5760; // 360 degrees in sixteenths
constexpr int kArcSpan = 1920; // 120 degrees
} // namespace

SpinnerWidget::SpinnerWidget(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SpinnerWidget"));
    resize(400, 300);
    setMinimumSize(100, 100);
    setFont(QFont(QStringLiteral("Lato"), 10));
    // At 4 degrees a tick, 90 ticks or 1.8 seconds make one turn.
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &SpinnerWidget::advance);
}

void SpinnerWidget::setRunning(bool running)
{
    m_running = running;
    // Tells an explicit stop from the initial false of m_running, with which showEvent still
    // starts the timer.
    m_runningSet = true;
    // While hidden only the wish is stored; showEvent acts on it.
    if (!isVisible())
        return;
    if (running)
        m_timer->start();
    else
        m_timer->stop();
}

void SpinnerWidget::setArcColor(const QColor& color)
{
    if (color == m_arcColor)
        return;
    m_arcColor = color;
    update();
}

void SpinnerWidget::setTrackColor(const QColor& color)
{
    if (color == m_trackColor)
        return;
    m_trackColor = color;
    update();
}

void SpinnerWidget::setDiameter(int pixels)
{
    if (pixels == m_diameter)
        return;
    m_diameter = pixels;
    update();
}

void SpinnerWidget::setPenWidth(int pixels)
{
    if (pixels == m_penWidth)
        return;
    m_penWidth = pixels;
    update();
}

bool SpinnerWidget::isTimerActive() const
{
    return m_timer->isActive();
}

void SpinnerWidget::advance()
{
    m_angle += kStep;
    if (m_angle > kFullTurn)
        m_angle = 0;
    // Half the pen's width falls outside the circle, 1.5 pixels for the default 3, so the
    // repainted area needs a margin.
    update(m_circleRect.adjusted(-5, -5, 5, 5));
}

void SpinnerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPen pen(m_trackColor, m_penWidth);
    painter.setPen(pen);
    painter.drawEllipse(m_circleRect);
    pen.setColor(m_arcColor);
    painter.setPen(pen);
    // Positive angles run counter-clockwise in Qt; the negated start makes the arc turn clockwise.
    painter.drawArc(m_circleRect, -m_angle, kArcSpan);
}

void SpinnerWidget::resizeEvent(QResizeEvent* event)
{
    // Without a set diameter, 400 x 300 and a pen of 3 give 300 - 6 = 294, placed at (53, 3).
    const int d = m_diameter > 0 ? m_diameter : qMin(width(), height()) - 2 * m_penWidth;
    const QPoint center(width() / 2, height() / 2);
    m_circleRect = QRect(center.x() - d / 2, center.y() - d / 2, d, d);
    QWidget::resizeEvent(event);
}

void SpinnerWidget::showEvent(QShowEvent* event)
{
    if (!m_runningSet || m_running)
        m_timer->start();
    QWidget::showEvent(event);
}

void SpinnerWidget::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}
