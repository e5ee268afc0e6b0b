#pragma once

#include <QDebug>
#include <QString>

// Where the console runs and against what: the back-end environment with its default endpoints,
// developer mode, the installation information left by the installer and the correlation id.

enum class Environment
{
    Production = 0,
    Stage = 1,
    Integration = 2,
    Development = 3,
    Custom = 4,
};

enum class InstallationType
{
    PerMachine = 0,
    PerUser = 1,
};

QString environmentToString(Environment environment);
// Throws std::invalid_argument("Unknown environment") for any text other than the five names.
Environment environmentFromString(const QString& name);

QString defaultSiteUrl(Environment environment);
QString defaultSessionsApiUrl(Environment environment);
QString defaultMonitoringUrl(Environment environment);
QString defaultUpdateDatabaseManagerUrl(Environment environment);

bool isDeveloperMode();

InstallationType installationType();
InstallationType detectInstallationType();
QString installationTypeName(InstallationType type);
QDebug operator<<(QDebug debug, InstallationType type);

QString installationIdFromUpdaterIni();

const QString& correlationId();
