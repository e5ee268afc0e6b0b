/*
 * Wraps one performance counter query from opening to closing. addCounter() has makeQuery() turn
 * an English path into handles for concrete instances and stores them with the callback. build()
 * then collects once for the whole query, reads each stored handle through readFormattedValue()
 * and calls the callbacks synchronously. Failures while adding are only logged, whereas build()
 * returns its own to the caller.
 */
#include "telemetry/pdhquerybuilder.h"

#include <QDebug>

Q_LOGGING_CATEGORY(lcSystemInfoProvider, "SystemInfoProvider")

namespace Telemetry {

namespace PC = Platform::PerfCounters;

namespace {

QString hexStatus(PC::Status status)
{
    return QString::number(status, 16);
}

// Maps the index of the alternative held in Callback to the format to request. The order here must
// follow the order of types in that variant, and the branches in build() must read the matching
// field.
constexpr quint32 formatOf(std::size_t alternative)
{
    return alternative == 0 ? PC::FormatDouble : alternative == 1 ? PC::FormatLong : PC::FormatLarge;
}

} // namespace

PdhQueryBuilder::PdhQueryBuilder()
{
    // Any nonzero status means failure. The handle is then reset to 0, the value that the
    // destructor and build() test for an unopened query.
    if (const PC::Status status = PC::openQuery(&m_query)) {
        m_query = 0;
        qCWarning(lcSystemInfoProvider).nospace() << "PdhQueryBuilder"
                                                  << ": failed to open query, status=" << hexStatus(status);
    }
}

PdhQueryBuilder::~PdhQueryBuilder()
{
    if (m_query)
        PC::closeQuery(m_query);
}

template <typename T>
PdhQueryBuilder& PdhQueryBuilder::addCounter(
    const QString& englishPath, std::function<void(T, const QString&)> callback)
{
    auto made = makeQuery(englishPath);
    // The counter is stored only if makeQuery() succeeded; otherwise the chain goes on without it,
    // and build() won't mention it. A wildcard that expands to no paths still succeeds, but its
    // callback is never called.
    if (auto* counter = std::get_if<Counter>(&made)) {
        counter->callback = std::move(callback);
        m_counters.push_back(std::move(*counter));
    } else {
        qCWarning(lcSystemInfoProvider).nospace() << "addCounter"
                                                  << ": failed to add counter, path=" << englishPath;
    }
    return *this;
}

// The template body is in this source file, so other files can link only against the types
// instantiated here. A new value type also needs an alternative in Callback, a format in
// formatOf() and a branch in build().
template PdhQueryBuilder& PdhQueryBuilder::addCounter<double>(
    const QString&, std::function<void(double, const QString&)>);
template PdhQueryBuilder& PdhQueryBuilder::addCounter<qint32>(
    const QString&, std::function<void(qint32, const QString&)>);
template PdhQueryBuilder& PdhQueryBuilder::addCounter<qint64>(
    const QString&, std::function<void(qint64, const QString&)>);

// Resolves the path in three steps: add the English counter, ask it for its full path, then expand
// that path and add each result as a counter of its own.
std::variant<PdhQueryBuilder::Counter, PdhQueryBuilder::Failure> PdhQueryBuilder::makeQuery(const QString& englishPath)
{
    const Failure notAdded { englishPath, FailureKind::CounterNotAdded };
    PC::CounterHandle english = 0;
    if (const PC::Status status = PC::addEnglishCounter(m_query, englishPath, &english)) {
        qCWarning(lcSystemInfoProvider).nospace()
            << "makeQuery"
            << ": failed to add english counter, status=" << hexStatus(status) << ", path=" << englishPath;
        return notAdded;
    }
    // The English counter only tells the full path; it stays in the query unread.
    quint32 size = 0;
    // Called without a destination just to obtain the size; the status of the second call decides.
    PC::getCounterInfo(english, &size, nullptr);
    QString fullPath;
    if (const PC::Status status = PC::getCounterInfo(english, &size, &fullPath)) {
        qCWarning(lcSystemInfoProvider).nospace()
            << "makeQuery"
            << ": failed get counter info, status=" << hexStatus(status) << ", path=" << englishPath;
        return notAdded;
    }
    quint32 length = 0;
    PC::Status status = PC::expandWildCardPath(fullPath, nullptr, &length);
    // With no buffer given, MoreData is the expected answer and brings the needed length.
    // Everything else counts as failure, Success included.
    if (status != PC::MoreData) {
        qCWarning(lcSystemInfoProvider).nospace()
            << "makeQuery"
            << ": failed to expand wildcard path, status=" << hexStatus(status) << ", path=" << englishPath;
        return notAdded;
    }
    std::vector<char16_t> buffer(length, u'\0');
    status = PC::expandWildCardPath(fullPath, buffer.data(), &length);
    if (status != PC::Success) {
        qCWarning(lcSystemInfoProvider).nospace()
            << "makeQuery"
            << ": failed to expand wildcard path, status=" << hexStatus(status) << ", path=" << englishPath;
        return notAdded;
    }
    // The buffer holds the paths one after another, each ended by a NUL, with zeros after the
    // last. A, NUL, B, NUL, NUL splits into A and B, since empty parts are skipped.
    const QStringList paths
        = QString::fromUtf16(buffer.data(), qsizetype(buffer.size())).split(QChar(u'\0'), Qt::SkipEmptyParts);
    Counter counter;
    for (const QString& path : paths) {
        PC::CounterHandle handle = 0;
        if (const PC::Status added = PC::addCounter(m_query, path, &handle)) {
            qCWarning(lcSystemInfoProvider).nospace()
                << "makeQuery"
                << ": failed to add counter, status=" << hexStatus(added) << ", expandedPath=" << path;
            // One path that cannot be added gives up the whole counter, so a stored counter has
            // every instance of its expansion.
            return Failure { path, FailureKind::CounterNotAdded };
        }
        counter.instances.push_back(CounterInstance { handle, path });
    }
    return counter;
}

// An unopened query or a failed collection returns a single failure with an empty path, and no
// callback runs. After that, failures are per instance: the others still deliver their values.
std::vector<PdhQueryBuilder::Failure> PdhQueryBuilder::build()
{
    if (!m_query) {
        qCWarning(lcSystemInfoProvider).nospace() << "build: query is not opened";
        return { Failure { QString(), FailureKind::QueryNotOpened } };
    }
    // Has to come before the reads, which format what this call gathered. All counters thus report
    // from the same collection.
    if (const PC::Status status = PC::collectQueryData(m_query)) {
        qCWarning(lcSystemInfoProvider).nospace() << "build"
                                                  << ": failed to collect query data, status=" << hexStatus(status);
        return { Failure { QString(), FailureKind::CollectFailed } };
    }
    std::vector<Failure> failures;
    for (const Counter& counter : m_counters) {
        const quint32 format = formatOf(counter.callback.index());
        for (const CounterInstance& instance : counter.instances) {
            if (!instance.handle)
                continue;
            const auto value = readFormattedValue(instance.handle, format);
            if (!value) {
                // A rate counter lands here on the first build(), as it has no value to deliver
                // yet.
                failures.push_back(Failure { instance.path, FailureKind::ValueUnavailable });
                continue;
            }
            // The held callback type picks the field, in step with the format requested above.
            // Callbacks run while m_counters is being iterated, so they must not add counters to
            // this builder.
            std::visit(
                [&](const auto& callback) {
                    using Function = std::decay_t<decltype(callback)>;
                    if constexpr (std::is_same_v<Function, std::function<void(double, const QString&)>>)
                        callback(value->doubleValue, instance.path);
                    else if constexpr (std::is_same_v<Function, std::function<void(qint32, const QString&)>>)
                        callback(value->longValue, instance.path);
                    else
                        callback(value->largeValue, instance.path);
                },
                counter.callback);
        }
    }
    return failures;
}

// Two statuses must both be good: that of the call and the one stored in the value itself.
std::optional<PC::FormattedValue> PdhQueryBuilder::readFormattedValue(PC::CounterHandle handle, quint32 format)
{
    PC::FormattedValue value;
    const PC::Status status = PC::getFormattedCounterValue(handle, format, &value);
    // Only checked data counts; new, unchecked data (status 1) does not.
    if (status != PC::Success || value.status != PC::ValueValid)
        return std::nullopt;
    return value;
}

} // namespace Telemetry
