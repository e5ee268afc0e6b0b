#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>

class QTimer;

// Watches the room left where the console keeps its data besides the settings: the data folder
// (telemetry, crash dumps) and the web profile. Their writers cannot all tell a failed write (the
// web engine's and a crash's are silent), so a disk with less room than one crash dump needs is
// told to the user, once per run, as a failed write of the telemetry is.
class DataFolderWatch : public QObject
{
    Q_OBJECT

public:
    // A crash dump with the log's tail beside it.
    static constexpr qint64 kMinimumRoom = 16 * 1024 * 1024;

    DataFolderWatch(const QStringList& folders, std::chrono::milliseconds interval, QObject* parent = nullptr);

    // Looks at once and then at every interval, until a folder was found short of room.
    void start();
    // One look at every folder; false when one is short of room.
    bool check();

private:
    QStringList m_folders;
    QTimer* m_timer;
};
