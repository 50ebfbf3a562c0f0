// The three one-sided methods on the upper one-sided KS band h_i = (i+1)/n - d with
// d = 1/sqrt(n) (P(D_n^+ >= d) about e^-2), reported with the relative error of P(no crossing) against the
// Smirnov-Birnbaum-Tingey closed form (long double).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <bandcore/one_sided_noncrossing_probability.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2logn.hpp>
#include "ks_truths.hpp"

namespace {
template <double (*method)(int, const std::vector<double>&)>
void BM_OneSidedUpper(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const double d = 1.0 / std::sqrt(static_cast<double>(n));
    const KSBand band = ks_band(n, d);
    double p = 0;
    for (auto _ : state) {
        p = method(n, band.h_steps);
        benchmark::DoNotOptimize(p);
    }
    const long double truth = 1 - smirnov_birnbaum_tingey(n, d);
    state.counters["p"] = p;
    state.counters["rel_err"] = static_cast<double>(std::fabs((p - truth) / truth));
}
}  // namespace

BENCHMARK_TEMPLATE(BM_OneSidedUpper, ecdf_upper_noncrossing_probability)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OneSidedUpper, ecdf_upper_noncrossing_probability_n2)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OneSidedUpper, ecdf_upper_noncrossing_probability_n2logn)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
