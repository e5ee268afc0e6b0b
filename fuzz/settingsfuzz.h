#pragma once

// Shared by the fuzz targets whose input is a file that Qt's settings reader opens.

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace SettingsFuzz {

// A private folder, memory-backed where possible: every input is written and the settings' own
// save syncs it (lock file, save file, fsync), which there costs no disk flush. Removed at exit.
inline QTemporaryDir* makeFolder(const QString& prefix)
{
    static QTemporaryDir* folder = nullptr;
    const QString memoryBacked = QStringLiteral("/dev/shm");
    folder = QFileInfo(memoryBacked).isWritable() ? new QTemporaryDir(memoryBacked + QLatin1Char('/') + prefix)
                                                  : new QTemporaryDir();
    std::atexit([] { delete folder; });
    return folder;
}

// Writes the input to a file of its own and returns its path, or nothing when it cannot be written.
// Qt's settings keep what they read of a file and take a file of the same size and time as
// unchanged, so a reused name could be answered from an earlier input.
inline QString writeInput(const QTemporaryDir& folder, const QString& stem, const uint8_t* data, size_t size)
{
    static unsigned inputs = 0;
    const QString path = folder.filePath(QStringLiteral("%1-%2.ini").arg(stem).arg(++inputs));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return {};
    return path;
}

} // namespace SettingsFuzz
