#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {

// A small Service Control Manager. A registration file "<name>.service" in the service folder
// (HLVD_SERVICE_DIR, else the build's) holds the service's command line and environment as JSON.
// Starting a service launches that command line detached, with the registered environment only,
// and hands it the start arguments over a socket pair whose other end only the starter holds
// (descriptor 3 of the service). The service's dispatcher answers on it once it runs; every status
// it reports is appended to "<name>.status"; controls reach it through "<name>.control", a local
// socket that accepts its own user and root only. Errors are Windows error numbers.
namespace ServiceControl {

constexpr quint32 ErrorAccessDenied = 5;
constexpr quint32 ErrorInvalidParameter = 87;
constexpr quint32 ErrorServiceRequestTimeout = 1053;
constexpr quint32 ErrorServiceAlreadyRunning = 1056;
constexpr quint32 ErrorServiceDoesNotExist = 1060;
constexpr quint32 ErrorServiceNotActive = 1062;
constexpr quint32 ErrorFailedServiceControllerConnect = 1063;

enum State : quint32
{
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
};

constexpr quint32 ControlStop = 1;
constexpr quint32 AcceptStop = 1;

struct Status
{
    quint32 state = Stopped;
    quint32 controlsAccepted = 0;
    qint32 win32ExitCode = 0;
    quint32 checkPoint = 0;
    quint32 waitHint = 0;
};

// The service folder; empty when it does not exist.
QString serviceDirectory();

// Writes the registration (done by the installation, and by tests).
bool registerService(const QString& name, const QStringList& commandLine, const QMap<QString, QString>& environment);

// Client side. 0 on success.
quint32 openManager();
quint32 openService(const QString& name);
quint32 startService(const QString& name, const QStringList& arguments);
quint32 controlService(const QString& name, quint32 control);
// Every status the service reported in its last run, oldest first.
QList<Status> reportedStatuses(const QString& name);

// Service side.
using ServiceMain = std::function<void(const QStringList& arguments)>;
using ControlHandler = std::function<void(quint32 control)>;

// Runs the service's main function on a thread of its own and serves controls on the calling
// thread until it returns; false at once when the process was not started as this service.
bool runDispatcher(const QString& name, const ServiceMain& serviceMain);
// The handle of the running service (0 when there is none).
quint32 registerControlHandler(const QString& name, const ControlHandler& handler);
bool setServiceStatus(quint32 handle, const Status& status);

} // namespace ServiceControl

} // namespace Platform
