/*
 * Paints the brush over the whole widget first, then the pixmap centred on top, so the brush shows
 * wherever the pixmap does not reach.
 */
#include "widgets/imagewidget.h"

#include <QPainter>

ImageWidget::ImageWidget(QWidget* parent)
    : QWidget(parent)
{
}

void ImageWidget::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    update();
}

void ImageWidget::setBrush(const QBrush& brush)
{
    m_brush = brush;
}

void ImageWidget::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_brush);
        if (!m_pixmap.isNull()) {
            painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
            // A 200 by 100 pixmap in a 100 by 100 widget becomes 100 by 50, leaving 25 pixel
            // strips above and below.
            const QPixmap scaled = m_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QRect target(QPoint(), scaled.size());
            target.moveCenter(rect().center());
            painter.drawPixmap(target, scaled);
        }
    }
    QWidget::paintEvent(event);
}
