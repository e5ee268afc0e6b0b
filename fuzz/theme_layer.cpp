// A theme object: parsed into a layer, made the active layer, and every key it names looked up
// through the controller as the themed widgets do.
#include "core/appsettings.h"
#include "theme/themecontroller.h"
#include "theme/themelayer.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {
// The three pointers are never deleted, so no destructor of theirs runs while the process exits.
QGuiApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
AppSettings* settings = nullptr;
ThemeController* controller = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // Qt reads this variable while the application object is constructed, so it has to be set
    // first; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QGuiApplication(*argc, *argv);
    folder = new QTemporaryDir();
    settings = new AppSettings(folder->filePath(QStringLiteral("settings.ini")));
    controller = new ThemeController(*settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fromRawData does not copy the input, which is enough here because the bytes are needed only
    // while fromJson parses them.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Malformed JSON yields a null document, so this check turns away both parse errors and a
    // top-level array.
    if (!document.isObject())
        return 0;
    const ThemeLayer layer = parseThemeLayer(document.object());
    // The controller outlives the input; without clearing, layers of earlier inputs would still
    // take part in the lookups.
    controller->clearLayers();
    controller->addLayer(document.object(), ThemeLayerType::ForceOverride);
    for (const QString& key : layer.colors.keys())
        controller->color(key);
    for (const QString& key : layer.fonts.keys())
        controller->font(key);
    for (const QString& key : layer.sizes.keys())
        controller->size(key);
    for (const QString& key : layer.styles.keys())
        controller->style(key);
    for (const QString& key : layer.builtInAssets.keys())
        controller->builtInAsset(key);
    return 0;
}
