/*
 * Decides whether a finished download is opened or merely shown in its folder, and passes it to
 * the desktop through two replaceable actions. openDownloadedFile() asks canRunCode() first, picks
 * the action by its answer, and gives that action a callback that logs the status and reports a
 * failure. systemActions() supplies the real actions, whose answers are dropped once their context
 * object is gone.
 */
#include "downloadopener.h"

#include "platform/defaultprogram.h"
#include "platform/filemanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcDownloadOpener, "DownloadOpener")

namespace DownloadOpener {

namespace {

// inherits() also matches types derived from a listed one, so a more specific kind of executable
// or script need not be listed itself.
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

Actions systemActions(QObject* context)
{
    // The actions may be kept and called long after this returns, so they hold a guarded pointer
    // that turns null when the context is deleted.
    const QPointer<QObject> guarded(context);
    return Actions {
        [guarded](const QString& path, Done done) {
            QThreadPool::globalInstance()->start([guarded, path, done] {
                const bool selected = Platform::selectFileInFileManager(path);
                // The answer, and the folder's opener where no file manager answered, belong to the
                // main thread, where the context lives; a context gone meanwhile takes neither.
                QMetaObject::invokeMethod(QCoreApplication::instance(), [guarded, path, done, selected] {
                    if (!guarded)
                        return;
                    // Status 0 is the success value of Done. Otherwise the folder is opened
                    // instead: for "/a/b/x.sh" that is "/a/b", never the file itself, which could
                    // run.
                    if (selected)
                        done(0);
                    else
                        Platform::openWithDefaultProgram(QFileInfo(path).absolutePath(), guarded.data(), done);
                }, Qt::QueuedConnection);
            });
        },
        [guarded](const QString& path, Done done) {
            if (guarded)
                Platform::openWithDefaultProgram(path, guarded.data(), done);
        },
    };
}

bool canRunCode(const QString& path)
{
    static const QStringList kSuffixes = { QStringLiteral("exe"), QStringLiteral("msi"), QStringLiteral("bat"),
        QStringLiteral("cmd"), QStringLiteral("com"), QStringLiteral("scr"), QStringLiteral("ps1"),
        QStringLiteral("lnk"), QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("jar"),
        QStringLiteral("appimage") };
    const QFileInfo info(path);
    // suffix() is the part after the last dot, so "report.pdf.EXE" is judged as "exe". The
    // executable permission alone is enough, whatever the name.
    if (info.isExecutable() || kSuffixes.contains(info.suffix().toLower()))
        return true;
    // The name and the content are judged separately, so neither can hide the other.
    const QMimeDatabase mimes;
    return isRunnableType(mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension))
        || isRunnableType(mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

// The handler's status is logged either way; the path is not, as it quotes what a page named.
void openDownloadedFile(const QString& path, const Actions& actions, Failed failed)
{
    const bool showOnly = canRunCode(path);
    const Handling asked = showOnly ? Handling::ShowInFolder : Handling::Open;
    const char* what = showOnly ? "shown in its folder" : "opened";
    // The answer can arrive after this function has returned, so everything is captured by value;
    // what points to a string literal, which outlives the call.
    auto ended = [what, asked, failed](int status) {
        if (status == 0) {
            qCInfo(lcDownloadOpener).nospace() << "the downloaded file was " << what << ": status=0";
            return;
        }
        qCWarning(lcDownloadOpener).nospace()
            << "the desktop's handler failed, the downloaded file was not " << what << ": status=" << status;
        failed(asked, status);
    };
    if (showOnly)
        actions.showInFolder(path, ended);
    else
        actions.open(path, ended);
}

} // namespace DownloadOpener
