#include "core/storagealert.h"
#include "telemetry/database.h"
#include "telemetry/runlocks.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>

#include <limits>

using Telemetry::Database;
using Telemetry::EventType;
using Telemetry::ProcessType;

Q_DECLARE_METATYPE(Telemetry::Database::WriteFault)

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->path(); }
    QString guid(int n) const { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

    // The first column of the first row of a statement on a file of the folder, as a number; -1 when
    // it gives none.
    qint64 rawValue(const QString& statement, const QString& file = QStringLiteral("telemetry.db"))
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(folder() + QLatin1Char('/') + file);
        raw.open();
        qint64 result = -1;
        {
            QSqlQuery query(raw);
            if (query.exec(statement) && query.next())
                result = query.value(0).toLongLong();
        }
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return result;
    }

    qint64 count(const QString& table) { return rawValue(QStringLiteral("SELECT count(*) FROM ") + table); }

    // Every row of a statement on a file of the folder; empty when it gives none or fails.
    QList<QVariantList> rawRows(const QString& statement, const QString& file)
    {
        QList<QVariantList> rows;
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(folder() + QLatin1Char('/') + file);
            raw.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (raw.open()) {
                QSqlQuery query(raw);
                if (query.exec(statement))
                    while (query.next()) {
                        QVariantList row;
                        for (int i = 0; i < query.record().count(); ++i)
                            row << query.value(i);
                        rows << row;
                    }
            }
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return rows;
    }

    // Where the table's next id would come from, as another program may set it.
    void setSequence(const QString& table, qint64 value, const QString& file = QStringLiteral("telemetry.db"))
    {
        rawValue(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = '%1'").arg(table), file);
        QCOMPARE(rawValue(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', %2) RETURNING seq")
                              .arg(table)
                              .arg(value),
                     file),
            value);
    }

    // Every run found in the live file and the set-aside ones, with the number of its events.
    QMap<QString, qint64> runsInEveryFile()
    {
        QMap<QString, qint64> runs;
        for (const QString& file : QStringList { Database::databaseFileName() } + Database::setAsideFiles(folder()))
            for (const QVariantList& row : rawRows(QStringLiteral("SELECT c.guid, (SELECT count(*) FROM events e "
                                                                  "WHERE e.correlation_id = c.id) FROM correlations c"),
                     file))
                runs[row[0].toString()] += row[1].toLongLong();
        return runs;
    }

    // Another process in the folder: "hold" a console with its run, "open" one that has opened the
    // database but not added its run yet, "lock" a program that locks the whole run lock file.
    bool startOther(QProcess& other, const QString& mode, int run)
    {
        other.start(QStringLiteral(TELEMETRY_KILL_CHILD), { folder(), guid(run), mode });
        if (!other.waitForReadyRead(TestSupport::scaledTimeout(60000)))
            return false;
        const QByteArray said = other.readLine().trimmed();
        return said == (mode == QLatin1String("hold") ? "held" : mode == QLatin1String("open") ? "opened" : "locked");
    }
    bool endOther(QProcess& other)
    {
        other.closeWriteChannel();
        return other.waitForFinished(TestSupport::scaledTimeout(60000)) && other.exitCode() == 0;
    }

    static QByteArray randomBytes(qsizetype size, quint32 seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes[i] = char(seed >> 24);
        }
        return bytes;
    }

    // Writes bytes over part of a file of the folder.
    bool overwrite(const QString& file, qint64 offset, const QByteArray& bytes)
    {
        QFile target(folder() + QLatin1Char('/') + file);
        return target.open(QIODevice::ReadWrite) && target.seek(offset) && target.write(bytes) == bytes.size();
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
        QVERIFY(child.waitForFinished(TestSupport::scaledTimeout(60000)));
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
        QVERIFY(running.waitForReadyRead(TestSupport::scaledTimeout(60000)));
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
        QVERIFY(running.waitForFinished(TestSupport::scaledTimeout(60000)));
        Database db(folder(), 0);
        QCOMPARE(db.getCorrelationIds().size(), 10);
        QVERIFY(!db.getCorrelationIds().contains(guid(1)));
        QCOMPARE(count(QStringLiteral("events")), 0);
    }

    // Whether the lock file tells which runs are running cannot be known: every run is kept, so that a
    // running console's run is never taken away, and the rule is tried again once it can be told.
    void unusableLockFileKeepsEveryRunUntilItCanBeTold()
    {
        fillRuns(12);
        QVERIFY(QFile::remove(folder() + QLatin1Char('/') + Telemetry::RunLocks::fileName()));
        QVERIFY(QDir(folder()).mkdir(Telemetry::RunLocks::fileName()));
        TestSupport::LogCapture log;
        Database db(folder(), 0);
        QCOMPARE(db.getCorrelationIds().size(), 12);
        QVERIFY(log.contains(QStringLiteral("cleanUpCorrelations: count=0, running=0, unknown=2")));
        QVERIFY(db.retentionPending());
        QVERIFY(db.retryRetention());
        QCOMPARE(db.getCorrelationIds().size(), 12);
        QVERIFY(QDir(folder()).rmdir(Telemetry::RunLocks::fileName()));
        QVERIFY(!db.retryRetention());
        QCOMPARE(db.getCorrelationIds().size(), 10);
        QCOMPARE(count(QStringLiteral("events")), 10);
    }

    // Another program holds the whole run lock file over several starts: no start can tell whether
    // the older runs' consoles still run, so each keeps them. Once it lets go, a console still
    // running brings the file back to its number of runs (its own and the ten before it), and so
    // does the next start.
    void heldLockFileDefersRetentionUntilItIsFree()
    {
        fillRuns(12);
        QProcess holder;
        QVERIFY(startOther(holder, QStringLiteral("lock"), 0));
        for (int start = 1; start <= 3; ++start) {
            Database db(folder(), 0);
            QVERIFY(db.retentionPending());
            QVERIFY(db.addCorrelation(guid(100 + start)).first);
        }
        QCOMPARE(count(QStringLiteral("correlations")), 15);
        {
            Database running(folder(), 0);
            QVERIFY(running.retentionPending());
            const auto [ok, own] = running.addCorrelation(guid(200));
            QVERIFY(ok);
            QVERIFY(running.addEvent(own, EventType::ApplicationEvent, 1, 1, ProcessType::Main, {}));
            QVERIFY(running.retryRetention());
            QCOMPARE(running.getCorrelationIds().size(), 16);

            QVERIFY(endOther(holder));
            QVERIFY(!running.retryRetention());
            const QStringList kept = running.getCorrelationIds();
            QCOMPARE(kept.size(), 11);
            QCOMPARE(kept.last(), guid(200));
            QCOMPARE(running.getEventsByCorrelationId(guid(200)).size(), std::size_t(1));
        }
        // The start after it keeps the ten newest, nothing pending.
        Database next(folder(), 0);
        QVERIFY(!next.retentionPending());
        QCOMPARE(next.getCorrelationIds().size(), 10);
        QVERIFY(next.getCorrelationIds().contains(guid(200)));
    }

    // SQLite's extended result codes carry the primary code in their low byte: a failed write to
    // the disk is told whichever detail it comes with, and the file said full while the disk has
    // room is a damaged database.
    void writeFailuresAreClassified_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("room");
        QTest::addColumn<Database::WriteFault>("fault");
        using Fault = Database::WriteFault;
        QTest::newRow("full, disk full") << SQLITE_FULL << false << Fault::Disk;
        QTest::newRow("full, room on the disk") << SQLITE_FULL << true << Fault::Damaged;
        QTest::newRow("I/O error") << SQLITE_IOERR << true << Fault::Disk;
        QTest::newRow("write error") << SQLITE_IOERR_WRITE << true << Fault::Disk;
        QTest::newRow("fsync error") << SQLITE_IOERR_FSYNC << true << Fault::Disk;
        QTest::newRow("short read") << SQLITE_IOERR_SHORT_READ << true << Fault::Disk;
        QTest::newRow("out of memory while reading") << SQLITE_IOERR_NOMEM << true << Fault::Other;
        QTest::newRow("read-only") << SQLITE_READONLY << true << Fault::Disk;
        QTest::newRow("read-only, file moved") << SQLITE_READONLY_DBMOVED << true << Fault::Disk;
        QTest::newRow("read-only folder") << SQLITE_READONLY_DIRECTORY << true << Fault::Disk;
        QTest::newRow("cannot open") << SQLITE_CANTOPEN << true << Fault::Disk;
        QTest::newRow("cannot open, a folder") << SQLITE_CANTOPEN_ISDIR << true << Fault::Disk;
        QTest::newRow("unique constraint") << SQLITE_CONSTRAINT_UNIQUE << false << Fault::Other;
        QTest::newRow("busy") << SQLITE_BUSY_SNAPSHOT << false << Fault::Other;
        QTest::newRow("corrupt") << SQLITE_CORRUPT << false << Fault::Damaged;
        QTest::newRow("corrupt index") << SQLITE_CORRUPT_INDEX << true << Fault::Damaged;
        QTest::newRow("corrupt sequence") << SQLITE_CORRUPT_SEQUENCE << false << Fault::Damaged;
        QTest::newRow("not a database") << SQLITE_NOTADB << false << Fault::Damaged;
        QTest::newRow("no error") << SQLITE_OK << false << Fault::Other;
    }
    void writeFailuresAreClassified()
    {
        QFETCH(int, code);
        QFETCH(bool, room);
        QFETCH(Database::WriteFault, fault);
        QCOMPARE(Database::classifyWriteFailure(code, room), fault);
    }

    // A table at the end of its ids (a database copied in or damaged) makes SQLite refuse every row
    // as if the file were full. That is no full disk: the file is set aside, kept for a look, and a
    // new one takes its place with the console's run, said once in the log. While another console
    // uses the file (with its run, or opened before adding it), or while that cannot be told (the
    // lock file is unusable), it stays, and the next start that finds it alone sets it aside.
    void damagedDatabaseIsSetAsideAndStartedAnew_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("other");
        const QString top = QString::number(std::numeric_limits<qint64>::max());
        const QString run = QStringLiteral("(%1, 'ffffffff-0000-4000-8000-000000000000', 0)").arg(top);
        QTest::newRow("runs") << "correlations" << run << QString();
        QTest::newRow("events") << "events" << QStringLiteral("(%1, 1, 0, 0, NULL, NULL, NULL)").arg(top) << QString();
        QTest::newRow("metadata") << "metadata" << QStringLiteral("(%1, 1, 'k', 'v')").arg(top) << QString();
        QTest::newRow("runs, another console running") << "correlations" << run << "hold";
        QTest::newRow("runs, another console opened it, no run yet") << "correlations" << run << "open";
        QTest::newRow("runs, lock file unusable") << "correlations" << run << "unusable";
    }
    void damagedDatabaseIsSetAsideAndStartedAnew()
    {
        QFETCH(QString, table);
        QFETCH(QString, row);
        QFETCH(QString, other);
        fillRuns(2);
        QProcess otherConsole;
        const QString locks = folder() + QLatin1Char('/') + Telemetry::RunLocks::fileName();
        if (other == QLatin1String("unusable")) {
            QVERIFY(QFile::remove(locks));
            QVERIFY(QDir(folder()).mkdir(Telemetry::RunLocks::fileName()));
        } else if (!other.isEmpty()) {
            QVERIFY(startOther(otherConsole, other, 50));
        }
        QCOMPARE(rawValue(QStringLiteral("INSERT INTO %1 VALUES %2 RETURNING id").arg(table, row)),
            std::numeric_limits<qint64>::max());
        const QString damaged = QStringLiteral("telemetry-damaged-1.db");
        const bool kept = !other.isEmpty();
        StorageAlert::reset();
        TestSupport::LogCapture log;
        {
            Database db(folder(), 0);
            const auto [ok, id] = db.addCorrelation(guid(9));
            const Telemetry::Metadata metadata { { QStringLiteral("states"), QStringLiteral("Activated") } };
            if (kept) {
                QVERIFY(!ok);
                QVERIFY(!db.addCorrelation(guid(10)).first);
            } else {
                QVERIFY2(ok, qPrintable(log.messages().join(QLatin1Char('\n'))));
                QVERIFY(db.beginWrites());
                QVERIFY(db.addEvent(id, EventType::ApplicationEvent, 7, 1, ProcessType::Main, metadata));
                QVERIFY(db.commitWrites());
                QCOMPARE(db.getCorrelationIds(), QStringList { guid(9) });
                QCOMPARE(db.getEventsByCorrelationId(guid(9)).size(), std::size_t(1));
                QCOMPARE(db.getMetaDataForEventType(EventType::ApplicationEvent).size(), std::size_t(1));
            }
        }
        const QStringList lines = log.messages().filter(QStringLiteral("damaged"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(kept ? QStringLiteral("another console may use it")
                                             : QStringLiteral("set aside as telemetry-damaged-1.db")),
            qPrintable(lines.first()));
        // Not taken for a full disk: no failed write carrying SQLite's "disk is full", and no storage
        // alert. The lines are read by what they say, not by a word that the run's folder may hold too.
        for (const TestSupport::LogLine& line : log.lines()) {
            QVERIFY2(line.category != QLatin1String("StorageAlert"), qPrintable(line.message));
            QVERIFY2(!line.message.contains(QLatin1String("disk is full")), qPrintable(line.message));
        }
        QVERIFY(!StorageAlert::reported(StorageAlert::Storage::DataFolder));
        QCOMPARE(Database::setAsideFiles(folder()), kept ? QStringList() : QStringList { damaged });

        if (kept) {
            // The damaged file is still the live one, as it was.
            QCOMPARE(rawValue(QStringLiteral("SELECT max(id) FROM %1").arg(table)), std::numeric_limits<qint64>::max());
            if (other == QLatin1String("unusable"))
                QVERIFY(QDir(folder()).rmdir(Telemetry::RunLocks::fileName()));
            else
                QVERIFY(endOther(otherConsole));
            Database db(folder(), 0);
            QVERIFY(db.addCorrelation(guid(9)).first);
            QCOMPARE(Database::setAsideFiles(folder()), QStringList { damaged });
        }
        // Kept as it was, the row at the end of its ids and the runs before it included.
        QCOMPARE(
            rawValue(QStringLiteral("SELECT max(id) FROM %1").arg(table), damaged), std::numeric_limits<qint64>::max());
        QCOMPARE(
            rawValue(
                QStringLiteral("SELECT count(*) FROM correlations WHERE guid IN ('%1', '%2')").arg(guid(1), guid(2)),
                damaged),
            2);
        // The next start goes on with the new file, whose ids start over.
        Database next(folder(), 0);
        QVERIFY(next.addCorrelation(guid(11)).first);
        QCOMPARE(next.getCorrelationIds(), QStringList({ guid(9), guid(11) }));
        QVERIFY(rawValue(QStringLiteral("SELECT max(seq) FROM sqlite_sequence")) < 100);
    }

    // Another program sets a table's next id to the end of its range, at one start or at several: the
    // runs and events before each set-aside stay in a file of their own, none replaced by a later one,
    // and the new file takes nothing of what made the old one fail (the run that was under way goes
    // on under a new id), so a start without new damage sets nothing aside.
    void everyEarlierRunStaysInSomeFile_data()
    {
        QTest::addColumn<qint64>("runsSequence");
        QTest::addColumn<qint64>("eventsSequence");
        QTest::addColumn<QList<int>>("damagedAt");
        constexpr qint64 top = std::numeric_limits<qint64>::max();
        QTest::newRow("runs at their end, at two starts") << top << qint64(0) << QList<int> { 1, 3 };
        QTest::newRow("runs at their end, at every start") << top << qint64(0) << QList<int> { 1, 2, 3, 4 };
        QTest::newRow("runs one below, events at their end, once") << top - 1 << top << QList<int> { 1 };
        QTest::newRow("runs one below, events at their end, at every start")
            << top - 1 << top << QList<int> { 1, 2, 3, 4 };
    }
    void everyEarlierRunStaysInSomeFile()
    {
        QFETCH(qint64, runsSequence);
        QFETCH(qint64, eventsSequence);
        QFETCH(QList<int>, damagedAt);
        {
            Database db(folder(), 0);
            for (int run = 1; run <= 3; ++run) {
                const auto [ok, id] = db.addCorrelation(guid(run));
                QVERIFY(ok);
                for (int i = 0; i < 40; ++i)
                    QVERIFY(db.addEvent(id, EventType::ProcessWorkingSetBytes, i, 1, ProcessType::Main, {}));
            }
        }
        for (int start = 1; start <= 4; ++start) {
            if (damagedAt.contains(start)) {
                setSequence(QStringLiteral("correlations"), runsSequence);
                if (eventsSequence != 0)
                    setSequence(QStringLiteral("events"), eventsSequence);
            }
            TestSupport::LogCapture log;
            {
                Database db(folder(), 0);
                const auto [ok, id] = db.addCorrelation(guid(10 + start));
                QVERIFY2(ok, qPrintable(log.messages().join(QLatin1Char('\n'))));
                QVERIFY(db.beginWrites());
                for (int i = 0; i < 30; ++i)
                    QVERIFY(db.addEvent(id, EventType::ProcessWorkingSetBytes, i, 1, ProcessType::Main,
                        { { QStringLiteral("n"), QString::number(i) } }));
                QVERIFY(db.commitWrites());
                QCOMPARE(db.getEventsByCorrelationId(guid(10 + start)).size(), std::size_t(30));
            }
            QCOMPARE(log.messages().filter(QStringLiteral("damaged")).size(), damagedAt.contains(start) ? 1 : 0);
            QCOMPARE(Database::setAsideFiles(folder()).size(),
                qsizetype(std::count_if(damagedAt.begin(), damagedAt.end(), [start](int at) { return at <= start; })));
        }
        const QMap<QString, qint64> runs = runsInEveryFile();
        for (int run = 1; run <= 3; ++run)
            QCOMPARE(runs.value(guid(run), -1), 40);
        for (int start = 1; start <= 4; ++start)
            QVERIFY2(runs.value(guid(10 + start), -1) >= 30, qPrintable(guid(10 + start)));
        QVERIFY(rawValue(QStringLiteral("SELECT max(seq) FROM sqlite_sequence")) < 1000);
    }

    // A file that SQLite finds damaged or that is no database, and anything else in the database's
    // place, is set aside like a file whose ids ran out: telemetry starts anew, said once, no
    // storage notice, and the next start says nothing. An empty file is what SQLite makes of a new
    // database before its first write: it is used as one.
    void unusableFileIsSetAsideOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("setAside");
        for (const char* table : { "events", "correlations", "metadata" })
            QTest::addRow("a damaged page of %s", table) << QStringLiteral("page") << QByteArray(table) << true;
        for (const qsizetype size : { 2, 100, 4096, 70000 })
            QTest::addRow("%lld random bytes", qlonglong(size))
                << QStringLiteral("file") << randomBytes(size, quint32(size)) << true;
        QTest::newRow("zeros") << QStringLiteral("file") << QByteArray(8192, '\0') << true;
        QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray() << true;
        QTest::newRow("a pipe") << QStringLiteral("pipe") << QByteArray() << true;
        QTest::newRow("an empty file") << QStringLiteral("file") << QByteArray() << false;
        // SQLite takes a file of one byte for an empty one: it writes that byte itself on some systems.
        QTest::newRow("one byte") << QStringLiteral("file") << randomBytes(1, 1) << false;
    }
    void unusableFileIsSetAsideOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, setAside);
        const QString live = folder() + QStringLiteral("/telemetry.db");
        if (kind == QLatin1String("page")) {
            {
                Database db(folder(), 0);
                for (int run = 1; run <= 3; ++run) {
                    const auto [ok, id] = db.addCorrelation(guid(run));
                    QVERIFY(ok);
                    QVERIFY(db.beginWrites());
                    for (int i = 0; i < 400; ++i)
                        QVERIFY(db.addEvent(id, EventType::ApplicationEvent, i, 1, ProcessType::Main,
                            { { QStringLiteral("k"), QString(40, QLatin1Char('v')) } }));
                    QVERIFY(db.commitWrites());
                }
            }
            const qint64 page = rawValue(QStringLiteral("PRAGMA page_size"));
            const qint64 root
                = rawValue(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = '%1'").arg(bytes));
            QVERIFY(root > 1);
            QVERIFY(overwrite(QStringLiteral("telemetry.db"), (root - 1) * page, randomBytes(page, 7)));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(folder()).mkpath(QStringLiteral("telemetry.db/inside")));
            QVERIFY(overwrite(QStringLiteral("telemetry.db/inside/note.txt"), 0, "kept"));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(live).constData(), 0600), 0);
        } else {
            QFile file(live);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        StorageAlert::reset();
        TestSupport::LogCapture log;
        {
            Database db(folder(), 0);
            QVERIFY(db.isReady());
            const auto [ok, id] = db.addCorrelation(guid(9));
            QVERIFY2(ok, qPrintable(log.messages().join(QLatin1Char('\n'))));
            QVERIFY(db.addEvent(id, EventType::ApplicationEvent, 7, 1, ProcessType::Main, {}));
            QCOMPARE(db.getCorrelationIds(), QStringList { guid(9) });
        }
        const QStringList told = log.messages().filter(QStringLiteral("damaged"));
        QCOMPARE(told.size(), setAside ? 1 : 0);
        if (setAside)
            QVERIFY2(told.first().contains(QStringLiteral("set aside as telemetry-damaged-1.db, started anew")),
                qPrintable(told.first()));
        for (const TestSupport::LogLine& line : log.lines())
            QVERIFY2(line.type != QtCriticalMsg && (line.type != QtWarningMsg || line.message.contains("damaged")),
                qPrintable(line.message));
        QVERIFY(!StorageAlert::reported(StorageAlert::Storage::DataFolder));
        QCOMPARE(Database::setAsideFiles(folder()),
            setAside ? QStringList { QStringLiteral("telemetry-damaged-1.db") } : QStringList());
        const QString aside = folder() + QStringLiteral("/telemetry-damaged-1.db");
        // Set aside as it was: the same bytes, the folder with what it held, the pipe.
        struct stat status
        {
        };
        if (kind == QLatin1String("file") && setAside) {
            QFile file(aside);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QFileInfo::exists(aside + QStringLiteral("/inside/note.txt")));
        } else if (kind == QLatin1String("pipe")) {
            QVERIFY(::lstat(QFile::encodeName(aside).constData(), &status) == 0 && S_ISFIFO(status.st_mode));
        } else if (kind == QLatin1String("page")) {
            QCOMPARE(QFileInfo(aside).size() % rawValue(QStringLiteral("PRAGMA page_size")), 0);
        }

        log.clear();
        Database next(folder(), 0);
        QVERIFY(next.addCorrelation(guid(10)).first);
        QCOMPARE(next.getCorrelationIds(), QStringList({ guid(9), guid(10) }));
        QVERIFY(next.checkIntegrity());
        for (const TestSupport::LogLine& line : log.lines())
            QVERIFY2(line.type < QtWarningMsg || line.type == QtInfoMsg, qPrintable(line.message));
    }

    // Set-aside files stay a few and bounded in size, the oldest (the one name of earlier versions
    // first) removed first; the one just set aside always stays, and a folder is never removed.
    void setAsidesAreBoundedOldestFirst_data()
    {
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<qint64>("liveBytes");
        QTest::addColumn<QStringList>("left");
        const auto names = [](std::initializer_list<int> numbers) {
            QStringList list;
            for (const int n : numbers)
                list << (n == 0 ? QStringLiteral("telemetry-damaged.db")
                                : QStringLiteral("telemetry-damaged-%1.db").arg(n));
            return list;
        };
        QTest::newRow("more than a few") << names({ 0, 1, 2, 3, 4, 5 }) << qint64(4096) << names({ 2, 3, 4, 5, 6 });
        QTest::newRow("too large together")
            << QStringList { QStringLiteral("telemetry-damaged-1.db:large"), QStringLiteral("telemetry-damaged-2.db") }
            << qint64(4096) << names({ 2, 3 });
        QTest::newRow("the newest alone too large") << names({ 1 }) << Database::kSetAsideBytes + 1 << names({ 2 });
        QTest::newRow("a folder among them")
            << QStringList { QStringLiteral("telemetry-damaged-1.db:folder") } + names({ 2, 3, 4, 5, 6 })
            << qint64(4096) << names({ 1, 3, 4, 5, 6, 7 });
    }
    void setAsidesAreBoundedOldestFirst()
    {
        QFETCH(QStringList, earlier);
        QFETCH(qint64, liveBytes);
        QFETCH(QStringList, left);
        for (const QString& entry : earlier) {
            const QString name = entry.section(QLatin1Char(':'), 0, 0);
            const QString kind = entry.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("folder")) {
                QVERIFY(QDir(folder()).mkpath(name));
                QVERIFY(overwrite(name + QStringLiteral("/note.txt"), 0, "kept"));
                continue;
            }
            QFile file(folder() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("x") == 1);
            // Sparse: the size counts, the disk is spared.
            if (kind == QLatin1String("large"))
                QVERIFY(file.resize(Database::kSetAsideBytes));
        }
        QFile live(folder() + QStringLiteral("/telemetry.db"));
        QVERIFY(live.open(QIODevice::WriteOnly));
        QVERIFY(live.write(randomBytes(16, 3)) == 16);
        QVERIFY(live.resize(liveBytes));
        live.close();
        {
            Database db(folder(), 0);
            QVERIFY(db.addCorrelation(guid(1)).first);
        }
        QCOMPARE(Database::setAsideFiles(folder()), left);
        if (earlier.first().endsWith(QLatin1String(":folder")))
            QVERIFY(QFileInfo::exists(folder() + QStringLiteral("/telemetry-damaged-1.db/note.txt")));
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
