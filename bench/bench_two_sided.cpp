/*
 * Times the two-sided noncrossing probability on a KS band of half-width sqrt(3/n), with and
 * without FFT, and reports the last result as a counter.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "two_sided_noncrossing_probability.hpp"

namespace {
// The continuous KS band of half-width d, as the table program builds it.
void ks_band(int n, double d, std::vector<double>& g, std::vector<double>& h) {
    g.clear();
    h.clear();
    for (int i = 0; i < n; ++i) {
        // Clamping keeps steps within [0, 1]: for n = 1000, d is about 0.0548, so h stays 0
        // through i = 53.
        g.push_back(std::min(static_cast<double>(i) / n + d, 1.0));
        h.push_back(std::max((i + 1.0) / n - d, 0.0));
    }
}

void BM_KSBand(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool use_fft = state.range(1) != 0;
    std::vector<double> g, h;
    ks_band(n, std::sqrt(3.0 / n), g, h);
    double p = 0;
    // The band is built before this loop, so its cost stays untimed.
    for (auto _ : state) {
        p = ecdf_noncrossing_probability(n, g, h, use_fft);
        benchmark::DoNotOptimize(p);
    }
    state.counters["p"] = p;
}
}  // namespace

BENCHMARK(BM_KSBand)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
