// The two-sided engine, fast path and reference path, with and without FFT, on the
// continuous KS bands and two discontinuous table bands. Each case reports the result and
// the process's peak resident memory (VmHWM; run one case per process to read it per case).

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include <bandcore/two_sided_noncrossing_probability.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include "peak_memory.hpp"
#include "two_sided_cases.hpp"

namespace {
const TwoSidedCase& cached_case(int index) {
    static std::map<int, TwoSidedCase> cases;
    auto it = cases.find(index);
    if (it == cases.end()) it = cases.emplace(index, two_sided_case(index)).first;
    return it->second;
}

template <bool reference>
void BM_TwoSided(benchmark::State& state) {
    const TwoSidedCase& c = cached_case(static_cast<int>(state.range(0)));
    const bool use_fft = state.range(1) != 0;
    state.SetLabel(c.name + (use_fft ? " fft" : " direct"));
    double p = 0;
    for (auto _ : state) {
        p = reference ? ecdf_noncrossing_probability_reference(c.n, c.g_steps, c.h_steps, use_fft)
                      : ecdf_noncrossing_probability(c.n, c.g_steps, c.h_steps, use_fft);
        benchmark::DoNotOptimize(p);
    }
    state.counters["p"] = p;
    state.counters["complement"] = 1 - p;
    state.counters["peak_MiB"] = peak_resident_mib();
}

void fast_cases(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < two_sided_case_count(); ++i)
        for (int fft : {1, 0}) b->Args({i, fft});
}

// The plain direct sum costs len^2/2 per bound: on the widest band (n = 10^5, d = 4/sqrt(n))
// a call takes many minutes, and on the discrete bands, whose windows widen to a jump's share
// of n at the jump ends, hours; those cases time the reference with FFT only. On the Table1
// band (n = 250000) even the FFT reference runs for the better part of an hour: left out.
void reference_cases(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < two_sided_case_count(); ++i) {
        if (i != 5) b->Args({i, 1});
        if (i <= 2) b->Args({i, 0});
    }
}
}  // namespace

BENCHMARK_TEMPLATE(BM_TwoSided, false)->Apply(fast_cases)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_TwoSided, true)->Apply(reference_cases)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
