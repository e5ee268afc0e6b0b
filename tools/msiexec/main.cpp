// Stand-in of the Windows Installer program for Linux: "/i <package>" extracts the package's files
// (msiextract) into the folder that stands in for the program files folder (machine-wide with
// ALLUSERS=1, else the user's), replacing what is there, and records the installed product version
// and product code in an updater.ini of each installed folder. Exit codes are the installer's,
// carried in a Linux exit status (platform/installerexitcode.h).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "platform/installerexitcode.h"
#include "platform/msidatabase.h"

namespace {

using namespace Platform::InstallerExitCode;

void report(const QString& text)
{
    QTextStream(stderr) << "msiexec: " << text << '\n';
}

// Reads the first matching row of the package's Property table. Failure at any step gives an empty
// string, the same as an empty value. The name goes into the query as it is, so it must hold no
// quote.
QString property(const QString& packagePath, const QString& name)
{
    namespace Msi = Platform::Msi;
    Msi::Database database;
    Msi::View view;
    Msi::Record record;
    QString value;
    if (database.openReadOnly(packagePath) != Msi::Success
        || view.open(database, QStringLiteral("SELECT `Value` FROM `Property` WHERE `Property`='%1'").arg(name))
            != Msi::Success
        || view.execute() != Msi::Success || view.fetch(record) != Msi::Success
        || record.getString(1, 1024, value) != Msi::Success) {
        return QString();
    }
    return value;
}

// The environment variable wins when it is set and not empty. Otherwise a machine-wide install
// uses the path compiled in, and a user's install a "Programs" folder under the generic data
// location.
QString installRoot(bool perMachine)
{
    if (perMachine) {
        const QString path = qEnvironmentVariable("HLVD_PROGRAMFILES_DIR");
        return path.isEmpty() ? QStringLiteral(HALVARD_PROGRAMFILES_DIR) : path;
    }
    const QString path = qEnvironmentVariable("HLVD_USER_PROGRAMFILES_DIR");
    return path.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Programs")
        : path;
}

// Copies to a partial file beside the target and then renames it, so a copy that fails half-way
// leaves the old target whole. Being in the same folder keeps both names on one file system, which
// rename() needs.
bool replaceFile(const QString& source, const QString& target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        return false;
    }
    const QString partial = target + QStringLiteral(".msiexec-partial");
    // QFile::copy() refuses to overwrite, so a partial file left by an interrupted run would block
    // this one.
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        return false;
    }
    QFile::setPermissions(partial, QFile::permissions(source));
    // rename() replaces the old file at once.
    return std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0;
}

// Checks the package, extracts it to a staging folder, copies the files into the root and then
// records the version. The result is an installer code, which main still has to turn into an exit
// status.
int install(const QString& packagePath, bool perMachine)
{
    if (!QFileInfo(packagePath).isFile()) {
        report(QStringLiteral("package not found: ") + packagePath);
        return FatalError;
    }
    const QString productVersion = property(packagePath, QStringLiteral("ProductVersion"));
    const QString productCode = property(packagePath, QStringLiteral("ProductCode"));
    // This doubles as the test that the file is a readable package. An empty product code is not
    // refused.
    if (productVersion.isEmpty()) {
        report(QStringLiteral("not a package: ") + packagePath);
        return FatalError;
    }
    const QString root = installRoot(perMachine);
    if (!QDir().mkpath(root)) {
        report(QStringLiteral("cannot create ") + root);
        return FatalError;
    }
    // The folder and its contents are removed when this object goes out of scope, on every return
    // below.
    QTemporaryDir staging(QDir(root).filePath(QStringLiteral(".msiexec-XXXXXX")));
    if (!staging.isValid()) {
        report(QStringLiteral("no staging folder"));
        return FatalError;
    }
    QProcess extract;
    extract.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    extract.setStandardOutputFile(QProcess::nullDevice());
    extract.start(QStringLiteral(HALVARD_MSIEXTRACT), { QStringLiteral("-C"), staging.path(), packagePath });
    // waitForFinished() also gives false when the program could not be started or is still running
    // after 120 seconds, so the exit status and code are read only for a finished process.
    if (!extract.waitForFinished(120000) || extract.exitStatus() != QProcess::NormalExit || extract.exitCode() != 0) {
        report(QStringLiteral("extraction failed"));
        return FatalError;
    }

    QStringList installedFolders;
    const QDir stagingDir(staging.path());
    // Both program files folders are merged into the one root, and any other top-level folder
    // listed here ends the install.
    for (const QString& top : stagingDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (top != QLatin1String("Program Files") && top != QLatin1String("Program Files (x86)")) {
            report(QStringLiteral("unsupported target folder: ") + top);
            return FatalError;
        }
        const QDir programFiles(stagingDir.filePath(top));
        for (const QString& folder : programFiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            installedFolders.append(QDir(root).filePath(folder));
        }
        // Only files are walked, so an empty folder in the package is not created. Hidden ones are
        // asked for because they are left out by default.
        QDirIterator files(programFiles.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            // The path is taken relative to the program files folder: "Program Files/App/bin/tool"
            // in staging becomes "App/bin/tool" under the root.
            const QString target = QDir(root).filePath(programFiles.relativeFilePath(source));
            if (!replaceFile(source, target)) {
                report(QStringLiteral("cannot write ") + target);
                return FatalError;
            }
        }
    }
    // Runs after all the copying, because a package may bring its own updater.ini, which would
    // replace values written earlier.
    for (const QString& folder : installedFolders) {
        const QString ini = QDir(folder).filePath(QStringLiteral("updater.ini"));
        // QSettings would create a missing file, so a folder without an updater.ini is passed
        // over. Other keys in an existing one are kept.
        if (QFileInfo::exists(ini)) {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QStringLiteral("ProductVersion"), productVersion);
            settings.setValue(QStringLiteral("ProductCode"), productCode);
            // Writing is deferred until sync(), so status() can report a write error only after
            // it.
            settings.sync();
            if (settings.status() != QSettings::NoError) {
                report(QStringLiteral("cannot record the version in ") + ini);
                return FatalError;
            }
        }
    }
    report(QStringLiteral("installed %1 into %2").arg(productVersion, root));
    return qEnvironmentVariable("HLVD_MSIEXEC_REBOOT_REQUIRED") == QLatin1String("1") ? SuccessRebootRequired : Success;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QString package;
    QString allUsers;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QString flag = argument.toLower();
        // These switches choose the user interface and restart behaviour, which have no effect
        // here, so they are accepted and dropped.
        if (flag == QLatin1String("/qn") || flag == QLatin1String("/passive") || flag == QLatin1String("/quiet")
            || flag == QLatin1String("/promptrestart") || flag == QLatin1String("/norestart")) {
            continue;
        }
        // A "/i" at the end with no package after it falls through to the invalid command line
        // below. When "/i" is repeated, the last package counts.
        if (flag == QLatin1String("/i") && i + 1 < arguments.size()) {
            package = arguments.at(++i);
            continue;
        }
        if (flag == QLatin1String("/uninstall") || flag == QLatin1String("/x")) {
            report(QStringLiteral("removal is not supported"));
            return toExitStatus(FatalError);
        }
        // NAME=value needs a name before the sign. For "allusers=1" the sign is at 8, so the value
        // starts at 9 and is "1". Other properties are accepted without effect.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0 && !argument.startsWith(QLatin1Char('/'))) {
            if (argument.left(equals).compare(QStringLiteral("ALLUSERS"), Qt::CaseInsensitive) == 0) {
                allUsers = argument.mid(equals + 1);
            }
            continue;
        }
        report(QStringLiteral("invalid command line: ") + argument);
        return toExitStatus(InvalidCommandLine);
    }
    if (package.isEmpty()) {
        report(QStringLiteral("no package"));
        return toExitStatus(InvalidCommandLine);
    }
    // Only the exact value "1" selects the machine-wide folder. The absolute path begins with a
    // slash, so msiextract cannot take a package name that starts with a dash for an option.
    return toExitStatus(install(QFileInfo(package).absoluteFilePath(), allUsers == QLatin1String("1")));
}
