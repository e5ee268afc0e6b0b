#pragma once

#include <QBrush>
#include <QPixmap>
#include <QWidget>

// Fills itself with a brush and shows a pixmap scaled into it, keeping the pixmap's aspect ratio.
class ImageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ImageWidget(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    void setBrush(const QBrush& brush);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    QBrush m_brush;
};
