#pragma once

#include "theme/themedobject.h"

#include <QBrush>
#include <QWidget>

#include <memory>
#include <variant>

class QSvgRenderer;

// A page background drawn from the theme's background asset (an SVG covering the page, or a
// tiled image), with a zero-margin horizontal layout for the one panel on it.
class BackgroundWidget : public QWidget, public ThemedObject
{
    Q_OBJECT

public:
    BackgroundWidget(ThemeController& theme, QWidget* parent = nullptr);
    ~BackgroundWidget() override;

    void applyTheme() override;

    bool hasSvgBackground() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::variant<QBrush, std::unique_ptr<QSvgRenderer>> m_background;
};
