/*
 * Samples figures about the machine and its processes on a timer and records them, together with
 * application events, in a database. The timer runs on the Collector's thread, but the database
 * lives on a worker thread, and calls posted with the database as context run there one after
 * another, so they need no locks. The constructor waits for the database to open and then posts
 * the creation of the correlation row, whose id is stored with the events. Each tick runs the
 * collecting methods inside one write batch, and the destructor closes the database on the worker
 * before ending the thread.
 */
#include "telemetry/collector.h"

#include "core/environment.h"
#include "platform/threadpriority.h"
#include "telemetry/database.h"
#include "telemetry/systeminfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTelemetryCollector, "TelemetryCollector")

namespace Telemetry {

namespace {

qint64 ownPid()
{
    return QCoreApplication::applicationPid();
}

// Fractions are dropped, never rounded.
qint64 stored(double value)
{
    // The conversion cuts toward zero: 12.9 becomes 12 and -12.9 becomes -12.
    return qint64(value);
}

// Counts from the first call, not from any time of day, so only differences between two readings
// mean something. The initializer of a local static runs once even if threads arrive together.
qint64 steadyMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

Collector::Collector(const QString& dataFolder, bool collect, QObject* parent)
    : Collector(dataFolder, collect, Timing {}, parent)
{
}

Collector::Collector(const QString& dataFolder, bool collect, Timing timing, QObject* parent)
    : QObject(parent)
    , m_worker(new QThread(this))
    , m_collectionTimer(new QTimer(this))
    , m_dataFolder(dataFolder)
    , m_timing(std::move(timing))
{
    m_worker->setObjectName(QStringLiteral("TelemetryCollectorWorker"));
    m_worker->start(QThread::LowPriority);
    // A database connection cannot change threads, so the database is opened (tables, retention)
    // on the worker, and construction waits for it: nothing can be written before retention ran.
    QObject context;
    // The database does not exist yet, so this temporary object gives the call a target that lives
    // on the worker.
    context.moveToThread(m_worker);
    QThread* const origin = QThread::currentThread();
    QMetaObject::invokeMethod(
        &context,
        [this, &context, origin] {
            Platform::lowerCurrentThreadPriority();
            // Created on the worker and therefore owned by that thread, which is what makes later
            // calls that name the database as their context run there.
            m_database = new Database(m_dataFolder, 0);
            watchRetention();
            // Only the thread an object lives in may move it away, so the worker hands the context
            // back before this thread destroys it at the end of the constructor.
            context.moveToThread(origin);
        },
        Qt::BlockingQueuedConnection);
    if (collect) {
        // The timer can fire only once this thread returns to its event loop, so the correlation
        // setup posted next is ahead of the first collection in the worker's queue. With
        // collection off neither is set up, while the database is open all the same.
        setupCollectionTimer();
        QMetaObject::invokeMethod(
            m_database, [this] { setupDatabase(); }, Qt::AutoConnection);
    }
}

Collector::~Collector()
{
    // Everything posted before runs first; the connection is closed and released where it lives.
    // The kept counter queries are closed here too, while the counter registry still exists:
    // left to static destruction, they would be closed after it.
    QMetaObject::invokeMethod(
        m_database,
        [this] {
            SystemInfo::resetKeptState();
            m_database->close();
            delete m_database;
            m_database = nullptr;
        },
        Qt::BlockingQueuedConnection);
    // The blocking call above needs the worker's event loop, so the loop may end only now. The
    // wait matters because destroying a QThread that is still running aborts the program.
    m_worker->quit();
    m_worker->wait();
}

// Has to be called on the Collector's own thread: a timer can be stopped only from the thread it
// lives in, and the blocking call would deadlock if made from the worker.
void Collector::stopCollecting()
{
    m_collectionTimer->stop();
    // The empty call is a barrier. The worker takes posted calls in order, so once this one has
    // run, the collections posted before it are finished.
    QMetaObject::invokeMethod(m_database, [] {}, Qt::BlockingQueuedConnection);
}

QString Collector::databasePath() const
{
    return m_dataFolder;
}

// A clock supplied in the timing replaces the steady one. Its starting point does not matter here,
// since the readings are only subtracted from each other.
qint64 Collector::now() const
{
    return m_timing.clock ? m_timing.clock() : steadyMilliseconds();
}

void Collector::setupCollectionTimer()
{
    connect(m_collectionTimer, &QTimer::timeout, this, &Collector::onCollectionTimerTimeout);
    // The first tick comes after one full interval, not at once.
    m_collectionTimer->start(m_timing.interval);
    qCDebug(lcTelemetryCollector).nospace() << "setupCollectionTimer"
                                            << ": collectionInterval=" << qint64(m_timing.interval.count()) << "ms";
}

// Runs on the worker, like the code here that reads m_correlationRowId, so the id needs no lock.
void Collector::setupDatabase()
{
    const auto [ok, rowId] = m_database->addCorrelation(correlationId());
    if (!ok) {
        qCCritical(lcTelemetryCollector).nospace() << "setupDatabase"
                                                   << ": failed to add correlation to the database";
        return;
    }
    m_correlationRowId = rowId;
    qCDebug(lcTelemetryCollector).nospace() << "setupDatabase"
                                            << ": correlation added, rowId=" << rowId;
}

// A retention that could not tell whether some runs' consoles still run kept them: it is tried again
// while this console runs, until it can tell, so that the file keeps to its number of runs.
void Collector::watchRetention()
{
    if (!m_database->retentionPending())
        return;
    // As a child of the database, made on the worker, the timer fires on that thread and is
    // deleted with the database.
    auto* retry = new QTimer(m_database);
    connect(retry, &QTimer::timeout, m_database, [this, retry] {
        // True means that the answer is still open and the timer goes on. Once it is false the
        // timer is removed with deleteLater, because this code runs inside the timer's own signal.
        if (!m_database->retryRetention())
            retry->deleteLater();
    });
    retry->start(m_timing.retentionRetry);
}

// The tick only posts the work. If a collection outlasts the interval, the next one waits in the
// worker's queue, so two never overlap.
void Collector::onCollectionTimerTimeout()
{
    QMetaObject::invokeMethod(
        m_database, [this] { collectData(); }, Qt::AutoConnection);
}

// One collection run on the worker: calls each method in the table, times it and keeps its outcome
// for the log. The list is rebuilt for each run, because the first run has one more entry.
void Collector::collectData()
{
    const qint64 started = now();
    std::vector<MethodEntry> methods = {
        { "collectGlobalMemoryData", &Collector::collectGlobalMemoryData },
        { "collectMainProcessMemoryData", &Collector::collectMainProcessMemoryData },
        { "collectChildProcessMemoryData", &Collector::collectChildProcessMemoryData },
        { "collectGlobalCpuData", &Collector::collectGlobalCpuData },
        { "collectMainProcessCpuData", &Collector::collectMainProcessCpuData },
        { "collectGlobalGpuData", &Collector::collectGlobalGpuData },
        { "collectMainProcessGpuData", &Collector::collectMainProcessGpuData },
    };
    // The flag drops before the method is called, so the processor count is attempted once per
    // Collector, whatever the outcome.
    if (m_firstRun) {
        methods.push_back({ "collectProcessorCount", &Collector::collectProcessorCount });
        m_firstRun = false;
    }
    m_results.clear();
    m_resultsLogged = false;
    bool allSucceeded = true;
    // The methods share one list of the machine's processes and one commit.
    SystemInfo::beginRun();
    m_database->beginWrites();
    for (const MethodEntry& entry : methods) {
        const qint64 methodStarted = now();
        // The call stands apart from the && below, so a failed method does not keep the later ones
        // from running.
        const bool succeeded = (this->*entry.method)();
        m_results.push_back(Result { entry.name, succeeded, now() - methodStarted });
        allSucceeded = allSucceeded && succeeded;
    }
    // Commits even after a failure, so the figures of the methods that succeeded are kept.
    m_database->commitWrites();
    SystemInfo::endRun();
    if (!allSucceeded) {
        qCWarning(lcTelemetryCollector).nospace() << "collectData"
                                                  << ": one or more collector methods failed";
        logCollectorResults();
    }
    // The time includes the commit and any logging above. With an interval of 1000 ms, a run from
    // 5000 to 6200 took 1200 and is reported; one of exactly 1000 is not.
    if (now() - started > qint64(m_timing.interval.count())) {
        qCWarning(lcTelemetryCollector).nospace() << "collectData"
                                                  << ": collection took more time than the specified interval";
        // A run that both failed and overran prints its results once.
        if (!m_resultsLogged)
            logCollectorResults();
    }
}

void Collector::logCollectorResults()
{
    for (const Result& result : m_results) {
        qCWarning(lcTelemetryCollector).nospace()
            << "onCollectionTimerTimeout"
            << ": "
            << "name=" << result.name << ", succeeded=" << (result.succeeded ? "true" : "false")
            << ", executionTimeMs=" << result.executionTimeMs;
    }
    m_resultsLogged = true;
}

void Collector::logSystemInfoError(const char* method, const SystemInfo::Error& error)
{
    qCWarning(lcTelemetryCollector).nospace()
        << method << ": errorCode=" << error.errorCode << ", message=" << QString::fromStdString(error.message);
}

// Stores one figure under the current correlation, without metadata. The result is the database's
// own report of success, which the callers fold into theirs.
bool Collector::addMetric(EventType type, qint64 value, qint64 pid, std::optional<ProcessType> processType)
{
    return m_database->addEvent(m_correlationRowId, type, value, pid, processType, {});
}

bool Collector::collectGlobalMemoryData()
{
    // The collecting methods share this shape. BOOST_LEAF_AUTO leaves the lambda when a reading
    // fails, and the handlers then supply the result: the first logs a SystemInfo error, and the
    // last, which try_handle_all requires, takes whatever else was reported and returns false
    // without logging.
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            BOOST_LEAF_AUTO(info, SystemInfo::globalMemoryInfo());
            // Machine-wide figures belong to no single process, so they are filed under this
            // process's id with no process type.
            const qint64 pid = ownPid();
            bool ok = addMetric(EventType::GlobalMemoryLoadPct, info.memoryLoadPct, pid, std::nullopt);
            // The &= does not short-circuit: the remaining figures are still written after one
            // fails, and the method then returns false.
            ok &= addMetric(
                EventType::GlobalPhysicalMemoryTotalBytes, qint64(info.physicalTotalBytes), pid, std::nullopt);
            ok &= addMetric(
                EventType::GlobalPhysicalMemoryAvailableBytes, qint64(info.physicalAvailableBytes), pid, std::nullopt);
            ok &= addMetric(EventType::GlobalPageFileTotalBytes, qint64(info.pageFileTotalBytes), pid, std::nullopt);
            ok &= addMetric(
                EventType::GlobalPageFileAvailableBytes, qint64(info.pageFileAvailableBytes), pid, std::nullopt);
            ok &= addMetric(
                EventType::GlobalVirtualMemoryTotalBytes, qint64(info.virtualTotalBytes), pid, std::nullopt);
            ok &= addMetric(
                EventType::GlobalVirtualMemoryAvailableBytes, qint64(info.virtualAvailableBytes), pid, std::nullopt);
            return ok;
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectGlobalMemoryData", error);
            return false;
        },
        [] { return false; });
}

namespace {

// Writes the same five figures for the main process and for web engine children, so that their
// rows differ only in pid and type.
bool addProcessMemory(
    Database& database, qint64 correlation, const SystemInfo::ProcessMemoryInfo& info, qint64 pid, ProcessType type)
{
    bool ok = database.addEvent(correlation, EventType::ProcessPageFaultCount, info.pageFaultCount, pid, type, {});
    ok &= database.addEvent(
        correlation, EventType::ProcessWorkingSetBytes, qint64(info.workingSetBytes), pid, type, {});
    ok &= database.addEvent(
        correlation, EventType::ProcessPeakWorkingSetBytes, qint64(info.peakWorkingSetBytes), pid, type, {});
    ok &= database.addEvent(correlation, EventType::ProcessPageFileBytes, qint64(info.pageFileBytes), pid, type, {});
    ok &= database.addEvent(
        correlation, EventType::ProcessPeakPageFileBytes, qint64(info.peakPageFileBytes), pid, type, {});
    return ok;
}

} // namespace

bool Collector::collectMainProcessMemoryData()
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            const qint64 pid = ownPid();
            BOOST_LEAF_AUTO(info, SystemInfo::processMemoryInfo(std::uint32_t(pid)));
            return addProcessMemory(*m_database, m_correlationRowId, info, pid, ProcessType::Main);
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectMainProcessMemoryData", error);
            return false;
        },
        [] { return false; });
}

bool Collector::collectChildProcessMemoryData()
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            BOOST_LEAF_AUTO(children, SystemInfo::childProcesses());
            bool ok = true;
            for (const SystemInfo::ChildProcess& child : children) {
                // Other children are passed over. The name is lowered first, so
                // "QtWebEngineProcess.exe" matches as well.
                if (!child.name.toLower().contains(QLatin1String("qtwebengineprocess")))
                    continue;
                // A failed reading ends the method; what was written for earlier children stays.
                BOOST_LEAF_AUTO(info, SystemInfo::processMemoryInfo(std::uint32_t(child.pid)));
                // Filed under the child's pid, not our own, which keeps several web engine
                // processes apart.
                ok &= addProcessMemory(*m_database, m_correlationRowId, info, child.pid, ProcessType::WebEngine);
            }
            return ok;
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectChildProcessMemoryData", error);
            return false;
        },
        [] { return false; });
}

bool Collector::collectGlobalCpuData()
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            BOOST_LEAF_AUTO(info, SystemInfo::globalCpuInfo());
            const qint64 pid = ownPid();
            bool ok = addMetric(EventType::GlobalCpuTimeTotal, stored(info.cpuTimeTotal), pid, std::nullopt);
            ok &= addMetric(EventType::GlobalCpuTimeIdle, stored(info.cpuTimeIdle), pid, std::nullopt);
            ok &= addMetric(EventType::GlobalCpuProcessorFrequency, info.processorFrequency, pid, std::nullopt);
            ok &= addMetric(
                EventType::GlobalCpuPercentageOfMaximumFrequency, info.percentageOfMaximumFrequency, pid, std::nullopt);
            return ok;
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectGlobalCpuData", error);
            return false;
        },
        [] { return false; });
}

bool Collector::collectMainProcessCpuData()
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            BOOST_LEAF_AUTO(entries, SystemInfo::processCpuInfo());
            const qint64 own = ownPid();
            bool ok = true;
            for (const SystemInfo::ProcessCpuInfo& entry : entries) {
                // Has to come before the classification below, which would count the crash handler
                // as a web engine process.
                if (entry.name.contains(QLatin1String("crash-handler"), Qt::CaseInsensitive))
                    continue;
                // One row per reported process. Its pid alone decides the type: our own is Main,
                // and any other is WebEngine.
                ok &= addMetric(EventType::ProcessCpuTime, stored(entry.cpuTime), entry.pid,
                    entry.pid == own ? ProcessType::Main : ProcessType::WebEngine);
            }
            return ok;
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectMainProcessCpuData", error);
            return false;
        },
        [] { return false; });
}

bool Collector::collectGlobalGpuData()
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            BOOST_LEAF_AUTO(info, SystemInfo::globalGpuInfo());
            const qint64 pid = ownPid();
            bool ok = addMetric(EventType::GlobalGpuTime, stored(info.gpuTime), pid, std::nullopt);
            ok &= addMetric(EventType::GlobalGpuMemoryBytes, info.gpuMemoryBytes, pid, std::nullopt);
            return ok;
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectGlobalGpuData", error);
            return false;
        },
        [] { return false; });
}

bool Collector::collectMainProcessGpuData()
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            BOOST_LEAF_AUTO(info, SystemInfo::processGpuInfo());
            // These rows carry our pid but no process type, unlike the memory and CPU rows of
            // processes.
            const qint64 pid = ownPid();
            bool ok = addMetric(EventType::ProcessGpuTime, stored(info.gpuTime), pid, std::nullopt);
            ok &= addMetric(EventType::ProcessGpuMemoryBytes, info.localUsageBytes, pid, std::nullopt);
            ok &= addMetric(EventType::ProcessGpuVramBytes, info.sharedUsageBytes, pid, std::nullopt);
            return ok;
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectMainProcessGpuData", error);
            return false;
        },
        [] { return false; });
}

// Called through the method table in the first run only, and so part of that run's commit.
bool Collector::collectProcessorCount()
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<bool> {
            BOOST_LEAF_AUTO(count, SystemInfo::logicalProcessorCount());
            return addMetric(EventType::LogicalProcessorCount, count, ownPid(), std::nullopt);
        },
        [this](const SystemInfo::Error& error) {
            logSystemInfoError("collectProcessorCount", error);
            return false;
        },
        [] { return false; });
}

// Returns at once; the write happens later on the worker. The metadata is copied because the
// caller's map may be gone by then. The row id is read when the call runs, after the setup posted
// by the constructor.
void Collector::track(ApplicationEventType type, const Metadata& metadata)
{
    QMetaObject::invokeMethod(
        m_database,
        [this, type, copy = metadata] {
            // The event and its metadata in one commit.
            const bool batched = !copy.empty() && m_database->beginWrites();
            if (!m_database->addEvent(
                    m_correlationRowId, EventType::ApplicationEvent, qint64(type), ownPid(), ProcessType::Main, copy))
                qCWarning(lcTelemetryCollector).nospace() << "track: failed to add event";
            // Commits only a batch that this call opened. An event without metadata opens none and
            // is written on its own.
            if (batched)
                m_database->commitWrites();
        },
        Qt::QueuedConnection);
}

// From another thread this only posts the export and returns before the file exists; called on the
// worker, it runs the export directly. The path and the completion are captured by value, so they
// outlive the caller.
void Collector::exportTelemetryData(const QString& path, std::function<void()> completion)
{
    QMetaObject::invokeMethod(
        m_database, [this, path, completion = std::move(completion)] { exportOnWorker(path, completion); },
        Qt::AutoConnection);
}

// The completion runs only after the whole file has been written, and it runs on the worker
// thread, so code that touches widgets must pass the call on to the GUI thread.
void Collector::exportOnWorker(const QString& path, const std::function<void()>& completion)
{
    const auto [ok, bytes] = m_database->makeSnapshot();
    if (!ok) {
        qCCritical(lcTelemetryCollector).nospace() << "exportTelemetryData"
                                                   << ": failed, database snapshot couldn't be created";
        return;
    }
    qCInfo(lcTelemetryCollector).nospace() << "exportTelemetryData"
                                           << ": exporting, path=" << path;
    QFile file(path);
    // Opened only once the snapshot is in memory, so a failed snapshot leaves an existing file at
    // this path untouched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCCritical(lcTelemetryCollector).nospace() << "exportTelemetryData"
                                                   << ": failed, database file couldn't be created";
        return;
    }
    // QFile buffers its output, so a full count from write does not yet mean that the data was
    // handed over; the flush brings out errors such as a full disk.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCCritical(lcTelemetryCollector).nospace() << "exportTelemetryData"
                                                   << ": failed, database file write was unsuccessful";
        return;
    }
    qCInfo(lcTelemetryCollector).nospace() << "exportTelemetryData"
                                           << ": finished";
    // Callers may pass no completion; calling an empty std::function would throw.
    if (completion)
        completion();
}

} // namespace Telemetry
