#pragma once

#include <QString>

#include <boost/leaf.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The readings that the telemetry collector takes in each run, on its worker thread only: they
// keep state (counter queries, last figures) from one call to the next, without locks. Rate
// figures cover the time between two consecutive calls of the same reading.
namespace Telemetry::SystemInfo {

struct Error
{
    std::uint32_t errorCode = 0;
    std::string message;
};

struct GlobalMemoryInfo
{
    std::uint32_t memoryLoadPct = 0;
    std::uint64_t physicalTotalBytes = 0;
    std::uint64_t physicalAvailableBytes = 0;
    std::uint64_t pageFileTotalBytes = 0;
    std::uint64_t pageFileAvailableBytes = 0;
    std::uint64_t virtualTotalBytes = 0;
    std::uint64_t virtualAvailableBytes = 0;
};

struct ProcessMemoryInfo
{
    std::uint32_t pageFaultCount = 0;
    std::uint64_t workingSetBytes = 0;
    std::uint64_t peakWorkingSetBytes = 0;
    std::uint64_t pageFileBytes = 0;
    std::uint64_t peakPageFileBytes = 0;
};

struct ChildProcess
{
    std::int64_t pid = 0;
    QString name;
};

struct GlobalCpuInfo
{
    double cpuTimeTotal = 0;
    double cpuTimeIdle = 0;
    std::uint32_t processorFrequency = 0;
    std::uint32_t percentageOfMaximumFrequency = 0;
};

struct GlobalGpuInfo
{
    double gpuTime = 0;
    std::int64_t gpuMemoryBytes = 0;
};

struct ProcessGpuInfo
{
    double gpuTime = 0;
    std::int64_t localUsageBytes = 0;
    std::int64_t sharedUsageBytes = 0;
};

struct ProcessCpuInfo
{
    std::int64_t pid = 0;
    QString name;
    double cpuTime = 0;
};

boost::leaf::result<GlobalMemoryInfo> globalMemoryInfo();
boost::leaf::result<std::uint32_t> logicalProcessorCount();
boost::leaf::result<ProcessMemoryInfo> processMemoryInfo(std::uint32_t processId);
// The console's direct children; a child that cannot be inspected is listed as {0, empty name}.
boost::leaf::result<std::vector<ChildProcess>> childProcesses();
boost::leaf::result<GlobalCpuInfo> globalCpuInfo();
boost::leaf::result<GlobalGpuInfo> globalGpuInfo();
boost::leaf::result<ProcessGpuInfo> processGpuInfo();
// Processor time of the console and its children; empty on the call that follows a change of
// the process set. Fails (without payload) only when the children cannot be listed.
boost::leaf::result<std::vector<ProcessCpuInfo>> processCpuInfo();

// Between these two, the readings share one list of the machine's processes, taken at its first use.
void beginRun();
void endRun();

// Drops the kept queries and figures, so that the next calls start afresh (tests, benchmarks).
void resetKeptState();
// True while counter queries are kept open between readings.
bool holdsQueries();

} // namespace Telemetry::SystemInfo
