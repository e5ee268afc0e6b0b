#include "platform/processstatistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <map>
#include <unistd.h>

namespace Platform::ProcessStatistics {

namespace {

QMutex g_mutex;
QString g_procRoot;

struct PeakKey
{
    qint64 pid;
    QByteArray startTime; // tells a reused pid from the process that had it before
    bool operator<(const PeakKey& other) const
    {
        return pid != other.pid ? pid < other.pid : startTime < other.startTime;
    }
};
// The kernel keeps no peak of private memory; keep the highest one seen per process.
std::map<PeakKey, quint64> g_peakPrivate;
// Ended processes are forgotten once the table has doubled since the last look, so that a long
// run with many short-lived children neither grows without end nor reads /proc on every call.
constexpr std::size_t kPeakTableMinimum = 64;
std::size_t g_peakPruneAt = kPeakTableMinimum;

QString procPath(const QString& relative)
{
    return procRoot() + QLatin1Char('/') + relative;
}

int readFile(const QString& path, QByteArray* content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        switch (file.error()) {
        case QFileDevice::PermissionsError: return EACCES;
        default: return QFileInfo::exists(path) ? EIO : ENOENT;
        }
    }
    *content = file.readAll();
    return 0;
}

// "Key:   1234 kB" lines of meminfo and status, in bytes.
quint64 kiloBytesField(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).simplified().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}

// Fields after the command name in /proc/<pid>/stat; the first is field 3 (state).
QList<QByteArray> statFields(const QByteArray& stat)
{
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : stat.mid(end + 1).simplified().split(' ');
}

// Drops the peaks of processes that have ended or whose pid now names another process. The caller
// holds g_mutex and passes the /proc root (procRoot() would take the lock again).
void forgetEndedProcesses(const QString& root)
{
    for (auto it = g_peakPrivate.begin(); it != g_peakPrivate.end();) {
        QByteArray stat;
        const QString path = root + QLatin1Char('/') + QString::number(it->first.pid) + QStringLiteral("/stat");
        const bool running = readFile(path, &stat) == 0 && statFields(stat).value(19) == it->first.startTime;
        it = running ? std::next(it) : g_peakPrivate.erase(it);
    }
    g_peakPruneAt = std::max(kPeakTableMinimum, 2 * g_peakPrivate.size());
}

// x86-64 user address space: 47 bits less the guard page.
constexpr quint64 kUserAddressSpace = (quint64(1) << 47) - 4096;

} // namespace

int globalMemoryStatus(MemoryStatus* status)
{
    QByteArray meminfo;
    QByteArray self;
    if (const int error = readFile(procPath(QStringLiteral("meminfo")), &meminfo))
        return error;
    const quint64 total = kiloBytesField(meminfo, "MemTotal");
    if (total == 0)
        return EINVAL;
    quint64 available = kiloBytesField(meminfo, "MemAvailable");
    if (available == 0)
        available = kiloBytesField(meminfo, "MemFree");
    status->totalPhysical = total;
    status->availablePhysical = std::min(available, total);
    status->memoryLoad = quint32((total - status->availablePhysical) * 100 / total);
    status->totalPageFile = total + kiloBytesField(meminfo, "SwapTotal");
    status->availablePageFile = status->availablePhysical + kiloBytesField(meminfo, "SwapFree");
    status->totalVirtual = kUserAddressSpace;
    const qint64 own = QCoreApplication::applicationPid();
    const quint64 used = readFile(procPath(QString::number(own) + QStringLiteral("/status")), &self) == 0
        ? kiloBytesField(self, "VmSize")
        : 0;
    status->availableVirtual = used < kUserAddressSpace ? kUserAddressSpace - used : 0;
    return 0;
}

int processMemoryCounters(qint64 pid, MemoryCounters* counters)
{
    if (pid <= 0)
        return EINVAL;
    const QString base = QString::number(pid) + QLatin1Char('/');
    QByteArray stat;
    QByteArray status;
    if (const int error = readFile(procPath(base + QStringLiteral("stat")), &stat))
        return error;
    if (const int error = readFile(procPath(base + QStringLiteral("status")), &status))
        return error;
    const QList<QByteArray> fields = statFields(stat);
    if (fields.size() < 20)
        return EINVAL;
    // minflt is field 10 and majflt field 12; starttime (field 22) identifies the process.
    counters->pageFaultCount = quint32(fields[7].toULongLong() + fields[9].toULongLong());
    counters->workingSetSize = kiloBytesField(status, "VmRSS");
    counters->peakWorkingSetSize = std::max(kiloBytesField(status, "VmHWM"), counters->workingSetSize);
    counters->pagefileUsage = kiloBytesField(status, "RssAnon") + kiloBytesField(status, "VmSwap");
    const QString root = procRoot();
    QMutexLocker lock(&g_mutex);
    quint64& peak = g_peakPrivate[PeakKey { pid, fields.value(19) }];
    peak = std::max(peak, counters->pagefileUsage);
    counters->peakPagefileUsage = peak;
    if (g_peakPrivate.size() > g_peakPruneAt)
        forgetEndedProcesses(root);
    return 0;
}

std::size_t peakEntryCount()
{
    QMutexLocker lock(&g_mutex);
    return g_peakPrivate.size();
}

namespace {

// The parent named in the process's stat file, or -1 when it has ended.
qint64 parentOf(qint64 pid)
{
    QByteArray stat;
    if (readFile(procPath(QString::number(pid) + QStringLiteral("/stat")), &stat) != 0)
        return -1;
    const QList<QByteArray> fields = statFields(stat);
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

// The pids that the threads of the process list as their children, sorted and once each (a child
// whose thread ended moves to another thread's list). False where the kernel keeps no lists.
bool listedChildren(qint64 parentPid, QList<qint64>* pids)
{
    const QString tasks = procPath(QString::number(parentPid) + QStringLiteral("/task"));
    bool listed = false;
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QByteArray children;
        if (readFile(tasks + QLatin1Char('/') + tid + QStringLiteral("/children"), &children) != 0)
            continue; // the thread ended while we were looking
        listed = true;
        for (const QByteArray& pid : children.simplified().split(' ')) {
            if (const qint64 value = pid.toLongLong(); value > 0)
                pids->append(value);
        }
    }
    std::sort(pids->begin(), pids->end());
    pids->erase(std::unique(pids->begin(), pids->end()), pids->end());
    return listed;
}

// Every process of the machine, in ascending pid order.
int allProcesses(QList<qint64>* pids)
{
    const QDir proc(procRoot());
    if (!proc.exists())
        return ENOENT;
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            pids->append(pid);
    }
    if (pids->isEmpty())
        return ESRCH;
    std::sort(pids->begin(), pids->end());
    return 0;
}

} // namespace

int processSnapshot(qint64 parentPid, std::vector<ProcessEntry>* entries)
{
    entries->clear();
    // A process's own lists cost a read per thread; the whole machine, one per process.
    QList<qint64> pids;
    if (!listedChildren(parentPid, &pids)) {
        if (const int error = allProcesses(&pids))
            return error;
    }
    for (qint64 pid : std::as_const(pids)) {
        // The stat file confirms the parent: a listed child may have ended, and its pid been reused.
        if (parentOf(pid) == parentPid)
            entries->push_back(ProcessEntry { pid, parentPid });
    }
    return 0;
}

int processImageName(qint64 pid, QString* name)
{
    const QString link = procPath(QString::number(pid) + QStringLiteral("/exe"));
    QString target = QFile::symLinkTarget(link);
    if (target.isEmpty())
        return QFileInfo::exists(procPath(QString::number(pid))) ? EACCES : ESRCH;
    *name = QFileInfo(target.remove(QStringLiteral(" (deleted)"))).fileName();
    return 0;
}

quint32 logicalProcessorCount()
{
    QByteArray stat;
    quint32 count = 0;
    if (readFile(procPath(QStringLiteral("stat")), &stat) == 0) {
        for (const QByteArray& line : stat.split('\n')) {
            if (line.startsWith("cpu") && line.size() > 3 && line[3] >= '0' && line[3] <= '9')
                ++count;
        }
    }
    if (count == 0)
        count = quint32(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    return count;
}

void setProcRoot(const QString& root)
{
    QMutexLocker lock(&g_mutex);
    g_procRoot = root;
}

QString procRoot()
{
    QMutexLocker lock(&g_mutex);
    return g_procRoot.isEmpty() ? QStringLiteral("/proc") : g_procRoot;
}

} // namespace Platform::ProcessStatistics
