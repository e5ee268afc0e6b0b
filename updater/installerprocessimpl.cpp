/*
 * Turns install and uninstall requests into msiexec command lines and runs them through one
 * ProcessImpl, a child of this object. The constructor sets which exit codes count as success and
 * passes the process's two end signals on. Callers therefore learn the outcome by signal; the
 * returned bool is that of the start call.
 */
#include "updater/installerprocessimpl.h"

#include <QLoggingCategory>

#include "platform/installerexitcode.h"
#include "updater/processimpl.h"

#ifndef HALVARD_MSIEXEC
#define HALVARD_MSIEXEC "/usr/lib/halvard/msiexec"
#endif

Q_LOGGING_CATEGORY(lcInstallerProcess, "InstallerProcess")

InstallerProcessImpl::InstallerProcessImpl(QObject* parent)
    : InstallerProcess(parent)
    , m_process(new ProcessImpl(this))
    , m_installerPath(defaultInstallerPath())
{
    // A restart that is needed (3010) or already under way (1641) still means installed.
    using namespace Platform::InstallerExitCode;
    m_process->setSuccessExitCodes({ Success, SuccessRebootRequired, SuccessRebootInitiated });
    m_process->setExitCodeTranslation(&fromExitStatus);
    // Connected signal to signal, so listeners need not know of the inner process.
    connect(m_process, &Process::finished, this, &InstallerProcess::finished);
    connect(m_process, &Process::errorOccurred, this, &InstallerProcess::errorOccurred);
}

QString InstallerProcessImpl::defaultInstallerPath()
{
    return QStringLiteral(HALVARD_MSIEXEC);
}

void InstallerProcessImpl::setInstallerPath(const QString& path)
{
    m_installerPath = path;
}

QStringList InstallerProcessImpl::installArguments(
    const QString& packagePath, UpdaterConfiguration::InstallationScope scope)
{
    // Machine scope gives ALLUSERS=1 with MSIINSTALLPERUSER=0. Any other scope gives ALLUSERS=2
    // with MSIINSTALLPERUSER=1, the pair by which Windows Installer installs for the current user.
    // The two properties must change together.
    const bool machine = scope == UpdaterConfiguration::InstallationScope::Machine;
    return { QStringLiteral("/qn"), QStringLiteral("/passive"), QStringLiteral("/promptrestart"), QStringLiteral("/i"),
        packagePath, QStringLiteral("ALLUSERS=%1").arg(machine ? QStringLiteral("1") : QStringLiteral("2")),
        QStringLiteral("MSIINSTALLPERUSER=%1").arg(machine ? QStringLiteral("0") : QStringLiteral("1")) };
}

bool InstallerProcessImpl::install(const QString& packagePath, UpdaterConfiguration::InstallationScope scope)
{
    const QStringList arguments = installArguments(packagePath, scope);
    qCInfo(lcInstallerProcess).nospace() << "Invoking msiexec, args=" << arguments;
    return m_process->start(m_installerPath, Process::LaunchMode::Attached, arguments);
}

bool InstallerProcessImpl::uninstall(const QString& target)
{
    const QStringList arguments { QStringLiteral("/qn"), QStringLiteral("/uninstall"), target };
    qCInfo(lcInstallerProcess).nospace() << "Invoking msiexec, args=" << arguments;
    return m_process->start(m_installerPath, Process::LaunchMode::Attached, arguments);
}
