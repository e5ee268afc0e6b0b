#include "telemetry/database.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

using Telemetry::Database;
using Telemetry::EventType;
using Telemetry::ProcessType;

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->path(); }
    QString guid(int n) const { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

    qint64 count(const QString& table)
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(folder() + QStringLiteral("/telemetry.db"));
        raw.open();
        qint64 result = -1;
        {
            QSqlQuery query(raw);
            if (query.exec(QStringLiteral("SELECT count(*) FROM ") + table) && query.next())
                result = query.value(0).toLongLong();
        }
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return result;
    }

    // n runs, each with one event that carries one metadata row.
    void fillRuns(int n)
    {
        Database db(folder(), 0);
        for (int i = 1; i <= n; ++i) {
            const auto [ok, id] = db.addCorrelation(guid(i));
            QVERIFY(ok);
            QVERIFY(db.addEvent(id, EventType::ApplicationEvent, 2000, 1, ProcessType::Main,
                { { QStringLiteral("size"), QStringLiteral("%1x1").arg(i) } }));
        }
        // An event written without a run (collection switched off) belongs to no kept run.
        QVERIFY(db.addEvent(0, EventType::ApplicationEvent, 2001, 1, ProcessType::Main,
            { { QStringLiteral("states"), QStringLiteral("Activated") } }));
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // A commit costs an append to the log, not a synchronous rewrite of the file.
    void writesGoThroughTheWriteAheadLog()
    {
        {
            Database db(folder(), 0);
            QVERIFY(db.isReady());
            const auto [ok, id] = db.addCorrelation(guid(1));
            QVERIFY(ok);
            QVERIFY(db.beginWrites());
            QVERIFY(!db.beginWrites()); // one at a time
            for (int i = 0; i < 46; ++i)
                QVERIFY(db.addEvent(id, EventType::ProcessWorkingSetBytes, i, 1, ProcessType::Main, {}));
            QVERIFY(db.commitWrites());
            QVERIFY(!db.commitWrites());
            QSqlQuery mode(QSqlDatabase::database(QStringLiteral("Telemetry")));
            QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode;")) && mode.next());
            QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        }
        QCOMPARE(count(QStringLiteral("events")), 46);
    }

    // A process killed in the middle of a run leaves a file that opens with every committed run.
    void aKilledWriterLeavesItsCommittedRuns()
    {
        fillRuns(2);
        QProcess child;
        child.start(QStringLiteral(TELEMETRY_KILL_CHILD), { folder(), guid(3) });
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(folder() + QStringLiteral("/telemetry.db-wal")));

        Database db(folder(), 0);
        QVERIFY(db.isReady());
        QVERIFY(db.checkIntegrity());
        QCOMPARE(db.getCorrelationIds(), (QStringList { guid(1), guid(2), guid(3) }));
        // The committed run whole, the run cut off by the kill not at all.
        const auto events = db.getEventsByCorrelationId(guid(3));
        QCOMPARE(int(events.size()), 46);
        QCOMPARE(events.back().value, std::optional<qint64>(45));
        QCOMPARE(int(db.getEventsByCorrelationId(guid(1)).size()), 1);
    }

    void firstStartCreatesTablesAndDeletesNothing()
    {
        TestSupport::LogCapture log;
        {
            Database db(folder(), 0);
            QVERIFY(db.isReady());
            QCOMPARE(db.databaseFilePath(), folder() + QStringLiteral("/telemetry.db"));
        }
        QVERIFY(log.contains(QStringLiteral("createTables: events table created")));
        QVERIFY(log.contains(QStringLiteral("createTables: metadata table created")));
        QVERIFY(log.contains(QStringLiteral("database is ready, connectionName=Telemetry")));
        QVERIFY(log.contains(QStringLiteral("cleanUpEvents: count=0")));
        QVERIFY(log.contains(QStringLiteral("cleanUpCorrelations: count=0")));
        QVERIFY(!log.contains(QStringLiteral("vacuum: finished")));
        QCOMPARE(count(QStringLiteral("events")), 0);
        QCOMPARE(count(QStringLiteral("correlations")), 0);
    }

    void retentionKeepsTheTenNewestRunsAndTheirRowsOnly()
    {
        fillRuns(12);
        QCOMPARE(count(QStringLiteral("events")), 13);
        TestSupport::LogCapture log;
        Database db(folder(), 0);
        QVERIFY(log.contains(QStringLiteral("vacuum: finished")));
        QCOMPARE(db.getCorrelationIds(),
            QStringList(
                { guid(3), guid(4), guid(5), guid(6), guid(7), guid(8), guid(9), guid(10), guid(11), guid(12) }));
        QVERIFY(db.getEventsByCorrelationId(guid(1)).empty());
        QCOMPARE(db.getEventsByCorrelationId(guid(3)).size(), std::size_t(1));
        QCOMPARE(count(QStringLiteral("events")), 10);
        QCOMPARE(count(QStringLiteral("metadata")), 10);
        const auto metadata = db.getMetaDataForEventType(EventType::ApplicationEvent);
        QCOMPARE(metadata.size(), std::size_t(10));
        QCOMPARE(metadata.begin()->second.at(QStringLiteral("size")), QStringLiteral("3x1"));
    }

    // A run whose console is still running is kept however many runs came after it; once that
    // console is gone (here killed, as a crash ends it) the next start removes it.
    void retentionKeepsTheRunsOfRunningConsoles()
    {
        QProcess running;
        running.start(QStringLiteral(TELEMETRY_KILL_CHILD), { folder(), guid(1), QStringLiteral("hold") });
        QVERIFY(running.waitForReadyRead(60000));
        QCOMPARE(running.readLine().trimmed(), QByteArray("held"));
        {
            Database db(folder(), 0);
            for (int i = 2; i <= 12; ++i)
                QVERIFY(db.addCorrelation(guid(i)).first);
        }
        {
            TestSupport::LogCapture log;
            Database db(folder(), 0);
            QVERIFY(log.contains(QStringLiteral("cleanUpCorrelations: count=1, running=1")));
            const QStringList runs = db.getCorrelationIds();
            QCOMPARE(runs.size(), 11);
            QCOMPARE(runs.first(), guid(1));
            QVERIFY(!runs.contains(guid(2)));
            QCOMPARE(int(db.getEventsByCorrelationId(guid(1)).size()), 46);
        }
        running.kill();
        QVERIFY(running.waitForFinished(60000));
        Database db(folder(), 0);
        QCOMPARE(db.getCorrelationIds().size(), 10);
        QVERIFY(!db.getCorrelationIds().contains(guid(1)));
        QCOMPARE(count(QStringLiteral("events")), 0);
    }

    void addCorrelationLimits_data()
    {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("warning");
        QTest::newRow("36 characters") << QString(36, QLatin1Char('a')) << true << QString();
        QTest::newRow("37 characters") << QString(37, QLatin1Char('a')) << false
                                       << QStringLiteral("addCorrelation: oversized GUID, length=37");
        QTest::newRow("already stored") << guid(1) << false
                                        << QStringLiteral("addCorrelation: query execution failed, error=");
    }

    void addCorrelationLimits()
    {
        QFETCH(QString, guid);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);
        Database db(folder(), 0);
        QVERIFY(db.addCorrelation(this->guid(1)).first);
        TestSupport::LogCapture log;
        const auto [ok, id] = db.addCorrelation(guid);
        QCOMPARE(ok, accepted);
        QCOMPARE(id, accepted ? 2 : 0);
        if (!warning.isEmpty())
            QVERIFY2(log.contains(warning), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    void absentValuesReadBackEmptyAndEventsComeInRowOrder()
    {
        Database db(folder(), 0);
        const qint64 run = db.addCorrelation(guid(1)).second;
        QVERIFY(db.addEvent(run, EventType::GlobalGpuTime, std::nullopt, std::nullopt, std::nullopt, {}));
        QVERIFY(db.addEvent(run, EventType::ProcessCpuTime, -5, 4321, ProcessType::WebEngine, {}));
        QVERIFY(db.addEvent(run, EventType::GlobalMemoryLoadPct, qint64(1) << 40, 1, std::nullopt, {}));
        const auto events = db.getEventsByCorrelationId(guid(1));
        QCOMPARE(events.size(), std::size_t(3));
        QCOMPARE(events[0].eventType, EventType::GlobalGpuTime);
        QVERIFY(!events[0].value && !events[0].pid && !events[0].processType);
        QCOMPARE(events[1].value, std::optional<qint64>(-5));
        QCOMPARE(events[1].pid, std::optional<qint64>(4321));
        QCOMPARE(events[1].processType, std::optional<ProcessType>(ProcessType::WebEngine));
        QCOMPARE(events[2].value, std::optional<qint64>(qint64(1) << 40));
        QVERIFY(events[0].id < events[1].id && events[1].id < events[2].id);
        QVERIFY(events[0].timestamp > 1700000000);
        QVERIFY(count(QStringLiteral("metadata")) == 0);
    }

    void timestampsAndLookUps()
    {
        Database db(folder(), 0);
        const qint64 run = db.addCorrelation(guid(1)).second;
        db.addCorrelation(guid(2));
        QVERIFY(db.addEvent(run, EventType::GlobalCpuTimeTotal, 1, 1, std::nullopt, {}));
        TestSupport::LogCapture log;
        QVERIFY(db.getEarliestTimestampByCorrelationId(guid(1)).has_value());
        QCOMPARE(db.getEarliestTimestampByCorrelationId(guid(1)), db.getLatestTimestampByCorrelationId(guid(1)));
        QCOMPARE(db.getEarliestTimestampByCorrelationId(guid(2)), std::nullopt);
        QCOMPARE(db.getLatestTimestampByCorrelationId(guid(9)), std::nullopt);
        for (const auto& line : log.lines())
            QVERIFY2(line.type != QtWarningMsg, qPrintable(line.message));
        QCOMPARE(db.getCorrelationRowId(guid(2)), std::make_pair(true, qint64(2)));
        QCOMPARE(db.getCorrelationRowId(guid(9)), std::make_pair(false, qint64(0)));
        QVERIFY(log.contains(QStringLiteral("getCorrelationRowId: query gave no result")));
    }

    void metadataIsStoredPerKeyAndReadByEventType()
    {
        Database db(folder(), 0);
        const qint64 a = db.addCorrelation(guid(1)).second;
        const qint64 b = db.addCorrelation(guid(2)).second;
        const Telemetry::Metadata metadata = { { QStringLiteral("url"), QStringLiteral("https://a.example/") },
            { QStringLiteral("id"), QStringLiteral("7") } };
        QVERIFY(db.addEvent(a, EventType::ApplicationEvent, 1000, 1, ProcessType::Main, metadata));
        QVERIFY(db.addEvent(b, EventType::ApplicationEvent, 3001, 1, ProcessType::Main,
            { { QStringLiteral("id"), QStringLiteral("s-1") } }));
        QVERIFY(db.addEvent(b, EventType::GlobalGpuTime, 3, 1, std::nullopt, {}));
        const auto byEvent = db.getMetaDataForEventType(EventType::ApplicationEvent);
        QCOMPARE(byEvent.size(), std::size_t(2));
        QCOMPARE(byEvent.at(1), metadata);
        QCOMPARE(byEvent.at(2).at(QStringLiteral("id")), QStringLiteral("s-1"));
        QCOMPARE(db.getMetaDataForEvent(1), metadata);
        QVERIFY(db.getMetaDataForEventType(EventType::GlobalGpuTime).empty());
    }

    void snapshotIsTheExportFormatAndLeavesNoFile()
    {
        Database db(folder(), 0);
        const qint64 run = db.addCorrelation(guid(1)).second;
        QVERIFY(db.addEvent(run, EventType::ApplicationEvent, 2000, 1, ProcessType::Main,
            { { QStringLiteral("size"), QStringLiteral("1280x720") } }));
        const QString snapshotPath = folder() + QStringLiteral("/telemetry-snapshot.db");
        QFile stale(snapshotPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();

        const auto [ok, bytes] = db.makeSnapshot();
        QVERIFY(ok);
        QVERIFY(!QFile::exists(snapshotPath));
        const QByteArray plain = qUncompress(bytes);
        QCOMPARE(qFromBigEndian<quint32>(bytes.constData()), quint32(plain.size()));
        // zlib stream: deflate with a 32K window, header check bits valid.
        QCOMPARE(quint8(bytes[4]), quint8(0x78));
        QCOMPARE((quint8(bytes[4]) * 256 + quint8(bytes[5])) % 31, 0);
        QVERIFY(plain.startsWith("SQLite format 3"));

        const QString copy = folder() + QStringLiteral("/copy.db");
        QFile out(copy);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(plain);
        out.close();
        Database loaded(copy);
        QVERIFY(loaded.isReady());
        QCOMPARE(loaded.getCorrelationIds(), QStringList { guid(1) });
        QCOMPARE(loaded.getMetaDataForEventType(EventType::ApplicationEvent).at(1).at(QStringLiteral("size")),
            QStringLiteral("1280x720"));
    }

    void loadedFileIsReadOnly()
    {
        {
            Database db(folder(), 0);
            db.addCorrelation(guid(1));
        }
        Database loaded(folder() + QStringLiteral("/telemetry.db"));
        QVERIFY(loaded.isReady());
        TestSupport::LogCapture log;
        QCOMPARE(loaded.addCorrelation(guid(2)).first, false);
        QVERIFY(!loaded.addEvent(1, EventType::GlobalGpuTime, 1, 1, std::nullopt, {}));
        QVERIFY(log.contains(QStringLiteral("addCorrelation: ")));
        QCOMPARE(loaded.getCorrelationIds(), QStringList { guid(1) });
        QCOMPARE(count(QStringLiteral("correlations")), 1);
    }

    void anInstanceThatDidNotOpenRefusesEverything()
    {
        TestSupport::LogCapture log;
        Database db(folder() + QStringLiteral("/missing/folder"), 0);
        QVERIFY(!db.isReady());
        QVERIFY(log.contains(QStringLiteral("open: failed to open the database, error=")));
        QVERIFY(log.contains(QStringLiteral("database is not ready, connectionName=Telemetry")));
        QVERIFY(log.contains(QStringLiteral("cleanUpEvents: database is not ready")));
        log.clear();
        QVERIFY(db.getCorrelationIds().isEmpty());
        QVERIFY(db.getEventsByCorrelationId(guid(1)).empty());
        QCOMPARE(db.getEarliestTimestampByCorrelationId(guid(1)), std::nullopt);
        QVERIFY(db.getMetaDataForEventType(EventType::ApplicationEvent).empty());
        QVERIFY(!db.addEvent(0, EventType::GlobalGpuTime, 1, 1, std::nullopt, {}));
        QVERIFY(!db.makeSnapshot().first);
        for (const char* operation : { "getCorrelationIds", "getEventsByCorrelationId",
                 "getEarliestTimestampByCorrelationId", "getMetaDataForEventType", "addEvent", "makeSnapshot" })
            QVERIFY2(log.contains(QLatin1String(operation) + QStringLiteral(": database is not ready")), operation);
    }

    void closeMakesTheInstanceNotReady()
    {
        Database db(folder(), 0);
        db.close();
        TestSupport::LogCapture log;
        QVERIFY(!db.addCorrelation(guid(1)).first);
        QVERIFY(log.contains(QStringLiteral("addCorrelation: database is not ready")));
    }
};

HALVARD_TEST_MAIN(TestDatabase)
#include "test_database.moc"
