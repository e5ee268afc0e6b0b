#pragma once

class QWidget;

// The look the overlay panels share: a white container with a soft drop shadow and a dark text
// colour for their labels until the theme restyles them.
namespace PanelStyle {

void setWhiteContainerPalette(QWidget* container);
void setTextPalette(QWidget* label);
void addDropShadow(QWidget* container);

} // namespace PanelStyle
