#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// Memory and process figures of this machine, read from /proc. Failing calls return an error
// code (errno values, 0 on success) so that callers can report the code with its system text.
namespace Platform::ProcessStatistics {

struct MemoryStatus
{
    quint32 memoryLoad = 0; // percent of physical memory in use
    quint64 totalPhysical = 0;
    quint64 availablePhysical = 0;
    quint64 totalPageFile = 0; // commit limit: physical memory plus swap
    quint64 availablePageFile = 0;
    quint64 totalVirtual = 0; // this process's user address space
    quint64 availableVirtual = 0;
};

struct MemoryCounters
{
    quint32 pageFaultCount = 0;
    quint64 workingSetSize = 0;
    quint64 peakWorkingSetSize = 0;
    quint64 pagefileUsage = 0; // private memory in RAM or swap
    quint64 peakPagefileUsage = 0;
};

struct ProcessEntry
{
    qint64 pid = 0;
    qint64 parentPid = 0;
};

int globalMemoryStatus(MemoryStatus* status);
int processMemoryCounters(qint64 pid, MemoryCounters* counters);
// How many processes the peak of private memory is kept for; processes that ended are dropped.
std::size_t peakEntryCount();
// The direct children of a process, in ascending pid order, from its threads' children lists; where
// the kernel keeps no such lists, from every process of the machine.
int processSnapshot(qint64 parentPid, std::vector<ProcessEntry>* entries);
// The file name of the process's executable; fails where the executable link cannot be read
// (another user's process, or one that has ended).
int processImageName(qint64 pid, QString* name);
quint32 logicalProcessorCount();

// The /proc tree to read; tests point it at a prepared folder. Empty restores "/proc".
void setProcRoot(const QString& root);
QString procRoot();

} // namespace Platform::ProcessStatistics
