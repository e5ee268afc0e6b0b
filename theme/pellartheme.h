#pragma once

#include <QJsonObject>

// The built-in look: the light base theme, which also answers every key the dark layer leaves out,
// and the dark layer, which lists only what differs in dark mode. Both are built before main runs
// and never change.
extern const QJsonObject pellarBaseTheme;
extern const QJsonObject pellarDarkThemeLayer;
