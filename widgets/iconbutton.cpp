/*
 * Draws a button from a background shape, an icon and text, with colours and SVG paths looked up
 * by control state. Setters store values per state, currentState picks the one in force, and
 * paintEvent asks for it anew each time. Geometry is computed ahead of painting:
 * updateShapeGeometry and layoutContent run on resize and font change and leave behind the
 * rectangles and path that paintEvent only draws.
 */
#include "widgets/iconbutton.h"

#include "core/utils.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextOption>

#include <cmath>

namespace {

QPointF centerPoint(const QWidget* widget)
{
    // Integer division keeps the centre on a whole pixel: a width of 40 gives 39 / 2 = 19.
    return QPointF((widget->width() - 1) / 2, (widget->height() - 1) / 2);
}

bool isValidRect(const QRectF& rect)
{
    return rect.width() > 0 && rect.height() > 0;
}

} // namespace

IconButton::IconButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // The margins enlarge the size hint and inset the rounded background.
    setContentsMargins(8, 8, 8, 8);
    setMouseTracking(true);
}

IconButton::IconButton(const QIcon& icon, QWidget* parent)
    : IconButton(parent)
{
    setIcon(icon);
}

// Looks for the exact state first, then for the Any entry, then takes the fallback. A colour set
// only for Any therefore serves every state until one gets its own entry.
template <typename T> T IconButton::valueFor(const QMap<ControlState, T>& map, ControlState state, const T& fallback)
{
    auto it = map.constFind(state);
    if (it != map.constEnd())
        return *it;
    it = map.constFind(ControlState::Any);
    return it != map.constEnd() ? *it : fallback;
}

QColor IconButton::backgroundColor() const
{
    return valueFor(m_backgroundColors, currentState(), QColor(Qt::transparent));
}

QColor IconButton::textColor() const
{
    return valueFor(m_textColors, currentState(), QColor(Qt::red));
}

QColor IconButton::iconColor() const
{
    return valueFor(m_iconColors, currentState(), QColor(Qt::red));
}

QString IconButton::iconPath() const
{
    return valueFor(m_iconPaths, currentState(), QString());
}

void IconButton::setBackgroundColor(const QColor& color, ControlState state)
{
    m_backgroundColors.insert(state, color);
    if (state == currentState())
        update();
}

void IconButton::setTextColor(const QColor& color, ControlState state)
{
    m_textColors.insert(state, color);
    if (state == currentState())
        update();
}

void IconButton::setIconColor(const QColor& color, ControlState state)
{
    m_iconColors.insert(state, color);
    if (state == currentState())
        update();
}

void IconButton::setIconPath(const QString& path, ControlState state)
{
    m_iconPaths.insert(state, path);
    // Another file can have another default size, so the icon is laid out again before the
    // repaint.
    if (state == currentState()) {
        layoutContent();
        update();
    }
}

void IconButton::setShape(Shape shape)
{
    if (shape == m_shape)
        return;
    // While another shape is active, resizing does not rebuild the path, so it is rebuilt on the
    // switch. rebuildPath does not read m_shape and can run before the assignment.
    if (shape == RoundedRect)
        rebuildPath();
    m_shape = shape;
    update();
}

void IconButton::setCornerRadii(const CornerRadii& radii)
{
    m_cornerRadii = radii;
    rebuildPath();
}

void IconButton::setFractionalScaleFix(bool enabled)
{
    m_fractionalScaleFix = enabled;
    rebuildPath();
    update();
}

void IconButton::setIconTextLayout(IconTextLayout layout)
{
    m_iconTextLayout = layout;
    update();
}

void IconButton::setSvgSize(const QSize& size)
{
    if (size == m_svgSize)
        return;
    m_svgSize = size;
    update();
}

void IconButton::setExternalHover(bool external)
{
    m_externalHover = external;
}

// Works only in external hover mode, where enter and leave events no longer change m_hovered; in
// the normal mode the call is ignored.
void IconButton::setHovered(bool hovered)
{
    if (!m_externalHover || hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

// The order of the tests is the precedence: a checked button that is held down under the pointer
// reports Checked, not Pressed or Hovered.
ControlState IconButton::currentState() const
{
    if (!isEnabled())
        return ControlState::Disabled;
    if (isCheckable() && isChecked())
        return ControlState::Checked;
    if (isDown())
        return ControlState::Pressed;
    if (m_hovered)
        return ControlState::Hovered;
    return ControlState::Normal;
}

QSizeF IconButton::textSize() const
{
    return QFontMetrics(font()).size(0, text());
}

QSize IconButton::sizeHint() const
{
    QSize size;
    // An explicit SVG size wins, then the SVG files, then the plain icon size.
    if (m_svgSize.isValid()) {
        size = m_svgSize;
    } else if (!m_iconPaths.isEmpty()) {
        // Takes the largest width and height over the files of all states, so the hint does not
        // change as the state does.
        for (const QString& path : m_iconPaths) {
            const QSize svg = Utils::svgRenderer(path)->defaultSize();
            size = size.expandedTo(svg);
        }
        // A default QSize is -1 by -1; this keeps negative values out of the sums below.
        size = size.expandedTo(QSize(0, 0));
    } else {
        size = iconSize();
    }
    if (!text().isEmpty()) {
        const QSize text = textSize().toSize();
        size.setHeight(size.height() + text.height() + m_spacing);
        size.setWidth(qMax(size.width(), text.width()));
    }
    const QMargins margins = contentsMargins();
    // With margins of 8, a 24 by 24 icon without text gives 40 by 40.
    return size.grownBy(QMargins(margins.left(), margins.top(), margins.right(), margins.bottom()));
}

void IconButton::enterEvent(QEnterEvent* event)
{
    if (!m_externalHover)
        m_hovered = true;
    QAbstractButton::enterEvent(event);
    update();
}

void IconButton::leaveEvent(QEvent* event)
{
    if (!m_externalHover)
        m_hovered = false;
    QAbstractButton::leaveEvent(event);
    update();
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    const QColor background = backgroundColor();
    switch (m_shape) {
    case Circle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawEllipse(m_circleRect);
        break;
    case Rectangle: painter.fillRect(rect(), background); break;
    case RoundedRect: painter.fillPath(m_roundedPath, QBrush(background)); break;
    }

    // Once any SVG path is set, the QIcon is out of use, even in a state that has no path of its
    // own.
    if (!m_iconPaths.isEmpty()) {
        const QString path = iconPath();
        if (!path.isEmpty()) {
            // Renders at device resolution to stay sharp: a 24 pixel icon at ratio 1.5 becomes a
            // 36 pixel image, drawn into the 24 pixel rectangle.
            const QImage image = Utils::renderSvg(path, iconColor(), m_iconRect.size() * devicePixelRatioF());
            painter.drawImage(m_iconRect, image);
        }
    } else if (!icon().isNull()) {
        const QPixmap pixmap = icon().pixmap(m_iconRect.size().toSize(), QIcon::Normal, QIcon::Off);
        painter.drawPixmap(m_iconRect, pixmap, QRectF(pixmap.rect()));
    }

    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(textColor());
        painter.drawText(m_textRect, text(), QTextOption());
    }
}

void IconButton::resizeEvent(QResizeEvent* event)
{
    updateShapeGeometry();
    layoutContent();
    QAbstractButton::resizeEvent(event);
}

void IconButton::changeEvent(QEvent* event)
{
    // A new font changes the text size without any resize event, so the layout has to be redone
    // here.
    if (event->type() == QEvent::FontChange) {
        updateShapeGeometry();
        layoutContent();
        update();
    }
    QAbstractButton::changeEvent(event);
}

// QAbstractButton asks this for mouse presses. For a circle, the corners outside the ellipse do
// not react; the other shapes take the whole widget, rounded corners included.
bool IconButton::hitButton(const QPoint& pos) const
{
    if (m_shape == Circle) {
        QPainterPath circle;
        circle.addEllipse(QRectF(m_circleRect));
        return circle.contains(QPointF(pos));
    }
    return rect().contains(pos);
}

// Places m_iconRect and m_textRect for paintEvent, first sizing each and then centring them alone
// or as a pair. It does not repaint; that is left to the caller.
void IconButton::layoutContent()
{
    const QPointF center = centerPoint(this);
    if (!m_iconPaths.isEmpty()) {
        const QString path = iconPath();
        if (!path.isEmpty()) {
            const QSize size = !m_svgSize.isEmpty() ? m_svgSize : Utils::svgRenderer(path)->defaultSize();
            m_iconRect = QRectF(QPointF(), QSizeF(size));
            m_iconRect.moveCenter(center);
        }
    } else {
        m_iconRect = QRectF(QPointF(), QSizeF(iconSize()));
        m_iconRect.moveCenter(center);
    }
    if (!text().isEmpty())
        m_textRect.setSize(textSize());

    const bool iconValid = isValidRect(m_iconRect);
    const bool textValid = isValidRect(m_textRect);
    if (iconValid && textValid) {
        m_iconRect.moveCenter(center);
        m_textRect.moveCenter(center);
        if (m_iconTextLayout == Horizontal) {
            // Half the width of icon, gap and text together, measured out from the middle. With an
            // icon of 16, a text of 40 and a spacing of 4, half is 30: in a width of 100 the icon
            // covers 20 to 36 and the text 40 to 80.
            const qreal half = (m_iconRect.width() + m_textRect.width() + m_spacing) / 2;
            m_iconRect.moveLeft(width() / 2 - half);
            m_textRect.moveRight(width() / 2 + half);
        } else {
            const qreal half = (m_iconRect.height() + m_textRect.height() + m_spacing) / 2;
            m_iconRect.moveTop(height() / 2 - half);
            m_textRect.moveBottom(height() / 2 + half);
        }
    } else if (iconValid) {
        m_iconRect.moveCenter(center);
    } else if (textValid) {
        m_textRect.moveCenter(center);
    }
}

void IconButton::updateShapeGeometry()
{
    if (m_shape == Circle) {
        // The circle fits the shorter side, centred and inset by 2 pixels: a 40 by 30 button gets
        // a 26 by 26 circle at (7, 2).
        const int side = qMin(width(), height());
        QRect square(0, 0, side, side);
        square.moveCenter(QPoint((width() - 1) / 2, (height() - 1) / 2));
        m_circleRect = square.adjusted(2, 2, -2, -2);
    } else if (m_shape == RoundedRect) {
        rebuildPath();
    }
}

// Depends on size, margins, radii and pixel ratio, so a change to the radii or the scale option
// calls it directly.
void IconButton::rebuildPath()
{
    int extra = 1;
    if (m_fractionalScaleFix) {
        const qreal fraction = std::fmod(devicePixelRatioF(), 1.0);
        // Only ratios such as 1.25 or 1.75 get the second extra row; 1.5 does not.
        if (qFuzzyCompare(fraction, 0.25) || qFuzzyCompare(fraction, 0.75))
            extra = 2;
    }
    QRect area = rect();
    // The area grows right and down before the margins come off: 40 by 40 with margins of 8 gives
    // 25 by 25, or 25 by 26 with the extra row.
    area.setRight(area.right() + 1);
    area.setBottom(area.bottom() + extra);
    m_roundedPath = Utils::roundedRectPath(area.marginsRemoved(contentsMargins()), m_cornerRadii);
}
