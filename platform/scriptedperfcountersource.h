#pragma once

#include "platform/perfcountersource.h"

#include <QHash>
#include <QMap>
#include <QMutex>

namespace Platform {

// A performance counter source that tests script: objects with their instances and counters,
// the raw samples that the next collections read, and failures of the layer's calls.
class ScriptedPerfCounterSource : public PerfCounterSource
{
public:
    // Adds or replaces an object; its instances may change later (setInstances).
    void addObject(const QString& object, const QStringList& instances, const QMap<QString, CounterKind>& counters);
    void setInstances(const QString& object, const QStringList& instances);
    // The raw sample that collections read for a full path "\Object(instance)\Counter" until it
    // is set again or removed.
    void setSample(const QString& path, double value, double base = 0, PerfCounters::Status status = 0);
    void removeSample(const QString& path);
    // Every collection first advances the samples of rate counters by these steps, so that they
    // keep giving 100 x valueStep / baseStep.
    void setRateSteps(double valueStep, double baseStep);
    // Answers every call of that kind (for path, or for any path when path is empty) with status.
    void failCall(Call call, PerfCounters::Status status, const QString& path = {});
    void clearFailures();
    void setCollectionFails(bool fails);
    int collections() const;

    QStringList objects() override;
    std::optional<QStringList> instances(const QString& object) override;
    QStringList counters(const QString& object) override;
    CounterKind counterKind(const QString& object, const QString& counter) override;
    bool beginCollection() override;
    std::optional<Sample> sample(const CounterPath& path) override;
    PerfCounters::Status failure(Call call, const QString& path) override;

private:
    struct Object
    {
        QStringList instances;
        QMap<QString, CounterKind> counters;
    };
    struct Failure
    {
        Call call;
        PerfCounters::Status status;
        QString path;
    };

    mutable QMutex m_mutex;
    QMap<QString, Object> m_objects;
    QHash<QString, Sample> m_samples;
    QList<Failure> m_failures;
    bool m_collectionFails = false;
    double m_valueStep = 0;
    double m_baseStep = 0;
    int m_collections = 0;
};

} // namespace Platform
