#pragma once

#include <QString>

enum class VersionComparison : quint8
{
    Invalid = 0,
    Equal = 1,
    SecondOlder = 2,
    SecondNewer = 3,
};

// Compares two dotted versions of up to four unsigned numbers; missing parts count as 0.
VersionComparison compareVersions(const QString& first, const QString& second);
