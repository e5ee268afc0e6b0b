#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The system folders that the update program looks up by role. On Linux the machine-wide
// application-data folder is a build setting that the environment variable HLVD_PROGRAMDATA_DIR
// moves (tests give every run a folder of its own).
enum class KnownFolder
{
    ProgramData,
};

// The folder's absolute path, or nothing when it is not configured or does not exist.
std::optional<QString> knownFolderPath(KnownFolder folder);

} // namespace Platform
