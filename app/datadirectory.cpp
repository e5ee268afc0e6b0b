/*
 * Prepares the folder that holds the application's data. migrateOldAppData() copies an older
 * release's folder into the current one if that is still empty, and marks the old settings so that
 * this happens once. It sets freshDataFolder when there is nothing to take over, and the settings
 * step reads that flag afterwards. createDataDirectory() then makes sure that the folder exists.
 */
#include "app/datadirectory.h"

#include "app/applicationservices.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kMigratedKey = QStringLiteral("OldAppDataMigrated");

// Folders and files of `from` into `to`; an existing file at the destination is an error.
bool copyFolder(const QString& from, const QString& to, QString* error)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        // Real folders are created even when empty; everything else is copied as a file, and the
        // first failure ends the copy.
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            if (!QDir().mkpath(target)) {
                *error = QStringLiteral("cannot create ") + target;
                return false;
            }
        } else if (QFile::exists(target) || !QFile::copy(source, target)) {
            *error = QStringLiteral("cannot copy ") + source;
            return false;
        }
    }
    return true;
}

// Takes the migration markers that an older release left in any group; true when one said done.
bool takeOldMarkers(QSettings& old)
{
    bool migrated = false;
    // allKeys() returns a separate list, so removing keys inside the loop is fine. Markers are
    // removed whatever their value, but only a true one counts as done.
    for (const QString& key : old.allKeys()) {
        if (!key.endsWith(kMigratedKey))
            continue;
        migrated = migrated || old.value(key, false).toBool();
        old.remove(key);
    }
    old.sync();
    return migrated;
}

} // namespace

void migrateOldAppData()
{
    const QDir current(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    // Anything visible in the folder means that it is in use. Hidden entries are not listed, so a
    // folder with only those still counts as empty.
    if (current.exists() && !current.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) {
        qDebug() << "Application settings already exist, and it is not empty";
        return;
    }
    QString oldPath = current.path();
    // Swaps the first occurrence of the name, 8 characters long, for the older one. If the name is
    // absent, the path stays the current, empty folder, and the checks below treat it as fresh.
    const qsizetype name = oldPath.indexOf(QLatin1String("Vantorel"));
    if (name >= 0)
        oldPath.replace(name, 8, QStringLiteral("Tessaly"));
    const QDir old(oldPath);
    if (!old.exists()) {
        qDebug() << "Old application files do not exist: " << oldPath;
        freshDataFolder = true;
        return;
    }
    if (!QFile::exists(old.filePath(QStringLiteral("settings.ini")))) {
        qDebug() << "Old settings.ini file not found";
        freshDataFolder = true;
        return;
    }
    QSettings oldSettings(old.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const QString marker = QStringLiteral("Workaround/") + kMigratedKey;
    if (oldSettings.childGroups().contains(QStringLiteral("Workaround")) && oldSettings.value(marker, false).toBool()) {
        qDebug() << "Old application data already migrated";
        freshDataFolder = true;
        return;
    }
    // A marker found in another group is rewritten under "Workaround", so the check above finds it
    // next time.
    if (takeOldMarkers(oldSettings)) {
        freshDataFolder = true;
        qDebug() << "Old application data already migrated, parameter set in the appropriate group";
        oldSettings.setValue(marker, true);
        return;
    }
    qDebug() << "Copying application files from" << oldPath << "to" << current.absolutePath();
    QString error;
    if (!QDir().mkpath(current.absolutePath()) || !copyFolder(oldPath, current.absolutePath(), &error)) {
        qWarning().noquote() << "Could not copy application files: " << error;
        return;
    }
    // Written only after a complete copy, and only to the old file, so the copied settings do not
    // carry it.
    oldSettings.setValue(marker, true);
    qDebug() << "Old application data marked as migrated";
}

void createDataDirectory(const QString& path)
{
    if (QDir(path).exists() || QDir().mkpath(path))
        return;
    // Not fatal: the user is told, and the caller goes on with the same path.
    qCritical() << "Failed to create application data directory.";
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
        QObject::tr("The application data directory can't be created. Some functions might not "
                    "work properly. Contact your IT department."),
        QMessageBox::Ok);
}
