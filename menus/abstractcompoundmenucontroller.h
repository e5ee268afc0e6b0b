#pragma once

#include "menus/imenuactioncontroller.h"
#include "menus/isessionmenucontroller.h"

#include <QObject>

// Qt base of every menu that shows both actions and a session list.
class AbstractCompoundMenuController : public QObject, public IMenuActionController, public ISessionMenuController
{
    Q_OBJECT
    Q_INTERFACES(IMenuActionController ISessionMenuController)

public:
    explicit AbstractCompoundMenuController(QObject* parent = nullptr);
    ~AbstractCompoundMenuController() override;

signals:
    void actionTriggered(IMenuActionController::Action action, QVariantMap arguments = QVariantMap()) override;
    void sessionTriggered(int id) override;
};
