#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class QTimer;

// A circle with a 120-degree arc turning on it; it runs while shown unless explicitly stopped.
class SpinnerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SpinnerWidget(QWidget* parent = nullptr);

    void setRunning(bool running);
    void setArcColor(const QColor& color);
    void setTrackColor(const QColor& color);
    void setDiameter(int pixels);
    void setPenWidth(int pixels);

    int angle() const { return m_angle; }
    QRect circleRect() const { return m_circleRect; }
    bool isTimerActive() const;
    // One timer tick: turns the arc by 4 degrees.
    void advance();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_angle = 0;
    QTimer* m_timer;
    bool m_running = false;
    bool m_runningSet = false;
    int m_diameter = -1;
    int m_penWidth = 3;
    QColor m_arcColor;
    QColor m_trackColor;
    QRect m_circleRect;
};
