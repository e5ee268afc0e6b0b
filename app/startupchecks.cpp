/*
 * Carries data over from a differently named folder, validates a JSON driver list, and looks for
 * the web engine's resource files, with a repair offer when some are gone. The migration copies
 * the old tree once and records that in the old folder's settings, so a later run with an empty
 * current folder copies nothing. The list check only logs what it finds. The resource check, the
 * question to the user and the start of the installer are separate steps: the caller chains them
 * and acts on each result.
 */
#include "app/startupchecks.h"

#include "app/applicationservices.h"
#include "core/utils.h"

#include "buildconfig.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

Q_LOGGING_CATEGORY(lcGpuBugList, "GpuBugList")

namespace {

// Matched as a key suffix, so that the mark is found in whatever group it was written;
// kMigratedSetting is the one place where it is written now.
const QString kMigratedKey = QStringLiteral("OldAppDataMigrated");
const QString kMigratedSetting = QStringLiteral("Workaround/OldAppDataMigrated");

// Hidden entries are not asked for, so a folder that holds nothing else counts as empty.
bool folderHasEntries(const QString& path)
{
    const QDir dir(path);
    return dir.exists() && !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty();
}

// Copies the old folder's tree into the new one. A file that is already at the destination is
// kept: it belongs to the current installation, and losing the rest of the migration over it
// would leave the settings half-moved.
bool copyTree(const QString& from, const QString& to, QString& error)
{
    // The iterator delivers a folder before its contents, so mkpath() has made the target folder
    // by the time its files are copied. Hidden and system entries are included.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // The path below the old folder is kept: with from "/c/old" and to "/c/new",
        // "/c/old/logs/a.txt" goes to "/c/new/logs/a.txt".
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry.filePath());
        if (entry.isDir() && !entry.isSymLink()) {
            if (!QDir().mkpath(target)) {
                error = QStringLiteral("cannot create folder %1").arg(target);
                return false;
            }
            continue;
        }
        // QFile::copy() never overwrites and returns false for an existing target, so without this
        // test one kept file would end the whole copy.
        if (QFileInfo::exists(target)) {
            qDebug() << "Keeping the existing file" << target;
            continue;
        }
        QFile file(entry.filePath());
        // The first failure ends the copy; what was copied before it stays in the new folder.
        if (!file.copy(target)) {
            error = file.errorString();
            return false;
        }
    }
    return true;
}

// The sync() writes the mark to disk at once instead of leaving that to the QSettings object's own
// schedule.
void markMigrated(QSettings& oldSettings)
{
    oldSettings.setValue(kMigratedSetting, true);
    oldSettings.sync();
}

} // namespace

// Only the part after the last slash is searched: "/home/Vantorel/Vantorel X" becomes
// "/home/Vantorel/Tessaly X". Without a slash lastIndexOf() gives -1, so mid(0) takes the whole
// string as the name and left(0) adds nothing.
QString oldAppDataFolder(const QString& currentFolder)
{
    const int slash = int(currentFolder.lastIndexOf(QLatin1Char('/')));
    QString name = currentFolder.mid(slash + 1);
    const int at = int(name.indexOf(QLatin1String("Vantorel")));
    if (at < 0)
        return currentFolder;
    // 8 is the length of "Vantorel"; the two must change together.
    name.replace(at, 8, QStringLiteral("Tessaly"));
    return currentFolder.left(slash + 1) + name;
}

// Returns true when there is nothing to carry over or it was carried over before. False covers
// three cases: the current folder is already in use, the copy was made, or the copy failed.
bool migrateAppDataFolder(const QString& currentFolder)
{
    if (folderHasEntries(currentFolder)) {
        qDebug() << "Application settings already exist, and it is not empty";
        return false;
    }
    // If the name has no "Vantorel" in it, this is the current folder itself. That one was just
    // found empty or absent, so one of the next two tests ends in true and nothing is copied onto
    // itself.
    const QString oldFolder = oldAppDataFolder(currentFolder);
    if (!QDir(oldFolder).exists()) {
        qDebug() << "Old application files do not exist: " << oldFolder;
        return true;
    }
    const QString oldSettingsPath = oldFolder + QStringLiteral("/settings.ini");
    if (!QFileInfo::exists(oldSettingsPath)) {
        qDebug() << "Old settings.ini file not found";
        return true;
    }
    QSettings oldSettings(oldSettingsPath, QSettings::IniFormat);
    if (oldSettings.childGroups().contains(QStringLiteral("Workaround"))
        && oldSettings.value(kMigratedSetting, false).toBool()) {
        qDebug() << "Old application data already migrated";
        return true;
    }
    // Gathers marks left in other groups. For example, "Window/OldAppDataMigrated" set to true is
    // removed and replaced by the one in "Workaround"; a false one is just removed. allKeys()
    // returns a list of its own, so removing keys inside the loop does not disturb it.
    bool fresh = false;
    for (const QString& key : oldSettings.allKeys()) {
        if (!key.endsWith(kMigratedKey))
            continue;
        // The value has to be read before the key is removed below.
        if (oldSettings.value(key, false).toBool())
            fresh = true;
        oldSettings.remove(key);
        // Brings the file on disk up to date, because copyTree() later copies settings.ini from
        // disk and not from this object.
        oldSettings.sync();
    }
    if (fresh) {
        qDebug() << "Old application data already migrated, parameter set in the appropriate group";
        markMigrated(oldSettings);
        return true;
    }
    qDebug() << "Copying application files from" << oldFolder << "to" << QDir(currentFolder).absolutePath();
    QString error;
    if (!QDir().mkpath(currentFolder))
        error = QStringLiteral("cannot create folder %1").arg(currentFolder);
    // copyTree() runs only if the current folder could be created; either way the error text is
    // set for the warning.
    if (!error.isEmpty() || !copyTree(oldFolder, currentFolder, error)) {
        qWarning().noquote() << "Could not copy application files: " + error;
        return false;
    }
    // Marked only after a complete copy, so a failed one is not recorded as done. The order also
    // keeps the mark out of the copied settings.ini.
    markMigrated(oldSettings);
    qDebug() << "Old application data marked as migrated";
    return false;
}

// AppConfigLocation is built from the organization and application names, so both must be set
// before this runs.
void migrateOldAppData()
{
    freshDataFolder = migrateAppDataFolder(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

// A fault in the overall structure ends the check, as there is nothing sensible left to walk
// through. A fault in one entry is logged and the walk goes on, so a single run reports the faulty
// entries together.
void checkGpuBugListData(const QByteArray& data)
{
    if (data.isEmpty()) {
        qCCritical(lcGpuBugList) << "the file is empty";
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCCritical(lcGpuBugList) << "the file contains invalid JSON data: error=" << parseError.errorString();
        return;
    }
    if (!document.isObject()) {
        qCCritical(lcGpuBugList) << "top level object not found";
        return;
    }
    const QJsonObject root = document.object();
    if (!root.contains(QLatin1String("name")) || !root.contains(QLatin1String("version"))) {
        qCCritical(lcGpuBugList) << "missing mandatory meta-data fields";
        return;
    }
    if (!root.contains(QLatin1String("entries"))) {
        qCCritical(lcGpuBugList) << "missing 'entries' field";
        return;
    }
    if (!root.value(QLatin1String("entries")).isArray()) {
        qCCritical(lcGpuBugList) << "'entries' is not an array";
        return;
    }
    const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
    if (entries.isEmpty()) {
        qCCritical(lcGpuBugList) << "'entries' array is empty";
        return;
    }
    // Ids are expected to equal the 1-based position. Null and non-object entries use up a number
    // too, so after ids 1 and 2 and a null entry the next id must be 4.
    int counter = 1;
    for (const QJsonValue& value : entries) {
        const int sequence = counter++;
        if (value.isNull()) {
            qCCritical(lcGpuBugList).nospace() << "found null entry: entryIdInSequence=" << sequence;
            continue;
        }
        if (!value.isObject()) {
            qCCritical(lcGpuBugList).nospace() << "found null non-object entry: entryIdInSequence=" << sequence;
            continue;
        }
        const QJsonObject entry = value.toObject();
        if (!entry.contains(QLatin1String("id")))
            qCCritical(lcGpuBugList) << "an entry is missing a mandatory field: name=" << QStringLiteral("id");
        // A missing id is reported twice: here as a missing field, and below as out of sequence
        // with id=-1.
        const QJsonValue idValue = entry.value(QLatin1String("id"));
        const double idNumber = idValue.toDouble(-1);
        // Only whole numbers that a double holds exactly are ids; anything else (a fraction, a number
        // beyond 2^53, which would not even convert to a 64-bit integer) counts as no id.
        const bool wholeId = idValue.isDouble() && std::fabs(idNumber) <= 9007199254740992.0
            && std::trunc(idNumber) == idNumber;
        // For example, 3.0 gives 3, while 2.5 and the string "3" give -1, which no sequence number
        // equals.
        const qint64 id = wholeId ? qint64(idNumber) : -1;
        if (id != sequence)
            qCCritical(lcGpuBugList).nospace()
                << "found out-of-sequence entry: entryIdInSequence=" << sequence << ", id=" << id;
        // Stops at the first missing field, so an entry lacking both "vendor_id" and "features" is
        // reported for "vendor_id" only.
        for (const char* field : {"description", "vendor_id", "features"}) {
            if (entry.contains(QLatin1String(field)))
                continue;
            qCCritical(lcGpuBugList) << "an entry is missing a mandatory field: name=" << QString::fromLatin1(field);
            qCCritical(lcGpuBugList).nospace()
                << "mandatory field(s) missing from entry: entryIdInSequence=" << sequence << ", id=" << id;
            break;
        }
    }
}

void checkGpuBugList(const QString& path)
{
    qCDebug(lcGpuBugList).nospace() << "checking the JSON data: path=" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcGpuBugList) << "the file can't be opened:" << path;
        return;
    }
    checkGpuBugListData(file.readAll());
}

// A name added here must end in ".dat" or ".pak": checkResourcesInFolder() lists no other files
// and would report it as missing.
QStringList requiredResourceFiles()
{
    // Debian's web engine ships its ICU data inside the library, so no "icudtl.dat" is installed.
    return {QStringLiteral("qtwebengine_resources.pak"), QStringLiteral("qtwebengine_resources_100p.pak"),
            QStringLiteral("qtwebengine_resources_200p.pak"), QStringLiteral("qtwebengine_devtools_resources.pak")};
}

// The list is taken by value because it is used up: each file found strikes its name off, and what
// remains is missing. Files that are not required are logged and otherwise ignored.
bool checkResourcesInFolder(const QString& folder, QStringList required)
{
    qDebug().nospace() << "checkResourcesOnFileSystem: dataPath=" << folder;
    const QDir dir(folder);
    if (!dir.exists()) {
        qCritical() << "checkResourcesOnFileSystem: dataPath doesn't exist";
        return false;
    }
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.dat"), QStringLiteral("*.pak")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        qDebug().nospace() << "checkResourcesOnFileSystem: found=" << file.fileName() << ", size=" << file.size()
                           << "B" << ", lastModified=" << file.lastModified().toString(Qt::ISODateWithMs)
                           << ", lastRead=" << file.lastRead().toString(Qt::ISODateWithMs)
                           << ", readable=" << file.isReadable();
        // Case is ignored, so "QtWebEngine_Resources.pak" satisfies "qtwebengine_resources.pak".
        required.removeIf([&](const QString& name) { return name.compare(file.fileName(), Qt::CaseInsensitive) == 0; });
    }
    if (!required.isEmpty()) {
        qCritical().noquote().nospace() << "checkResourcesOnFileSystem: detected broken installation, missing files="
                                        << required.join(QLatin1Char(','));
        return false;
    }
    qDebug() << "checkResourcesOnFileSystem: all resources are in place";
    return true;
}

bool checkResourcesOnFileSystem()
{
    return checkResourcesInFolder(QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources"),
                                  requiredResourceFiles());
}

int askForRepair()
{
    // Both values go into one arg() call, so a percent sign followed by a digit in the application
    // name is not taken for a placeholder.
    QMessageBox box(QMessageBox::Critical, QString(),
                    QObject::tr("The current %1 installation seems to be missing essential files.<br><br>You can try "
                                "automatic repair or ignoring this error. If these don't work, you need to re-install "
                                "the application.<br><br>For installation instructions, see the <a href='%2'>related "
                                "support article</a>.")
                        .arg(QApplication::applicationDisplayName().toHtmlEscaped(),
                             QStringLiteral(HALVARD_SUPPORT_ARTICLE_URL)));
    // Needed for the line breaks and the link in the text, and the reason why the application name
    // is escaped above.
    box.setTextFormat(Qt::RichText);
    box.setWindowIcon(Utils::applicationIcon());
    QPushButton* repair = box.addButton(QObject::tr("Automatic repair"), QMessageBox::AcceptRole);
    QPushButton* exit = box.addButton(QObject::tr("Exit"), QMessageBox::AcceptRole);
    // As the only button with the reject role it also becomes the escape button: closing the box
    // or pressing Escape counts as Ignore and returns 2.
    box.addButton(QObject::tr("Ignore"), QMessageBox::RejectRole);
    box.exec();
    // The buttons are told apart by pointer, since Repair and Exit share the accept role.
    if (box.clickedButton() == repair)
        return 0;
    if (box.clickedButton() == exit)
        return 1;
    return 2;
}

bool startRepair(const QString& programFolder, const QString& installerProgram)
{
    const QSettings installation(programFolder + QStringLiteral("/installation.ini"), QSettings::IniFormat);
    // A missing file or key yields an empty string, which fails the pattern below, so no installer
    // is started.
    const QString productCode = installation.value(QStringLiteral("product/ProductCode")).toString();
    // The code becomes an installer argument: only the form a product code has is passed on.
    // Anchored whole: "$" alone would also match before a final line break.
    static const QRegularExpression guid(QRegularExpression::anchoredPattern(
        QStringLiteral("\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}")));
    if (!guid.match(productCode).hasMatch()) {
        qWarning() << "startRepair: no valid product code, no repair started";
        return false;
    }
    qInfo() << "startRepair: repairing product" << productCode;
    // Detached, so the installer survives the exit of this program. True means only that it was
    // started, not that the repair succeeded.
    if (!QProcess::startDetached(installerProgram, {QStringLiteral("/fa"), productCode})) {
        qWarning() << "startRepair: the installer cannot be started:" << installerProgram;
        return false;
    }
    return true;
}
