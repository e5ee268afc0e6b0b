#pragma once

#include <QObject>
#include <QStringList>

// Starts and stops the program's helper service.
class ServiceController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool startWithArguments(const QStringList& arguments) = 0;
    virtual bool stop() = 0;

signals:
    void started();
    void stopped();
};
