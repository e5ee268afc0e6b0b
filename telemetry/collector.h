#pragma once

#include "telemetry/eventtracker.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class QTimer;

namespace Telemetry {

class Database;

namespace SystemInfo {
struct Error;
}

// The console's telemetry service. Owns a low-priority worker thread on which the read-write
// telemetry database lives and every reading and write runs, in posting order. While collecting,
// it samples the machine, the console and its web-engine children at every collection interval and
// stores each figure as an event; it also stores the application events given to track().
class Collector : public QObject, public EventTracker
{
    Q_OBJECT

public:
    struct Timing
    {
        std::chrono::milliseconds interval { 5000 };
        // Monotonic milliseconds for timing the runs; empty for the steady clock.
        std::function<qint64()> clock;
        // How often a retention that had to keep runs it could not judge is tried again.
        std::chrono::milliseconds retentionRetry { 60000 };
    };

    Collector(const QString& dataFolder, bool collect, QObject* parent = nullptr);
    Collector(const QString& dataFolder, bool collect, Timing timing, QObject* parent = nullptr);
    // Blocks until everything posted to the worker before it has run, then closes the database.
    // Never call it on the worker thread.
    ~Collector() override;

    void track(ApplicationEventType type, const Metadata& metadata) override;
    // Writes a compressed snapshot of the database to path. The completion function runs on the
    // worker thread, and only when the file was written completely: callers that touch widgets
    // must hand over to the GUI thread themselves.
    // Ends collection when the application has finished: no new round starts, and a round or an
    // export under way on the worker finishes before this returns.
    void stopCollecting();
    void exportTelemetryData(const QString& path, std::function<void()> completion);
    // The folder of the database file.
    QString databasePath() const;

private:
    using Method = bool (Collector::*)();
    struct MethodEntry
    {
        const char* name;
        Method method;
    };
    struct Result
    {
        const char* name;
        bool succeeded;
        qint64 executionTimeMs;
    };

    void setupCollectionTimer();
    void setupDatabase();
    void watchRetention();
    void onCollectionTimerTimeout();
    void collectData();
    bool collectGlobalMemoryData();
    bool collectMainProcessMemoryData();
    bool collectChildProcessMemoryData();
    bool collectGlobalCpuData();
    bool collectMainProcessCpuData();
    bool collectGlobalGpuData();
    bool collectMainProcessGpuData();
    bool collectProcessorCount();
    void logCollectorResults();
    void logSystemInfoError(const char* method, const SystemInfo::Error& error);
    void exportOnWorker(const QString& path, const std::function<void()>& completion);
    bool addMetric(EventType type, qint64 value, qint64 pid, std::optional<ProcessType> processType);
    qint64 now() const;

    QThread* m_worker;
    QTimer* m_collectionTimer;
    QString m_dataFolder;
    Database* m_database = nullptr;
    qint64 m_correlationRowId = 0;
    bool m_firstRun = true;
    Timing m_timing;
    std::vector<Result> m_results;
    bool m_resultsLogged = false;
};

} // namespace Telemetry
