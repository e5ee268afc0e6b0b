/*
 * Animates a ring from a timer: each tick advances m_angle and requests a repaint, and paintEvent
 * derives the gradient, the arc and the head dot from that one angle, so they turn together. The
 * timer runs only between show and hide, and a choice made through setRunning outlasts both.
 */
#include "widgets/gradientspinnerwidget.h"

#include <QPainter>
#include <QPen>
#include <QTimer>

#include <cmath>

namespace {
// Angles are in sixteenths of a degree, as drawArc expects: 360 * 16 = 5760.
constexpr int kLastAngle = 5759;
constexpr int kGradientFullTurn = 5760;

QPen solidPen(const QBrush& brush, double width)
{
    return QPen(brush, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

GradientSpinnerWidget::GradientSpinnerWidget(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &GradientSpinnerWidget::advance);
    // Started by the first show, not here: a spinner stopped before it is shown must stay still.
    m_timer->setInterval(16);
}

void GradientSpinnerWidget::setRunning(bool running)
{
    m_running = running;
    // Lets showEvent tell an explicit stop from the initial false. While hidden, the request is
    // only recorded.
    m_runningSet = true;
    if (!isVisible())
        return;
    if (running)
        m_timer->start();
    else
        m_timer->stop();
}

void GradientSpinnerWidget::setHeadColor(const QColor& color)
{
    m_headColor = color;
    update();
}

void GradientSpinnerWidget::setTrackColor(const QColor& color)
{
    m_trackColor = color;
    update();
}

bool GradientSpinnerWidget::isTimerActive() const
{
    return m_timer->isActive();
}

void GradientSpinnerWidget::advance()
{
    m_angle += m_step;
    // After 39 steps the angle is 5694; the next would give 5840, so it restarts at 0, 40 ticks
    // per turn.
    if (m_angle > kLastAngle)
        m_angle = 0;
    update();
}

QSize GradientSpinnerWidget::minimumSizeHint() const
{
    // With the initial values, 50 + 5 + 4 gives a side of 59.
    const int side = static_cast<int>(m_diameter + m_penWidth + 4);
    return QSize(side, side);
}

QConicalGradient GradientSpinnerWidget::headGradient(const QRectF& ring) const
{
    QColor transparent = m_headColor;
    transparent.setAlpha(0);
    // Gradient and arc angles grow counter-clockwise, so both are negated to turn clockwise.
    QConicalGradient gradient(ring.center(), -m_angle / 16.0);
    gradient.setColorAt(0, m_headColor);
    gradient.setColorAt(0.1, m_headColor);
    gradient.setColorAt(1, transparent);
    return gradient;
}

void GradientSpinnerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF ring(0, 0, m_diameter, m_diameter);
    ring.moveCenter(QRectF(rect()).center());

    if (m_trackColor.alpha() > 0) {
        painter.setPen(solidPen(m_trackColor, m_penWidth));
        painter.drawEllipse(ring);
    }
    painter.setPen(solidPen(QBrush(headGradient(ring)), m_penWidth));
    painter.drawArc(ring, -kGradientFullTurn - m_angle, kGradientFullTurn);

    // No negation here: y grows downwards, so a positive angle already runs clockwise. At 1440, or
    // 90 degrees, the dot would sit at the bottom.
    const double theta = m_angle / 16.0 * M_PI / 180.0;
    const QPointF head(
        ring.center().x() + std::cos(theta) * ring.width() / 2, ring.center().y() + std::sin(theta) * ring.width() / 2);
    const double dot = m_penWidth / 2;
    painter.setPen(solidPen(m_headColor, dot));
    painter.drawEllipse(head, dot / 2, dot / 2);
}

void GradientSpinnerWidget::showEvent(QShowEvent* event)
{
    if (!m_runningSet || m_running)
        m_timer->start();
    QWidget::showEvent(event);
}

void GradientSpinnerWidget::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}
