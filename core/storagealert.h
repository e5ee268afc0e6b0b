#pragma once

#include <QString>

// What the console keeps on disk and cannot write: the user hears of it once per run and per kind,
// in the log and in a box that does not block the work, instead of losing the data unnoticed.
namespace StorageAlert {

enum class Storage
{
    Settings,
    LogFile,
    // The data the console keeps besides its settings: the web profile, telemetry, crash dumps.
    DataFolder,
};

// Any thread; the line and the box come on the main thread. Later reports of the same kind are
// dropped; each kind is told once on its own.
void report(Storage storage, const QString& path, const QString& reason);
// Whether the kind was reported in this run.
bool reported(Storage storage);
// For tests: the next report of each kind is said again.
void reset();

} // namespace StorageAlert
