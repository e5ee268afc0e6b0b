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
    explicit RunLocks(const QString& directory);
    ~RunLocks();
    RunLocks(const RunLocks&) = delete;
    RunLocks& operator=(const RunLocks&) = delete;

    static QString fileName();

    // False when the lock file cannot be used: then whether a run is running cannot be told.
    bool isUsable() const { return m_fd >= 0; }
    // Marks the run as this console's for as long as this object lives.
    bool hold(qint64 runId);
    // Whether another holder (another console, or another instance in this process) marks the run.
    // Unknown (the file cannot be used or asked) counts as running, so that nothing is lost.
    bool isRunning(qint64 runId) const;
    // Whether no other holder uses the database, with a run or without one. Unknown counts as used.
    bool isAlone() const;

private:
    int m_fd = -1;
};

} // namespace Telemetry
