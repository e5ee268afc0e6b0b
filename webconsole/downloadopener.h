#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

class QObject;

Q_DECLARE_LOGGING_CATEGORY(lcDownloadOpener)

// Opens a finished download. A file that can run code is only shown in its folder: handing it to
// the desktop's opener would run whatever a page sent.
namespace DownloadOpener {

// What the desktop did with the file: 0 when it was shown or opened, else its handler's failure status.
using Done = std::function<void(int status)>;

struct Actions
{
    // Each calls `done` once, when the desktop has taken the file or failed to.
    std::function<void(const QString& path, Done done)> showInFolder;
    std::function<void(const QString& path, Done done)> open;
};

// The file manager (off the main thread, since it blocks on the bus), else the folder, and the file,
// with the desktop's default program; their answers come back on the main thread, for a context
// that lives there, and not once it is gone.
Actions systemActions(QObject* context);

bool canRunCode(const QString& path);

// What was asked of the desktop for a file.
enum class Handling
{
    Open,
    ShowInFolder,
};

// `failed` runs when the desktop could not do what was asked, with what that was and its handler's status.
using Failed = std::function<void(Handling asked, int status)>;
void openDownloadedFile(const QString& path, const Actions& actions, Failed failed);

} // namespace DownloadOpener
