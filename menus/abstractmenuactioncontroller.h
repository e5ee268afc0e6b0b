#pragma once

#include "menus/imenuactioncontroller.h"

#include <QObject>

// Qt base of a menu that offers actions but no session list.
class AbstractMenuActionController : public QObject, public IMenuActionController
{
    Q_OBJECT
    Q_INTERFACES(IMenuActionController)

public:
    explicit AbstractMenuActionController(QObject* parent = nullptr);
    ~AbstractMenuActionController() override;

signals:
    void actionTriggered(IMenuActionController::Action action, QVariantMap arguments) override;
};
