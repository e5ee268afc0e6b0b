#pragma once

#include <QString>

namespace Platform {

// Shows the file selected in the desktop's file manager (the freedesktop FileManager1 service on
// the session bus); where no file manager answers, opens the file's folder instead. Blocks for the
// bus call, so callers run it off the main thread.
void showFileInFileManager(const QString& path);

// Only the first half of the above: whether the file manager took the file. Blocks for the bus call.
bool selectFileInFileManager(const QString& path);

} // namespace Platform
