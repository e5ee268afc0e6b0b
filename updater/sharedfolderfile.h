#pragma once

#include <QByteArray>
#include <QString>

// Files in the folders that all users of the machine write (the update cache and the log folder).
namespace SharedFolderFile {

// Writes the data to a new file beside the path and moves it over the path: whatever stood there,
// a link that another user left included, is replaced and never written through. The file can be
// read by every user. True when the data is in place.
bool replace(const QString& path, const QByteArray& data);

} // namespace SharedFolderFile
