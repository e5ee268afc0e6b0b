#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {

class PerfCounterSource;

// Performance counters addressed by English counter paths "\Object(instance)\Counter" (or
// "\Object\Counter" for objects without instances). A query holds counters; each collection
// samples all of them at once. Rate counters compare two collections of the same query, so
// their first valid value comes with the second collection. The figures come from a
// PerfCounterSource: /proc and /sys by default, a scripted source in tests.
namespace PerfCounters {

using Status = quint32;
using QueryHandle = quintptr; // 0: no query
using CounterHandle = quintptr; // 0: no counter

constexpr Status Success = 0;
// Value status: the value is valid (0) or new but not yet checked (1); anything else is invalid.
constexpr Status ValueValid = 0;
constexpr Status ValueNew = 1;
constexpr Status MoreData = 0x800007D2; // a buffer was too small; the required length was returned
constexpr Status NoInstance = 0x800007D1; // the instance is gone
constexpr Status NoData = 0x800007D5; // nothing was collected yet
constexpr Status NoObject = 0xC0000BB8; // the object does not exist
constexpr Status NoCounter = 0xC0000BB9; // the object has no such counter
constexpr Status InvalidData = 0xC0000BBA; // the value is not valid (rate counter before its second collection)
constexpr Status InvalidHandle = 0xC0000BBC;
constexpr Status InvalidArgument = 0xC0000BBD;
constexpr Status BadCounterPath = 0xC0000BC0;
constexpr Status CollectionFailed = 0xC0000BC6;

enum Format : quint32
{
    FormatLong = 0x100,
    FormatDouble = 0x200,
    FormatLarge = 0x400,
};

struct FormattedValue
{
    Status status = 0;
    union {
        qint32 longValue;
        double doubleValue;
        qint64 largeValue;
    };
    FormattedValue()
        : largeValue(0)
    {
    }
};

Status openQuery(QueryHandle* query);
// Releases the query and all its counters.
Status closeQuery(QueryHandle query);
Status addEnglishCounter(QueryHandle query, const QString& englishPath, CounterHandle* counter);
Status addCounter(QueryHandle query, const QString& fullPath, CounterHandle* counter);
// The counter's full path. With fullPath null, stores the required size in *size (characters)
// and answers MoreData; otherwise *size must be at least that.
Status getCounterInfo(CounterHandle counter, quint32* size, QString* fullPath);
// Expands wildcards in the instance part into NUL-terminated paths, one after another, with a
// final NUL. With buffer null or *length too small, stores the required length (characters)
// and answers MoreData.
Status expandWildCardPath(const QString& path, char16_t* buffer, quint32* length);
Status collectQueryData(QueryHandle query);
Status getFormattedCounterValue(CounterHandle counter, quint32 format, FormattedValue* value);
// Refreshes the list of objects; answers MoreData with the required length (two-call pattern,
// like expandWildCardPath) when no buffer is given.
Status enumObjects(char16_t* buffer, quint32* length, bool refresh);
// Counter and instance names of an object as NUL-separated lists (two-call pattern).
Status enumObjectItems(
    const QString& object, char16_t* counters, quint32* countersLength, char16_t* instances, quint32* instancesLength);

// Replaces the source of every query opened afterwards; null restores the system source.
void setSource(std::shared_ptr<PerfCounterSource> source);
std::shared_ptr<PerfCounterSource> source();

} // namespace PerfCounters

} // namespace Platform
