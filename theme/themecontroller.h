#pragma once

#include "theme/themelayer.h"

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class AppSettings;

// The look-up service for colours, sizes, style sheets, fonts and built-in images. It holds a base
// layer and an ordered list of further layers; each look-up consults one active layer (chosen by
// type and the DarkModeEnabled setting) and then the base, and falls back to a visible default.
class ThemeController : public QObject
{
    Q_OBJECT

public:
    explicit ThemeController(AppSettings& settings);
    ~ThemeController() override;

    void setBaseTheme(const QJsonObject& theme);
    void addLayer(const QJsonObject& theme, ThemeLayerType type);
    void clearLayers();

    QColor color(const QString& key) const;
    QFont font(const QString& key) const;
    int size(const QString& key) const;
    QString style(const QString& key) const;
    // ":/gfx/" + the image path, or an empty string when there is none or it is no ico/svg/png.
    QString builtInAsset(const QString& key) const;

    bool isDarkModeEnabled() const;
    void setDarkModeEnabled(bool dark);

    void onSettingUpdated(const QString& key);

signals:
    void themeChanged();

private:
    const ThemeLayer& activeLayer() const;
    template <typename T> T lookUp(QMap<QString, T> ThemeLayer::*map, const QString& key, const T& fallback) const;

    AppSettings* m_settings;
    ThemeLayer m_base;
    QList<ThemeLayer> m_layers;
};
