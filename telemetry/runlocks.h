#pragma once

#include <QString>

namespace Telemetry {

// Which runs of the telemetry database belong to consoles that are still running. A running
// console holds a lock on its run's byte of a lock file beside the database for as long as its
// process lives; the system drops the lock when the process ends, a crash included, so a run is
// never taken for running after its console is gone, whatever process later gets the same id.
// Byte 0, which no run has, is shared by every holder for as long as it lives, so that a holder can
// tell whether it uses the database alone.
class RunLocks
{
public:
    enum class RunState
    {
        Running,
        Ended,
        // The lock file cannot be used or asked, or a lock that no console takes (another program's,
        // over more than one run) covers the run: a console that started under it could not mark its
        // run, so whether the run is running cannot be told now.
        Unknown,
    };

    explicit RunLocks(const QString& directory);
    ~RunLocks();
    RunLocks(const RunLocks&) = delete;
    RunLocks& operator=(const RunLocks&) = delete;

    static QString fileName();

    // False when the lock file cannot be used: then whether a run is running cannot be told.
    bool isUsable() const { return m_fd >= 0; }
    // Whether this holder has its share of byte 0 and, once it holds a run, that run's byte.
    bool isRegistered() const { return m_shared && (m_run == 0 || m_runHeld); }
    // Marks the run as this console's for as long as this object lives (or until released).
    bool hold(qint64 runId);
    void release(qint64 runId);
    // Tries again what could not be taken before: the file, the share of byte 0, the run's byte.
    bool retake();
    RunState runState(qint64 runId) const;
    // Whether no other holder uses the database, with a run or without one. Unknown counts as used.
    bool isAlone() const;

private:
    void openFile();

    QString m_directory;
    int m_fd = -1;
    bool m_shared = false;
    qint64 m_run = 0;
    bool m_runHeld = false;
    bool m_openFailed = false;
};

} // namespace Telemetry
