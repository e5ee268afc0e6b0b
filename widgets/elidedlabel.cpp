/*
 * Paints one line of shortened text itself while the base label's own text stays empty. Changes of
 * text, elide mode or size go through updateElidedText, which caches the string and rectangle that
 * paintEvent draws.
 */
#include "widgets/elidedlabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_fullText)
        return;
    // The base class must never paint the text itself.
    QLabel::setText(QString());
    m_fullText = text;
    updateElidedText();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elideMode)
        return;
    m_elideMode = mode;
    updateElidedText();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return m_fullTextSize;
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class paints on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.drawText(QRectF(m_textRect), m_elidedText, QTextOption());
    }
    QLabel::paintEvent(event);
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    updateElidedText();
    QLabel::resizeEvent(event);
}

void ElidedLabel::updateElidedText()
{
    const QFontMetrics metrics(font());
    m_fullTextSize = metrics.size(Qt::TextSingleLine, m_fullText);
    m_elidedText = metrics.elidedText(m_fullText, m_elideMode, width());
    const QSize elidedSize = metrics.size(Qt::TextSingleLine, m_elidedText);
    m_textRect = QRect(0, 0, elidedSize.width(), qMin(elidedSize.height(), height()));
    // Centres vertically; moveLeft then puts the text back at the left edge. A 16 pixel line in a
    // 30 pixel label starts at y 7.
    m_textRect.moveCenter(rect().center());
    m_textRect.moveLeft(0);
}
