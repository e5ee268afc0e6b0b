/*
 * Parses both versions into four numbers and compares them from the left, so the first difference
 * decides. "1.2" against "1.10" gives SecondNewer, since 10 is greater than 2, where a text
 * comparison would say otherwise.
 */
#include "updater/versioncomparison.h"

#include <QStringList>

#include <array>
#include <optional>

namespace {

std::optional<std::array<quint64, 4>> parseVersion(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4) {
        return std::nullopt;
    }
    std::array<quint64, 4> numbers {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[size_t(i)] = parts.at(i).toULongLong(&ok, 10);
        // An empty part, as in "1..2", or a number too large for 64 bits makes the whole version
        // invalid.
        if (!ok) {
            return std::nullopt;
        }
    }
    return numbers;
}

} // namespace

VersionComparison compareVersions(const QString& first, const QString& second)
{
    const auto a = parseVersion(first);
    const auto b = parseVersion(second);
    if (!a || !b) {
        return VersionComparison::Invalid;
    }
    for (size_t i = 0; i < 4; ++i) {
        if ((*a)[i] != (*b)[i]) {
            return (*b)[i] > (*a)[i] ? VersionComparison::SecondNewer : VersionComparison::SecondOlder;
        }
    }
    return VersionComparison::Equal;
}
