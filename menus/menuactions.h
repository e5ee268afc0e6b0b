#pragma once

#include "menus/imenuactioncontroller.h"

#include <QKeySequence>
#include <QString>

// The translated text of an action (context "QObject"); "%1" in the about and quit texts is the
// application's display name. Empty for a value outside the enumeration.
QString actionText(IMenuActionController::Action action);

// The fixed key of an action that has one of its own (not a platform standard key).
// Throws std::invalid_argument for an action without such a key.
QKeySequence actionShortcut(IMenuActionController::Action action);
