#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>

#include <vector>

namespace openmoto::bench {

/// Reports the median and the 99th percentile of per-iteration timings (µs) as counters, so
/// a slow outlier shows beside the typical cost. Sorts `samples`.
inline void ReportMedianAndP99(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) {
        return;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

}  // namespace openmoto::bench
