#pragma once

#include <QString>

namespace Platform {

enum class FolderCompressionResult
{
    Ok, // the request was applied
    AlreadyCompressed, // the folder already carries the compression flag; nothing was done
    OpenFailed, // the folder could not be opened
    CompressFailed, // the file system refused the request
};

// Sets or clears the file system's compression flag of a folder (where the file system supports
// it, new files in the folder are then stored compressed).
FolderCompressionResult setFolderCompression(const QString& path, bool compress);

} // namespace Platform
