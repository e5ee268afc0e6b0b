#pragma once

#include "platform/perfcountersource.h"

#include <QHash>
#include <QString>

#include <map>

namespace Platform {

// Performance counters of this Linux machine, read from /proc and /sys:
// - "Processor Information" and "Processor" (instances "_Total" and one per processor):
//   "% Processor Time" (rate, from /proc/stat), and for the first "Processor Frequency" (MHz) and
//   "% of Maximum Frequency" (from cpufreq, else /proc/cpuinfo);
// - "Process V2" (instances "name:pid"): "% Processor Time" (rate, may pass 100 on several
//   processors) and "ID Process";
// - "GPU Engine" (instances "pid_<pid>_client_<id>_engtype_<engine>"): "Utilization Percentage",
//   "GPU Process Memory" (instances "pid_<pid>_client_<id>"): "Local Usage" and "Shared Usage",
//   from the DRM clients' fdinfo; "GPU Adapter Memory" (instances "cardN"): "Shared Usage".
//   The GPU objects exist only where the kernel has a DRM subsystem (/sys/class/drm), and only
//   drivers that publish client statistics contribute instances.
class ProcPerfCounterSource : public PerfCounterSource
{
public:
    explicit ProcPerfCounterSource(
        const QString& procRoot = QStringLiteral("/proc"), const QString& sysRoot = QStringLiteral("/sys"));

    QStringList objects() override;
    std::optional<QStringList> instances(const QString& object) override;
    QStringList counters(const QString& object) override;
    CounterKind counterKind(const QString& object, const QString& counter) override;
    bool beginCollection() override;
    std::optional<Sample> sample(const CounterPath& path) override;

private:
    struct DrmClient
    {
        QString clientId;
        std::map<QString, double> engineNs;
        double localBytes = 0;
        double sharedBytes = 0;
    };
    struct CpuTimes
    {
        double busy = 0;
        double total = 0;
    };

    bool hasDrm() const;
    QList<qint64> pids() const;
    QString processName(qint64 pid) const;
    std::optional<Sample> processSample(const CounterPath& path);
    std::optional<Sample> processorSample(const CounterPath& path);
    std::optional<Sample> gpuSample(const CounterPath& path);
    const QList<DrmClient>& drmClients(qint64 pid);
    QStringList cardsWithSharedMemory() const;

    QString m_proc;
    QString m_sys;
    // Figures read once per collection.
    QHash<QString, CpuTimes> m_cpuTimes;
    QHash<qint64, QList<DrmClient>> m_drmClients;
};

} // namespace Platform
