/*
 * Paints an arrow for the collapsed state and tells a click from a drag by comparing the global
 * positions of press and release. Both events still go on to QSplitterHandle, so dragging works as
 * usual.
 */
#include "widgets/splitterhandle.h"

#include "theme/themekey.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

SplitterHandle::SplitterHandle(Qt::Orientation orientation, ThemeController& theme, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
    , ThemedObject(theme)
    , m_leftArrow(new QSvgRenderer(QStringLiteral(":/gfx/angle-left.svg"), this))
    , m_rightArrow(new QSvgRenderer(QStringLiteral(":/gfx/angle-right.svg"), this))
{
}

void SplitterHandle::setCollapsed(bool collapsed)
{
    // Changes only the arrow that is drawn; the panes are not moved from here.
    m_collapsed = collapsed;
    update();
}

void SplitterHandle::applyTheme()
{
    update();
}

void SplitterHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (themeController)
        painter.fillRect(rect(), themeController->color(ThemeKey::SideBarSplitterHandleBackground));
    QRectF arrow(0, 0, 14, 14);
    arrow.moveCenter(QRectF(rect()).center() - QPointF(1, 0));
    (m_collapsed ? m_rightArrow : m_leftArrow)->render(&painter, arrow);
}

void SplitterHandle::mousePressEvent(QMouseEvent* event)
{
    // Global, because the handle moves along with the mouse: in its own coordinates the end of a
    // drag could look like the spot of the press.
    m_pressPosition = event->globalPosition();
    m_pressed = true;
    QSplitterHandle::mousePressEvent(event);
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    // QPointF compares fuzzily, so only a release where the press was counts as a click.
    if (m_pressed && event->globalPosition() == m_pressPosition)
        emit clicked();
    QSplitterHandle::mouseReleaseEvent(event);
}
