/*
 * Picks the product image for the current look and turns two build macros into strings.
 */
#include "widgets/aboutbox.h"

#include "theme/themecontroller.h"
#include "theme/themekey.h"

namespace AboutBox {

QPixmap productImage(const ThemeController& themeController)
{
    const QLatin1String key = themeController.isDarkModeEnabled() ? ThemeKey::AboutIconDark : ThemeKey::AboutIcon;
    QPixmap image(themeController.builtInAsset(key));
    // A file that cannot be loaded gives a null pixmap; the result stays null if the light image
    // fails too.
    if (image.isNull())
        image = QPixmap(themeController.builtInAsset(ThemeKey::AboutIcon));
    return image;
}

QString firstYear()
{
    return QStringLiteral(HALVARD_COPYRIGHT_FIRST_YEAR);
}

QString makerName()
{
    return QStringLiteral(HALVARD_MAKER_NAME);
}

} // namespace AboutBox
