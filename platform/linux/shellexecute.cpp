/*
 * Runs a script detached through /bin/sh, so it needs no execute permission, with all three
 * standard streams on the null device.
 */
#include "platform/shellexecute.h"

#include <QFileInfo>
#include <QProcess>

namespace Platform {

long shellExecuteScript(const QString& scriptPath, const QStringList& arguments, const QString& workingDirectory)
{
    if (!QFileInfo(scriptPath).isFile()) {
        return 2;
    }
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(QStringList { scriptPath } + arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // 42 means only that the shell started; the script's own outcome is not seen.
    return process.startDetached() ? 42 : 5;
}

} // namespace Platform
