#pragma once

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QtGlobal>

enum class ThemeLayerType : qint32
{
    Normal = 0,
    Dark = 1,
    ForceOverride = 2,
};

// The text that log lines use for a layer type ("Unknown" for any value outside the enumeration).
QString themeLayerTypeName(ThemeLayerType type);

// One parsed theme object. Keys are exact, case-sensitive key strings (ThemeKey).
struct ThemeLayer
{
    ThemeLayerType type = ThemeLayerType::Normal;
    QMap<QString, QColor> colors;
    QMap<QString, QFont> fonts;
    QMap<QString, QString> styles;
    QMap<QString, int> sizes;
    // Image paths relative to the resource folder ":/gfx/".
    QMap<QString, QString> builtInAssets;
};

// Parses a theme object into a Normal layer. Never fails: a missing section or an entry of the
// wrong JSON type is logged and left out, the rest of the object is used.
ThemeLayer parseThemeLayer(const QJsonObject& theme);
