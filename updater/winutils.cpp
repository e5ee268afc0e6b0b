#include "updater/winutils.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUuid>

#include "platform/shellexecute.h"
#include "platform/usersession.h"

Q_LOGGING_CATEGORY(lcWinUtils, "WinUtils")

namespace WinUtils {

namespace {
const QString TemporaryDirectoryMarker = QStringLiteral("ZazizorIrazureZozided_");
} // namespace

QByteArray selfCleanupScriptText()
{
    // Tries to remove the folder up to 10 times, waiting a second after each failed try but the
    // last, then deletes itself. The folder comes as an argument, never as part of the text.
    return QByteArrayLiteral("\n"
                             "set -u\n"
                             "count=0\n"
                             "while :; do\n"
                             "    rm -rf -- \"$1\"\n"
                             "    if [ -e \"$1\" ]; then\n"
                             "        count=$((count + 1))\n"
                             "        if [ \"$count\" -lt 10 ]; then\n"
                             "            sleep 1\n"
                             "            continue\n"
                             "        fi\n"
                             "    fi\n"
                             "    break\n"
                             "done\n"
                             "rm -f -- \"$0\"\n");
}

bool executeSelfCleanupScript(const QString& workingDirectory, const QString& relativePathToDelete)
{
    qCInfo(lcWinUtils).nospace() << "workingDirectory=" << workingDirectory
                                 << ", relativePathToDelete=" << relativePathToDelete;
    // Only a folder name inside the working folder: no separators, no way up.
    if (!relativePathToDelete.contains(TemporaryDirectoryMarker) || relativePathToDelete.contains(QLatin1Char('/'))
        || relativePathToDelete.contains(QLatin1Char('\\')) || relativePathToDelete.contains(QStringLiteral(".."))) {
        qCWarning(lcWinUtils) << "Sanity check failed";
        return false;
    }

    const QString scriptPath = QDir::toNativeSeparators(
        QDir(workingDirectory).filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".sh")));
    qCInfo(lcWinUtils) << "Cleanup script file path:" << scriptPath;

    QFile script(scriptPath);
    if (!script.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
        qCWarning(lcWinUtils).nospace() << "Failed to create cleanup script file, error=" << script.errorString();
        return false;
    }
    // A script cut short by a full disk must not be started as if it were whole.
    const QByteArray text = selfCleanupScriptText();
    if (script.write(text) != text.size() || !script.flush()) {
        qCWarning(lcWinUtils).nospace() << "Failed to create cleanup script file, error=" << script.errorString();
        script.close();
        QFile::remove(scriptPath);
        return false;
    }
    script.close();

    const long result = Platform::shellExecuteScript(scriptPath, { relativePathToDelete }, workingDirectory);
    if (result > 32) {
        qCInfo(lcWinUtils) << "Cleanup script finished successfully";
        return true;
    }
    qCWarning(lcWinUtils).nospace() << "Cleanup script failed, result=" << result;
    return false;
}

std::optional<QString> currentDesktop()
{
    return Platform::UserSession::currentDesktop();
}

std::optional<QString> currentSessionId()
{
    return Platform::UserSession::currentSessionId();
}

std::optional<QString> currentUserSid()
{
    return Platform::UserSession::currentUserSid();
}

std::optional<QString> knownFolderPath(Platform::KnownFolder folder)
{
    return Platform::knownFolderPath(folder);
}

} // namespace WinUtils
