/*
 * Keeps runs, events and their key/value metadata in a SQLite file and reads them back. A writable
 * object marks itself in the run locks, opens the file, sets up the log and tables and then
 * applies retention; a read-only one just opens the file. Failed writes are classed by
 * noteWriteFailure into m_lastFault, and only damage lets setAsideAndStartAnew move the file away
 * and go on in a new one. Reads signal failure through m_readFailed besides their return value,
 * because an empty result is also a valid answer. Events must carry the id of a stored run, or the
 * next retention deletes them.
 */
#include "telemetry/database.h"

#include "core/storagealert.h"
#include "telemetry/runlocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTelemetryDatabase, "TelemetryDatabase")

namespace Telemetry {

namespace {

// It has to be Qt's SQLite driver: handle() takes the native connection out of it for direct calls
// into SQLite.
const QString kDriver = QStringLiteral("QSQLITE");
// Runs kept at start-up besides the one that is starting.
constexpr qint64 kKeptCorrelations = 10;
// Below this much free room a write that SQLite finds the file full for is taken for a full disk.
constexpr qint64 kRoomForWrites = 1024 * 1024;

// An empty optional becomes a null variant that still has an integer type and is bound as SQL
// NULL, so a stored 0 stays distinct from no value at all.
QVariant optionalInteger(const std::optional<qint64>& value)
{
    return value ? QVariant::fromValue(qlonglong(*value)) : QVariant(QMetaType::fromType<qlonglong>());
}

// The counterpart of optionalInteger: toLongLong() alone would turn a NULL into 0, so the null
// check has to come first.
std::optional<qint64> optionalColumn(const QSqlQuery& query, int column)
{
    const QVariant value = query.value(column);
    if (value.isNull())
        return std::nullopt;
    return qint64(value.toLongLong());
}

} // namespace

// The constructor puts the same name together by itself, while placeHoldsAFile, moveAside and
// setAsideAndStartAnew ask here. If the two differed, the file that is moved away would not be the
// one that was opened.
QString Database::databaseFileName()
{
    return QStringLiteral("telemetry.db");
}

namespace {

// SQLite finds the write-ahead log, its shared index and the rollback journal by adding these
// endings to the database's name. They have to travel with the file: a log left behind would lie
// beside the new database under the name of its own log.
const char* const kCompanions[] = { "-wal", "-shm", "-journal" };

// The number of a set-aside file's name, 0 for the one name of earlier versions; -1 for any other.
qint64 setAsideNumber(const QString& name)
{
    // At most 18 digits fit a qint64 without overflow. "telemetry-damaged-12.db" gives 12 and
    // "telemetry-damaged.db" gives 0, as its group captures nothing; "telemetry-damaged-012.db"
    // and the companion "telemetry-damaged-12.db-wal" give -1.
    static const QRegularExpression pattern(QStringLiteral("^telemetry-damaged(?:-([1-9][0-9]{0,17}))?\\.db$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).isEmpty() ? 0 : match.captured(1).toLongLong();
}

QString setAsideName(qint64 number)
{
    return QStringLiteral("telemetry-damaged-%1.db").arg(number);
}

} // namespace

// Sorted by number and not as text, so that 10 comes after 9: pruneSetAsides takes the first names
// for the oldest.
QStringList Database::setAsideFiles(const QString& directory)
{
    QStringList names;
    // Folders, hidden entries and broken links are listed as well, since whatever bears such a
    // name occupies its number for moveAside.
    for (const QString& name : QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        if (setAsideNumber(name) >= 0)
            names << name;
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return setAsideNumber(a) < setAsideNumber(b); });
    return names;
}

// makeSnapshot builds this name for its temporary file on its own, so both have to change
// together.
QString Database::snapshotFileName()
{
    return QStringLiteral("telemetry-snapshot.db");
}

// The connection name is fixed for each mode, and addDatabase replaces a connection of the same
// name, so no two objects of one mode may live at once. Qt also wants a connection used on the
// thread that created it. A failed start is not thrown: m_ready stays false and checkReady then
// refuses the operations.
Database::Database(const QString& directory, int readOnly, QObject* parent)
    : QObject(parent)
    , m_readOnly(readOnly)
    , m_connectionName(readOnly ? QStringLiteral("TelemetryReadOnly") : QStringLiteral("Telemetry"))
    , m_database(QSqlDatabase::addDatabase(kDriver, m_connectionName))
    , m_directory(directory)
{
    const QString path = QStringLiteral("%1/%2.db").arg(m_directory, QStringLiteral("telemetry"));
    if (m_readOnly) {
        m_ready = open(path);
    } else {
        // Marked as a user of the database before it is opened: a console that finds the file damaged
        // meanwhile does not move it away from under this one.
        m_runLocks = std::make_unique<RunLocks>(m_directory);
        // Opening a folder would fail with a code that is classed as a disk fault, which sets
        // nothing aside. The wrong kind of entry is therefore found beforehand and marked as
        // damage by hand.
        if (placeHoldsAFile()) {
            m_ready = open(path) && prepareForWrites();
        } else {
            // Only names the path without opening it, so that databaseFilePath() has an answer
            // even if setting aside fails.
            m_database.setDatabaseName(path);
            m_lastFault = WriteFault::Damaged;
            m_damage = QStringLiteral("no file but a folder or another kind of entry is in its place");
        }
        // A disk fault leaves the object not ready and the file where it is, since a new file
        // would meet the same disk.
        if (!m_ready && m_lastFault == WriteFault::Damaged)
            setAsideAndStartAnew();
    }
    qCInfo(lcTelemetryDatabase).nospace().noquote()
        << "database is " << (m_ready ? "ready" : "not ready") << ", connectionName=" << m_connectionName;
    // Deleted rows leave free pages behind, and only a vacuum gives their room back to the disk.
    // It rewrites the whole file, so it is skipped when retention removed nothing. It cannot run
    // within a transaction, which applyRetention has ended by now.
    if (!m_readOnly && applyRetention())
        vacuum();
}

// Reads a file given by its full path. The random connection name lets several such objects live
// side by side. m_directory stays empty and no run locks are taken, so makeSnapshot refuses to
// work here.
Database::Database(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_readOnly(1)
    , m_connectionName(QUuid::createUuid().toString(QUuid::Id128))
    , m_database(QSqlDatabase::addDatabase(kDriver, m_connectionName))
{
    m_ready = open(filePath);
    qCInfo(lcTelemetryDatabase).nospace().noquote() << "database is " << (m_ready ? "ready" : "not ready")
                                                    << ", connectionName=" << m_connectionName << ", path=" << filePath;
}

// removeDatabase expects that no query and no QSqlDatabase copy uses the connection any more,
// hence the order: the prepared queries, the close, the member itself and then the name. A batch
// still open is not committed here; close() does that.
Database::~Database()
{
    m_insertEvent.reset();
    m_insertMetadata.reset();
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Database::open(const QString& filePath)
{
    m_database.setDatabaseName(filePath);
    // Connect options count only if they are set before the open. With this one SQLite does not
    // create a missing file either.
    if (m_readOnly)
        m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_database.open()) {
        qCCritical(lcTelemetryDatabase).nospace().noquote()
            << "open: failed to open the database, error=" << m_database.lastError().text();
        noteWriteFailure(m_database.lastError());
        return false;
    }
    if (m_readOnly)
        applyReadOnlySafeguards();
    return true;
}

// A file from elsewhere may be crafted: no schema-defined side effects, no writes, checked pages.
void Database::applyReadOnlySafeguards()
{
    if (sqlite3* connection = handle()) {
        // Defensive mode refuses SQL that can corrupt a database file on purpose, such as direct
        // writes to the schema table.
        sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // Views and triggers of the file may then no longer call functions or use virtual tables
        // that are not marked as harmless.
        sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    QSqlQuery pragma(m_database);
    pragma.exec(QStringLiteral("PRAGMA cell_size_check=ON;"));
    // Without memory mapping a failing read comes back as an error code; on a mapped page it would
    // reach the process as a signal.
    pragma.exec(QStringLiteral("PRAGMA mmap_size=0;"));
    pragma.exec(QStringLiteral("PRAGMA query_only=ON;"));
}

// An open batch is committed first, because closing would roll it back. With m_ready false, later
// operations are refused by checkReady instead of reaching a closed connection.
void Database::close()
{
    if (m_inWrites)
        commitWrites();
    m_ready = false;
    m_insertEvent.reset();
    m_insertMetadata.reset();
    m_database.close();
}

// A commit appends to the log instead of rewriting pages and waits for no fsync: a run's samples
// cost one write. A crash of the program loses nothing committed; a power loss may lose the last
// commits, and the file stays valid either way.
// False when the file turned out to be damaged: the first statement is the first read of it.
bool Database::useWriteAheadLog()
{
    QSqlQuery pragma(m_database);
    const bool executed = pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
    if (!executed && noteWriteFailure(pragma.lastError()) == WriteFault::Damaged)
        return false;
    if (!executed || !pragma.next() || pragma.value(0).toString() != QLatin1String("wal"))
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << "open: write-ahead log not available, error=" << pragma.lastError().text();
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL;"));
    return true;
}

bool Database::prepareForWrites()
{
    return useWriteAheadLog() && createTables();
}

// stat() follows links, so a link to a regular file counts as a file.
bool Database::placeHoldsAFile() const
{
    struct stat status
    {
    };
    const QByteArray path = QFile::encodeName(m_directory + QLatin1Char('/') + databaseFileName());
    // Nothing there yet, or what stands in the way is the disk's to tell.
    if (::stat(path.constData(), &status) != 0)
        return true;
    return S_ISREG(status.st_mode);
}

// Returns whether this call opened a batch, and so gives false when one is open already.
// insertCorrelation and applyRetention keep the answer and commit only what they began themselves,
// which leaves a caller's batch to the caller.
bool Database::beginWrites()
{
    if (m_readOnly || !checkReady("beginWrites") || m_inWrites)
        return false;
    m_inWrites = m_database.transaction();
    if (!m_inWrites)
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << "beginWrites: failed, error=" << m_database.lastError().text();
    return m_inWrites;
}

bool Database::commitWrites()
{
    if (!m_inWrites)
        return false;
    // Cleared before the outcome is known, so that each way out of here lets a later beginWrites
    // start afresh.
    m_inWrites = false;
    // A failed write may have ended the transaction already: SQLite rolls it back on a full file.
    if (sqlite3* connection = handle(); connection && sqlite3_get_autocommit(connection))
        return false;
    if (m_database.commit())
        return true;
    if (noteWriteFailure(m_database.lastError()) != WriteFault::Damaged)
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << "commitWrites: failed, error=" << m_database.lastError().text();
    // A refused commit can leave the transaction open, for example while another connection holds
    // a lock. Without the rollback the next beginWrites would fail.
    m_database.rollback();
    return false;
}

// Prepares the statement on first use and keeps it for later calls. A failed attempt is not kept,
// so the next call tries again. The pointer stays owned by the member and is void after close() or
// after the file was set aside.
QSqlQuery* Database::prepared(std::unique_ptr<QSqlQuery>& query, const QString& statement)
{
    if (query)
        return query.get();
    auto created = std::make_unique<QSqlQuery>(m_database);
    if (!created->prepare(statement)) {
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << "addEvent: failed to prepare the query, error=" << created->lastError().text();
        return nullptr;
    }
    query = std::move(created);
    return query.get();
}

QString Database::databaseFilePath() const
{
    return m_database.databaseName();
}

// Damaged opens the way to a new file, Disk raises a storage alert and Other does neither.
// Example: a failed write gives SQLITE_IOERR_WRITE, 778, which is 3 * 256 + 10; the low byte 10 is
// SQLITE_IOERR, so the result is Disk. roomOnDisk matters for SQLITE_FULL alone.
Database::WriteFault Database::classifyWriteFailure(int sqliteCode, bool roomOnDisk)
{
    // Extended codes carry their primary code in the low byte.
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        // One code stands for a full disk and for a limit reached inside the file, so the free
        // room has to tell them apart.
        return roomOnDisk ? WriteFault::Damaged : WriteFault::Disk;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return WriteFault::Damaged;
    case SQLITE_IOERR:
        // Memory, not the disk.
        return sqliteCode == SQLITE_IOERR_NOMEM ? WriteFault::Other : WriteFault::Disk;
    // A file that cannot be opened or written says nothing about its contents, so it must not be
    // moved away as damaged.
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return WriteFault::Disk;
    default:
        return WriteFault::Other;
    }
}

// 1048576 free bytes or more count as room. A volume that cannot be examined counts as having
// none, so that a "full" error there is taken for the disk's and the file stays in place.
bool Database::roomOnDisk() const
{
    const QStorageInfo storage(m_directory.isEmpty() ? QFileInfo(databaseFilePath()).absolutePath() : m_directory);
    return storage.isValid() && storage.bytesAvailable() >= kRoomForWrites;
}

// Classes the error, keeps the class in m_lastFault for setAsideAndStartAnew and returns it. Many
// callers skip their own log line on damage, since setting aside logs it once. Call it before the
// next statement on the connection, which would replace the code that a failed commit leaves
// there.
Database::WriteFault Database::noteWriteFailure(const QSqlError& error)
{
    if (m_readOnly)
        return WriteFault::Other;
    bool numeric = false;
    int code = error.nativeErrorCode().toInt(&numeric);
    // A failed commit comes without the driver's code: the connection still holds it.
    if (!numeric) {
        sqlite3* connection = handle();
        code = connection ? sqlite3_extended_errcode(connection) : SQLITE_OK;
    }
    // The free room is looked up only for a "full" error, as the answer changes nothing for other
    // codes.
    m_lastFault = classifyWriteFailure(code, (code & 0xff) == SQLITE_FULL && roomOnDisk());
    // The first description is kept: later errors may be mere consequences of it, and
    // setAsideAndStartAnew logs this text.
    if (m_lastFault == WriteFault::Damaged && m_damage.isEmpty()) {
        const int primary = code & 0xff;
        m_damage = primary == SQLITE_FULL ? QStringLiteral("a write refused while the disk has room")
            : primary == SQLITE_NOTADB    ? QStringLiteral("the file is no database")
                                          : QStringLiteral("SQLite finds it corrupt");
    }
    if (m_lastFault == WriteFault::Disk)
        StorageAlert::report(StorageAlert::Storage::DataFolder, databaseFilePath(), error.text());
    return m_lastFault;
}

// Run at the start of an operation. It also clears m_readFailed when the database is ready, so
// that the flag speaks for the latest operation and not for an earlier one.
bool Database::checkReady(const char* operation) const
{
    m_readFailed = !m_ready;
    if (!m_ready)
        qCWarning(lcTelemetryDatabase).nospace() << operation << ": database is not ready";
    return m_ready;
}

// Prepares, binds by name and executes; the query stays with the caller, who then steps through
// its rows. On false m_readFailed is already set and the error logged or classed as damage, so
// callers can simply return.
bool Database::run(QSqlQuery& query, const char* operation, const QString& statement,
    const std::vector<std::pair<QString, QVariant>>& bindings)
{
    if (!query.prepare(statement)) {
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << operation << ": failed to prepare the query, error=" << query.lastError().text();
        m_readFailed = true;
        return false;
    }
    for (const auto& [name, value] : bindings)
        query.bindValue(name, value);
    if (!query.exec()) {
        // SELECT statements come this way too, so a read that meets a corrupt page marks a
        // writable database as damaged just as a write does.
        if (noteWriteFailure(query.lastError()) != WriteFault::Damaged)
            qCWarning(lcTelemetryDatabase).nospace().noquote()
                << operation << ": query execution failed, error=" << query.lastError().text();
        m_readFailed = true;
        return false;
    }
    return true;
}

// After the last row: a damaged or locked file ends the rows early with an error.
bool Database::rowsEnded(const QSqlQuery& query, const char* operation)
{
    // next() returns false both at the end of the rows and on an error, and only the last error
    // tells which. Readers still return the rows they got, so m_readFailed is what marks a list as
    // cut short.
    if (!query.lastError().isValid())
        return true;
    qCWarning(lcTelemetryDatabase).nospace().noquote()
        << operation << ": query execution failed, error=" << query.lastError().text();
    m_readFailed = true;
    return false;
}

// IF NOT EXISTS leaves tables of an existing file as they are. A column added here would therefore
// not appear in files written earlier, and insertEvent counts on this exact column order.
bool Database::createTables()
{
    struct Table
    {
        const char* name;
        QString statement;
    };
    // AUTOINCREMENT does not give out the id of a deleted row again. Metadata refers to events,
    // and run locks to runs, by bare ids without foreign keys, so a reused id would tie them to
    // the wrong row.
    const Table tables[] = {
        { "events",
            QStringLiteral("CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, correlation_id "
                           "INTEGER NOT NULL, timestamp INTEGER NOT NULL, event_type INTEGER NOT NULL, value INTEGER, "
                           "pid INTEGER, process_type INTEGER);") },
        { "correlations",
            QStringLiteral("CREATE TABLE IF NOT EXISTS correlations (id INTEGER PRIMARY KEY AUTOINCREMENT, guid "
                           "TEXT(36) NOT NULL UNIQUE, timestamp INTEGER NOT NULL);") },
        { "metadata",
            QStringLiteral("CREATE TABLE IF NOT EXISTS metadata (id INTEGER PRIMARY KEY AUTOINCREMENT, event_id "
                           "INTEGER NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL);") },
    };
    for (const Table& table : tables) {
        QSqlQuery query(m_database);
        if (!query.exec(table.statement)) {
            if (noteWriteFailure(query.lastError()) != WriteFault::Damaged)
                qCCritical(lcTelemetryDatabase).nospace().noquote()
                    << "createTables: failed to create " << table.name << " table, error=" << query.lastError().text();
            return false;
        }
        qCDebug(lcTelemetryDatabase).nospace() << "createTables: " << table.name << " table created";
    }
    return true;
}

// Stores this console's run and remembers it under two ids: m_runId, which the caller gets and
// keeps, and m_fileRunId, its id in the present file. They differ once the file has been replaced.
// Example: the caller holds 42 and the new file gives the run id 1; events passed with 42 are then
// stored with 1.
std::pair<bool, qint64> Database::addCorrelation(const QString& guid)
{
    if (m_readOnly) {
        qCWarning(lcTelemetryDatabase).nospace() << "addCorrelation: the database is read-only";
        return { false, 0 };
    }
    // A GUID with hyphens has 36 characters; with braces it has 38 and is refused. SQLite does not
    // enforce the length in TEXT(36), so it is checked here.
    if (guid.size() > 36) {
        qCWarning(lcTelemetryDatabase).nospace() << "addCorrelation: oversized GUID, length=" << guid.size();
        return { false, 0 };
    }
    if (!checkReady("addCorrelation"))
        return { false, 0 };
    std::pair<bool, qint64> added = insertCorrelation(guid, std::nullopt, std::nullopt);
    // Setting aside restores only a run already recorded in m_fileRunId. This one is not recorded
    // yet, so it has to be inserted again into the new file.
    if (!added.first && setAsideAndStartAnew())
        added = insertCorrelation(guid, std::nullopt, std::nullopt);
    if (!added.first)
        return added;
    m_runGuid = guid;
    m_runId = added.second;
    m_fileRunId = added.second;
    qCDebug(lcTelemetryDatabase).nospace().noquote() << "addCorrelation: correlation added, guid=" << guid;
    return added;
}

// A run of the next id, or with its id and start given again in a database started anew.
std::pair<bool, qint64> Database::insertCorrelation(
    const QString& guid, std::optional<qint64> id, std::optional<qint64> started)
{
    // The run is marked as running before its row is committed: another console's retention, which
    // needs the write lock, never sees it unmarked.
    const bool batched = beginWrites();
    QSqlQuery query(m_database);
    // A NULL id makes SQLite assign the next one, and a NULL timestamp falls through coalesce to
    // the present time in seconds.
    if (!run(query, "addCorrelation",
            QStringLiteral("INSERT INTO correlations (id, guid, timestamp) VALUES (:id, :guid, "
                           "coalesce(:timestamp, unixepoch()));"),
            { { QStringLiteral(":id"), optionalInteger(id) }, { QStringLiteral(":guid"), guid },
                { QStringLiteral(":timestamp"), optionalInteger(started) } })) {
        // The insert left no row, so this merely ends the batch begun above; a caller's own batch
        // stays open.
        if (batched)
            commitWrites();
        return { false, 0 };
    }
    const qint64 rowId = query.lastInsertId().toLongLong();
    // The statement is reset before the commit, which a statement still in progress could hold up.
    query.finish();
    if (m_runLocks)
        m_runLocks->hold(rowId);
    // Within a caller's batch the commit is left to the caller, and the id is returned before it.
    if (batched && !commitWrites())
        return { false, 0 };
    return { true, rowId };
}

bool Database::addEvent(qint64 correlationId, EventType eventType, std::optional<qint64> value,
    std::optional<qint64> pid, std::optional<ProcessType> processType, const Metadata& metadata)
{
    if (m_readOnly) {
        qCWarning(lcTelemetryDatabase).nospace() << "addEvent: the database is read-only";
        return false;
    }
    if (!checkReady("addEvent"))
        return false;
    if (insertEvent(correlationId, eventType, value, pid, processType, metadata))
        return true;
    // At most one second attempt: setAsideAndStartAnew gives false at once unless the failure was
    // damage and it has not run before, so ordinary errors end here.
    return setAsideAndStartAnew() && insertEvent(correlationId, eventType, value, pid, processType, metadata);
}

bool Database::insertEvent(qint64 correlationId, EventType eventType, std::optional<qint64> value,
    std::optional<qint64> pid, std::optional<ProcessType> processType, const Metadata& metadata)
{
    // The values go by position: NULL lets SQLite choose the id, unixepoch() fills the timestamp,
    // and placeholders 0 to 4 are correlation_id, event_type, value, pid and process_type in the
    // order of createTables.
    QSqlQuery* event = prepared(m_insertEvent,
        QStringLiteral("INSERT INTO events VALUES (NULL, ?, unixepoch(), ?, ?, ?, ?);"));
    if (!event)
        return false;
    const std::optional<qint64> type = processType ? std::optional<qint64>(qint64(*processType)) : std::nullopt;
    // The caller keeps the run's first id; a database started anew knows the run by another.
    event->bindValue(0, qlonglong(m_runId > 0 && correlationId == m_runId ? m_fileRunId : correlationId));
    event->bindValue(1, qlonglong(eventType));
    event->bindValue(2, optionalInteger(value));
    event->bindValue(3, optionalInteger(pid));
    event->bindValue(4, optionalInteger(type));
    if (!event->exec()) {
        if (noteWriteFailure(event->lastError()) != WriteFault::Damaged)
            qCWarning(lcTelemetryDatabase).nospace().noquote()
                << "addEvent: query execution failed, error=" << event->lastError().text();
        return false;
    }
    // Read before finish(), after which the query no longer gives an id, and before the metadata
    // inserts, which move the connection's last id on.
    const qlonglong eventId = event->lastInsertId().toLongLong();
    event->finish();
    if (metadata.empty())
        return true;
    QSqlQuery* row = prepared(m_insertMetadata, QStringLiteral("INSERT INTO metadata VALUES (NULL, ?, ?, ?);"));
    if (!row)
        return false;
    // Outside a batch each of these inserts is a commit of its own; beginWrites and commitWrites
    // around the calls join them into one.
    for (const auto& [key, text] : metadata) {
        row->bindValue(0, eventId);
        row->bindValue(1, key);
        row->bindValue(2, text);
        if (!row->exec()) {
            if (noteWriteFailure(row->lastError()) != WriteFault::Damaged)
                qCWarning(lcTelemetryDatabase).nospace().noquote()
                    << "addEvent: meta-data insertion failed, error=" << row->lastError().text() << ", key=" << key;
            return false;
        }
        row->finish();
    }
    return true;
}

// The file is damaged: SQLite finds it corrupt or no database, or refuses a write as if it were full
// while the disk has room (a table has used its largest id, say, in a file copied in). Retrying
// cannot mend it, and a full disk it is not. When no other console uses the file, it is kept under
// a name of its own for a look, earlier ones kept too, and a new file takes its place, with this
// console's run under a new id of that file so that its events go on; nothing else of the damaged
// file is carried over. Said once.
bool Database::setAsideAndStartAnew()
{
    // One attempt in the life of the object, whether it succeeds or not, so that a new file which
    // fails as well cannot start a chain of moves.
    if (m_lastFault != WriteFault::Damaged || m_readOnly || m_damageTold)
        return false;
    m_damageTold = true;
    const QString path = QStringLiteral("%1/%2").arg(m_directory, databaseFileName());
    const QString damage = m_damage.isEmpty() ? QStringLiteral("SQLite finds it corrupt") : m_damage;
    // A rename does not disturb a process that has the file open: it would go on writing into the
    // moved file while this one uses the new. Hence nothing moves unless the run locks show this
    // console to be alone.
    if (!m_runLocks || !m_runLocks->isAlone()) {
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << "the database is damaged (" << damage
            << ") and another console may use it: kept as it is until a start finds it alone, path=" << path;
        return false;
    }
    // Read while the damaged file is still open, so that the run keeps its start time in the new
    // one. If the read fails, this stays empty and insertCorrelation takes the present time.
    std::optional<qint64> runStarted;
    if (m_fileRunId > 0 && m_database.isOpen()) {
        QSqlQuery started(m_database);
        if (run(started, "setAside", QStringLiteral("SELECT timestamp FROM correlations WHERE id = :id;"),
                { { QStringLiteral(":id"), qlonglong(m_fileRunId) } })
            && started.next())
            runStarted = started.value(0).toLongLong();
    }
    // A caller may be in the middle of a batch. Its rows are lost with the rollback, but a new
    // batch is opened at the end, so that the caller's later writes and its commitWrites still
    // work as one.
    const bool inWrites = m_inWrites;
    if (m_inWrites) {
        m_inWrites = false;
        m_database.rollback();
    }
    // The queries belong to the old connection, and the file has to be closed before it moves.
    // insertEvent prepares them again when it next needs them.
    m_insertEvent.reset();
    m_insertMetadata.reset();
    m_database.close();
    const QString movedTo = moveAside();
    // If the move failed, nothing is opened, as it would be the same damaged file again. m_ready
    // is then false and further operations are refused.
    m_ready = !movedTo.isEmpty() && open(path) && prepareForWrites();
    bool restored = m_ready;
    if (m_ready && m_fileRunId > 0) {
        const qint64 before = m_fileRunId;
        // The GUID stays the same while the id may change, so readers, who look runs up by GUID,
        // find this run in the new file.
        const auto [added, id] = insertCorrelation(m_runGuid, std::nullopt, runStarted);
        restored = added;
        if (added) {
            m_fileRunId = id;
            m_runLocks->release(before);
        }
    }
    qCWarning(lcTelemetryDatabase).nospace().noquote()
        << "the database is damaged (" << damage << "): "
        << (movedTo.isEmpty() ? QStringLiteral("it cannot be set aside")
                              : QStringLiteral("set aside as %1, started anew").arg(movedTo))
        << ", path=" << path;
    if (!movedTo.isEmpty())
        pruneSetAsides(movedTo);
    // The fault belonged to the file that has gone; left in place it could be taken for one of the
    // new file.
    if (m_ready)
        m_lastFault = WriteFault::Other;
    if (inWrites && m_ready)
        beginWrites();
    // True only if the run is back as well: addEvent repeats its insert on this answer, and an
    // event without a stored run would not last.
    return m_ready && restored;
}

namespace {

// Renames without replacing what is there; false with EEXIST when the name is taken.
bool renameAside(const QByteArray& from, const QByteArray& to)
{
    // With this flag the kernel checks the name and renames in one step, so no other process can
    // put a file there in between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes say that the kernel or the file system does not know the flag. Others are
    // the real answer and stay in errno, where moveAside tells a taken name from a failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: look first.
    struct stat status
    {
    };
    // lstat() does not follow links, so a link that leads nowhere still counts as a taken name.
    if (::lstat(to.constData(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// A name counts as taken even if only a companion of it is left: an old log under that name would
// otherwise end up beside a database it does not belong to.
bool nameIsFree(const QString& directory, const QString& name)
{
    struct stat status
    {
    };
    const QByteArray path = QFile::encodeName(directory + QLatin1Char('/') + name);
    if (::lstat(path.constData(), &status) == 0)
        return false;
    for (const char* suffix : kCompanions)
        if (::lstat((path + suffix).constData(), &status) == 0)
            return false;
    return true;
}

} // namespace

// The file with its write-ahead log and journal under the next free set-aside name, above every
// earlier one, so that none is replaced.
QString Database::moveAside()
{
    // The loop adds one before each try. With numbers 0, 3 and 7 present the first name tried is
    // telemetry-damaged-8.db; gaps are not filled, which keeps the order of numbers the order of
    // age.
    qint64 number = 0;
    for (const QString& name : setAsideFiles(m_directory))
        number = std::max(number, setAsideNumber(name));
    const QByteArray from = QFile::encodeName(m_directory + QLatin1Char('/') + databaseFileName());
    // A name can be taken between the look and the rename, so the next one is tried, up to 100 of
    // them. An empty result tells the caller that the file did not move.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = setAsideName(++number);
        if (!nameIsFree(m_directory, name))
            continue;
        const QByteArray to = QFile::encodeName(m_directory + QLatin1Char('/') + name);
        if (!renameAside(from, to)) {
            if (errno == EEXIST)
                continue;
            qCWarning(lcTelemetryDatabase).nospace().noquote()
                << "setAside: failed, error=" << ::strerror(errno) << ", to=" << name;
            return {};
        }
        // The companions follow only once the database itself has moved, so a failure above leaves
        // the set together. A missing companion is normal after an orderly close, hence no check
        // of the result.
        for (const char* suffix : kCompanions)
            renameAside(from + suffix, to + suffix);
        return name;
    }
    return {};
}

// The oldest set-aside files go while there are more than a few or they take too much room; the one
// just set aside always stays. Only plain files are removed, with their companions: a folder that
// was set aside is the user's to remove.
void Database::pruneSetAsides(const QString& newest) const
{
    struct Kept
    {
        QString name;
        qint64 bytes;
    };
    std::vector<Kept> kept;
    qint64 total = 0;
    for (const QString& name : setAsideFiles(m_directory)) {
        const QByteArray path = QFile::encodeName(m_directory + QLatin1Char('/') + name);
        struct stat status
        {
        };
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // The companions count towards the size because they are removed with their file; a log
        // can be larger than the database it belongs to.
        qint64 bytes = status.st_size;
        for (const char* suffix : kCompanions)
            if (::lstat((path + suffix).constData(), &status) == 0 && S_ISREG(status.st_mode))
                bytes += status.st_size;
        kept.push_back({ name, bytes });
        total += bytes;
    }
    auto count = qint64(kept.size());
    // The files come in order of number, oldest first, and the loop stops only when both limits
    // hold. A single large file can thus push out older ones even while few are kept.
    for (const Kept& file : kept) {
        if (count <= kKeptSetAsides && total <= kSetAsideBytes)
            break;
        // It has the highest number and comes last, so this matters when it exceeds the limit on
        // its own.
        if (file.name == newest)
            continue;
        const QByteArray path = QFile::encodeName(m_directory + QLatin1Char('/') + file.name);
        // A file that cannot be removed still takes its share of the count and the room, so the
        // next one goes in its stead.
        if (::unlink(path.constData()) != 0)
            continue;
        for (const char* suffix : kCompanions)
            ::unlink((path + suffix).constData());
        --count;
        total -= file.bytes;
        qCInfo(lcTelemetryDatabase).nospace().noquote() << "setAside: an earlier one removed, path=" << file.name;
    }
}

// VACUUM INTO writes a consistent copy, including commits that are still in the write-ahead log
// and that a plain copy of the file would miss. The copy is read, compressed and deleted. VACUUM
// fails within a transaction, so no batch may be open.
std::pair<bool, QByteArray> Database::makeSnapshot()
{
    if (!checkReady("makeSnapshot"))
        return { false, {} };
    if (m_directory.isEmpty()) {
        qCCritical(lcTelemetryDatabase).nospace() << "makeSnapshot: failed to create snapshot, error=no data folder";
        return { false, {} };
    }
    const QString path = QStringLiteral("%1/%2-snapshot.db").arg(m_directory, QStringLiteral("telemetry"));
    // VACUUM INTO does not overwrite a file.
    if (QFile::exists(path))
        QFile::remove(path);
    QSqlQuery query(m_database);
    // The target of VACUUM INTO is an expression, so the path can be bound and needs no quoting.
    if (!query.prepare(QStringLiteral("VACUUM main INTO :filename;"))) {
        qCCritical(lcTelemetryDatabase).nospace().noquote()
            << "makeSnapshot: failed to create snapshot, error=" << query.lastError().text();
        return { false, {} };
    }
    query.bindValue(QStringLiteral(":filename"), path);
    if (!query.exec()) {
        qCCritical(lcTelemetryDatabase).nospace().noquote()
            << "makeSnapshot: failed to create snapshot, error=" << query.lastError().text();
        return { false, {} };
    }
    QFile snapshot(path);
    if (!snapshot.open(QIODevice::ReadOnly)) {
        qCCritical(lcTelemetryDatabase).nospace().noquote()
            << "makeSnapshot: failed to read snapshot, error=" << snapshot.errorString();
        return { false, {} };
    }
    // qCompress puts the uncompressed size in four bytes before the zlib data, so the result is
    // meant for qUncompress and not for a plain zlib reader. The whole snapshot is held in memory
    // here.
    const QByteArray compressed = qCompress(snapshot.readAll(), 9);
    qCDebug(lcTelemetryDatabase).nospace() << "makeSnapshot: snapshot compressed, size=" << compressed.size();
    snapshot.close();
    snapshot.remove();
    return { true, compressed };
}

// Gives the GUIDs, not the row ids, in the order in which the runs were stored.
QStringList Database::getCorrelationIds()
{
    if (!checkReady("getCorrelationIds"))
        return {};
    QSqlQuery query(m_database);
    if (!run(query, "getCorrelationIds", QStringLiteral("SELECT guid FROM correlations ORDER BY id;"), {}))
        return {};
    QStringList guids;
    while (query.next())
        guids << query.value(0).toString();
    rowsEnded(query, "getCorrelationIds");
    return guids;
}

// An unknown GUID gives { false, 0 } with m_readFailed still false, whereas a query that could not
// be run sets the flag.
std::pair<bool, qint64> Database::getCorrelationRowId(const QString& guid)
{
    if (!checkReady("getCorrelationRowId"))
        return { false, 0 };
    QSqlQuery query(m_database);
    if (!run(query, "getCorrelationRowId", QStringLiteral("SELECT id FROM correlations WHERE guid = :guid;"),
            { { QStringLiteral(":guid"), guid } }))
        return { false, 0 };
    if (!query.next()) {
        qCWarning(lcTelemetryDatabase).nospace() << "getCorrelationRowId: query gave no result";
        return { false, 0 };
    }
    const int column = query.record().indexOf(QStringLiteral("id"));
    if (column < 0) {
        qCWarning(lcTelemetryDatabase).nospace() << "getCorrelationRowId: no id field in the result";
        return { false, 0 };
    }
    return { true, query.value(column).toLongLong() };
}

// Holds the whole run in memory; forEachEventByCorrelationId visits the same rows one at a time.
// An unknown GUID gives an empty list.
std::vector<Database::EventDto> Database::getEventsByCorrelationId(const QString& guid)
{
    if (!checkReady("getEventsByCorrelationId"))
        return {};
    QSqlQuery query(m_database);
    // Spares the query from caching rows that have been passed, as the loop never goes back.
    query.setForwardOnly(true);
    // Charts draw the events in the order they were written.
    if (!run(query, "getEventsByCorrelationId",
            QStringLiteral("SELECT id,timestamp,event_type,value,pid,process_type FROM events WHERE correlation_id "
                           "IN (SELECT id FROM correlations WHERE guid = :guid) ORDER BY id;"),
            { { QStringLiteral(":guid"), guid } }))
        return {};
    std::vector<EventDto> events;
    while (query.next()) {
        EventDto event;
        event.id = query.value(0).toLongLong();
        event.timestamp = query.value(1).toLongLong();
        event.eventType = EventType(query.value(2).toLongLong());
        event.value = optionalColumn(query, 3);
        event.pid = optionalColumn(query, 4);
        if (const auto type = optionalColumn(query, 5))
            event.processType = ProcessType(quint8(*type));
        events.push_back(event);
    }
    rowsEnded(query, "getEventsByCorrelationId");
    return events;
}

// The driver wraps its native pointer in a variant, and the type name is checked before the cast
// because another driver would hold another kind of pointer. Callers have to expect null. Using
// the pointer requires that the program and the driver share one SQLite library.
sqlite3* Database::handle() const
{
    const QVariant handle = m_database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

// True means that each row was visited or that the GUID is not stored. False means that visit
// asked to stop or that reading failed, and m_readFailed tells these two apart.
bool Database::forEachEventByCorrelationId(
    const QString& guid, const std::function<bool(const EventDto& event, double done)>& visit)
{
    constexpr const char* kOperation = "getEventsByCorrelationId";
    if (!checkReady(kOperation))
        return false;
    sqlite3* connection = handle();
    if (!connection) {
        m_readFailed = true;
        return false;
    }
    // Releases a statement on whichever return is taken. unique_ptr does not call it for null,
    // which is what a failed prepare leaves.
    struct Finalizer
    {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    // In "return failed()" the message is read before the local statements are finalized, so it
    // still describes the call that failed.
    const auto failed = [this, connection] {
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << kOperation << ": query execution failed, error=" << sqlite3_errmsg(connection);
        m_readFailed = true;
        return false;
    };
    // Row ids of the whole table: what share of it has been read, without a scan of its own.
    qint64 firstId = 0;
    qint64 lastId = 0;
    {
        sqlite3_stmt* raw = nullptr;
        // The result code is not needed: on failure raw stays null, which the test below catches.
        sqlite3_prepare_v2(connection, "SELECT MIN(id), MAX(id) FROM events;", -1, &raw, nullptr);
        std::unique_ptr<sqlite3_stmt, Finalizer> range(raw);
        if (!range || sqlite3_step(range.get()) != SQLITE_ROW)
            return failed();
        // In an empty table both columns are NULL and read as 0, which does no harm as there is no
        // row to report on.
        firstId = sqlite3_column_int64(range.get(), 0);
        lastId = sqlite3_column_int64(range.get(), 1);
    }
    // A guid that is not stored costs no scan of the events.
    const QByteArray guidText = guid.toUtf8();
    {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(connection, "SELECT id FROM correlations WHERE guid = ?;", -1, &raw, nullptr);
        std::unique_ptr<sqlite3_stmt, Finalizer> lookup(raw);
        if (!lookup)
            return failed();
        // SQLITE_STATIC makes SQLite use the text in place without copying it, so guidText is
        // declared outside this block and outlives both statements that bind it.
        sqlite3_bind_text(lookup.get(), 1, guidText.constData(), int(guidText.size()), SQLITE_STATIC);
        const int status = sqlite3_step(lookup.get());
        if (status == SQLITE_DONE) {
            m_readFailed = false;
            return true;
        }
        if (status != SQLITE_ROW)
            return failed();
    }
    // The C interface directly: a million rows through QSqlQuery cost seconds in QVariants alone.
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(connection,
        "SELECT id,timestamp,event_type,value,pid,process_type FROM events WHERE correlation_id IN (SELECT id FROM "
        "correlations WHERE guid = ?) ORDER BY id;",
        -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, Finalizer> query(raw);
    if (!query)
        return failed();
    sqlite3_bind_text(query.get(), 1, guidText.constData(), int(guidText.size()), SQLITE_STATIC);
    // sqlite3_column_int64 gives 0 for a NULL, so the column's type is asked first.
    const auto optional = [&query](int column) -> std::optional<qint64> {
        if (sqlite3_column_type(query.get(), column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_int64(query.get(), column);
    };
    // At least 1, so that a table with a single event does not divide by zero. The ids become
    // doubles before the subtraction, which therefore cannot overflow. Example: with ids 101 to
    // 301 the span is 200, and event 151 is reported as 0.25. The share is that of the whole
    // table, so a run in its middle starts above 0 and ends below 1.
    const double span = std::max<double>(1, double(lastId) - double(firstId));
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(query.get())) == SQLITE_ROW) {
        EventDto event;
        event.id = sqlite3_column_int64(query.get(), 0);
        event.timestamp = sqlite3_column_int64(query.get(), 1);
        event.eventType = EventType(sqlite3_column_int64(query.get(), 2));
        event.value = optional(3);
        event.pid = optional(4);
        if (const auto type = optional(5))
            event.processType = ProcessType(quint8(*type));
        // Another console may add events after the range was read; their ids lie above lastId, and
        // the clamp holds them at 1.
        if (!visit(event, std::clamp((double(event.id) - double(firstId)) / span, 0.0, 1.0))) {
            m_readFailed = false;
            return false;
        }
    }
    // The loop also ends on an error, with rows already handed to visit; only SQLITE_DONE means
    // that none are missing.
    if (status != SQLITE_DONE)
        return failed();
    m_readFailed = false;
    return true;
}

// Empty for a run without events as well as for a failure; m_readFailed is set only for the
// latter. The statement must have a :guid placeholder and the timestamp as its first column.
std::optional<qint64> Database::timestampByCorrelationId(
    const char* operation, const QString& statement, const QString& guid)
{
    if (!checkReady(operation))
        return std::nullopt;
    QSqlQuery query(m_database);
    if (!run(query, operation, statement, { { QStringLiteral(":guid"), guid } }))
        return std::nullopt;
    if (!query.next()) {
        rowsEnded(query, operation);
        return std::nullopt;
    }
    bool ok = false;
    const qint64 timestamp = query.value(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(timestamp) : std::nullopt;
}

// Ordered by timestamp and not by id: the system clock can be set back during a run, and then the
// first row written is not the earliest.
std::optional<qint64> Database::getEarliestTimestampByCorrelationId(const QString& guid)
{
    return timestampByCorrelationId("getEarliestTimestampByCorrelationId",
        QStringLiteral("SELECT timestamp FROM events WHERE correlation_id IN (SELECT id "
                       "FROM correlations WHERE guid = :guid) ORDER BY timestamp LIMIT 1"),
        guid);
}

std::optional<qint64> Database::getLatestTimestampByCorrelationId(const QString& guid)
{
    return timestampByCorrelationId("getLatestTimestampByCorrelationId",
        QStringLiteral("SELECT timestamp FROM events WHERE correlation_id IN (SELECT id FROM correlations WHERE guid "
                       "= :guid) ORDER BY timestamp DESC LIMIT 1"),
        guid);
}

// An event without metadata and a failed read both give an empty result, and m_readFailed tells
// them apart.
Metadata Database::getMetaDataForEvent(qint64 eventId)
{
    if (!checkReady("getMetaDataForEvent"))
        return {};
    QSqlQuery query(m_database);
    if (!run(query, "getMetaDataForEvent",
            QStringLiteral("SELECT key,value FROM metadata WHERE event_id = :event_id ORDER BY id;"),
            { { QStringLiteral(":event_id"), qlonglong(eventId) } }))
        return {};
    Metadata metadata;
    while (query.next())
        metadata.emplace(query.value(0).toString(), query.value(1).toString());
    rowsEnded(query, "getMetaDataForEvent");
    return metadata;
}

// One query for the whole type in place of one getMetaDataForEvent call per event. Events without
// metadata have no entry in the map.
std::map<qint64, Metadata> Database::getMetaDataForEventType(EventType eventType)
{
    if (!checkReady("getMetaDataForEventType"))
        return {};
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!run(query, "getMetaDataForEventType",
            QStringLiteral("SELECT event_id,key,value FROM metadata WHERE event_id IN (SELECT id FROM events WHERE "
                           "event_type = :event_type) ORDER BY id;"),
            { { QStringLiteral(":event_type"), qlonglong(eventType) } }))
        return {};
    std::map<qint64, Metadata> byEvent;
    while (query.next())
        byEvent[query.value(0).toLongLong()].emplace(query.value(1).toString(), query.value(2).toString());
    rowsEnded(query, "getMetaDataForEventType");
    return byEvent;
}

QStringList Database::getTableColumns(const QString& table)
{
    if (!checkReady("getTableColumns"))
        return {};
    QSqlQuery query(m_database);
    if (!run(query, "getTableColumns",
            QStringLiteral("SELECT p.name FROM sqlite_schema AS s, pragma_table_info(s.name) AS p WHERE s.type = "
                           "'table' AND s.name = :table;"),
            { { QStringLiteral(":table"), table } }))
        return {};
    QStringList columns;
    while (query.next())
        columns << query.value(0).toString();
    rowsEnded(query, "getTableColumns");
    return columns;
}

// quick_check answers with the single row "ok" or with a row for each problem. Unlike
// integrity_check it does not compare indexes with their tables, which makes it faster.
bool Database::checkIntegrity()
{
    if (!checkReady("checkIntegrity"))
        return false;
    QSqlQuery query(m_database);
    if (!run(query, "checkIntegrity", QStringLiteral("PRAGMA quick_check;"), {}))
        return false;
    const bool ok = query.next() && query.value(0).toString() == QLatin1String("ok");
    // rowsEnded logs a failed read itself, so this message is left for a check that ran and found
    // a problem, whose first row it shows.
    if (!ok && rowsEnded(query, "checkIntegrity"))
        qCWarning(lcTelemetryDatabase).nospace().noquote() << "checkIntegrity: damaged, " << query.value(0).toString();
    m_readFailed = m_readFailed || !ok;
    return ok;
}

// The runs go first, then every row of no kept run, so the file stays bounded; one commit. A file
// found damaged on the way is set aside.
bool Database::applyRetention()
{
    // Cleared so that the test for damage below sees only what this pass has met, including the
    // commit.
    m_lastFault = WriteFault::Other;
    const bool batched = beginWrites();
    const bool correlations = cleanUpCorrelations();
    const bool events = cleanUpEvents();
    const bool metadata = cleanUpMetadata();
    if (batched)
        commitWrites();
    // Also false when a new file was started: it holds nothing that a vacuum could reclaim.
    if (m_lastFault == WriteFault::Damaged) {
        setAsideAndStartAnew();
        return false;
    }
    return events || correlations || metadata;
}

// Returns whether another try is needed. It does nothing unless an earlier pass kept runs it could
// not judge, so repeated calls cost little.
bool Database::retryRetention()
{
    if (!m_retentionPending || m_readOnly || !m_ready)
        return m_retentionPending;
    // This console's own marks first, so that a console that asks next sees its run as running.
    if (m_runLocks)
        m_runLocks->retake();
    if (applyRetention())
        vacuum();
    return m_retentionPending;
}

// True only if rows were deleted, because the answer decides about the vacuum; nothing to delete
// and a failure both give false.
bool Database::cleanUp(const char* operation, const QString& statement, const char* failureText)
{
    if (!checkReady(operation))
        return false;
    QSqlQuery query(m_database);
    if (!query.prepare(statement)) {
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << operation << ": failed to prepare the query, error=" << query.lastError().text();
        return false;
    }
    if (!query.exec()) {
        if (noteWriteFailure(query.lastError()) != WriteFault::Damaged)
            qCWarning(lcTelemetryDatabase).nospace().noquote()
                << operation << ": " << failureText << ", error=" << query.lastError().text();
        return false;
    }
    const int count = query.numRowsAffected();
    qCDebug(lcTelemetryDatabase).nospace() << operation << ": count=" << count;
    return count > 0;
}

bool Database::cleanUpEvents()
{
    // After the runs: events of no kept run go, those of removed runs and those written without a
    // run (id 0).
    return cleanUp("cleanUpEvents",
        QStringLiteral("DELETE FROM events WHERE correlation_id NOT IN (SELECT id FROM correlations);"),
        "failed to clean up events");
}

// All but the newest runs, except those whose console is still running: a console that starts
// while another runs (or many that start after it) must not take the running one's events away.
// Runs of which that cannot be told now are kept too, and the rule is tried again later. This
// console's own run is not counted among the newest, so that a retry keeps as many as the start.
bool Database::cleanUpCorrelations()
{
    constexpr const char* kOperation = "cleanUpCorrelations";
    if (!checkReady(kOperation))
        return false;
    QSqlQuery older(m_database);
    older.setForwardOnly(true);
    // SQLite takes an OFFSET only after a LIMIT, and -1 means no limit. With runs 1 to 15, of
    // which 15 is this console's own, the ten from 14 down to 5 are skipped and 4, 3, 2 and 1 are
    // examined.
    if (!run(older, kOperation,
            QStringLiteral("SELECT id FROM correlations WHERE id <> :own ORDER BY id DESC LIMIT -1 OFFSET :offset;"),
            { { QStringLiteral(":own"), qlonglong(m_fileRunId) },
                { QStringLiteral(":offset"), qlonglong(kKeptCorrelations) } }))
        return false;
    std::vector<qint64> removable;
    int running = 0;
    int unknown = 0;
    while (older.next()) {
        const qint64 id = older.value(0).toLongLong();
        // Without run locks no run can be judged, and Unknown is the answer that keeps it.
        switch (m_runLocks ? m_runLocks->runState(id) : RunLocks::RunState::Unknown) {
        case RunLocks::RunState::Ended: removable.push_back(id); break;
        case RunLocks::RunState::Running: ++running; break;
        case RunLocks::RunState::Unknown: ++unknown; break;
        }
    }
    // The list may be cut short here, so nothing is deleted and m_retentionPending keeps its
    // earlier value.
    if (older.lastError().isValid()) {
        noteWriteFailure(older.lastError());
        return false;
    }
    older.finish();
    // Kept so that the message below appears only when runs become pending, and not again at each
    // retry.
    const bool wasPending = m_retentionPending;
    m_retentionPending = unknown > 0;
    QSqlQuery remove(m_database);
    if (!removable.empty() && !remove.prepare(QStringLiteral("DELETE FROM correlations WHERE id = ?;"))) {
        qCWarning(lcTelemetryDatabase).nospace().noquote()
            << kOperation << ": failed to prepare the query, error=" << remove.lastError().text();
        return false;
    }
    int count = 0;
    // On a failure the runs deleted so far still count, so that applyRetention reports the change.
    for (const qint64 id : removable) {
        remove.bindValue(0, qlonglong(id));
        if (!remove.exec()) {
            if (noteWriteFailure(remove.lastError()) != WriteFault::Damaged)
                qCWarning(lcTelemetryDatabase).nospace().noquote()
                    << kOperation << ": failed to clean up correlations, error=" << remove.lastError().text();
            return count > 0;
        }
        count += remove.numRowsAffected();
    }
    qCDebug(lcTelemetryDatabase).nospace()
        << kOperation << ": count=" << count << ", running=" << running << ", unknown=" << unknown;
    if (m_retentionPending && !wasPending)
        qCInfo(lcTelemetryDatabase).nospace()
            << kOperation << ": " << unknown
            << " older runs kept, as whether their consoles still run cannot be told now; tried again later";
    return count > 0;
}

// Goes by the events that are left, so it has to run after cleanUpEvents; otherwise metadata of
// events deleted there would stay until the next retention.
bool Database::cleanUpMetadata()
{
    return cleanUp("cleanUpMetadata",
        QStringLiteral("DELETE FROM metadata WHERE event_id NOT IN (SELECT id FROM events);"),
        "failed to clean up metadata");
}

// Rebuilds the file without its free pages. For that time SQLite needs disk room for a second
// copy, and no transaction may be open. A failure leaves the contents as they were, so it is
// logged and classed but not returned.
void Database::vacuum()
{
    if (!checkReady("vacuum"))
        return;
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("VACUUM;"))) {
        qCWarning(lcTelemetryDatabase).nospace().noquote() << "vacuum: failed, error=" << query.lastError().text();
        noteWriteFailure(query.lastError());
    }
    qCDebug(lcTelemetryDatabase).nospace() << "vacuum: finished";
}

} // namespace Telemetry
