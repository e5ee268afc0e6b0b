#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <memory>

#include "updater/servicecomponents.h"

class Logger;

// The helper service: started by the Service Control Manager with "--service", it checks the
// package that stage one left in the update cache folder and starts the stage-two copy.
class Service
{
public:
    // Exit codes reported with the final status.
    enum ExitCode : int
    {
        Started = 0,
        Stage1Refused = 1,
        InstallerFailed = 2,
        PackageRefused = 3,
        InvalidArguments = -1,
        MissingArguments = -2,
    };

    Service(const QStringList& arguments, int argc, char** argv);
    ~Service();

    void start();
    int run();
    void startInstaller(const QString& hash, const QString& initiatorSid, const QString& correlationId,
        const QString& userSessionId, const QString& desktop);
    void handleControl(quint32 control);
    void setStatus(quint32 state, int exitCode, quint32 waitHint);

private:
    bool checkPackage(const QString& packagePath);

    QStringList m_arguments;
    quint32 m_statusHandle = 0;
    quint32 m_checkPoint = 0;
    int m_argc = 1;
    std::unique_ptr<QCoreApplication> m_application;
    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<ServiceComponents> m_components;
};

// Hands the process to the service dispatcher; 0 once the service has stopped, 1 when the process
// was not started as the service.
int runServiceDispatcher(int argc, char** argv);
