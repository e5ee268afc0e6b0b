#pragma once

#include "core/cornerradii.h"

#include <QAbstractButton>
#include <QColor>
#include <QMap>
#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

// The visual state a button's colours and icon are chosen for; Any serves every state without an
// entry of its own.
enum class ControlState
{
    Any = 0,
    Normal = 1,
    Hovered = 2,
    Pressed = 3,
    Disabled = 4,
    Checked = 5,
};
Q_DECLARE_METATYPE(ControlState)

// A self-painted button: a background shape, an SVG icon tinted per state and an optional text.
// Owners push colours, SVG paths and sizes into it; it is not themed itself.
class IconButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum Shape
    {
        Circle = 1,
        RoundedRect = 2,
        Rectangle = 3,
    };
    enum IconTextLayout
    {
        Horizontal = 0,
        Vertical = 1,
    };

    explicit IconButton(QWidget* parent = nullptr);
    IconButton(const QIcon& icon, QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color, ControlState state = ControlState::Any);
    void setTextColor(const QColor& color, ControlState state = ControlState::Any);
    void setIconColor(const QColor& color, ControlState state = ControlState::Any);
    void setIconPath(const QString& path, ControlState state = ControlState::Any);
    void setShape(Shape shape);
    void setCornerRadii(const CornerRadii& radii);
    void setFractionalScaleFix(bool enabled);
    void setIconTextLayout(IconTextLayout layout);
    void setSvgSize(const QSize& size);
    void setExternalHover(bool external);
    void setHovered(bool hovered);

    ControlState currentState() const;

    QSize sizeHint() const override;

    // Geometry as last laid out, for callers that place things relative to the button.
    QRectF iconRect() const { return m_iconRect; }
    QRectF textRect() const { return m_textRect; }
    QRect circleRect() const { return m_circleRect; }
    QPainterPath roundedPath() const { return m_roundedPath; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    template <typename T> static T valueFor(const QMap<ControlState, T>& map, ControlState state, const T& fallback);
    QColor backgroundColor() const;
    QColor textColor() const;
    QColor iconColor() const;
    QString iconPath() const;
    QSizeF textSize() const;
    void layoutContent();
    void updateShapeGeometry();
    void rebuildPath();

    QRect m_circleRect;
    QPainterPath m_roundedPath;
    CornerRadii m_cornerRadii;
    bool m_hovered = false;
    QMap<ControlState, QColor> m_backgroundColors;
    QMap<ControlState, QColor> m_textColors;
    QMap<ControlState, QColor> m_iconColors;
    QMap<ControlState, QString> m_iconPaths;
    QSize m_svgSize;
    Shape m_shape = Rectangle;
    bool m_externalHover = false;
    QRectF m_iconRect;
    QRectF m_textRect;
    int m_spacing = 5;
    bool m_fractionalScaleFix = false;
    IconTextLayout m_iconTextLayout = Vertical;
};
