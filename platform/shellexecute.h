#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Starts a script detached and without a window, so that it outlives the caller. Linux runs it
// with the POSIX shell (/bin/sh), the script's path and the arguments as an argument list.
// Returns a value above 32 on success, as the Windows shell does, and 2 (file not found) or
// 5 (access denied) otherwise.
long shellExecuteScript(const QString& scriptPath, const QStringList& arguments, const QString& workingDirectory);

} // namespace Platform
