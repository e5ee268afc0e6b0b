/*
 * Implements ServiceController on top of Platform::ServiceControl, with one service name for both
 * starting and stopping.
 */
#pragma once

#include "updater/servicecontroller.h"

class ServiceControllerImpl : public ServiceController
{
    Q_OBJECT

public:
    explicit ServiceControllerImpl(QObject* parent = nullptr);

    bool startWithArguments(const QStringList& arguments) override;
    bool stop() override;

    static QString serviceName();
};
