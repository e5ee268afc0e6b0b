#pragma once

#include <QPixmap>
#include <QString>

class ThemeController;

// What the two about boxes share.
namespace AboutBox {

// The product image of the current look: the dark image in dark mode, else (or when it is
// missing) the light one.
QPixmap productImage(const ThemeController& themeController);

// The first year and the maker's name of the notice line, from the build configuration.
QString firstYear();
QString makerName();

} // namespace AboutBox
