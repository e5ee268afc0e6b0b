#pragma once

#include <QString>

#include <functional>

class QObject;

namespace Platform {

// Opens a file or a folder with the desktop's default program for its type, as the desktop's opener
// chooses it (xdg-open, started by its absolute path with the path as its one argument). `done` runs
// on the context's thread, once, when the opener has ended: with 0 when a program took the file, else
// with the opener's failure status (3: no program for the type, 4: the program failed), or -1 where
// there is no opener or it did not end on its own. Where the opener waits for the program, that is
// when the program ends.
void openWithDefaultProgram(const QString& path, QObject* context, std::function<void(int status)> done);

} // namespace Platform
