#pragma once

#include "platform/perfcounters.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <variant>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSystemInfoProvider)

namespace Telemetry {

// One performance counter query. Counters are added by English path (wildcards are expanded
// once, when added) with a callback; every build() collects once and hands each instance's value,
// in the format that the callback's value type selects, to that callback with the instance path.
// Rate counters deliver their first value on the second build() of the same builder.
class PdhQueryBuilder
{
public:
    using Callback = std::variant<std::function<void(double, const QString&)>,
        std::function<void(qint32, const QString&)>, std::function<void(qint64, const QString&)>>;

    struct CounterInstance
    {
        Platform::PerfCounters::CounterHandle handle = 0;
        QString path;
    };

    struct Counter
    {
        Callback callback;
        std::vector<CounterInstance> instances;
    };

    enum class FailureKind
    {
        ValueUnavailable = 1,
        QueryNotOpened = 2,
        CollectFailed = 3,
        CounterNotAdded = 4,
    };

    struct Failure
    {
        QString counterPath;
        FailureKind kind;
    };

    PdhQueryBuilder();
    ~PdhQueryBuilder();
    PdhQueryBuilder(const PdhQueryBuilder&) = delete;
    PdhQueryBuilder& operator=(const PdhQueryBuilder&) = delete;

    // T is double, qint32 or qint64. Returns the builder, whether the counter was added or not.
    template <typename T>
    PdhQueryBuilder& addCounter(const QString& englishPath, std::function<void(T, const QString&)> callback);

    std::vector<Failure> build();

private:
    std::variant<Counter, Failure> makeQuery(const QString& englishPath);
    static std::optional<Platform::PerfCounters::FormattedValue> readFormattedValue(
        Platform::PerfCounters::CounterHandle handle, quint32 format);

    Platform::PerfCounters::QueryHandle m_query = 0;
    std::vector<Counter> m_counters;
};

} // namespace Telemetry
