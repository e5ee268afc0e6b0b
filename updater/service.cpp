/*
 * Runs the update helper as a Windows service, from the dispatcher call to the final Stopped
 * status. The dispatcher calls serviceMain, which builds the one Service and lets it block in a Qt
 * event loop; the installer start is queued into that loop, and whatever ends the loop supplies
 * the exit code reported to the service manager. A package goes on to stage one only after its
 * hash, signature, upgrade code and version have been checked in that order. Stop requests enter
 * through the control handler, which shares the Service pointer with serviceMain under a mutex.
 */
#include "updater/service.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <mutex>

#include "platform/servicecontrol.h"
#include "updater/logger.h"
#include "updater/servicecontrollerimpl.h"
#include "updater/updaterconfigurationimpl.h"
#include "updater/versioncomparison.h"

Q_LOGGING_CATEGORY(lcService, "Service")

namespace Scm = Platform::ServiceControl;

namespace {

// The running service; the control handler reaches it under the lock, which also keeps it alive
// while a control is handled.
std::mutex s_serviceMutex;
std::unique_ptr<Service> s_service;
int s_argc = 0;
char** s_argv = nullptr;

void serviceControlHandler(quint32 control)
{
    std::lock_guard lock(s_serviceMutex);
    if (s_service) {
        s_service->handleControl(control);
    }
}

void serviceMain(const QStringList& arguments)
{
    // start() blocks until the service ends, so it runs on a plain pointer with the lock released;
    // holding the lock would keep the control handler from delivering a stop. The pointer stays
    // valid because s_service is cleared only further down in this function.
    Service* service = nullptr;
    {
        std::lock_guard lock(s_serviceMutex);
        s_service = std::make_unique<Service>(arguments, s_argc, s_argv);
        service = s_service.get();
    }
    service->start();
    // Moving the service out under the lock makes later controls find null, and the destructor
    // then runs after the lock is released. A control already being handled finishes first.
    std::unique_ptr<Service> ended;
    {
        std::lock_guard lock(s_serviceMutex);
        ended = std::move(s_service);
    }
}

} // namespace

int runServiceDispatcher(int argc, char** argv)
{
    // Stored before the dispatcher runs because serviceMain receives only the service arguments,
    // while Qt needs the process's argv. The array is not copied and must outlive the service.
    s_argc = argc;
    s_argv = argv;
    return Scm::runDispatcher(ServiceControllerImpl::serviceName(), &serviceMain) ? 0 : 1;
}

Service::Service(const QStringList& arguments, int, char** argv)
    : m_arguments(arguments)
{
    // From here on controls can arrive; they wait on the mutex that serviceMain holds until
    // construction is complete. A zero handle means registration failed, and start() then returns
    // without running. The application gets the member m_argc because QCoreApplication keeps a
    // reference to its argument count.
    m_statusHandle = Scm::registerControlHandler(ServiceControllerImpl::serviceName(), &serviceControlHandler);
    m_checkPoint = 0;
    // Qt sees the program path only.
    m_application = std::make_unique<QCoreApplication>(m_argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZazizorIrazureZozided"));
    // The display name names the log folder.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zazizor Irazure Zozided"));
}

// Components and logger go before the application, so that their Qt objects never outlive it. The
// destructor has to be defined here, where Logger is a complete type; the header only declares it.
Service::~Service()
{
    m_components.reset();
    m_logger.reset();
    m_application.reset();
}

void Service::start()
{
    if (m_statusHandle == 0) {
        return;
    }
    setStatus(Scm::StartPending, 0, 3000);
    run();
}

void Service::setStatus(quint32 state, int exitCode, quint32 waitHint)
{
    Scm::Status status;
    status.state = state;
    status.controlsAccepted = state == Scm::StartPending ? 0 : Scm::AcceptStop;
    status.win32ExitCode = exitCode;
    // Pending states count upwards to show progress, the settled ones report 0: StartPending gives
    // 1, Running 0, a later StopPending 2 and Stopped 0.
    status.checkPoint = (state == Scm::Running || state == Scm::Stopped) ? 0 : ++m_checkPoint;
    status.waitHint = waitHint;
    Scm::setServiceStatus(m_statusHandle, status);
}

int Service::run()
{
    // Running is reported before the arguments are looked at, so bad arguments appear as a service
    // that started and then stopped with a negative exit code.
    setStatus(Scm::Running, 0, 0);
    int exitCode = Started;
    const QStringList names { QStringLiteral("initiator-sid"), QStringLiteral("hash"), QStringLiteral("correlation-id"),
        QStringLiteral("user-session-id"), QStringLiteral("desktop") };
    QCommandLineParser parser;
    for (const QString& name : names) {
        parser.addOption(QCommandLineOption(name, QString(), name));
    }
    // parse() skips the first element as the program name, so m_arguments must begin with a name
    // before the options.
    if (!parser.parse(m_arguments)) {
        exitCode = InvalidArguments;
    } else if (!std::all_of(
                   names.begin(), names.end(), [&parser](const QString& name) { return parser.isSet(name); })) {
        exitCode = MissingArguments;
    } else if (parser.value(QStringLiteral("hash")).size() != 64
        || parser.value(QStringLiteral("correlation-id")).isEmpty()
        || parser.value(QStringLiteral("user-session-id")).isEmpty()
        || parser.value(QStringLiteral("desktop")).isEmpty()) {
        // All options are present here but a value is unusable, for example a hash of 63
        // characters; a SHA-256 digest takes 64 hex digits.
        exitCode = InvalidArguments;
    } else {
        const QString correlationId = parser.value(QStringLiteral("correlation-id"));
        const QString initiatorSid = parser.value(QStringLiteral("initiator-sid"));
        m_logger = std::make_unique<Logger>(QStringLiteral("Service"), correlationId);
        m_logger->setLogFileOwner(initiatorSid);
        const QString hash = parser.value(QStringLiteral("hash"));
        const QString sessionId = parser.value(QStringLiteral("user-session-id"));
        const QString desktop = parser.value(QStringLiteral("desktop"));
        // Queued because QCoreApplication::exit() has no effect before exec() runs; called
        // directly, startInstaller could not end the loop and the service would keep running.
        QMetaObject::invokeMethod(
            m_application.get(), [=, this] { startInstaller(hash, initiatorSid, correlationId, sessionId, desktop); },
            Qt::QueuedConnection);
        qCInfo(lcService) << "Starting application";
        exitCode = QCoreApplication::exec();
        qCInfo(lcService) << "Application result:" << exitCode;
    }
    setStatus(Scm::Stopped, exitCode, 0);
    return exitCode;
}

void Service::startInstaller(const QString& hash, const QString& initiatorSid, const QString& correlationId,
    const QString& userSessionId, const QString& desktop)
{
    qCInfo(lcService) << "Starting Stage-2 installer";
    // The old components are destroyed before new ones are built; a plain assignment would have
    // both sets alive for a moment.
    m_components.reset();
    m_components = std::make_unique<ServiceComponents>(correlationId);
    PackageInstallerImpl& installer = m_components->packageInstaller;
    QObject::connect(&installer, &PackageInstaller::errorOccurred, m_application.get(), [](PackageInstaller::Error e) {
        qCCritical(lcService) << "Stage-2 failed, error:" << int(e);
        QCoreApplication::exit(InstallerFailed);
    });
    QObject::connect(&installer, &PackageInstaller::applicationExitRequested, m_application.get(), [] {
        qCInfo(lcService) << "PackageInstaller requested application exit";
        QCoreApplication::exit(Started);
    });

    const QString cachePath = m_components->environmentInspector.programDataProductDirPath();
    qCDebug(lcService) << "Cache path:" << cachePath;
    if (!m_components->fileSystemUtilities.isDirectory(cachePath)) {
        qCCritical(lcService) << "Cache path is not a directory";
        QCoreApplication::exit(PackageRefused);
        return;
    }
    const QString packagePath = QDir::toNativeSeparators(cachePath + QStringLiteral("/update.msi"));
    qCDebug(lcService) << "Package path:" << packagePath;
    const QByteArray digest = QByteArray::fromHex(hash.toLatin1());
    // fromHex() skips characters that are not hex digits, so the length check in run() is not
    // enough: 64 characters with two invalid ones decode to 31 bytes and are refused here.
    if (digest.size() != 32) {
        qCCritical(lcService) << "Package hash is invalid";
        QCoreApplication::exit(PackageRefused);
        return;
    }
    if (!m_components->fileSystemUtilities.verifyFileHash(packagePath, QCryptographicHash::Sha256, digest)) {
        qCCritical(lcService) << "Package hash verification failed";
        QCoreApplication::exit(PackageRefused);
        return;
    }
    if (!checkPackage(packagePath)) {
        QCoreApplication::exit(PackageRefused);
        return;
    }

    PackageInstaller::InstallConfiguration configuration;
    configuration.scope = UpdaterConfiguration::InstallationScope::Machine;
    configuration.packagePath = packagePath;
    configuration.hashAlgorithm = QCryptographicHash::Sha256;
    configuration.expectedHash = digest;
    configuration.initiatorSid = initiatorSid;
    configuration.userSessionId = userSessionId;
    configuration.desktop = desktop;
    configuration.parentPid = m_components->environmentInspector.currentProcessId();
    // The result of startStage1 ends the event loop either way: exit code 0 when it accepts, 1
    // when it refuses.
    QCoreApplication::exit(installer.startStage1(configuration) ? Started : Stage1Refused);
}

// The caller passes only a digest: the service holds the package to the installed product itself
// (publisher, upgrade code, a newer version) before it hands it on. Stage two checks again on a
// copy of its own right before installing.
bool Service::checkPackage(const QString& packagePath)
{
    UpdaterConfigurationImpl configuration;
    if (!configuration.readFromFile()) {
        qCCritical(lcService) << "Package checks failed, no configuration";
        return false;
    }
    UpdatePackageUtilitiesImpl& package = m_components->updatePackageUtilities;
    package.setTrustPolicy(configuration.packageTrustPolicy());
    package.setPackagePath(packagePath);
    if (!package.isTrusted()) {
        qCCritical(lcService) << "Package signature is invalid";
        return false;
    }
    // An empty configured code is refused outright, since it would otherwise match a package whose
    // code is empty too.
    if (configuration.upgradeCode().isEmpty() || package.upgradeCode() != configuration.upgradeCode()) {
        qCCritical(lcService) << "Package UpgradeCode mismatch";
        return false;
    }
    // The argument order matters: the installed version is first and the package second, so only
    // SecondNewer lets the package through.
    if (compareVersions(configuration.productVersion(), package.productVersion()) != VersionComparison::SecondNewer) {
        qCCritical(lcService) << "Package version is not newer than the installed one";
        return false;
    }
    return true;
}

void Service::handleControl(quint32 control)
{
    // Controls other than stop are ignored, and without an application there is no loop to end.
    if (control != Scm::ControlStop || !m_application) {
        return;
    }
    setStatus(Scm::StopPending, 0, 0);
    // The handler does not run in the event loop, so the exit is posted to the application's
    // thread. A stop that arrives before exec() stays queued until the loop starts, and run()
    // reports Stopped afterwards.
    QMetaObject::invokeMethod(
        m_application.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
