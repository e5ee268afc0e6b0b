#pragma once

#include "core/updateinfo.h"

#include <QObject>

// An update client: checks for a newer version of the console and starts its installation.
class IUpdater : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~IUpdater() override = default;

    // Starts a check; a found update is announced through updateFound.
    virtual void checkForUpdates() = 0;
    // Starts the installation; false when it could not be started.
    virtual bool installUpdate() = 0;
    virtual bool isUpdateAvailable() const = 0;
    virtual UpdateInfo updateInfo() const = 0;

signals:
    void updateFound();
};
