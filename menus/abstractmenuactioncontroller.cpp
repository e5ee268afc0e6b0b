/*
 * Passes the parent on to QObject, whose ownership then governs the controller's lifetime.
 */
#include "menus/abstractmenuactioncontroller.h"

AbstractMenuActionController::AbstractMenuActionController(QObject* parent)
    : QObject(parent)
{
}

AbstractMenuActionController::~AbstractMenuActionController() = default;
