#pragma once

#include "telemetry/eventtypes.h"

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSqlError;
class QSqlQuery;
struct sqlite3;

namespace Telemetry {

class RunLocks;

// The telemetry store: one SQLite connection over "telemetry.db" in the data folder (read-write
// for the collector, read-only for viewers), or read-only over a file that the user loads. Events
// are grouped by program run (a correlation). Every operation reports failure by its result and a
// log line; an instance that did not open refuses everything.
class Database : public QObject
{
    Q_OBJECT

public:
    struct EventDto
    {
        qint64 id = 0;
        qint64 timestamp = 0;
        EventType eventType = EventType::ApplicationEvent;
        std::optional<qint64> value;
        std::optional<qint64> pid;
        std::optional<ProcessType> processType;
    };

    // The live database in directory: read-write (readOnly 0) creates the tables and keeps only the
    // newest runs and those of consoles still running; read-only (1) only reads.
    Database(const QString& directory, int readOnly, QObject* parent = nullptr);
    // A database file that the user chose, opened read-only and defensively.
    explicit Database(const QString& filePath, QObject* parent = nullptr);
    ~Database() override;

    bool open(const QString& filePath);
    void close();
    bool isReady() const { return m_ready; }
    QString databaseFilePath() const;

    // Adds this console's run, marked as running for as long as this instance lives.
    std::pair<bool, qint64> addCorrelation(const QString& guid);
    // Writes between these two reach the file as one commit (a collection run, an event with its
    // metadata); a write that fails inside does not undo the others.
    bool beginWrites();
    bool commitWrites();
    bool addEvent(qint64 correlationId, EventType eventType, std::optional<qint64> value, std::optional<qint64> pid,
        std::optional<ProcessType> processType, const Metadata& metadata);
    // The database compacted into "telemetry-snapshot.db", in the export format: 4-byte big-endian
    // uncompressed length, then one zlib stream (qCompress at level 9).
    std::pair<bool, QByteArray> makeSnapshot();

    QStringList getCorrelationIds();
    std::pair<bool, qint64> getCorrelationRowId(const QString& guid);
    std::vector<EventDto> getEventsByCorrelationId(const QString& guid);
    // The same events handed one at a time to visit, with the share of the table read so far, so
    // that a large run is never held in memory; visit returns false to stop. False when the read
    // failed or was stopped.
    bool forEachEventByCorrelationId(
        const QString& guid, const std::function<bool(const EventDto& event, double done)>& visit);
    std::optional<qint64> getEarliestTimestampByCorrelationId(const QString& guid);
    std::optional<qint64> getLatestTimestampByCorrelationId(const QString& guid);
    Metadata getMetaDataForEvent(qint64 eventId);
    std::map<qint64, Metadata> getMetaDataForEventType(EventType eventType);
    // Whether the last operation failed, so that readers can tell a failed read from an empty one.
    bool readFailed() const { return m_readFailed; }
    // Column names of a table (not a view) of the file; empty when there is no such table.
    QStringList getTableColumns(const QString& table);
    // SQLite's quick check of the whole file: true when the file is undamaged.
    bool checkIntegrity();

    static QString snapshotFileName();
    static QString databaseFileName();
    // The damaged databases set aside in directory, the oldest first: "telemetry-damaged-<n>.db",
    // numbered on, after the one name ("telemetry-damaged.db") that earlier versions used.
    static QStringList setAsideFiles(const QString& directory);
    // At most this many set-aside files are kept, together at most this many bytes; the oldest go
    // first, but never the newest, nor anything that is not a plain file.
    static constexpr int kKeptSetAsides = 5;
    static constexpr qint64 kSetAsideBytes = 256 * 1024 * 1024;

    // Whether the start's retention had to keep runs of which it could not tell whether their
    // console still runs (their locks could not be asked); retryRetention tries again and says
    // whether that is still so.
    bool retentionPending() const { return m_retentionPending; }
    bool retryRetention();

    // What a failed write says, from SQLite's result code (extended codes included) and whether the
    // disk still has room: a fault of the disk that the user is told of, a damaged database (SQLite
    // finds the file corrupt or no database, or says it is full while the disk has room, as when a
    // table has used its largest id), or neither.
    enum class WriteFault
    {
        Other,
        Disk,
        Damaged,
    };
    static WriteFault classifyWriteFailure(int sqliteCode, bool roomOnDisk);

private:
    bool createTables();
    bool prepareForWrites();
    // The retention rule, in one commit; true when it removed anything.
    bool applyRetention();
    bool cleanUpEvents();
    bool cleanUpCorrelations();
    bool cleanUpMetadata();
    void vacuum();
    bool cleanUp(const char* operation, const QString& statement, const char* failureText);
    void applyReadOnlySafeguards();
    ::sqlite3* handle() const;
    std::optional<qint64> timestampByCorrelationId(
        const char* operation, const QString& statement, const QString& guid);
    bool checkReady(const char* operation) const;
    // A write of the live database that failed for want of room or of a writable file is told to
    // the user, once per run. A damaged database is told once, where it is set aside: its failed
    // writes write no line of their own.
    WriteFault noteWriteFailure(const QSqlError& error);
    bool roomOnDisk() const;
    std::pair<bool, qint64> insertCorrelation(
        const QString& guid, std::optional<qint64> id, std::optional<qint64> started);
    bool insertEvent(qint64 correlationId, EventType eventType, std::optional<qint64> value, std::optional<qint64> pid,
        std::optional<ProcessType> processType, const Metadata& metadata);
    // After a write failed on a damaged database: the file is set aside and a new one takes its
    // place, with this console's run under a new id of that file; false when that cannot be done now.
    bool setAsideAndStartAnew();
    // The file and its companions under the next free set-aside name; that name, or empty.
    QString moveAside();
    bool rowsEnded(const QSqlQuery& query, const char* operation);
    bool run(QSqlQuery& query, const char* operation, const QString& statement,
        const std::vector<std::pair<QString, QVariant>>& bindings);
    bool useWriteAheadLog();
    // Whether the place of the database file holds a file (or nothing yet): a folder or a pipe
    // there is no database.
    bool placeHoldsAFile() const;
    void pruneSetAsides(const QString& newest) const;
    QSqlQuery* prepared(std::unique_ptr<QSqlQuery>& query, const QString& statement);

    int m_readOnly = 0;
    QString m_connectionName;
    QSqlDatabase m_database;
    QString m_directory;
    bool m_ready = false;
    mutable bool m_readFailed = false;
    // Prepared once per connection for the collector's writes.
    std::unique_ptr<QSqlQuery> m_insertEvent;
    std::unique_ptr<QSqlQuery> m_insertMetadata;
    bool m_inWrites = false;
    // This console's run, so that a database started anew still has it: the id its caller knows it
    // by, and its id in the file now written (another after a start anew).
    QString m_runGuid;
    qint64 m_runId = 0;
    qint64 m_fileRunId = 0;
    WriteFault m_lastFault = WriteFault::Other;
    // What is wrong with a damaged database, for the one line that tells it.
    QString m_damage;
    bool m_damageTold = false;
    bool m_retentionPending = false;
    // Read-write instances on the data folder: the runs of consoles still running.
    std::unique_ptr<RunLocks> m_runLocks;
};

} // namespace Telemetry
