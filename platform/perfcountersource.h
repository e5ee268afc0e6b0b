#pragma once

#include "platform/perfcounters.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// The parts of a counter path "\Object(instance)\Counter"; the instance part may be absent.
struct CounterPath
{
    QString object;
    QString instance;
    QString counter;
    bool hasInstance = false;

    static std::optional<CounterPath> parse(const QString& path);
    QString toString() const;
    bool instanceHasWildcard() const;
    // Wildcard match of the instance part ('*' and '?'), without regard to case.
    bool instanceMatches(const QString& instance) const;
};

// Where performance counter figures come from. The query layer (perfcounters.h) keeps the
// handles, expands wildcards and turns raw samples into values; a source only knows its objects
// and reads raw samples.
class PerfCounterSource
{
public:
    enum class CounterKind
    {
        Missing,
        // The sample's value is the counter's value.
        Instant,
        // 100 x (change of value) / (change of base) between two collections.
        Rate,
    };

    struct Sample
    {
        double value = 0;
        double base = 0;
        PerfCounters::Status status = PerfCounters::ValueValid;
    };

    // The calls of the query layer, for sources that answer some of them with a failure.
    enum class Call
    {
        OpenQuery,
        AddEnglishCounter,
        GetCounterInfo,
        ExpandWildCardPath,
        AddCounter,
        CollectQueryData,
        EnumObjects,
        EnumObjectItems,
    };

    virtual ~PerfCounterSource() = default;

    virtual QStringList objects() = 0;
    // The instances of an object in enumeration order (names may repeat); nothing when the
    // object does not exist.
    virtual std::optional<QStringList> instances(const QString& object) = 0;
    virtual QStringList counters(const QString& object) = 0;
    virtual CounterKind counterKind(const QString& object, const QString& counter) = 0;
    // Called once at the start of every collection; false fails the collection.
    virtual bool beginCollection() = 0;
    // The raw sample of one instance's counter; nothing when the instance is gone.
    virtual std::optional<Sample> sample(const CounterPath& path) = 0;
    // A status for the layer to answer a call with instead of doing it; Success lets it run.
    virtual PerfCounters::Status failure(Call call, const QString& path)
    {
        Q_UNUSED(call);
        Q_UNUSED(path);
        return PerfCounters::Success;
    }
};

} // namespace Platform
