/*
 * Checks the free room on the disks behind a list of folders, at once and then by timer, and
 * reports the first one that is short or read-only. That report also ends the timed checks.
 */
#include "app/datafolderwatch.h"

#include "core/storagealert.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>

namespace {

// The folder may not exist yet (the web profile's before the first page): its disk is that of the
// nearest folder above it.
QString existingFolder(const QString& path)
{
    QFileInfo info(path);
    // Climbs until something exists: for "/a/b/c" with only "/a" present, it ends at "/a". The
    // last condition stops at a path that is its own parent.
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info.setFile(info.absolutePath());
    return info.absoluteFilePath();
}

} // namespace

DataFolderWatch::DataFolderWatch(const QStringList& folders, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_folders(folders)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(interval);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!check())
            m_timer->stop();
    });
}

void DataFolderWatch::start()
{
    if (check())
        m_timer->start();
}

bool DataFolderWatch::check()
{
    for (const QString& folder : m_folders) {
        const QStorageInfo storage(existingFolder(folder));
        // An unknown size is skipped, not taken for a full disk.
        if (!storage.isValid() || storage.bytesAvailable() < 0)
            continue;
        if (storage.isReadOnly() || storage.bytesAvailable() < kMinimumRoom) {
            StorageAlert::report(StorageAlert::Storage::DataFolder, QDir::toNativeSeparators(folder),
                storage.isReadOnly() ? QStringLiteral("the disk is read-only")
                                     : QStringLiteral("%1 bytes free").arg(storage.bytesAvailable()));
            return false;
        }
    }
    return true;
}
