#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a finished download. A file that can run code is only shown in its folder: handing it to
// the desktop's opener would run whatever a page sent.
namespace DownloadOpener {

struct Actions
{
    std::function<void(const QString& path)> showInFolder;
    std::function<bool(const QUrl& url)> openUrl;
};

// The file manager (off the main thread, since it blocks on the bus) and the desktop's opener.
Actions systemActions();

bool canRunCode(const QString& path);

void openDownloadedFile(const QString& path, const Actions& actions = systemActions());

} // namespace DownloadOpener
