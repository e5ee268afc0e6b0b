/*
 * Shows a file in the desktop's file manager, selected if possible, otherwise by opening its
 * folder.
 */
#include "platform/filemanager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace Platform {

bool selectFileInFileManager(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    // Blocks the calling thread for up to five seconds. An error reply or a timeout counts as
    // failure and leads to the folder fallback.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void showFileInFileManager(const QString& path)
{
    if (selectFileInFileManager(path))
        return;
    // Opening a URL belongs to the GUI thread.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    // The lambda holds its own copy of the URL, as it runs later in the application's thread.
    // Without an application object nothing is opened.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [folder] { QDesktopServices::openUrl(folder); }, Qt::QueuedConnection);
}

} // namespace Platform
