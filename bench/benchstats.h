#pragma once

// Figures shared by the benchmarks: the median of a series and one printed line per series.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace BenchStats {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

inline void print(const char* name, const std::vector<double>& values, const char* unit)
{
    std::printf("%-58s median %9.3f %s  (min %.3f, max %.3f, n=%zu)\n", name, median(values), unit,
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                values.size());
}

} // namespace BenchStats
