/*
 * Turns a theme's JSON object into the typed maps that look-ups read. parseThemeLayer goes through
 * the sections one by one: section() fetches the object, then a reader copies its usable entries
 * into the layer. Damage stays local, since a bad entry costs only itself and a missing section
 * only leaves its map empty, and look-ups then fall back to the base theme.
 */
#include "theme/themelayer.h"

#include "theme/themekey.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>

// The parser belongs to the theme model and logs with the controller's lines.
Q_LOGGING_CATEGORY(lcThemeLayer, "ThemeController")

QString themeLayerTypeName(ThemeLayerType type)
{
    // Without a default label, compilers can warn when a new enumerator is not handled; the return
    // below catches values cast from outside the enumeration.
    switch (type) {
    case ThemeLayerType::Normal: return QStringLiteral("Normal");
    case ThemeLayerType::Dark: return QStringLiteral("Dark");
    case ThemeLayerType::ForceOverride: return QStringLiteral("ForceOverride");
    }
    return QStringLiteral("Unknown");
}

namespace {

// The section object, or nothing (with the section's warning) when it is missing or no object.
bool section(const QJsonObject& theme, QLatin1String name, const char* missingWarning, QJsonObject& out)
{
    const QJsonValue value = theme.value(name);
    // A missing key yields an undefined value, which is no object either, so one test covers both
    // cases.
    if (!value.isObject()) {
        qCWarning(lcThemeLayer) << missingWarning;
        return false;
    }
    // out is written only on success; the caller reuses one object for all sections, so after
    // false it still holds the previous section.
    out = value.toObject();
    return true;
}

void readColors(const QJsonObject& colors, ThemeLayer& layer)
{
    for (auto it = colors.begin(); it != colors.end(); ++it) {
        if (!it.value().isArray()) {
            qCWarning(lcThemeLayer) << "invalid color value found in" << it.key();
            continue;
        }
        const QJsonArray rgba = it.value().toArray();
        // An array such as [255, 0] is skipped without a log line, and its key is then answered by
        // the base.
        if (rgba.size() < 3)
            continue;
        // toInt() gives 0 for anything that is not an integral number.
        const int alpha = rgba.size() >= 4 ? rgba.at(3).toInt() : 255;
        // [16, 32, 48] becomes opaque and [16, 32, 48, 128] about half transparent; elements after
        // the fourth are ignored. Components are not clamped: one outside 0 to 255 makes an
        // invalid QColor, which is stored all the same and hides the base's entry.
        layer.colors.insert(it.key(), QColor(rgba.at(0).toInt(), rgba.at(1).toInt(), rgba.at(2).toInt(), alpha));
    }
}

void readStyles(const QJsonObject& styles, ThemeLayer& layer)
{
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        if (!it.value().isString()) {
            qCWarning(lcThemeLayer) << "invalid style value found in" << it.key();
            continue;
        }
        layer.styles.insert(it.key(), it.value().toString());
    }
}

int truncatedSize(double value)
{
    // Truncation toward zero; out-of-range numbers are clamped so the conversion stays defined.
    constexpr double low = std::numeric_limits<int>::min();
    // Both int limits are exactly representable as double, so a clamped value always fits the
    // cast.
    constexpr double high = std::numeric_limits<int>::max();
    // 12.9 gives 12, -3.7 gives -3 and 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value), low, high));
}

void readSizes(const QJsonObject& sizes, ThemeLayer& layer)
{
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        // JSON has a single number type, so whole numbers pass this test too.
        if (!it.value().isDouble()) {
            qCWarning(lcThemeLayer) << "invalid size value found in" << it.key();
            continue;
        }
        layer.sizes.insert(it.key(), truncatedSize(it.value().toDouble()));
    }
}

void readBuiltInAssets(const QJsonObject& assets, ThemeLayer& layer)
{
    for (auto it = assets.begin(); it != assets.end(); ++it) {
        if (!it.value().isString()) {
            qCWarning(lcThemeLayer) << "invalid built in asset value found in" << it.key();
            continue;
        }
        // The path is stored unchecked; ThemeController::builtInAsset tests its suffix and adds
        // the resource folder on look-up.
        layer.builtInAssets.insert(it.key(), it.value().toString());
    }
}

} // namespace

ThemeLayer parseThemeLayer(const QJsonObject& theme)
{
    ThemeLayer layer;
    QJsonObject part;
    if (section(theme, ThemeKey::Section::Colors, "Error while loading theme: it did not contain any color.", part))
        readColors(part, layer);
    if (section(theme, ThemeKey::Section::Fonts, "Error while loading theme: it did not contain any font.", part)) {
        // Fonts are not themed; the section is accepted and ignored.
        qCCritical(lcThemeLayer) << "readFonts() is not implemented, yet";
    }
    if (section(theme, ThemeKey::Section::Styles, "Error while loading theme: it did not contain any style.", part))
        readStyles(part, layer);
    if (section(theme, ThemeKey::Section::Sizes, "Error while loading theme: it did not contain any size.", part))
        readSizes(part, layer);
    if (section(theme, ThemeKey::Section::BuiltInAssets,
            "Error while loading theme: it did not contain any built in assets.", part))
        readBuiltInAssets(part, layer);
    return layer;
}
