#pragma once

#include "theme/themedobject.h"

#include <QPointF>
#include <QSplitterHandle>

class QSvgRenderer;

// A splitter handle that shows whether the first pane is collapsed and reports a click (a press
// and release at the same spot) apart from a drag.
class SplitterHandle : public QSplitterHandle, public ThemedObject
{
    Q_OBJECT

public:
    SplitterHandle(Qt::Orientation orientation, ThemeController& theme, QSplitter* parent);

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }

    void applyTheme() override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_collapsed = false;
    bool m_pressed = false;
    QPointF m_pressPosition;
    QSvgRenderer* m_leftArrow;
    QSvgRenderer* m_rightArrow;
};
