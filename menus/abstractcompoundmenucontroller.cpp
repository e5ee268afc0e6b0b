/*
 * Hands the parent to QObject, which deletes the controller along with that parent.
 */
#include "menus/abstractcompoundmenucontroller.h"

AbstractCompoundMenuController::AbstractCompoundMenuController(QObject* parent)
    : QObject(parent)
{
}

AbstractCompoundMenuController::~AbstractCompoundMenuController() = default;
