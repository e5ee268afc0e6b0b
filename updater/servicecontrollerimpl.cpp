/*
 * Sends start and stop requests for one fixed service through Platform::ServiceControl. Both
 * methods take the same path: open the manager, open the service, then issue the request. They end
 * at the first nonzero error code, which is logged and turned into false.
 */
#include "updater/servicecontrollerimpl.h"

#include <QLoggingCategory>

#include "platform/servicecontrol.h"

Q_LOGGING_CATEGORY(lcServiceManager, "ServiceManager")

ServiceControllerImpl::ServiceControllerImpl(QObject* parent)
    : ServiceController(parent)
{
}

QString ServiceControllerImpl::serviceName()
{
    // Start and stop both take the name from here, so a change reaches both. It has to match the
    // name under which the service is registered.
    return QStringLiteral("pellar-kmv-update-helper");
}

bool ServiceControllerImpl::startWithArguments(const QStringList& arguments)
{
    namespace Scm = Platform::ServiceControl;
    qCInfo(lcServiceManager) << "Arguments:" << arguments;
    if (const quint32 error = Scm::openManager(); error != 0) {
        qCCritical(lcServiceManager).nospace() << "Failed to open SCManager, lastError=" << error;
        return false;
    }
    if (const quint32 error = Scm::openService(serviceName()); error != 0) {
        qCCritical(lcServiceManager).nospace() << "Failed to open service, lastError=" << error;
        return false;
    }
    // The arguments go along with the start request. Zero counts as success at once: nothing here
    // waits for the service or asks for its state.
    if (const quint32 error = Scm::startService(serviceName(), arguments); error != 0) {
        qCCritical(lcServiceManager).nospace() << "Failed to start service, lastError=" << error;
        return false;
    }
    qCInfo(lcServiceManager) << "Service started";
    return true;
}

bool ServiceControllerImpl::stop()
{
    namespace Scm = Platform::ServiceControl;
    // Opens the manager and the service again, so stopping does not depend on an earlier
    // startWithArguments() call on this object.
    if (const quint32 error = Scm::openManager(); error != 0) {
        qCCritical(lcServiceManager).nospace() << "Failed to open SCManager, lastError=" << error;
        return false;
    }
    if (const quint32 error = Scm::openService(serviceName()); error != 0) {
        qCCritical(lcServiceManager).nospace() << "Failed to open service, lastError=" << error;
        return false;
    }
    if (const quint32 error = Scm::controlService(serviceName(), Scm::ControlStop); error != 0) {
        qCCritical(lcServiceManager).nospace() << "Failed to stop service, lastError=" << error;
        return false;
    }
    qCInfo(lcServiceManager) << "Service stopped";
    return true;
}
