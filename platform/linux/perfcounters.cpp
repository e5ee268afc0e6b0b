/*
 * Serves counter queries through opaque handles: a caller opens a query, adds counters by path,
 * collects (twice for rates) and then reads formatted numbers. The raw samples come from a
 * PerfCounterSource; a query keeps the one it was opened with, while the listing functions ask the
 * current one. One registry holds the live handles and the current source under a single mutex,
 * and functions that take a handle look it up under that mutex. Because source() locks it too and
 * it is not recursive, source() must be called before the lock is taken.
 */
#include "platform/perfcounters.h"

#include "platform/perfcountersource.h"
#include "platform/procperfcountersource.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Platform {

// Splits the path at its last backslash and the object part at its first opening parenthesis.
// "\Process V2(app:12)\ID Process" gives "Process V2", "app:12" and "ID Process". Whether such
// names exist is not checked here.
std::optional<CounterPath> CounterPath::parse(const QString& path)
{
    if (!path.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    const qsizetype counterStart = path.lastIndexOf(QLatin1Char('\\'));
    // At position 0 the leading backslash is the sole one, so there is no object; a backslash in
    // last place leaves no counter name.
    if (counterStart <= 0 || counterStart == path.size() - 1)
        return std::nullopt;
    CounterPath parsed;
    parsed.counter = path.mid(counterStart + 1);
    QString objectPart = path.mid(1, counterStart - 1);
    const qsizetype open = objectPart.indexOf(QLatin1Char('('));
    if (open >= 0) {
        if (!objectPart.endsWith(QLatin1Char(')')) || open == 0)
            return std::nullopt;
        // Drops both parentheses: "Processor(0)" has size 12 and open 9, which leaves one
        // character. Empty parentheses give an empty instance with hasInstance set, so toString()
        // can write them back.
        parsed.instance = objectPart.mid(open + 1, objectPart.size() - open - 2);
        parsed.hasInstance = true;
        objectPart.truncate(open);
    }
    // Tested after the instance is cut off, so an instance may hold a backslash, while a path with
    // a machine name in front, such as "\\host\Processor\x", is refused.
    if (objectPart.isEmpty() || objectPart.contains(QLatin1Char('\\')))
        return std::nullopt;
    parsed.object = objectPart;
    return parsed;
}

QString CounterPath::toString() const
{
    QString path = QLatin1Char('\\') + object;
    if (hasInstance)
        path += QLatin1Char('(') + instance + QLatin1Char(')');
    return path + QLatin1Char('\\') + counter;
}

bool CounterPath::instanceHasWildcard() const
{
    return hasInstance && (instance.contains(QLatin1Char('*')) || instance.contains(QLatin1Char('?')));
}

bool CounterPath::instanceMatches(const QString& name) const
{
    if (!instanceHasWildcard())
        return name.compare(instance, Qt::CaseInsensitive) == 0;
    // Escaping comes first so that dots and brackets in a name stay literal; the escaped wildcards
    // are then turned into patterns, "app*" becoming "app.*". Anchoring makes the pattern cover
    // the whole name.
    QString expression = QRegularExpression::escape(instance);
    expression.replace(QLatin1String("\\*"), QLatin1String(".*")).replace(QLatin1String("\\?"), QLatin1String("."));
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(expression), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

namespace PerfCounters {

namespace {

using Source = PerfCounterSource;

struct Query;

// Keeps the last two samples, since a rate is the change between them. The query pointer is a
// plain back reference: the query owns its counters and so outlives them.
struct Counter
{
    Query* query = nullptr;
    CounterPath path;
    Source::CounterKind kind = Source::CounterKind::Missing;
    std::optional<Source::Sample> previous;
    std::optional<Source::Sample> current;
    // Tells a counter that was never collected (NoData) from one whose latest collection found no
    // sample (NoInstance).
    int collections = 0;
};

struct Query
{
    // The query's own reference keeps both samples of a rate coming from the same source, even
    // when setSource() is called between collections.
    std::shared_ptr<Source> source;
    // Held through pointers because the address of a counter is its handle; growth of the vector
    // must not move the objects.
    std::vector<std::unique_ptr<Counter>> counters;
};

// Handles are the addresses of the objects behind them; the registry tells live ones from stale.
struct Registry
{
    QMutex mutex;
    std::unordered_set<Query*> queries;
    std::unordered_map<Counter*, Query*> counters;
    std::shared_ptr<Source> source;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Compares the address without dereferencing it, so a zero or unregistered handle yields null. The
// caller must hold the registry mutex and keep it as long as the object is registered and in use.
Query* findQuery(QueryHandle handle)
{
    auto* query = reinterpret_cast<Query*>(handle);
    return registry().queries.count(query) ? query : nullptr;
}

Counter* findCounter(CounterHandle handle)
{
    auto* counter = reinterpret_cast<Counter*>(handle);
    return registry().counters.count(counter) ? counter : nullptr;
}

// Copies NUL-terminated names into a caller's buffer with a final NUL (two-call pattern).
Status copyMultiString(const QStringList& names, char16_t* buffer, quint32* length)
{
    QString joined;
    for (const QString& name : names)
        joined += name + QChar(u'\0');
    joined += QChar(u'\0');
    if (names.isEmpty())
        joined += QChar(u'\0');
    // Lengths count UTF-16 units, NULs included: "a" and "bc" need 2 + 3 + 1 = 6, and an empty
    // list needs 2.
    const auto required = quint32(joined.size());
    // A short buffer is left untouched and the needed length reported. The length pointer itself
    // must not be null, which the callers check.
    if (!buffer || *length < required) {
        *length = required;
        return MoreData;
    }
    std::copy_n(reinterpret_cast<const char16_t*>(joined.utf16()), required, buffer);
    *length = required;
    return Success;
}

// Repeated instance names are told apart as "name#1", "name#2", ... in enumeration order.
QStringList distinctInstanceNames(const QStringList& names)
{
    QStringList result;
    QHash<QString, int> seen;
    for (const QString& name : names) {
        const int index = seen.value(name, 0);
        seen.insert(name, index + 1);
        result << (index > 0 ? name + QLatin1Char('#') + QString::number(index) : name);
    }
    return result;
}

// Checks the path, then the object, then the counter, so the status names the first part that
// failed. The instance is not checked: a missing one shows up as NoInstance after a collection.
// The source is called under the registry lock and must not call back into functions that take it.
Status addCounterTo(QueryHandle handle, const QString& path, CounterHandle* counter, Source::Call call)
{
    if (!counter)
        return InvalidArgument;
    *counter = 0;
    QMutexLocker lock(&registry().mutex);
    Query* query = findQuery(handle);
    if (!query)
        return InvalidHandle;
    if (const Status injected = query->source->failure(call, path))
        return injected;
    const auto parsed = CounterPath::parse(path);
    if (!parsed)
        return BadCounterPath;
    if (!query->source->objects().contains(parsed->object))
        return NoObject;
    const auto kind = query->source->counterKind(parsed->object, parsed->counter);
    if (kind == Source::CounterKind::Missing)
        return NoCounter;
    auto created = std::make_unique<Counter>();
    created->query = query;
    created->path = *parsed;
    created->kind = kind;
    *counter = reinterpret_cast<CounterHandle>(created.get());
    // Registered before the move empties the pointer; the heap address, and so the handle, stays
    // the same once the vector owns the object.
    registry().counters.emplace(created.get(), query);
    query->counters.push_back(std::move(created));
    return Success;
}

// Turns the stored samples into a number, or into a status that says why there is none. An instant
// value is ready after one collection, a rate after two.
std::optional<double> counterValue(const Counter& counter, Status* status)
{
    if (counter.collections == 0) {
        *status = NoData;
        return std::nullopt;
    }
    if (!counter.current) {
        *status = NoInstance;
        return std::nullopt;
    }
    if (counter.current->status != ValueValid) {
        *status = counter.current->status;
        return std::nullopt;
    }
    *status = ValueValid;
    if (counter.kind == Source::CounterKind::Instant)
        return counter.current->value;
    // A rate needs the previous collection of the same counter, and time must have passed.
    const auto& previous = counter.previous;
    // An unchanged base would divide by zero, and a falling value, as when a pid is reused, would
    // give a negative rate.
    if (!previous || previous->status != ValueValid || counter.current->base <= previous->base
        || counter.current->value < previous->value) {
        *status = InvalidData;
        return std::nullopt;
    }
    // A value going from 50 to 80 while the base goes from 200 to 260 gives 100 * 30 / 60 = 50
    // percent.
    return 100.0 * (counter.current->value - previous->value) / (counter.current->base - previous->base);
}

} // namespace

Status openQuery(QueryHandle* handle)
{
    if (!handle)
        return InvalidArgument;
    *handle = 0;
    // Fetched before the lock below, since source() takes the same mutex and would deadlock under
    // it.
    auto current = source();
    if (const Status injected = current->failure(Source::Call::OpenQuery, {}))
        return injected;
    auto* query = new Query;
    query->source = std::move(current);
    QMutexLocker lock(&registry().mutex);
    registry().queries.insert(query);
    *handle = reinterpret_cast<QueryHandle>(query);
    return Success;
}

Status closeQuery(QueryHandle handle)
{
    QMutexLocker lock(&registry().mutex);
    Query* query = findQuery(handle);
    if (!query)
        return InvalidHandle;
    // The counter handles must leave the registry with the query, or they would still resolve to
    // freed memory.
    for (const auto& counter : query->counters)
        registry().counters.erase(counter.get());
    registry().queries.erase(query);
    // No handle leads to the query now, so it is destroyed outside the lock, together with its
    // counters and perhaps the last reference to its source.
    lock.unlock();
    delete query;
    return Success;
}

Status addEnglishCounter(QueryHandle query, const QString& englishPath, CounterHandle* counter)
{
    return addCounterTo(query, englishPath, counter, Source::Call::AddEnglishCounter);
}

Status addCounter(QueryHandle query, const QString& fullPath, CounterHandle* counter)
{
    return addCounterTo(query, fullPath, counter, Source::Call::AddCounter);
}

Status getCounterInfo(CounterHandle handle, quint32* size, QString* fullPath)
{
    if (!size)
        return InvalidArgument;
    QMutexLocker lock(&registry().mutex);
    Counter* counter = findCounter(handle);
    if (!counter)
        return InvalidHandle;
    const QString path = counter->path.toString();
    if (const Status injected = counter->query->source->failure(Source::Call::GetCounterInfo, path))
        return injected;
    // Counts a final NUL as a character buffer would need, although fullPath is a QString. Passing
    // null there asks for the size; on success the size is left as it was.
    const auto required = quint32(path.size() + 1);
    if (!fullPath || *size < required) {
        *size = required;
        return MoreData;
    }
    *fullPath = path;
    return Success;
}

Status expandWildCardPath(const QString& path, char16_t* buffer, quint32* length)
{
    if (!length)
        return InvalidArgument;
    const auto current = source();
    if (const Status injected = current->failure(Source::Call::ExpandWildCardPath, path))
        return injected;
    const auto parsed = CounterPath::parse(path);
    if (!parsed)
        return BadCounterPath;
    // Without a wildcard the path comes back as the one entry, and its object is not looked up.
    if (!parsed->instanceHasWildcard())
        return copyMultiString({ parsed->toString() }, buffer, length);
    const auto instances = current->instances(parsed->object);
    if (!instances)
        return NoObject;
    QStringList expanded;
    // Numbered before matching, so a pattern can pick out "app#1". The list is built afresh on
    // each call, so instances that appear between the two calls can make the second return
    // MoreData again.
    for (const QString& instance : distinctInstanceNames(*instances)) {
        if (!parsed->instanceMatches(instance))
            continue;
        CounterPath one = *parsed;
        one.instance = instance;
        expanded << one.toString();
    }
    return copyMultiString(expanded, buffer, length);
}

Status collectQueryData(QueryHandle handle)
{
    QMutexLocker lock(&registry().mutex);
    Query* query = findQuery(handle);
    if (!query)
        return InvalidHandle;
    if (const Status injected = query->source->failure(Source::Call::CollectQueryData, {}))
        return injected;
    // Nothing to collect is not a failure: a reading whose counters all failed to add stays quiet.
    if (query->counters.empty())
        return Success;
    // Called once for the whole query, so its counters share what the source reads here. On
    // failure the stored samples stay as they were.
    if (!query->source->beginCollection())
        return CollectionFailed;
    for (const auto& counter : query->counters) {
        // An empty sample moves along too, so a rate whose instance was gone for a collection
        // needs two fresh samples before it gives a number again.
        counter->previous = counter->current;
        // A wildcard may stand for several instances and has no single value, so reading such a
        // counter ends in NoInstance.
        counter->current = counter->path.instanceHasWildcard() ? std::nullopt : query->source->sample(counter->path);
        ++counter->collections;
    }
    return Success;
}

Status getFormattedCounterValue(CounterHandle handle, quint32 format, FormattedValue* value)
{
    if (!value)
        return InvalidArgument;
    QMutexLocker lock(&registry().mutex);
    Counter* counter = findCounter(handle);
    if (!counter) {
        value->status = InvalidHandle;
        return InvalidHandle;
    }
    Status status = ValueValid;
    const auto raw = counterValue(*counter, &status);
    value->status = status;
    // The exact reason is in value->status. ValueNew returns Success although no number is
    // written, so callers must look at the status before using the value.
    if (!raw)
        return status == ValueNew ? Success : InvalidData;
    const double v = *raw;
    switch (format) {
    case FormatDouble: value->doubleValue = v; break;
    case FormatLong:
        // Clamped before narrowing: 3000000000 becomes 2147483647 instead of wrapping.
        value->longValue = qint32(std::clamp(
            std::llround(v), qint64(std::numeric_limits<qint32>::min()), qint64(std::numeric_limits<qint32>::max())));
        break;
    case FormatLarge: value->largeValue = std::llround(v); break;
    default: value->status = InvalidArgument; return InvalidArgument;
    }
    return Success;
}

Status enumObjects(char16_t* buffer, quint32* length, bool refresh)
{
    // The source is asked for its objects on each call, whatever refresh says.
    Q_UNUSED(refresh);
    if (!length)
        return InvalidArgument;
    const auto current = source();
    if (const Status injected = current->failure(Source::Call::EnumObjects, {}))
        return injected;
    return copyMultiString(current->objects(), buffer, length);
}

Status enumObjectItems(
    const QString& object, char16_t* counters, quint32* countersLength, char16_t* instances, quint32* instancesLength)
{
    if (!countersLength || !instancesLength)
        return InvalidArgument;
    const auto current = source();
    if (const Status injected = current->failure(Source::Call::EnumObjectItems, object))
        return injected;
    // An absent list means an unknown object; an empty one is an object without instances and
    // succeeds.
    const auto names = current->instances(object);
    if (!names)
        return NoObject;
    const QStringList counterNames = current->counters(object);
    // Measured in copies, because copyMultiString() overwrites the length it is given and the
    // caller's sizes are still needed for the comparison below.
    quint32 counterNeed = *countersLength;
    quint32 instanceNeed = *instancesLength;
    const Status a = copyMultiString(counterNames, nullptr, &counterNeed);
    const Status b = copyMultiString(*names, nullptr, &instanceNeed);
    Q_UNUSED(a);
    Q_UNUSED(b);
    // One short buffer is enough to write neither, and both needed lengths are reported, so a
    // single retry can fix both.
    if (!counters || !instances || *countersLength < counterNeed || *instancesLength < instanceNeed) {
        *countersLength = counterNeed;
        *instancesLength = instanceNeed;
        return MoreData;
    }
    copyMultiString(counterNames, counters, countersLength);
    copyMultiString(*names, instances, instancesLength);
    return Success;
}

// Queries already open keep their source. A null replacement brings back the default, which
// source() creates on its next call.
void setSource(std::shared_ptr<PerfCounterSource> replacement)
{
    QMutexLocker lock(&registry().mutex);
    registry().source = std::move(replacement);
}

std::shared_ptr<PerfCounterSource> source()
{
    QMutexLocker lock(&registry().mutex);
    if (!registry().source)
        registry().source = std::make_shared<ProcPerfCounterSource>();
    return registry().source;
}

} // namespace PerfCounters

} // namespace Platform
