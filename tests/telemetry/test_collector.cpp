/*
 * Runs the telemetry Collector against a made-up machine and checks what it writes to its SQLite
 * database and to the log. Before each test init() makes a new data folder, a fake /proc tree and
 * a scripted counter source, and installs the last two as process-wide state that cleanup() takes
 * out again. The collector works on a thread of its own, so tests poll the database or the log
 * until enough rounds are in. Where the outcome of a finished collector matters, it lives in an
 * inner scope whose end destroys it before the checks. Short intervals and replaced clocks keep
 * the waits brief and the measured times predictable.
 */
#include "telemetry/collector.h"

#include "core/environment.h"
#include "fakeproc.h"
#include "platform/processstatistics.h"
#include "platform/scriptedperfcountersource.h"
#include "telemetry/database.h"
#include "telemetry/systeminfo.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>

#include <atomic>

#include <sys/resource.h>
#include <unistd.h>

using namespace Telemetry;
using Kind = Platform::PerfCounterSource::CounterKind;
using namespace std::chrono_literals;

class TestCollector : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<FakeProc> m_proc;
    std::shared_ptr<Platform::ScriptedPerfCounterSource> m_source;
    // The collector runs inside the test process, so the fake tree needs an entry under the real
    // process id. The made-up children take the ids just above it.
    const qint64 m_own = QCoreApplication::applicationPid();

    QString processPath(const QString& name, qint64 pid) const
    {
        // Only %1 and %2 are replaced; the percent sign before Processor is followed by a space
        // and stays. Name helper with pid 7 gives \Process V2(helper:7)\% Processor Time.
        return QStringLiteral("\\Process V2(%1:%2)\\% Processor Time").arg(name).arg(pid);
    }

    // Makes the child known in both places the collector reads: the fake /proc tree, under this
    // process, and the counter source. The counter instance is named by the file name up to its
    // first dot, so qtwebengineprocess.bin becomes qtwebengineprocess.
    void addChild(qint64 pid, const QString& exe)
    {
        m_proc->addProcess(pid, m_own, exe);
        const QString name = QFileInfo(exe).baseName();
        m_source->setSample(processPath(name, pid), 0, 0);
    }

    // Opens a Database of its own at each call, apart from the collector's, so that a test can
    // poll it while the collector is still writing. Events stored without a run are not among the
    // result; eventsWithoutRun() counts those.
    std::vector<Database::EventDto> storedEvents()
    {
        Database reader(m_data->path(), 1);
        return reader.getEventsByCorrelationId(correlationId());
    }

    // Events written with correlation row id 0, read over a raw connection.
    qint64 eventsWithoutRun()
    {
        // Stays -1 when the query fails, so that a failure cannot pass for a count of zero.
        qint64 count = -1;
        {
            // The block ends the query and the connection object before removeDatabase(), which Qt
            // requires: a connection still in use there gives a warning and leaves its queries
            // broken.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(m_data->path() + QStringLiteral("/telemetry.db"));
            raw.open();
            QSqlQuery query(raw);
            if (query.exec(QStringLiteral("SELECT count(*) FROM events WHERE correlation_id = 0")) && query.next())
                count = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return count;
    }

    // Counts the runs of all consoles in the file, not just this process's own, and gives -1 when
    // the query fails.
    qint64 runCount()
    {
        qint64 count = -1;
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(m_data->path() + QStringLiteral("/telemetry.db"));
            raw.open();
            QSqlQuery query(raw);
            if (query.exec(QStringLiteral("SELECT count(*) FROM correlations")) && query.next())
                count = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return count;
    }

    static int countOf(const std::vector<Database::EventDto>& events, EventType type)
    {
        return int(std::count_if(events.begin(), events.end(), [type](const auto& e) { return e.eventType == type; }));
    }

    // Runs split where a run begins: at each GlobalMemoryLoadPct event.
    static QList<std::vector<Database::EventDto>> runs(const std::vector<Database::EventDto>& events)
    {
        QList<std::vector<Database::EventDto>> result;
        for (const auto& event : events) {
            // Events M A B M C, with M the memory load, give two runs of three and two events. The
            // check for an empty result gives events before the first M a run of their own;
            // without it last() would be called on an empty list.
            if (event.eventType == EventType::GlobalMemoryLoadPct || result.isEmpty())
                result.append(std::vector<Database::EventDto>());
            result.last().push_back(event);
        }
        return result;
    }

private slots:
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        m_proc = std::make_unique<FakeProc>();
        m_proc->writeMemInfo(8000000, 2000000, 0, 0);
        // The first line is the total, the two numbered ones are the processors: the count of 2
        // that runsWriteTheirEventsAtEachInterval expects.
        m_proc->write(QStringLiteral("stat"), "cpu 1 1 1 1\ncpu0 1 1 1 1\ncpu1 1 1 1 1\n");
        m_proc->addProcess(m_own, 1, QStringLiteral("/opt/halvard/test_collector"));
        Platform::ProcessStatistics::setProcRoot(m_proc->root());
        m_source = std::make_shared<Platform::ScriptedPerfCounterSource>();
        m_source->addObject(QStringLiteral("Processor Information"), { QStringLiteral("_Total") },
            { { QStringLiteral("% Processor Time"), Kind::Instant },
                { QStringLiteral("Processor Frequency"), Kind::Instant },
                { QStringLiteral("% of Maximum Frequency"), Kind::Instant } });
        // Picked for the rounding: the stored total is 37 and the idle share 62, from 100 - 37.9 =
        // 62.1. An idle share worked out from the already truncated 37 would be 63.
        m_source->setSample(QStringLiteral("\\Processor Information(_Total)\\% Processor Time"), 37.94);
        m_source->addObject(QStringLiteral("Process V2"), {}, { { QStringLiteral("% Processor Time"), Kind::Rate } });
        // Same name and process id as in the executable link written for this process above.
        m_source->setSample(processPath(QStringLiteral("test_collector"), m_own), 0, 0);
        m_source->setRateSteps(5, 100);
        Platform::PerfCounters::setSource(m_source);
        // SystemInfo keeps queries between readings beyond the life of a test object; dropping
        // them makes the first round of each test a true first round on the new source.
        SystemInfo::resetKeptState();
    }

    void cleanup()
    {
        // Comes first, so that the kept queries are given up while the source they were opened on
        // is still installed.
        SystemInfo::resetKeptState();
        Platform::PerfCounters::setSource(nullptr);
        Platform::ProcessStatistics::setProcRoot(QString());
    }

    // Another program holds the run lock file when the console starts: the start keeps the runs it
    // cannot judge, and the collector tries again while the console runs, so that once the program
    // lets go the file is back to its number of runs without another start.
    void retentionIsTriedAgainWhileTheConsoleRuns()
    {
        {
            // Twelve runs are two more than the ten that remain at the end. The number is padded
            // to twelve digits, so the third guid ends in 000000000003. The block closes the
            // database before the other program starts.
            Database db(m_data->path(), 0);
            for (int i = 1; i <= 12; ++i)
                QVERIFY(db.addCorrelation(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')))
                            .first);
        }
        QProcess holder;
        // The child looks at a mode only when it gets three arguments, so "x" fills the place of
        // the guid, which the lock mode does not use.
        holder.start(
            QStringLiteral(TELEMETRY_KILL_CHILD), { m_data->path(), QStringLiteral("x"), QStringLiteral("lock") });
        QVERIFY(holder.waitForReadyRead(TestSupport::scaledTimeout(60000)));
        // The child prints this word after it has the lock. A collector started earlier could find
        // the file free and remove the runs at once.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        TestSupport::LogCapture log;
        // Collection is off and its interval an hour, which leaves the 20 ms of the last field to
        // bring about the new attempt.
        Collector collector(m_data->path(), false, Collector::Timing { 1h, {}, 20ms });
        // No waiting here: the first attempt has to be over when the constructor returns.
        QVERIFY(log.contains(QStringLiteral("older runs kept")));
        QCOMPARE(runCount(), 12);
        // The child waits for the end of its standard input and then exits, and a process-owned
        // lock goes with its process.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(TestSupport::scaledTimeout(60000)));
        QTRY_COMPARE_WITH_TIMEOUT(runCount(), 10, TestSupport::scaledTimeout(60000));
    }

    void workerThreadAndTimer()
    {
        TestSupport::LogCapture log;
        Collector collector(m_data->path(), true, Collector::Timing { 10s, {} });
        // Found as a child object of the collector, so the thread has to keep the collector as its
        // parent.
        auto* worker = collector.findChild<QThread*>();
        QVERIFY(worker);
        QCOMPARE(worker->objectName(), QStringLiteral("TelemetryCollectorWorker"));
        QCOMPARE(worker->priority(), QThread::LowPriority);
        QVERIFY(worker->isRunning());
        // Low priority that the scheduler honours: the worker's own nice value is raised.
        QObject probe;
        // An object without a parent that carries the lambda into the worker. An object can only
        // be moved away by the thread it lives in, so the lambda itself moves it back, and it is
        // then destroyed in the thread that made it.
        probe.moveToThread(worker);
        int workerNice = 0;
        QThread* const main = QThread::currentThread();
        // The blocking call keeps the captured locals alive and has workerNice written before it
        // is read. It needs the probe to live in another thread: with both ends in the same one it
        // would deadlock.
        QMetaObject::invokeMethod(
            &probe,
            [&] {
                // On Linux the nice value belongs to the thread, and PRIO_PROCESS with a thread id
                // reads just that one.
                workerNice = getpriority(PRIO_PROCESS, id_t(gettid()));
                probe.moveToThread(main);
            },
            Qt::BlockingQueuedConnection);
        // 19 is the highest nice value there is, so a test run started at 19 leaves the worker no
        // room to be higher.
        QVERIFY(workerNice > getpriority(PRIO_PROCESS, id_t(gettid())) || workerNice == 19);
        QCOMPARE(collector.databasePath(), m_data->path());
        QVERIFY(log.contains(QStringLiteral("setupCollectionTimer: collectionInterval=10000ms")));
        // The data folder is new, so the run gets the first row id.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("setupDatabase: correlation added, rowId=1")),
            TestSupport::scaledTimeout(5000));
        QVERIFY(QFile::exists(m_data->path() + QStringLiteral("/telemetry.db")));
    }

    // The counter queries kept between readings are closed when the collector ends, not at exit.
    void shutDownClosesTheKeptQueries()
    {
        {
            Collector collector(m_data->path(), true, Collector::Timing { 20ms, [] { return qint64(0); } });
            // The per-process query is still being built in the first round, so a second one is
            // awaited before looking for kept queries.
            QTRY_VERIFY_WITH_TIMEOUT(runs(storedEvents()).size() >= 2, TestSupport::scaledTimeout(10000));
            QVERIFY(SystemInfo::holdsQueries());
        }
        QVERIFY(!SystemInfo::holdsQueries());
    }

    // Once the application has finished, a round under way ends before the call returns and no
    // round starts after it, while the collector itself lives on.
    void stopCollectingEndsTheRounds()
    {
        Collector collector(m_data->path(), true, Collector::Timing { 5ms, [] { return qint64(0); } });
        QTRY_VERIFY_WITH_TIMEOUT(runs(storedEvents()).size() >= 1, TestSupport::scaledTimeout(10000));
        collector.stopCollecting();
        // Counted after the call has returned, so a round that ended late would show as a
        // difference. The 200 ms that follow are 40 intervals of 5 ms.
        const auto stopped = storedEvents().size();
        QTest::qWait(200);
        QCOMPARE(storedEvents().size(), stopped);
    }

    void runsWriteTheirEventsAtEachInterval()
    {
        // Four cases: the web engine in two spellings, one with a suffix, then the crash handler
        // and some other program. The first two get five memory events each, the crash handler
        // none and no processor time, the helper a processor time alone.
        addChild(m_own + 1, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        addChild(m_own + 2, QStringLiteral("/usr/lib/qtwebengineprocess.bin"));
        addChild(m_own + 3, QStringLiteral("/opt/halvard/crash-handler"));
        addChild(m_own + 4, QStringLiteral("/usr/bin/helper"));
        TestSupport::LogCapture log;
        {
            // A stopped clock: a busy test machine must not make the runs look slow.
            Collector collector(m_data->path(), true, Collector::Timing { 20ms, [] { return qint64(0); } });
            // The third run can only begin after the second has ended, so split[1] is complete
            // when it is examined.
            QTRY_VERIFY_WITH_TIMEOUT(runs(storedEvents()).size() >= 3, TestSupport::scaledTimeout(10000));
        }
        const auto events = storedEvents();
        const auto split = runs(events);
        // The first run: 21 + 5 per web-engine child + 1007; no processor times while the
        // per-process query is being built.
        QCOMPARE(int(split[0].size()), 21 + 2 * 5 + 1);
        // The processor count is read last, so its event closes the first run, the 32nd of 32.
        QCOMPARE(split[0].back().eventType, EventType::LogicalProcessorCount);
        QCOMPARE(split[0].back().value, std::optional<qint64>(2));
        // Later runs: 21 + 2 * 5 + one processor time per process but the crash handler.
        QCOMPARE(int(split[1].size()), 21 + 2 * 5 + 4);
        // Three runs or more are stored by now, so a count of one means that later runs leave this
        // reading out.
        QCOMPARE(countOf(events, EventType::LogicalProcessorCount), 1);
        for (const auto& event : split[1]) {
            if (event.eventType == EventType::ProcessCpuTime) {
                QVERIFY(event.pid != m_own + 3);
                // Every process but this one is expected as WebEngine here, the helper included:
                // for processor times the type does not follow the program's name.
                QCOMPARE(event.processType, event.pid == m_own ? ProcessType::Main : ProcessType::WebEngine);
            }
            if (event.eventType == EventType::GlobalCpuTimeTotal)
                QCOMPARE(event.value, std::optional<qint64>(37)); // read as 37.9, fraction dropped
            if (event.eventType == EventType::GlobalCpuTimeIdle)
                QCOMPARE(event.value, std::optional<qint64>(62)); // 62.1
            if (event.eventType == EventType::ProcessPageFaultCount && event.pid != m_own)
                QCOMPARE(event.processType, std::optional<ProcessType>(ProcessType::WebEngine));
            if (event.eventType == EventType::GlobalMemoryLoadPct)
                QVERIFY(!event.processType && event.pid == m_own);
        }
        // Both a failed reading and a run over its interval log a line with this prefix, so its
        // absence rules out both.
        QVERIFY2(!log.contains(QStringLiteral("collectData:")), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    void failedReadingsAreLoggedWithTheResultList()
    {
        // Without the folder, opening a file below it fails with ENOENT, the errorCode=2 in the
        // expected lines.
        Platform::ProcessStatistics::setProcRoot(m_proc->root() + QStringLiteral("/absent"));
        TestSupport::LogCapture log;
        {
            Collector collector(m_data->path(), true, Collector::Timing { 20ms, {} });
            // Two failed rounds are needed: the first includes the processor count, and the second
            // shows the list without it.
            QTRY_VERIFY_WITH_TIMEOUT(
                log.messages().filter(QStringLiteral("one or more collector methods failed")).size() >= 2,
                TestSupport::scaledTimeout(10000));
        }
        const QStringList lines = log.messages();
        const int error = lines.indexOf(
            QStringLiteral("collectGlobalMemoryData: errorCode=2, message=\"No such file or directory\""));
        QVERIFY2(error >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        const int failed = lines.indexOf(QStringLiteral("collectData: one or more collector methods failed"));
        QVERIFY(failed > error);
        // One line per method in the order they ran, eight in a first round.
        const QStringList first = lines.mid(failed + 1, 8);
        // The execution time is not predictable, so the text after the last equals sign is taken
        // from the line itself and everything before it is compared.
        QCOMPARE(first.value(0),
            QStringLiteral("onCollectionTimerTimeout: name=collectGlobalMemoryData, "
                           "succeeded=false, executionTimeMs=")
                + first.value(0).section(QLatin1Char('='), -1));
        QVERIFY(first.value(2).startsWith(
            QStringLiteral("onCollectionTimerTimeout: name=collectChildProcessMemoryData, succeeded=false")));
        QVERIFY(first.value(3).startsWith(
            QStringLiteral("onCollectionTimerTimeout: name=collectGlobalCpuData, succeeded=true")));
        // The last method still runs and reports after earlier ones failed: a failure does not end
        // the round.
        QVERIFY(first.value(7).startsWith(
            QStringLiteral("onCollectionTimerTimeout: name=collectProcessorCount, succeeded=true")));
        const int next = lines.indexOf(QStringLiteral("collectData: one or more collector methods failed"), failed + 1);
        QVERIFY(next > failed);
        // A later round lists seven methods, so the eighth line belongs to the round after it, or
        // is empty when there is none. Neither names the processor count.
        QCOMPARE(lines.mid(next + 1)
                     .filter(QStringLiteral("onCollectionTimerTimeout:"))
                     .mid(0, 8)
                     .value(7)
                     .contains(QStringLiteral("collectProcessorCount")),
            false);
        QVERIFY(lines.contains(QStringLiteral("processCpuInfo(): errorCode=2, message=\"No such file or directory\"")));
    }

    void aFailedChildReadingEndsTheMethod()
    {
        addChild(m_own + 1, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        addChild(m_own + 2, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        addChild(m_own + 3, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        // The middle child stays on its parent's children list but can no longer be read, like a
        // process that ends during the round.
        QFile::remove(m_proc->root() + QStringLiteral("/%1/status").arg(m_own + 2));
        TestSupport::LogCapture log;
        {
            Collector collector(m_data->path(), true, Collector::Timing { 20ms, {} });
            // The start of a second run shows that the first is complete.
            QTRY_VERIFY_WITH_TIMEOUT(runs(storedEvents()).size() >= 2, TestSupport::scaledTimeout(10000));
        }
        const auto first = runs(storedEvents()).first();
        QList<qint64> childPids;
        for (const auto& event : first) {
            if (event.eventType == EventType::ProcessWorkingSetBytes && event.pid != m_own)
                childPids << *event.pid;
        }
        // What was read before the failure is kept, and the third child, readable as it is, is not
        // tried any more.
        QCOMPARE(childPids, QList<qint64> { m_own + 1 });
        QVERIFY(log.contains(QStringLiteral("collectChildProcessMemoryData: errorCode=2, message=")));
        QVERIFY(log.contains(QStringLiteral("name=collectChildProcessMemoryData, succeeded=false")));
    }

    void slowRunsAreReportedOnlyAboveTheInterval()
    {
        // Every clock reading advances 1 ms: a first run (8 methods) spans 17 ms, later ones 15 ms.
        auto ticks = std::make_shared<std::atomic<qint64>>(0);
        TestSupport::LogCapture log;
        {
            // The numbers fit two clock readings around each method and one at either end of the
            // run: 2 * 8 + 1 = 17 ms at first, 2 * 7 + 1 = 15 ms later. Against an interval of 15
            // ms the first run is too slow, while a run of exactly 15 ms is not. The counter is
            // atomic because the clock is read in the worker.
            Collector collector(m_data->path(), true, Collector::Timing { 15ms, [ticks] { return (*ticks)++; } });
            QTRY_VERIFY_WITH_TIMEOUT(runs(storedEvents()).size() >= 3, TestSupport::scaledTimeout(10000));
        }
        const QStringList lines = log.messages();
        QCOMPARE(lines.filter(QStringLiteral("collection took more time than the specified interval")).size(), 1);
        const int slow
            = lines.indexOf(QStringLiteral("collectData: collection took more time than the specified interval"));
        QCOMPARE(lines.value(slow + 1),
            QStringLiteral(
                "onCollectionTimerTimeout: name=collectGlobalMemoryData, succeeded=true, executionTimeMs=1"));
        QCOMPARE(lines.value(slow + 8),
            QStringLiteral("onCollectionTimerTimeout: name=collectProcessorCount, succeeded=true, executionTimeMs=1"));
        // Just the eight lines of the slow run: rounds that succeed in time do not list their
        // methods.
        QCOMPARE(lines.filter(QStringLiteral("onCollectionTimerTimeout:")).size(), 8);
    }

    void collectionSwitchedOffStillTracksAndExports()
    {
        TestSupport::LogCapture log;
        const QString exported = m_data->path() + QStringLiteral("/export.bin");
        // Written by the worker and polled here. It is declared outside the collector's scope,
        // since the callback holds a reference to it.
        std::atomic<bool> completed { false };
        QThread* completionThread = nullptr;
        {
            Collector collector(m_data->path(), false);
            collector.track(
                ApplicationEventType::MainWindow_Resized, { { QStringLiteral("size"), QStringLiteral("1280x720") } });
            collector.exportTelemetryData(exported, [&] {
                // Has to come before the flag: whoever sees completed as true may then read the
                // thread pointer.
                completionThread = QThread::currentThread();
                completed = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(completed, TestSupport::scaledTimeout(5000));
            QVERIFY(completionThread != QThread::currentThread());
            // The callback runs in the worker, so a caller that wants to touch widgets from it has
            // to pass the work to the GUI thread.
            QCOMPARE(completionThread, collector.findChild<QThread*>());
        }
        QVERIFY(!log.contains(QStringLiteral("setupCollectionTimer")));
        QVERIFY(!log.contains(QStringLiteral("setupDatabase")));
        QVERIFY(log.contains(QStringLiteral("exportTelemetryData: exporting, path=\"") + exported + QLatin1Char('"')));
        QVERIFY(log.contains(QStringLiteral("exportTelemetryData: finished")));
        Database reader(m_data->path(), 1);
        QVERIFY(reader.getCorrelationIds().isEmpty());
        // The tracked event is stored all the same, with 0 in place of a run's row id.
        QCOMPARE(eventsWithoutRun(), 1);

        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The export has the layout of qCompress(): the plain length in four big-endian bytes,
        // then the compressed data. The comparison of the length below relies on that.
        const QByteArray plain = qUncompress(bytes);
        QVERIFY(plain.startsWith("SQLite format 3"));
        QCOMPARE(qFromBigEndian<quint32>(bytes.constData()), quint32(plain.size()));
        // The export goes through a snapshot file beside the database, which must be gone
        // afterwards.
        QVERIFY(!QFile::exists(m_data->path() + QStringLiteral("/telemetry-snapshot.db")));
    }

    void trackedEventsCarryTheRunAndTheirMetadata()
    {
        {
            // With an interval of an hour no collection round adds events of its own, so exactly
            // the 50 tracked ones are expected.
            Collector collector(m_data->path(), true, Collector::Timing { 1h, {} });
            for (int i = 0; i < 50; ++i)
                collector.track(
                    ApplicationEventType::UiFrame_SessionCreated, { { QStringLiteral("id"), QString::number(i) } });
            // Destruction waits for everything posted before it.
        }
        Database reader(m_data->path(), 1);
        const auto events = reader.getEventsByCorrelationId(correlationId());
        QCOMPARE(int(events.size()), 50);
        // Pins the number under which UiFrame_SessionCreated is stored; renumbering the enum fails
        // here.
        QCOMPARE(events.front().value, std::optional<qint64>(3001));
        QCOMPARE(events.front().pid, std::optional<qint64>(m_own));
        QCOMPARE(events.front().processType, std::optional<ProcessType>(ProcessType::Main));
        const auto metadata = reader.getMetaDataForEventType(EventType::ApplicationEvent);
        // Metadata is looked up by the row id of its event. The last event carrying 49, the last
        // id tracked, shows that the order was kept.
        QCOMPARE(metadata.at(events.back().id).at(QStringLiteral("id")), QStringLiteral("49"));
    }

    void exportFailures()
    {
        TestSupport::LogCapture log;
        // A plain bool is enough, as it is read after the collector's destructor has waited for
        // the worker.
        bool completed = false;
        {
            Collector collector(m_data->path(), false);
            // The target's folder does not exist. The callback stands for success alone: a failed
            // export is told by the log and never calls it.
            collector.exportTelemetryData(
                m_data->path() + QStringLiteral("/no/such/folder/x.bin"), [&] { completed = true; });
        }
        QVERIFY(log.contains(QStringLiteral("exportTelemetryData: failed, database file couldn't be created")));
        QVERIFY(!completed);
    }

    void aDatabaseThatDidNotOpen()
    {
        TestSupport::LogCapture log;
        bool completed = false;
        // This folder is not created, so the database in it cannot be opened. Tracking, exporting
        // and collecting must then each log their failure and carry on.
        const QString missing = m_data->path() + QStringLiteral("/missing");
        {
            Collector collector(missing, true, Collector::Timing { 20ms, {} });
            collector.track(ApplicationEventType::WebView_LoadStarted, {});
            collector.exportTelemetryData(m_data->path() + QStringLiteral("/x.bin"), [&] { completed = true; });
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("collectData: one or more collector methods failed")),
                TestSupport::scaledTimeout(10000));
        }
        QVERIFY(log.contains(QStringLiteral("setupDatabase: failed to add correlation to the database")));
        QVERIFY(log.contains(QStringLiteral("track: failed to add event")));
        QVERIFY(log.contains(QStringLiteral("exportTelemetryData: failed, database snapshot couldn't be created")));
        // The snapshot is made before the target file, so an export that fails there leaves no
        // empty file behind.
        QVERIFY(!QFile::exists(m_data->path() + QStringLiteral("/x.bin")));
        QVERIFY(!completed);
    }
};

// The include below brings in the meta-object code, needed because the Q_OBJECT class is defined
// in a source file and not in a header.
HALVARD_TEST_MAIN(TestCollector)
#include "test_collector.moc"
