/*
 * Keeps the theme as parsed layers and answers look-ups from them. JSON is parsed once, when a
 * base or layer is handed in, while the active layer is chosen anew on each look-up, so switching
 * dark mode needs no parsing. A key the active layer lacks is sought in the base and then replaced
 * by a default. The base and the layer list are updated before themeChanged is emitted, because
 * listeners read the new values while the signal is being delivered.
 */
#include "theme/themecontroller.h"

#include "core/appsettings.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThemeController, "ThemeController")

ThemeController::ThemeController(AppSettings& settings)
    : QObject(nullptr)
    , m_settings(&settings)
{
    // The settings object is held by plain pointer, so it must outlive every look-up made here.
    connect(m_settings, &AppSettings::settingUpdated, this, &ThemeController::onSettingUpdated);
}

ThemeController::~ThemeController() = default;

void ThemeController::setBaseTheme(const QJsonObject& theme)
{
    // Replaces the whole base, so keys of the earlier one do not linger; added layers stay in
    // force.
    m_base = parseThemeLayer(theme);
    qCDebug(lcThemeController) << "base theme changed";
    emit themeChanged();
}

void ThemeController::addLayer(const QJsonObject& theme, ThemeLayerType type)
{
    ThemeLayer layer = parseThemeLayer(theme);
    // parseThemeLayer returns a Normal layer, so the real type has to be set before the layer
    // joins the list.
    layer.type = type;
    m_layers.append(std::move(layer));
    qCDebug(lcThemeController).nospace().noquote()
        << "new layer added, type=" << themeLayerTypeName(type) << ", layers=" << m_layers.size();
    emit themeChanged();
}

void ThemeController::clearLayers()
{
    qCDebug(lcThemeController) << "clearing all layers";
    m_layers.clear();
    emit themeChanged();
}

// ForceOverride wins over Dark, Dark counts only in dark mode, and Normal comes last before the
// base. With Normal A, Dark B and Normal C added in that order, dark mode gives B and light mode
// gives C. The reference points into m_layers or m_base, so it must not be kept across a change of
// either.
const ThemeLayer& ThemeController::activeLayer() const
{
    const auto newest = [this](ThemeLayerType type) -> const ThemeLayer* {
        // Walking from the back lets the layer added last win among those of one type.
        for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
            if (it->type == type)
                return &*it;
        }
        return nullptr;
    };
    if (const ThemeLayer* layer = newest(ThemeLayerType::ForceOverride))
        return *layer;
    if (isDarkModeEnabled()) {
        if (const ThemeLayer* layer = newest(ThemeLayerType::Dark))
            return *layer;
    }
    if (const ThemeLayer* layer = newest(ThemeLayerType::Normal))
        return *layer;
    return m_base;
}

template <typename T>
T ThemeController::lookUp(QMap<QString, T> ThemeLayer::*map, const QString& key, const T& fallback) const
{
    // Only the active layer and the base are consulted, never other layers of the list.
    const ThemeLayer& active = activeLayer();
    if (&active != &m_base) {
        const auto found = (active.*map).constFind(key);
        // Presence decides, not the value: a stored 0 or empty text still hides the base's entry.
        if (found != (active.*map).cend())
            return *found;
    }
    return (m_base.*map).value(key, fallback);
}

QColor ThemeController::color(const QString& key) const
{
    return lookUp(&ThemeLayer::colors, key, QColor(Qt::red));
}

QFont ThemeController::font(const QString& key) const
{
    return lookUp(&ThemeLayer::fonts, key, QGuiApplication::font());
}

int ThemeController::size(const QString& key) const
{
    return lookUp(&ThemeLayer::sizes, key, 10);
}

QString ThemeController::style(const QString& key) const
{
    return lookUp(&ThemeLayer::styles, key, QStringLiteral("{ color: \"red\"; }"));
}

QString ThemeController::builtInAsset(const QString& key) const
{
    const QString path = lookUp(&ThemeLayer::builtInAssets, key, QString());
    // Covers a key that is absent as well as one stored with an empty path.
    if (path.isEmpty()) {
        qCWarning(lcThemeController) << "There is no built in asset with the name of " << key << " in loaded theme.";
        return QString();
    }
    // completeSuffix() takes everything after the first dot of the file name: "logo.svg" gives
    // "svg" and passes, "logo.dark.svg" gives "dark.svg" and is refused.
    const QString suffix = QFileInfo(path).completeSuffix();
    for (const char* allowed : { "ico", "svg", "png" }) {
        if (suffix.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0)
            return QStringLiteral(":/gfx/") + path;
    }
    qCWarning(lcThemeController) << "Invalid path found while trying to load built in asset (" << key << "): " << path;
    return QString();
}

bool ThemeController::isDarkModeEnabled() const
{
    return m_settings->darkModeEnabled.value();
}

void ThemeController::setDarkModeEnabled(bool dark)
{
    // A changed value reaches onSettingUpdated first, so a real switch announces the theme twice.
    if (isDarkModeEnabled() != dark)
        m_settings->darkModeEnabled.setValue(dark);
    emit themeChanged();
}

void ThemeController::onSettingUpdated(const QString& key)
{
    if (key == m_settings->darkModeEnabled.key)
        emit themeChanged();
}
