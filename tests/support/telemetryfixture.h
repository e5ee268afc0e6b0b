#pragma once

#include "telemetry/eventtypes.h"

#include <QString>

#include <optional>
#include <vector>

namespace TestSupport {

// One stored event with the time stamp it should carry.
struct TelemetryRow
{
    qint64 timestamp = 0;
    Telemetry::EventType type = Telemetry::EventType::ApplicationEvent;
    std::optional<qint64> value;
    std::optional<qint64> pid;
    std::optional<Telemetry::ProcessType> processType;
    Telemetry::Metadata metadata;
};

// Writes telemetry databases for tests and benchmarks: the tables come from Telemetry::Database
// itself, the rows are inserted with their own time stamps (the database stamps the insertion
// time, which a test cannot choose), in one transaction.
class TelemetryFixture
{
public:
    // folder/telemetry.db, as the collector keeps it.
    explicit TelemetryFixture(const QString& folder);

    // Adds a run with its rows, in order; false when anything failed.
    bool addRun(const QString& guid, const std::vector<TelemetryRow>& rows);
    // The export-file bytes of the database, as the collector's export writes them.
    QByteArray exportBytes() const;
    QString databasePath() const;

private:
    QString m_folder;
};

} // namespace TestSupport
