#pragma once

#include "menus/isessionmenucontroller.h"

#include <QObject>

// Qt base of a menu that lists sessions only.
class AbstractSessionMenuController : public QObject, public ISessionMenuController
{
    Q_OBJECT
    Q_INTERFACES(ISessionMenuController)

public:
    explicit AbstractSessionMenuController(QObject* parent = nullptr);
    ~AbstractSessionMenuController() override;

signals:
    void sessionTriggered(int id) override;
};
