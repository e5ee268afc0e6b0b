#pragma once

#include <QString>

#include <optional>

#include "platform/knownfolders.h"

// The system functions behind the package checks, the environment inspector and the logger.
namespace WinUtils {

// Writes the clean-up script next to the folder to remove and starts it detached; true when it
// was written and started. The folder must be a stage-two temporary folder inside workingDirectory.
bool executeSelfCleanupScript(const QString& workingDirectory, const QString& relativePathToDelete);
// The clean-up script's text (the folder to remove is its first argument).
QByteArray selfCleanupScriptText();

std::optional<QString> currentDesktop();
std::optional<QString> currentSessionId();
std::optional<QString> currentUserSid();
std::optional<QString> knownFolderPath(Platform::KnownFolder folder);

} // namespace WinUtils
