/*
 * Answers questions about the product and the running process from fixed strings, Qt's application
 * object and the platform helpers. Folder answers all start from applicationDirPath(), so a folder
 * set for tests changes the folder name and the parent as well. That override is one value for the
 * whole process, shared by all instances, while the correlation id belongs to each instance.
 */
#include "updater/environmentinspectorimpl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <unistd.h>

#include "platform/usersession.h"
#include "updater/winutils.h"

namespace {
// A function-local static is built on first use, so it is ready whatever the order of static
// initialisation. Access takes no lock: set the path before other threads read it.
QString& applicationDirOverride()
{
    static QString path;
    return path;
}
} // namespace

EnvironmentInspectorImpl::EnvironmentInspectorImpl(const QString& correlationId)
    : m_correlationId(correlationId)
{
}

QString EnvironmentInspectorImpl::companyName() const
{
    return QStringLiteral("Tessaly");
}

QString EnvironmentInspectorImpl::productName() const
{
    return QStringLiteral("Vantorel Pellar Ridivav Zeruvev");
}

QString EnvironmentInspectorImpl::shortProductName() const
{
    return QStringLiteral("pellar");
}

QString EnvironmentInspectorImpl::programDataProductDirPath() const
{
    // The company and product names are folder names here, so changing either one moves the update
    // cache.
    const auto programData = WinUtils::knownFolderPath(Platform::KnownFolder::ProgramData);
    if (!programData) {
        return QString();
    }
    // Joined with the platform's separator: a backslash is an ordinary character in Linux names.
    return QDir::toNativeSeparators(*programData + QLatin1Char('/') + companyName() + QLatin1Char('/') + productName());
}

QString EnvironmentInspectorImpl::serviceName() const
{
    return QStringLiteral("pellar-kmv-update-helper");
}

QString EnvironmentInspectorImpl::applicationDirPath() const
{
    const QString& overridden = applicationDirOverride();
    return overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden;
}

QString EnvironmentInspectorImpl::applicationDirName() const
{
    // The last component only: "/opt/app/bin" gives "bin".
    return QDir(applicationDirPath()).dirName();
}

std::optional<QString> EnvironmentInspectorImpl::applicationParentDirPath() const
{
    QDir dir(applicationDirPath());
    // cdUp() fails when there is no parent folder to move to, as at the root; the caller then gets
    // no value instead of the same folder again.
    if (!dir.cdUp()) {
        return std::nullopt;
    }
    return dir.absolutePath();
}

QString EnvironmentInspectorImpl::applicationFileName() const
{
    static std::once_flag once;
    static QString name;
    // Computed once and kept for the process. The first call must come after the QCoreApplication
    // exists, or an empty name would be kept. The test folder has no effect here: this is the name
    // of the real executable.
    std::call_once(once, [] { name = QFileInfo(QCoreApplication::applicationFilePath()).fileName(); });
    return name;
}

quint32 EnvironmentInspectorImpl::currentProcessId() const
{
    return quint32(getpid());
}

bool EnvironmentInspectorImpl::isProcessRunning(quint32 processId) const
{
    return Platform::UserSession::isProcessRunning(processId);
}

std::optional<QString> EnvironmentInspectorImpl::currentUserSid() const
{
    return WinUtils::currentUserSid();
}

std::optional<QString> EnvironmentInspectorImpl::currentSessionId() const
{
    return WinUtils::currentSessionId();
}

std::optional<QString> EnvironmentInspectorImpl::currentDesktop() const
{
    return WinUtils::currentDesktop();
}

QString EnvironmentInspectorImpl::correlationId() const
{
    return m_correlationId;
}

void EnvironmentInspectorImpl::setApplicationDirPathForTesting(const QString& path)
{
    applicationDirOverride() = path;
}
