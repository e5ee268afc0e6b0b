#pragma once

#include "app/appsettings.h"
#include "app/languagecontroller.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

// The services a styled widget is built with: settings in a private folder, the built-in light
// theme with its dark layer, and the language controller.
struct WidgetFixture
{
    WidgetFixture()
        : settings(std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.ini"))))
        , theme(std::make_unique<ThemeController>(*settings))
        , language(std::make_unique<LanguageController>(settings.get()))
    {
        theme->setBaseTheme(pellarBaseTheme);
        theme->addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
    }
    ~WidgetFixture() { language->setLanguage(Language::EnUs); }

    // Runs the first theme application that ThemedObject queues after construction.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<LanguageController> language;
};
