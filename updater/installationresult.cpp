#include "updater/installationresult.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace InstallationResult {

QString fileName()
{
    return QStringLiteral("Updater-last-installation.json");
}

bool write(
    const QString& folder, const QString& correlationId, bool succeeded, const QString& error, const QString& version)
{
    if (folder.isEmpty() || !QDir(folder).exists()) {
        return false;
    }
    const QJsonObject root {
        { QStringLiteral("correlationId"), correlationId },
        { QStringLiteral("result"), succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed") },
        { QStringLiteral("error"), error },
        { QStringLiteral("version"), version },
        { QStringLiteral("finished"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate) },
    };
    QSaveFile file(QDir(folder).filePath(fileName()));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) >= 0
        && file.commit();
}

} // namespace InstallationResult
