#pragma once
// What every benchmark program shares: the length of a run, shortened to one
// quick pass in the CTest smoke run (env TINDREL_BENCH_SMOKE set), and the
// percentiles of per-iteration times.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace benchrun {

// True in the smoke run, which only shows that every benchmark starts,
// finishes and reports no error.
inline bool Smoke()
{
    static const bool smoke = std::getenv("TINDREL_BENCH_SMOKE") != nullptr;
    return smoke;
}

// A benchmark's own minimum time or iteration count, one iteration in the
// smoke run (the command line cannot shorten a length set in the code).
inline double MinTime(double seconds) { return Smoke() ? 1e-6 : seconds; }
inline int64_t Iterations(int64_t count) { return Smoke() ? 1 : count; }

// The value below which the fraction q (0..1) of the values lie; 0 for none.
inline double Percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

inline double Median(const std::vector<double>& values) { return Percentile(values, 0.5); }

inline double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

} // namespace benchrun
