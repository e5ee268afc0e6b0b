/*
 * Reads processor, process and GPU figures from the proc and sys trees below two root folders and
 * offers them as named counters. A path found through objects(), instances() and counters() goes
 * to sample(), which picks a reader by object. Processor times come from the snapshot that
 * beginCollection() stores in m_cpuTimes, so that call must come first. GPU clients are read when
 * first asked for and cached per pid in m_drmClients until the next collection or GPU listing.
 * Rate counters return a running total with a base in the same unit; turning two such samples into
 * a percentage is left to the caller.
 */
#include "platform/procperfcountersource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <ctime>
#include <unistd.h>

namespace Platform {

namespace {

// These names are compared with == and contains(), so objects and counters are matched by exact
// case.
const QString kProcessorInformation = QStringLiteral("Processor Information");
const QString kProcessor = QStringLiteral("Processor");
const QString kProcessV2 = QStringLiteral("Process V2");
const QString kGpuEngine = QStringLiteral("GPU Engine");
const QString kGpuProcessMemory = QStringLiteral("GPU Process Memory");
const QString kGpuAdapterMemory = QStringLiteral("GPU Adapter Memory");
const QString kProcessorTime = QStringLiteral("% Processor Time");
const QString kProcessorFrequency = QStringLiteral("Processor Frequency");
const QString kMaximumFrequency = QStringLiteral("% of Maximum Frequency");
const QString kIdProcess = QStringLiteral("ID Process");
const QString kUtilization = QStringLiteral("Utilization Percentage");
const QString kLocalUsage = QStringLiteral("Local Usage");
const QString kSharedUsage = QStringLiteral("Shared Usage");

// A file that cannot be opened reads as empty. Processes may end between listing and reading, so
// callers treat missing content as no data.
QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Serves as the base of process and GPU rates, which must keep growing; a wall clock set back
// between two samples would spoil the rate.
double monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// "123 KiB" and the like, in bytes.
double byteAmount(const QByteArray& text)
{
    const QList<QByteArray> parts = text.simplified().split(' ');
    // "123 KiB" gives 123 * 1024 = 125952. An amount without a unit is taken as bytes, and text
    // that is not a number counts as 0.
    double amount = parts.value(0).toDouble();
    const QByteArray unit = parts.value(1);
    if (unit == "KiB")
        amount *= 1024.0;
    else if (unit == "MiB")
        amount *= 1024.0 * 1024.0;
    else if (unit == "GiB")
        amount *= 1024.0 * 1024.0 * 1024.0;
    return amount;
}

// The empty result keeps a missing or unreadable file apart from a real zero.
std::optional<double> readNumber(const QString& path)
{
    bool ok = false;
    const double value = readProcFile(path).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

ProcPerfCounterSource::ProcPerfCounterSource(const QString& procRoot, const QString& sysRoot)
    : m_proc(procRoot)
    , m_sys(sysRoot)
{
}

// Looked up on each call, so the GPU objects appear or vanish with the folder and no state has to
// be refreshed.
bool ProcPerfCounterSource::hasDrm() const
{
    return QFileInfo(m_sys + QStringLiteral("/class/drm")).isDir();
}

QStringList ProcPerfCounterSource::objects()
{
    QStringList names = { kProcessorInformation, kProcessor, kProcessV2 };
    if (hasDrm())
        names << kGpuEngine << kGpuProcessMemory << kGpuAdapterMemory;
    return names;
}

QList<qint64> ProcPerfCounterSource::pids() const
{
    QList<qint64> result;
    const QStringList entries = QDir(m_proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        bool ok = false;
        // Entries such as "self" or "sys" fail the conversion, which leaves the process folders.
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0)
            result << pid;
    }
    // The directory listing is in text order, with "10" before "9"; this puts the pids in numeric
    // order.
    std::sort(result.begin(), result.end());
    return result;
}

// Prefers the file name behind the exe link, because the kernel cuts comm to 15 characters. The
// link gives nothing for kernel threads or for processes we may not inspect, and then comm is
// used.
QString ProcPerfCounterSource::processName(qint64 pid) const
{
    const QString base = m_proc + QLatin1Char('/') + QString::number(pid);
    QString target = QFile::symLinkTarget(base + QStringLiteral("/exe"));
    // The kernel appends " (deleted)" to the target once the program file has been removed or
    // replaced, as after an update.
    if (!target.isEmpty())
        return QFileInfo(target.remove(QStringLiteral(" (deleted)"))).fileName();
    return QString::fromUtf8(readProcFile(base + QStringLiteral("/comm")).trimmed());
}

std::optional<QStringList> ProcPerfCounterSource::instances(const QString& object)
{
    if (object == kProcessorInformation || object == kProcessor) {
        // Refills m_cpuTimes so that the list matches the processors of this moment. It also
        // empties the GPU cache.
        beginCollection();
        QStringList names;
        // Keys look like "0,3". Processor Information shows them whole, Processor just the part
        // after the comma, "3"; "_Total" is the same in both.
        for (auto it = m_cpuTimes.cbegin(); it != m_cpuTimes.cend(); ++it)
            names << (it.key() == QLatin1String("_Total") || object == kProcessorInformation
                    ? it.key()
                    : it.key().section(QLatin1Char(','), 1));
        names.sort();
        return names;
    }
    if (object == kProcessV2) {
        QStringList names;
        // The name ends at its first dot and the pid follows: "my.app" with pid 77 becomes
        // "my:77". The pid keeps equal names apart, and processSample() reads it back.
        for (qint64 pid : pids())
            names << processName(pid).section(QLatin1Char('.'), 0, 0) + QLatin1Char(':') + QString::number(pid);
        return names;
    }
    if (!hasDrm())
        return std::nullopt;
    if (object == kGpuAdapterMemory)
        return cardsWithSharedMemory();
    if (object != kGpuEngine && object != kGpuProcessMemory)
        return std::nullopt;
    // Dropped so that the listing shows the clients of now and not those of the last collection.
    m_drmClients.clear();
    QStringList names;
    for (qint64 pid : pids()) {
        for (const DrmClient& client : drmClients(pid)) {
            // Builds names such as "pid_42_client_7", with "_engtype_gfx" added per engine for GPU
            // Engine. gpuSample() takes them apart again, so the two formats must change together.
            const QString prefix = QStringLiteral("pid_%1_client_%2").arg(pid).arg(client.clientId);
            if (object == kGpuProcessMemory) {
                names << prefix;
                continue;
            }
            for (const auto& engine : client.engineNs)
                names << prefix + QStringLiteral("_engtype_") + engine.first;
        }
    }
    return names;
}

// The single list of what an object offers. counterKind() checks against it, so a counter absent
// here cannot be added, even if a sample function could read it.
QStringList ProcPerfCounterSource::counters(const QString& object)
{
    if (object == kProcessorInformation)
        return { kProcessorTime, kProcessorFrequency, kMaximumFrequency };
    if (object == kProcessor)
        return { kProcessorTime };
    if (object == kProcessV2)
        return { kProcessorTime, kIdProcess };
    if (object == kGpuEngine)
        return { kUtilization };
    if (object == kGpuProcessMemory)
        return { kLocalUsage, kSharedUsage };
    if (object == kGpuAdapterMemory)
        return { kSharedUsage };
    return {};
}

PerfCounterSource::CounterKind ProcPerfCounterSource::counterKind(const QString& object, const QString& counter)
{
    // The second test makes GPU counters Missing on a machine without the drm folder, although
    // counters() still names them.
    if (!counters(object).contains(counter) || !objects().contains(object))
        return CounterKind::Missing;
    // Counters whose samples carry a base must be listed here; as Instant their running total
    // would be shown as the value.
    if (counter == kProcessorTime || counter == kUtilization)
        return CounterKind::Rate;
    return CounterKind::Instant;
}

// Takes the processor snapshot that later sample() calls read. Both caches are emptied first, so a
// failed read leaves no old figures behind, and the result is false when no cpu line was found.
bool ProcPerfCounterSource::beginCollection()
{
    m_drmClients.clear();
    m_cpuTimes.clear();
    const QByteArray stat = readProcFile(m_proc + QStringLiteral("/stat"));
    for (const QByteArray& line : stat.split('\n')) {
        if (!line.startsWith("cpu"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        CpuTimes times;
        // user nice system idle iowait irq softirq steal; idle and iowait are idle time.
        for (int i = 1; i < fields.size() && i <= 8; ++i)
            times.total += fields[i].toDouble();
        // For "cpu 100 0 50 800 50 0 0 0" the total is 1000 and busy is 1000 - 800 - 50 = 150.
        // value(5) yields 0 on a line that has no iowait field.
        times.busy = times.total - fields[4].toDouble() - fields.value(5).toDouble();
        const QByteArray name = fields[0];
        // The summary line becomes "_Total" and "cpu3" becomes "0,3", the group and number form
        // that Processor Information uses.
        m_cpuTimes.insert(
            name == "cpu" ? QStringLiteral("_Total") : QStringLiteral("0,") + QString::fromLatin1(name.mid(3)), times);
    }
    return !m_cpuTimes.isEmpty();
}

std::optional<PerfCounterSource::Sample> ProcPerfCounterSource::sample(const CounterPath& path)
{
    if (path.object == kProcessV2)
        return processSample(path);
    if (path.object == kProcessorInformation || path.object == kProcessor)
        return processorSample(path);
    // Other objects end up here as well; an instance that does not have the GPU form gives no
    // sample.
    return gpuSample(path);
}

std::optional<PerfCounterSource::Sample> ProcPerfCounterSource::processSample(const CounterPath& path)
{
    bool ok = false;
    // Takes the text after the last colon, so a name may hold colons itself: "a:b:77" gives 77.
    // The name is not compared with the running process.
    const qint64 pid = path.instance.section(QLatin1Char(':'), -1).toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    if (path.counter == kIdProcess)
        return QFileInfo::exists(m_proc + QLatin1Char('/') + QString::number(pid))
            ? std::optional(Sample { double(pid) })
            : std::nullopt;
    const QByteArray stat = readProcFile(m_proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    // The command name stands in parentheses and may contain spaces and parentheses, so the search
    // is for the last one.
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    // Fields after the command name start with the state (field 3); utime and stime are 14 and 15.
    const QList<QByteArray> fields = stat.mid(end + 2).simplified().split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    static const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    // Field n sits at index n - 3, hence 11 and 12. The base is elapsed time in clock ticks, the
    // unit of the times: at 100 ticks per second, 50 ticks used in one second give 50 percent.
    // Processors are not averaged, so two fully used ones read as 200.
    return Sample { fields[11].toDouble() + fields[12].toDouble(), monotonicSeconds() * ticksPerSecond };
}

std::optional<PerfCounterSource::Sample> ProcPerfCounterSource::processorSample(const CounterPath& path)
{
    // Turns the short Processor instance "3" into the key "0,3"; "_Total" and Processor
    // Information instances are keys already.
    const QString key = path.object == kProcessor && path.instance != QLatin1String("_Total")
        ? QStringLiteral("0,") + path.instance
        : path.instance;
    if (path.counter == kProcessorTime) {
        const auto it = m_cpuTimes.constFind(key);
        if (it == m_cpuTimes.cend())
            return std::nullopt;
        return Sample { it->busy, it->total };
    }
    // Frequencies are offered for the machine as a whole, so a single processor gets no sample.
    if (key != QLatin1String("_Total"))
        return std::nullopt;
    // Averages over the processors that publish their frequencies.
    double current = 0;
    double maximum = 0;
    int count = 0;
    const QString cpus = m_sys + QStringLiteral("/devices/system/cpu");
    for (const QString& cpu : QDir(cpus).entryList({ QStringLiteral("cpu[0-9]*") }, QDir::Dirs)) {
        const auto cur = readNumber(cpus + QLatin1Char('/') + cpu + QStringLiteral("/cpufreq/scaling_cur_freq"));
        const auto max = readNumber(cpus + QLatin1Char('/') + cpu + QStringLiteral("/cpufreq/cpuinfo_max_freq"));
        // Both files are needed, so that the two sums cover the same processors.
        if (!cur || !max)
            continue;
        // These files are in kHz; dividing by 1000 gives MHz, the unit of the cpuinfo fallback
        // below.
        current += *cur / 1000.0;
        maximum += *max / 1000.0;
        ++count;
    }
    // Without cpufreq, as in many virtual machines, cpuinfo can still tell the current speed. It
    // names no maximum, so the percentage has no such fallback.
    if (count == 0 && path.counter == kProcessorFrequency) {
        static const QRegularExpression mhz(
            QStringLiteral("^cpu MHz\\s*:\\s*([0-9.]+)"), QRegularExpression::MultilineOption);
        auto it = mhz.globalMatch(QString::fromLatin1(readProcFile(m_proc + QStringLiteral("/cpuinfo"))));
        while (it.hasNext()) {
            current += it.next().captured(1).toDouble();
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    if (path.counter == kProcessorFrequency)
        return Sample { current / count };
    // The ratio of the sums: 2000 and 3000 MHz with maxima of 4000 each give 100 * 5000 / 8000 =
    // 62.5.
    return maximum > 0 ? std::optional(Sample { 100.0 * current / maximum }) : std::nullopt;
}

// Finds the GPU clients of a process through its open files. An empty result is cached too, so a
// process without GPU use is scanned once per collection. The reference points into m_drmClients
// and ends when that is cleared.
const QList<ProcPerfCounterSource::DrmClient>& ProcPerfCounterSource::drmClients(qint64 pid)
{
    auto cached = m_drmClients.find(pid);
    if (cached != m_drmClients.end())
        return *cached;
    QList<DrmClient> clients;
    const QString folder = m_proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/fdinfo");
    for (const QString& fd : QDir(folder).entryList(QDir::Files)) {
        const QByteArray info = readProcFile(folder + QLatin1Char('/') + fd);
        if (!info.contains("drm-client-id:"))
            continue;
        DrmClient client;
        for (const QByteArray& line : info.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "drm-client-id")
                client.clientId = QString::fromLatin1(value);
            else if (key.startsWith("drm-engine-") && !key.startsWith("drm-engine-capacity-"))
                client.engineNs[QString::fromLatin1(key.mid(11))] = value.split(' ').value(0).toDouble();
            else if (key == "drm-memory-vram" || key == "drm-total-vram" || key == "drm-total-local")
                client.localBytes = std::max(client.localBytes, byteAmount(value));
            else if (key == "drm-memory-gtt" || key == "drm-total-gtt" || key == "drm-total-system")
                client.sharedBytes = std::max(client.sharedBytes, byteAmount(value));
        }
        // Duplicated descriptors repeat the same client with the same totals, so the first one
        // found stands for them all.
        const bool known = std::any_of(clients.cbegin(), clients.cend(),
            [&](const DrmClient& other) { return other.clientId == client.clientId; });
        if (!known)
            clients << client;
    }
    return *m_drmClients.insert(pid, clients);
}

QStringList ProcPerfCounterSource::cardsWithSharedMemory() const
{
    QStringList cards;
    const QString drm = m_sys + QStringLiteral("/class/drm");
    for (const QString& card : QDir(drm).entryList({ QStringLiteral("card[0-9]*") }, QDir::Dirs | QDir::System)) {
        // A hyphen marks a connector such as "card0-DP-1", not a card. Cards whose driver does not
        // publish this file are left out.
        if (!card.contains(QLatin1Char('-'))
            && QFileInfo::exists(drm + QLatin1Char('/') + card + QStringLiteral("/device/mem_info_gtt_used")))
            cards << card;
    }
    return cards;
}

std::optional<PerfCounterSource::Sample> ProcPerfCounterSource::gpuSample(const CounterPath& path)
{
    if (path.object == kGpuAdapterMemory) {
        const auto used = readNumber(
            m_sys + QStringLiteral("/class/drm/") + path.instance + QStringLiteral("/device/mem_info_gtt_used"));
        return used ? std::optional(Sample { *used }) : std::nullopt;
    }
    // "pid_42_client_7_engtype_gfx" yields 42, 7 and "gfx". The engine part is optional because
    // memory instances have none, and it may contain underscores while the client id may not.
    static const QRegularExpression instance(QStringLiteral("^pid_(\\d+)_client_([^_]+)(?:_engtype_(.+))?$"));
    const auto match = instance.match(path.instance);
    if (!match.hasMatch())
        return std::nullopt;
    for (const DrmClient& client : drmClients(match.captured(1).toLongLong())) {
        if (client.clientId != match.captured(2))
            continue;
        if (path.object == kGpuProcessMemory)
            return Sample { path.counter == kLocalUsage ? client.localBytes : client.sharedBytes };
        const auto engine = client.engineNs.find(match.captured(3));
        if (engine == client.engineNs.end())
            return std::nullopt;
        // Engine times are in nanoseconds, so the base is too: 5e8 ns of work in one second gives
        // 50 percent.
        return Sample { engine->second, monotonicSeconds() * 1e9 };
    }
    return std::nullopt;
}

} // namespace Platform
