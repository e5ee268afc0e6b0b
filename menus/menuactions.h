#pragma once

#include "menus/imenuactioncontroller.h"

#include <QKeySequence>
#include <QString>

#include <optional>

class QAction;
class QObject;

// The translated text of an action (context "QObject"); "%1" in the about and quit texts is the
// application's display name. Empty for a value outside the enumeration.
QString actionText(IMenuActionController::Action action);

// The fixed key of an action that has one of its own (not a platform standard key).
// Throws std::invalid_argument for an action without such a key.
QKeySequence actionShortcut(IMenuActionController::Action action);

// Every menu's QAction carries its action in the dynamic property "Action".
void tagAction(QAction* qaction, IMenuActionController::Action action);

// The action of a tagged QAction (a menu's sender); nothing when the object is not a QAction or its
// property does not convert to an integer.
std::optional<IMenuActionController::Action> taggedAction(const QObject* object);
