#pragma once

#include "telemetry/database.h"
#include "telemetry/summarystatistics.h"

#include <map>
#include <optional>
#include <vector>

namespace Telemetry {

// What the telemetry browser shows of one run, gathered in one pass over its events without
// keeping them: the summary's counts and figures, and for the charts the application events and,
// per series (event type and process), the first, last, smallest and largest event of each time
// bucket. Buckets widen as the run grows, so a chart never holds more than four points per bucket
// and at most maxBuckets buckets per series, however many events the run has.
class InstanceOverview
{
public:
    explicit InstanceOverview(int maxBuckets);

    void add(const Database::EventDto& event);

    quint64 eventCount = 0;
    std::optional<qint64> earliestTimestamp;
    std::optional<qint64> latestTimestamp;
    std::map<qint64, QString> processes; // pid to the type name of its first event
    std::map<qint64, quint64> eventTypeCounts;
    std::map<qint32, quint64> applicationEventCounts;
    SummaryStatistics<qint64> cpuFrequency;
    SummaryStatistics<qint64> ramSize;
    SummaryStatistics<qint32> ramUsage;
    qint64 logicalProcessorCount = 0;

    // The events the charts need, in row order.
    std::vector<Database::EventDto> chartEvents() const;
    qint64 bucketSeconds() const { return m_bucketSeconds; }

private:
    struct Bucket
    {
        Database::EventDto first, last, smallest, largest;
    };
    using Series = std::map<qint64, Bucket>; // by bucket index

    void addToSeries(const Database::EventDto& event);
    void widenBuckets();
    static void merge(Bucket& into, const Bucket& other);

    int m_maxBuckets;
    qint64 m_bucketSeconds = 1;
    std::optional<qint64> m_origin;
    qint64 m_lastPhysicalMemoryTotal = 0;
    std::map<std::pair<qint64, qint64>, Series> m_series; // by event type and pid
    std::vector<Database::EventDto> m_applicationEvents;
};

} // namespace Telemetry
