#pragma once

#include "core/appsettings.h"
#include "core/languagecontroller.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"

#include <QTemporaryDir>

// The services the menus follow: settings, the built-in light and dark theme, the languages.
struct MenuServices
{
    MenuServices()
        : settings(dir.filePath(QStringLiteral("settings.ini")))
        , theme(settings)
        , languages(&settings)
    {
        theme.setBaseTheme(pellarBaseTheme);
        theme.addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
    }
    QTemporaryDir dir;
    AppSettings settings;
    ThemeController theme;
    LanguageController languages;
};
