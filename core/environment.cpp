/*
 * Maps environments to their names and built-in default URLs, and works out how the console was
 * installed. The URLs come from build constants, and a custom environment has none, so it gets an
 * empty string. The installation type and ID are read from the updater's ini file beside the
 * executable, which is found through QCoreApplication, so ask for them only once the application
 * object exists. The correlation ID and the cached installation type stay the same for the life of
 * the process.
 */
#include "core/environment.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QUuid>

#include <mutex>
#include <stdexcept>

namespace {

// Made during static initialisation, so initialisers in other source files must not rely on it
// being ready.
const QString g_correlationId = QUuid::createUuid().toString(QUuid::WithoutBraces);

const QString kSessionsPath = QStringLiteral("/api/v1/sessions");

QString updaterIniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/wpx-updater.ini");
}

} // namespace

QString environmentToString(Environment environment)
{
    switch (environment) {
    case Environment::Production: return QStringLiteral("Production");
    case Environment::Stage: return QStringLiteral("Stage");
    case Environment::Integration: return QStringLiteral("Integration");
    case Environment::Development: return QStringLiteral("Development");
    case Environment::Custom: return QStringLiteral("Custom");
    }
    return QString();
}

Environment environmentFromString(const QString& name)
{
    // The index is cast to Environment, so this order must match the enumerators' values: "Stage"
    // is found at 1 and becomes Environment(1). A new name also needs the loop's bound raised.
    static const char* const names[] = {"production", "stage", "integration", "development", "custom"};
    for (int i = 0; i < 5; ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<Environment>(i);
    }
    // Names are not trimmed, so an empty name or one with stray blanks ends here too.
    throw std::invalid_argument("Unknown environment");
}

QString defaultSiteUrl(Environment environment)
{
    switch (environment) {
    case Environment::Production: return QStringLiteral(HALVARD_SITE_PRODUCTION);
    case Environment::Stage: return QStringLiteral(HALVARD_SITE_STAGE);
    // Integration shares the development site, although it has a sessions host of its own.
    case Environment::Integration:
    case Environment::Development: return QStringLiteral(HALVARD_SITE_DEVELOPMENT);
    case Environment::Custom: break;
    }
    return QString();
}

QString defaultSessionsApiUrl(Environment environment)
{
    switch (environment) {
    // Host and path are joined as they are; the path brings the slash, so the host constants must
    // not end in one.
    case Environment::Production: return QStringLiteral(HALVARD_SESSIONS_HOST_PRODUCTION) + kSessionsPath;
    case Environment::Stage: return QStringLiteral(HALVARD_SESSIONS_HOST_STAGE) + kSessionsPath;
    case Environment::Integration: return QStringLiteral(HALVARD_SESSIONS_HOST_INTEGRATION) + kSessionsPath;
    case Environment::Development: return QStringLiteral(HALVARD_SESSIONS_HOST_DEVELOPMENT) + kSessionsPath;
    case Environment::Custom: break;
    }
    return QString();
}

QString defaultMonitoringUrl(Environment environment)
{
    switch (environment) {
    case Environment::Production: return QStringLiteral(HALVARD_MONITORING_PRODUCTION);
    case Environment::Stage:
    case Environment::Integration:
    case Environment::Development: return QStringLiteral(HALVARD_MONITORING_DEVELOPMENT);
    case Environment::Custom: break;
    }
    return QString();
}

// No environment has a default here. The unused parameter keeps the signature of the other URL
// functions, which is the one AppSettings::endpointDefault takes.
QString defaultUpdateDatabaseManagerUrl(Environment)
{
    return QString();
}

bool isDeveloperMode()
{
    // Only the exact value "1" counts; "true" or an unset variable does not.
    return qgetenv("HLVD_DEVELOPER_MODE") == "1";
}

InstallationType installationType()
{
    static std::once_flag once;
    static InstallationType type = InstallationType::PerUser;
    // The first call decides for good, even when threads race; a later change to the ini file
    // shows only through detectInstallationType.
    std::call_once(once, [] { type = detectInstallationType(); });
    return type;
}

InstallationType detectInstallationType()
{
    QFile file(updaterIniPath());
    // A missing or unreadable file counts as a per-user installation, as does one without the
    // service name.
    if (!file.open(QIODevice::ReadOnly))
        return InstallationType::PerUser;
    while (!file.atEnd()) {
        if (file.readLine().contains("SupportServiceName"))
            return InstallationType::PerMachine;
    }
    return InstallationType::PerUser;
}

QString installationTypeName(InstallationType type)
{
    switch (type) {
    case InstallationType::PerMachine: return QStringLiteral("PerMachine");
    case InstallationType::PerUser: return QStringLiteral("PerUser");
    }
    return QStringLiteral("Unknown");
}

QDebug operator<<(QDebug debug, InstallationType type)
{
    // Restores the caller's quoting afterwards, so noquote() does not affect what is streamed
    // next.
    QDebugStateSaver saver(debug);
    debug.noquote() << installationTypeName(type);
    return debug;
}

QString installationIdFromUpdaterIni()
{
    const QSettings ini(updaterIniPath(), QSettings::IniFormat);
    // An unquoted value with commas reads back as a list: put it together again.
    const QVariant value = ini.value(QStringLiteral("URL"));
    const QString url = value.userType() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                    : value.toString();
    if (url.isEmpty())
        return QString();
    // Group 1 is the whole ID, 8-4-4-4-12 hex digits; the inner group only repeats the middle
    // blocks. Letter case is ignored in matching, and the ID is returned as written.
    static const QRegularExpression pattern(
        QStringLiteral("installationId\\=([0-9a-f]{8}\\-([0-9a-f]{4}\\-){3}[0-9a-f]{12})"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(url);
    return match.hasMatch() ? match.captured(1) : QString();
}

const QString& correlationId()
{
    return g_correlationId;
}
