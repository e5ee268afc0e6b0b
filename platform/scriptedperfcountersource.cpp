/*
 * Serves performance counter figures from tables that a test fills in, and answers chosen calls
 * with scripted failures. Samples are keyed by lower-cased full path, and each collection can
 * advance those of rate counters before they are read. Every method takes the one mutex, so a test
 * may change the script while another thread collects. The mutex is not recursive, so a method
 * that holds it must not call another public one.
 */
#include "platform/scriptedperfcountersource.h"

namespace Platform {

namespace {

// Must build the same key as sample(), which lower-cases the path's toString(). A path that does
// not parse is kept under its lower-cased text, and beginCollection leaves it unadvanced.
QString normalised(const QString& path)
{
    const auto parsed = CounterPath::parse(path);
    return parsed ? parsed->toString().toLower() : path.toLower();
}

} // namespace

void ScriptedPerfCounterSource::addObject(
    const QString& object, const QStringList& instances, const QMap<QString, CounterKind>& counters)
{
    QMutexLocker lock(&m_mutex);
    m_objects.insert(object, Object { instances, counters });
}

void ScriptedPerfCounterSource::setInstances(const QString& object, const QStringList& instances)
{
    QMutexLocker lock(&m_mutex);
    // An unknown object is created here, with instances but no counters.
    m_objects[object].instances = instances;
}

void ScriptedPerfCounterSource::setSample(const QString& path, double value, double base, PerfCounters::Status status)
{
    QMutexLocker lock(&m_mutex);
    m_samples.insert(normalised(path), Sample { value, base, status });
}

void ScriptedPerfCounterSource::removeSample(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_samples.remove(normalised(path));
}

void ScriptedPerfCounterSource::setRateSteps(double valueStep, double baseStep)
{
    QMutexLocker lock(&m_mutex);
    m_valueStep = valueStep;
    m_baseStep = baseStep;
}

void ScriptedPerfCounterSource::failCall(Call call, PerfCounters::Status status, const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Failures are appended and failure() takes the first match, so an earlier one for the same
    // call and path wins until clearFailures.
    m_failures.append(Failure { call, status, path });
}

void ScriptedPerfCounterSource::clearFailures()
{
    QMutexLocker lock(&m_mutex);
    m_failures.clear();
}

void ScriptedPerfCounterSource::setCollectionFails(bool fails)
{
    QMutexLocker lock(&m_mutex);
    m_collectionFails = fails;
}

int ScriptedPerfCounterSource::collections() const
{
    QMutexLocker lock(&m_mutex);
    return m_collections;
}

QStringList ScriptedPerfCounterSource::objects()
{
    QMutexLocker lock(&m_mutex);
    return m_objects.keys();
}

std::optional<QStringList> ScriptedPerfCounterSource::instances(const QString& object)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_objects.constFind(object);
    // An unknown object gives nothing, while a known one without instances gives an empty list.
    // The name must match in case here, unlike in sample().
    return it == m_objects.cend() ? std::nullopt : std::optional(it->instances);
}

QStringList ScriptedPerfCounterSource::counters(const QString& object)
{
    QMutexLocker lock(&m_mutex);
    return m_objects.value(object).counters.keys();
}

PerfCounterSource::CounterKind ScriptedPerfCounterSource::counterKind(const QString& object, const QString& counter)
{
    QMutexLocker lock(&m_mutex);
    // Both lookups fall back to a default, so an unknown object and an unknown counter alike give
    // Missing.
    return m_objects.value(object).counters.value(counter, CounterKind::Missing);
}

bool ScriptedPerfCounterSource::beginCollection()
{
    QMutexLocker lock(&m_mutex);
    // Counted before the outcome is known, so failed collections are included in collections().
    ++m_collections;
    // With the initial base step of 0 the samples stay exactly as set.
    if (m_baseStep > 0) {
        for (auto it = m_samples.begin(); it != m_samples.end(); ++it) {
            const auto path = CounterPath::parse(it.key());
            if (!path)
                continue;
            for (auto object = m_objects.cbegin(); object != m_objects.cend(); ++object) {
                // The sample's path was lower-cased by its key while the object keeps its given
                // spelling, so the comparison must ignore case; the same holds for the counter
                // name below.
                if (object.key().compare(path->object, Qt::CaseInsensitive) != 0)
                    continue;
                for (auto counter = object->counters.cbegin(); counter != object->counters.cend(); ++counter) {
                    if (counter.value() == CounterKind::Rate
                        && counter.key().compare(path->counter, Qt::CaseInsensitive) == 0) {
                        // Value and base move together to keep the ratio steady. With steps 5 and
                        // 10, a sample set to 0 and 0 reads 5 and 10, then 10 and 20, which gives
                        // 100 x 5 / 10 = 50.
                        it->value += m_valueStep;
                        it->base += m_baseStep;
                    }
                }
            }
        }
    }
    // The samples have already advanced at this point, even when the collection is reported as
    // failed.
    return !m_collectionFails;
}

std::optional<PerfCounterSource::Sample> ScriptedPerfCounterSource::sample(const CounterPath& path)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_samples.constFind(path.toString().toLower());
    return it == m_samples.cend() ? std::nullopt : std::optional(*it);
}

PerfCounters::Status ScriptedPerfCounterSource::failure(Call call, const QString& path)
{
    QMutexLocker lock(&m_mutex);
    for (const Failure& failure : std::as_const(m_failures)) {
        // The path is compared as passed, without normalising, so a scripted failure must spell it
        // just as the caller does.
        if (failure.call == call && (failure.path.isEmpty() || failure.path == path))
            return failure.status;
    }
    return PerfCounters::Success;
}

} // namespace Platform
