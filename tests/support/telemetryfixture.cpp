/*
 * Fills a telemetry database with rows whose time stamps the caller chooses. The constructor lets
 * Telemetry::Database set up the tables, addRun() then writes through an SQLite connection of its
 * own, and exportBytes() opens the database class again to read the result. Each run is one
 * correlations row, to which its events refer by id, as metadata rows do to their event.
 */
#include "support/telemetryfixture.h"

#include "telemetry/database.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace TestSupport {

namespace {

// One deleter serves both handle types through its overloads; unique_ptr does not call it for a
// null pointer.
struct Closer
{
    void operator()(sqlite3* db) const { sqlite3_close(db); }
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Closer>;

// On an SQL error or a missing table SQLite leaves the pointer null, so the caller has to test the
// result.
Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return Statement(statement);
}

// An empty optional is stored as NULL, which stays distinct from a stored 0.
void bindOptional(sqlite3_stmt* statement, int index, const std::optional<qint64>& value)
{
    if (value)
        sqlite3_bind_int64(statement, index, *value);
    else
        sqlite3_bind_null(statement, index);
}

// An INSERT returns no rows, so SQLITE_DONE is its success. The reset makes the statement ready
// for the next row but keeps its bindings; that is why absent values are bound to NULL explicitly.
bool step(sqlite3_stmt* statement)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

} // namespace

TelemetryFixture::TelemetryFixture(const QString& folder)
    : m_folder(folder)
{
    Telemetry::Database tables(m_folder, 0);
}

QString TelemetryFixture::databasePath() const
{
    return m_folder + QStringLiteral("/telemetry.db");
}

bool TelemetryFixture::addRun(const QString& guid, const std::vector<TelemetryRow>& rows)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and it must be closed; closing
        // null does nothing.
        sqlite3_close(raw);
        return false;
    }
    // Declared before the statements and so destroyed after them: sqlite3_close() refuses a
    // connection that still has unfinalized statements.
    Connection db(raw);
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
    Statement correlation = prepare(db.get(), "INSERT INTO correlations (guid, timestamp) VALUES (?, ?)");
    Statement event = prepare(db.get(),
        "INSERT INTO events (correlation_id, timestamp, event_type, value, pid, process_type) VALUES (?,?,?,?,?,?)");
    Statement metadata = prepare(db.get(), "INSERT INTO metadata (event_id, key, value) VALUES (?, ?, ?)");
    if (!correlation || !event || !metadata)
        return false;
    const QByteArray guidText = guid.toUtf8();
    sqlite3_bind_text(correlation.get(), 1, guidText.constData(), int(guidText.size()), SQLITE_TRANSIENT);
    // The run takes the time stamp of its first row, or 0 when it has none.
    sqlite3_bind_int64(correlation.get(), 2, rows.empty() ? 0 : rows.front().timestamp);
    bool ok = step(correlation.get());
    // Read before the events go in, since each further insert changes the last row id.
    const sqlite3_int64 correlationId = sqlite3_last_insert_rowid(db.get());
    for (const TelemetryRow& row : rows) {
        sqlite3_bind_int64(event.get(), 1, correlationId);
        sqlite3_bind_int64(event.get(), 2, row.timestamp);
        sqlite3_bind_int64(event.get(), 3, qint64(row.type));
        bindOptional(event.get(), 4, row.value);
        bindOptional(event.get(), 5, row.pid);
        bindOptional(event.get(), 6,
            row.processType ? std::optional<qint64>(qint64(*row.processType)) : std::optional<qint64>());
        // The step stands before "&& ok" so that it still runs after an earlier failure.
        ok = step(event.get()) && ok;
        const sqlite3_int64 eventId = sqlite3_last_insert_rowid(db.get());
        for (const auto& [key, value] : row.metadata) {
            const QByteArray k = key.toUtf8();
            const QByteArray v = value.toUtf8();
            sqlite3_bind_int64(metadata.get(), 1, eventId);
            sqlite3_bind_text(metadata.get(), 2, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(metadata.get(), 3, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            ok = step(metadata.get()) && ok;
        }
    }
    // The commit runs even when ok is false, so the rows that went in are kept although the result
    // is false.
    return sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

QByteArray TelemetryFixture::exportBytes() const
{
    Telemetry::Database database(m_folder, 0);
    return database.makeSnapshot().second;
}

} // namespace TestSupport
