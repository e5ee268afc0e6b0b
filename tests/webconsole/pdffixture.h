#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPdfWriter>
#include <QSizeF>

// PDF documents made for a test: one page per size (points), each with a black border along its edges
// and a red square of a fifth of its shorter side in its middle, so that scaling and orientation show.
namespace PdfFixture {

inline QByteArray document(const QList<QSizeF>& pageSizes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QPainter painter;
    for (qsizetype i = 0; i < pageSizes.size(); ++i) {
        const QSizeF size = pageSizes.at(i);
        writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF()));
        if (i == 0)
            painter.begin(&writer);
        else
            writer.newPage();
        const double side = std::min(size.width(), size.height()) / 5;
        painter.setPen(QPen(Qt::black, 12));
        painter.drawRect(QRectF(QPointF(0, 0), size));
        painter.fillRect(QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side), Qt::red);
    }
    painter.end();
    return bytes;
}

inline QByteArray letterPages(int count)
{
    return document(QList<QSizeF>(count, QSizeF(612, 792)));
}

} // namespace PdfFixture
