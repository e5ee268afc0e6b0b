/*
 * Builds a compact JSON record of how an installation ended and hands it to SharedFolderFile under
 * a fixed name in the given folder.
 */
#include "updater/installationresult.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include "updater/sharedfolderfile.h"

namespace InstallationResult {

QString fileName()
{
    return QStringLiteral("Updater-last-installation.json");
}

bool write(
    const QString& folder, const QString& correlationId, bool succeeded, const QString& error, const QString& version)
{
    // An empty path needs its own test: QDir takes it as the current directory, which exists, so
    // the second test alone would let the file land there.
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
    // The log folder is shared by the machine's users, and stage two may run with more rights.
    return SharedFolderFile::replace(
        QDir(folder).filePath(fileName()), QJsonDocument(root).toJson(QJsonDocument::Compact));
}

} // namespace InstallationResult
