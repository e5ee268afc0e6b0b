#pragma once

#include "core/appsettings.h"
#include "core/languagecontroller.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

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

// The named child of a form; a missing one ends the test at once with its name.
template <typename T> T* child(QWidget* parent, const char* name)
{
    auto* widget = parent->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// Where tests leave the pictures they take, for people to look at.
inline QString artefactFolder()
{
    const QString folder
        = qEnvironmentVariable("HALVARD_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/test-artifacts");
    QDir().mkpath(folder);
    return folder;
}
