#pragma once

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <limits>
#include <type_traits>

// Running count, sum, minimum and maximum of one figure of a telemetry instance.
template <typename T>
struct SummaryStatistics
{
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);

    quint64 count = 0;
    T sum = 0;
    T minimum = std::numeric_limits<T>::max();
    T maximum = std::numeric_limits<T>::lowest();

    void add(T sample)
    {
        ++count;
        // Values from a loaded file may be anything: the sum wraps instead of overflowing.
        using U = std::make_unsigned_t<T>;
        sum = T(U(sum) + U(sample));
        minimum = std::min(minimum, sample);
        maximum = std::max(maximum, sample);
    }
    double mean() const { return double(sum) / double(count); }
};

// "Mean: …, Min: …, Max: …", or a dash when there was no sample.
template <typename T>
QString formatStatistics(const SummaryStatistics<T>& statistics)
{
    if (statistics.count == 0)
        return QStringLiteral("\u2013");
    return QCoreApplication::translate("TelemetryBrowser", "Mean: %1, Min: %2, Max: %3")
        .arg(QString::number(statistics.mean(), 'g', 6))
        .arg(statistics.minimum)
        .arg(statistics.maximum);
}
