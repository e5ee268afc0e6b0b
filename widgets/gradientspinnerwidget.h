#pragma once

#include <QColor>
#include <QConicalGradient>
#include <QRectF>
#include <QWidget>

class QTimer;

// A ring that fades out behind a moving head dot; runs while shown unless explicitly stopped.
class GradientSpinnerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GradientSpinnerWidget(QWidget* parent = nullptr);

    void setRunning(bool running);
    void setHeadColor(const QColor& color);
    void setTrackColor(const QColor& color);

    int angle() const { return m_angle; }
    bool isTimerActive() const;
    // One timer tick: turns the head by 9.125 degrees.
    void advance();

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QConicalGradient headGradient(const QRectF& ring) const;

    QTimer* m_timer;
    int m_angle = 0;
    double m_penWidth = 5.0;
    QColor m_headColor { 77, 207, 255, 255 };
    QColor m_trackColor { 0, 0, 0, 0 };
    int m_diameter = 50;
    int m_step = 146;
    bool m_running = false;
    bool m_runningSet = false;
};
