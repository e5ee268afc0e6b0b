/*
 * Takes telemetry readings of memory, processors, graphics and child processes and returns them as
 * LEAF results. Memory figures and the process list are asked from Platform::ProcessStatistics on
 * each call, and a nonzero code becomes an Error payload. Processor and graphics figures come from
 * PdhQueryBuilder objects that are built on first use and kept in one KeptState, whose counter
 * callbacks store the values while build() runs. Nothing here locks that state, so the calls must
 * stay on one thread. Between beginRun() and endRun() the child list is taken once and reused,
 * also by processCpuInfo().
 */
#include "telemetry/systeminfo.h"

#include "platform/processstatistics.h"
#include "telemetry/pdhquerybuilder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <system_error>

namespace Telemetry::SystemInfo {

namespace PS = Platform::ProcessStatistics;

namespace {

// Keeps one decimal, with halves going away from zero: 12.36 becomes 123.6, then 124, then 12.4.
double rounded(double value)
{
    return std::round(value * 10.0) / 10.0;
}

// Puts the code and the system's text for it into an Error, so that a handler taking const Error&
// can log both.
boost::leaf::error_id systemError(int code)
{
    return boost::leaf::new_error(Error { std::uint32_t(code), std::system_category().message(code) });
}

// The counter callbacks hold raw pointers into this object, so it must stay at its address as long
// as its builders exist. It is therefore replaced as a whole, not member by member.
struct KeptState
{
    std::unique_ptr<PdhQueryBuilder> globalCpuBuilder;
    GlobalCpuInfo globalCpu;

    std::unique_ptr<PdhQueryBuilder> globalGpuBuilder;
    // Points at the local result of the reading in progress and is null outside build().
    GlobalGpuInfo* globalGpuTarget = nullptr;

    std::unique_ptr<PdhQueryBuilder> processGpuBuilder;
    ProcessGpuInfo* processGpuTarget = nullptr;

    std::optional<QString> consoleName;
    std::unique_ptr<PdhQueryBuilder> processCpuBuilder;
    std::vector<ProcessCpuInfo> processCpuResults;
    // The sorted list that processCpuBuilder was made for, compared on each call to decide on a
    // rebuild.
    std::vector<ChildProcess> processCpuProcesses;

    bool inRun = false;
    // Filled by the first successful childProcesses() of a run.
    std::optional<std::vector<ChildProcess>> runChildren;
};

// Returns the owning pointer itself so that resetKeptState() can replace the object. A KeptState
// reference taken before such a reset dangles after it.
std::unique_ptr<KeptState>& keptState()
{
    static std::unique_ptr<KeptState> state = std::make_unique<KeptState>();
    return state;
}

// Worked out once. baseName() cuts at the first dot, just as processCpuInfo() cuts the names for
// its counter paths.
const QString& consoleName(KeptState& state)
{
    if (!state.consoleName)
        state.consoleName = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return *state.consoleName;
}

// Updates the entry of a known pid in place, so each pid appears once. An entry that gets no new
// value keeps its last figure.
void updateProcessCpuResult(std::vector<ProcessCpuInfo>& results, std::int64_t pid, const QString& name, double value)
{
    const auto it = std::find_if(results.begin(), results.end(), [pid](const auto& entry) { return entry.pid == pid; });
    if (it != results.end())
        it->cpuTime = rounded(value);
    else
        results.push_back(ProcessCpuInfo { pid, name, rounded(value) });
}

// Compares position by position, so both lists must be in the same order; lists of different
// length are unequal.
bool sameProcesses(const std::vector<ChildProcess>& a, const std::vector<ChildProcess>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const ChildProcess& x, const ChildProcess& y) { return x.pid == y.pid && x.name == y.name; });
}

} // namespace

boost::leaf::result<GlobalMemoryInfo> globalMemoryInfo()
{
    PS::MemoryStatus status;
    if (const int error = PS::globalMemoryStatus(&status))
        return systemError(error);
    // The values are matched to the fields by position. The byte counts share one type, so a
    // changed order would compile and silently swap figures.
    return GlobalMemoryInfo { status.memoryLoad, status.totalPhysical, status.availablePhysical, status.totalPageFile,
        status.availablePageFile, status.totalVirtual, status.availableVirtual };
}

boost::leaf::result<std::uint32_t> logicalProcessorCount()
{
    return PS::logicalProcessorCount();
}

boost::leaf::result<ProcessMemoryInfo> processMemoryInfo(std::uint32_t processId)
{
    PS::MemoryCounters counters;
    if (const int error = PS::processMemoryCounters(processId, &counters))
        return systemError(error);
    return ProcessMemoryInfo { counters.pageFaultCount, counters.workingSetSize, counters.peakWorkingSetSize,
        counters.pagefileUsage, counters.peakPagefileUsage };
}

// Takes a new snapshot unless the current run already has one. A failed snapshot is not stored, so
// the next call in the same run tries again.
boost::leaf::result<std::vector<ChildProcess>> childProcesses()
{
    KeptState& state = *keptState();
    if (state.inRun && state.runChildren)
        return *state.runChildren;
    std::vector<PS::ProcessEntry> entries;
    if (const int error = PS::processSnapshot(QCoreApplication::applicationPid(), &entries))
        return systemError(error);
    std::vector<ChildProcess> children;
    for (const PS::ProcessEntry& entry : entries) {
        QString name;
        if (PS::processImageName(entry.pid, &name) != 0)
            children.push_back(ChildProcess { 0, QString() });
        else
            children.push_back(ChildProcess { entry.pid, name });
    }
    // Outside a run nothing is stored, or later calls would see an outdated list.
    if (state.inRun)
        state.runChildren = children;
    return children;
}

void beginRun()
{
    KeptState& state = *keptState();
    state.inRun = true;
    // Also drops a list left by a run that was not ended.
    state.runChildren.reset();
}

void endRun()
{
    KeptState& state = *keptState();
    state.inRun = false;
    state.runChildren.reset();
}

boost::leaf::result<GlobalCpuInfo> globalCpuInfo()
{
    KeptState& state = *keptState();
    if (!state.globalCpuBuilder) {
        state.globalCpuBuilder = std::make_unique<PdhQueryBuilder>();
        GlobalCpuInfo* kept = &state.globalCpu;
        state.globalCpuBuilder
            ->addCounter<double>(QStringLiteral("\\Processor Information(_Total)\\% Processor Time"),
                [kept](double v, const QString&) {
                    kept->cpuTimeTotal = rounded(v);
                    // Derived from the rounded total so that the two figures shown add up to 100:
                    // 37.26 gives 37.3 and 62.7.
                    kept->cpuTimeIdle = 100.0 - rounded(v);
                })
            .addCounter<qint32>(QStringLiteral("\\Processor Information(_Total)\\Processor Frequency"),
                [kept](qint32 v, const QString&) { kept->processorFrequency = std::uint32_t(v); })
            .addCounter<qint32>(QStringLiteral("\\Processor Information(_Total)\\% of Maximum Frequency"),
                [kept](qint32 v, const QString&) { kept->percentageOfMaximumFrequency = std::uint32_t(v); });
    }
    state.globalCpuBuilder->build();
    // Returns a copy of the kept figures: one whose counter brought no new value still holds its
    // previous reading.
    return state.globalCpu;
}

boost::leaf::result<GlobalGpuInfo> globalGpuInfo()
{
    KeptState& state = *keptState();
    GlobalGpuInfo info;
    if (!state.globalGpuBuilder) {
        state.globalGpuBuilder = std::make_unique<PdhQueryBuilder>();
        // The callbacks outlive this call, so they capture the kept state and reach the current
        // result through its target pointer. The wildcard counters can yield several instances,
        // which are summed.
        KeptState* kept = &state;
        state.globalGpuBuilder
            ->addCounter<double>(QStringLiteral("\\GPU Engine(*)\\Utilization Percentage"),
                [kept](double v, const QString&) { kept->globalGpuTarget->gpuTime += rounded(v); })
            .addCounter<qint64>(QStringLiteral("\\GPU Adapter Memory(*)\\Shared Usage"),
                [kept](qint64 v, const QString&) { kept->globalGpuTarget->gpuMemoryBytes += v; });
    }
    state.globalGpuTarget = &info;
    state.globalGpuBuilder->build();
    // info ends with this call; clearing the pointer keeps the builder from holding its address.
    state.globalGpuTarget = nullptr;
    return info;
}

boost::leaf::result<ProcessGpuInfo> processGpuInfo()
{
    KeptState& state = *keptState();
    ProcessGpuInfo info;
    if (!state.processGpuBuilder) {
        state.processGpuBuilder = std::make_unique<PdhQueryBuilder>();
        KeptState* kept = &state;
        // "pid_<pid>_" and not "pid_<pid>": the bare prefix would also take in pid 12345 for 1234.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        state.processGpuBuilder
            ->addCounter<double>(QStringLiteral("\\GPU Engine(pid_%1_*)\\Utilization Percentage").arg(pid),
                [kept](double v, const QString&) { kept->processGpuTarget->gpuTime += rounded(v); })
            .addCounter<qint64>(QStringLiteral("\\GPU Process Memory(pid_%1_*)\\Local Usage").arg(pid),
                [kept](qint64 v, const QString&) { kept->processGpuTarget->localUsageBytes += v; })
            .addCounter<qint64>(QStringLiteral("\\GPU Process Memory(pid_%1_*)\\Shared Usage").arg(pid),
                [kept](qint64 v, const QString&) { kept->processGpuTarget->sharedUsageBytes += v; });
    }
    state.processGpuTarget = &info;
    state.processGpuBuilder->build();
    state.processGpuTarget = nullptr;
    return info;
}

boost::leaf::result<std::vector<ProcessCpuInfo>> processCpuInfo()
{
    KeptState& state = *keptState();
    std::optional<std::vector<ChildProcess>> children;
    // The error is logged here, and the last handler takes any failure without an Error. In both
    // cases children stays empty, which the check below turns into a failure without payload.
    boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<void> {
            BOOST_LEAF_ASSIGN(auto list, childProcesses());
            children = std::move(list);
            return {};
        },
        [](const Error& error) {
            qCWarning(lcSystemInfoProvider).nospace()
                << "processCpuInfo()"
                << ": errorCode=" << error.errorCode << ", message=" << QString::fromStdString(error.message);
        },
        [] {});
    if (!children)
        return boost::leaf::new_error();

    std::vector<ChildProcess> processes = std::move(*children);
    // The snapshot lists children only, so the console adds itself.
    processes.push_back(ChildProcess { QCoreApplication::applicationPid(), consoleName(state) });
    // Sorting by pid makes an unchanged set compare equal even if the snapshot order differs.
    std::stable_sort(
        processes.begin(), processes.end(), [](const ChildProcess& a, const ChildProcess& b) { return a.pid < b.pid; });

    // The pid-qualified process object names each process by its pid, so the query is rebuilt only
    // when the set of processes changes.
    if (!state.processCpuBuilder || !sameProcesses(processes, state.processCpuProcesses)) {
        state.processCpuBuilder = std::make_unique<PdhQueryBuilder>();
        // The old figures may belong to processes that have ended.
        state.processCpuResults.clear();
        auto* results = &state.processCpuResults;
        for (const ChildProcess& process : processes) {
            const std::int64_t pid = process.pid;
            // The path uses the name up to its first dot: worker.exe with pid 1234 becomes
            // worker:1234. The result keeps the full name.
            const QString name = process.name;
            // One arg() call: a "%2" in a program's name must stay as it is.
            state.processCpuBuilder->addCounter<double>(
                QStringLiteral("\\Process V2(%1:%2)\\% Processor Time")
                    .arg(name.section(QLatin1Char('.'), 0, 0), QString::number(pid)),
                [results, pid, name](double v, const QString&) { updateProcessCpuResult(*results, pid, name, v); });
        }
        state.processCpuProcesses = processes;
    }
    state.processCpuBuilder->build();
    return state.processCpuResults;
}

// Also ends a run in progress, since the new state starts with inRun false.
void resetKeptState()
{
    keptState() = std::make_unique<KeptState>();
}

bool holdsQueries()
{
    const KeptState& state = *keptState();
    return state.globalCpuBuilder || state.globalGpuBuilder || state.processGpuBuilder || state.processCpuBuilder;
}

} // namespace Telemetry::SystemInfo
