/*
 * Styles plain widgets through their palette and a graphics effect, not through style sheets.
 */
#include "widgets/panelstyle.h"

#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QWidget>

namespace PanelStyle {

void setWhiteContainerPalette(QWidget* container)
{
    QPalette palette = container->palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Window, QColor(255, 255, 255));
    }
    container->setPalette(palette);
    // A child widget does not paint its background from the palette unless this is on.
    container->setAutoFillBackground(true);
}

void setTextPalette(QWidget* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(52, 65, 76));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(52, 65, 76));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    label->setPalette(palette);
}

void addDropShadow(QWidget* container)
{
    auto* shadow = new QGraphicsDropShadowEffect(container);
    shadow->setOffset(5, 10);
    shadow->setBlurRadius(50);
    shadow->setColor(QColor(0, 0, 0, 13));
    // The container takes ownership of the effect and deletes the one it had, so a second call
    // leaves a single shadow.
    container->setGraphicsEffect(shadow);
}

} // namespace PanelStyle
