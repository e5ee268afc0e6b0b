#include "downloadopener.h"

#include "platform/filemanager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThreadPool>

namespace DownloadOpener {

namespace {

bool isRunnableType(const QMimeType& type)
{
    static const char* const kRunnable[] = { "application/x-executable", "application/x-sharedlib",
        "application/x-pie-executable", "application/x-ms-dos-executable", "application/x-msdownload",
        "application/x-msi", "application/x-ms-shortcut", "application/x-shellscript", "application/x-desktop",
        "application/java-archive", "application/vnd.appimage", "application/x-iso9660-appimage",
        "application/x-bat" };
    for (const char* name : kRunnable) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

Actions systemActions()
{
    return Actions {
        [](const QString& path) { QThreadPool::globalInstance()->start([path] { Platform::showFileInFileManager(path); }); },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

bool canRunCode(const QString& path)
{
    static const QStringList kSuffixes = { QStringLiteral("exe"), QStringLiteral("msi"), QStringLiteral("bat"),
        QStringLiteral("cmd"), QStringLiteral("com"), QStringLiteral("scr"), QStringLiteral("ps1"),
        QStringLiteral("lnk"), QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("jar"),
        QStringLiteral("appimage") };
    const QFileInfo info(path);
    if (info.isExecutable() || kSuffixes.contains(info.suffix().toLower()))
        return true;
    // The name and the content are judged separately, so neither can hide the other.
    const QMimeDatabase mimes;
    return isRunnableType(mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension))
        || isRunnableType(mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

void openDownloadedFile(const QString& path, const Actions& actions)
{
    if (canRunCode(path))
        actions.showInFolder(path);
    else
        actions.openUrl(QUrl::fromLocalFile(path));
}

} // namespace DownloadOpener
