#pragma once

#include <QString>

#include <functional>

// The rules that turn the file name a page suggests for a download into the name it is saved under.
// The names stay valid Windows names, so that a folder of downloads can be shared with that system.
namespace DownloadFileName {

// Forbidden characters, control characters and invisible format characters (those that reorder the
// name's text, such as a right-to-left override) become "_", trailing dots and spaces go, a name
// left empty or made of dots becomes "download", and a reserved device name gets a leading "_".
QString sanitized(const QString& suggested);

// The name itself when `taken` refuses it, else the first free "name (n).ext", n counting from 1.
QString unique(const QString& name, const std::function<bool(const QString&)>& taken);

} // namespace DownloadFileName
