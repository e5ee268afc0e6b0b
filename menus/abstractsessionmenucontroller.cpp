/*
 * Leaves the controller's lifetime to QObject's parent ownership; it keeps no state here.
 */
#include "menus/abstractsessionmenucontroller.h"

AbstractSessionMenuController::AbstractSessionMenuController(QObject* parent)
    : QObject(parent)
{
}

AbstractSessionMenuController::~AbstractSessionMenuController() = default;
