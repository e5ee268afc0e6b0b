/*
 * Folds events one at a time into running totals and a sparse map of time buckets per series. Each
 * event with a value that is not an application event goes through addToSeries(), which measures
 * time from a shared origin and calls widenBuckets() when its series outgrows the limit. All
 * series share one bucket width, which only ever doubles. chartEvents() flattens the buckets and
 * the stored application events into one list sorted by id.
 */
#include "telemetry/instanceoverview.h"

#include <algorithm>
#include <limits>

namespace Telemetry {

namespace {

constexpr qint64 kBytesPerMebibyte = 1024 * 1024;

// Rounds down where C++ division rounds toward zero: -3 / 2 gives -1, this gives -2. Otherwise
// bucket 0 would also take in the offsets just before the origin.
qint64 floorDivision(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

// Four is the fewest buckets that widening can always reach: at its final width of 2^62 seconds,
// 64-bit offsets fall into indexes -2 to 1.
InstanceOverview::InstanceOverview(int maxBuckets)
    : m_maxBuckets(std::max(maxBuckets, 4))
{
}

void InstanceOverview::add(const Database::EventDto& event)
{
    ++eventCount;
    earliestTimestamp = std::min(earliestTimestamp.value_or(event.timestamp), event.timestamp);
    latestTimestamp = std::max(latestTimestamp.value_or(event.timestamp), event.timestamp);
    if (event.pid && event.processType && !processes.contains(*event.pid))
        processes.emplace(*event.pid, processTypeToString(*event.processType));
    ++eventTypeCounts[qint64(event.eventType)];
    if (event.eventType == EventType::ApplicationEvent)
        m_applicationEvents.push_back(event);
    // Events without a value (a file from elsewhere) count as events but give no figure.
    if (!event.value)
        return;
    // Must stay behind the value check, because merge() dereferences the values unchecked.
    addToSeries(event);
    const qint64 value = *event.value;
    switch (event.eventType) {
    case EventType::GlobalPhysicalMemoryTotalBytes:
        ramSize.add(value / kBytesPerMebibyte);
        // Kept for later available-memory events, which yield no usage until a total has arrived.
        // A total of 16 GiB followed by 4 GiB available gives 75.
        m_lastPhysicalMemoryTotal = value;
        break;
    case EventType::GlobalPhysicalMemoryAvailableBytes:
        if (m_lastPhysicalMemoryTotal >= 1) {
            // The share in use, which is what the label names.
            const double used = (double(m_lastPhysicalMemoryTotal) - double(value))
                / double(m_lastPhysicalMemoryTotal) * 100.0;
            ramUsage.add(qint32(std::clamp(used, double(std::numeric_limits<qint32>::lowest()),
                double(std::numeric_limits<qint32>::max()))));
        }
        break;
    case EventType::LogicalProcessorCount: logicalProcessorCount = value; break;
    case EventType::GlobalCpuProcessorFrequency: cpuFrequency.add(value); break;
    case EventType::ApplicationEvent: ++applicationEventCounts[qint32(quint32(quint64(value)))]; break;
    default: break;
    }
}

void InstanceOverview::addToSeries(const Database::EventDto& event)
{
    if (event.eventType == EventType::ApplicationEvent)
        return;
    // The first charted event sets the origin, not the earliest one, so later events can have
    // negative offsets.
    if (!m_origin)
        m_origin = event.timestamp;
    // Unsigned subtraction: timestamps from a loaded file may lie anywhere.
    const qint64 offset = qint64(quint64(event.timestamp) - quint64(*m_origin));
    Series& series = m_series[{ qint64(event.eventType), event.pid.value_or(std::numeric_limits<qint64>::min()) }];
    const auto [bucket, added] = series.try_emplace(floorDivision(offset, m_bucketSeconds));
    if (added)
        bucket->second = { event, event, event, event };
    else
        merge(bucket->second, { event, event, event, event });
    if (qsizetype(series.size()) > m_maxBuckets)
        widenBuckets();
}

void InstanceOverview::merge(Bucket& into, const Bucket& other)
{
    // Ids decide first and last, not timestamps.
    if (other.first.id < into.first.id)
        into.first = other.first;
    if (other.last.id > into.last.id)
        into.last = other.last;
    if (*other.smallest.value < *into.smallest.value)
        into.smallest = other.smallest;
    if (*other.largest.value > *into.largest.value)
        into.largest = other.largest;
}

// Doubles the width of every series' buckets, so that all charts keep one time grid.
void InstanceOverview::widenBuckets()
{
    // One doubling may not suffice: with a limit of 4, indexes 0, 10, 20, 30, 40 still fill five
    // buckets until the width has grown 16-fold.
    while (std::any_of(m_series.begin(), m_series.end(),
        [this](const auto& entry) { return qsizetype(entry.second.size()) > m_maxBuckets; })) {
        if (m_bucketSeconds > std::numeric_limits<qint64>::max() / 2)
            return; // a handful of buckets span every timestamp there is
        m_bucketSeconds *= 2;
        for (auto& [key, series] : m_series) {
            Series wider;
            for (const auto& [index, bucket] : series) {
                // Halving an index with floor equals dividing the original offset by the doubled
                // width, so no event has to be seen again.
                const auto [target, added] = wider.try_emplace(floorDivision(index, 2), bucket);
                if (!added)
                    merge(target->second, bucket);
            }
            series = std::move(wider);
        }
    }
}

std::vector<Database::EventDto> InstanceOverview::chartEvents() const
{
    std::vector<Database::EventDto> events = m_applicationEvents;
    for (const auto& [key, series] : m_series) {
        for (const auto& [index, bucket] : series) {
            for (const Database::EventDto* event : { &bucket.first, &bucket.smallest, &bucket.largest, &bucket.last })
                events.push_back(*event);
        }
    }
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // One event can fill several roles in its bucket; sorting by id has put those copies side by
    // side, as std::unique needs.
    events.erase(std::unique(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.id == b.id; }),
        events.end());
    return events;
}

} // namespace Telemetry
