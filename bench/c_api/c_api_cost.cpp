// The C interface's own cost beside the C++ call it converts: small calls, where a conversion
// would show, and a refusal (an exception turned into a status and a message). Medians of
// repetitions: c_api_cost --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

#include <bandcore/bandcore.h>
#include <bandcore/bandcore.hpp>

namespace {

// Ten counts with ties, read by both ks_test benchmarks so that the C++ and the C figure come from
// the same input.
const std::vector<double> sample = {1, 2, 2, 3, 5, 4, 0, 3, 3, 7};

void cxx_ks_sf(benchmark::State& state) {
    // Built before the loop, so that only the tail evaluation is timed, not the parsing or the
    // construction.
    const bandcore::KsDistribution law(20, bandcore::Distribution::parse("poisson:3"));
    for (auto _ : state) benchmark::DoNotOptimize(sf(law, 0.25));
}
BENCHMARK(cxx_ks_sf);

void c_ks_sf(benchmark::State& state) {
    bandcore_ks_law* law = nullptr;
    // SkipWithError before the loop keeps its body from running, so a law that was not made is
    // never evaluated.
    if (bandcore_ks_law_new(20, "poisson:3", nullptr, &law) != BANDCORE_OK) state.SkipWithError(bandcore_last_error());
    double p = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bandcore_ks_law_sf(law, 0.25, &p));
        benchmark::DoNotOptimize(p);
    }
    bandcore_ks_law_free(law);
}
BENCHMARK(c_ks_sf);

void cxx_ks_test(benchmark::State& state) {
    for (auto _ : state) {
        // The spec is parsed on every pass because the C call in c_ks_test also takes it as text.
        benchmark::DoNotOptimize(bandcore::ks_test(sample, bandcore::Distribution::parse("poisson:3")).pvalue);
    }
}
BENCHMARK(cxx_ks_test);

void c_ks_test(benchmark::State& state) {
    bandcore_test_result result{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(bandcore_ks_test(sample.data(), sample.size(), "poisson:3", nullptr, &result));
        // Clearing is timed too, as is the destruction of the temporary result in cxx_ks_test.
        bandcore_test_result_clear(&result);
    }
}
BENCHMARK(c_ks_test);

void cxx_refusal(benchmark::State& state) {
    for (auto _ : state) {
        try {
            bandcore::Distribution::parse("poisson:-3");
        } catch (const std::invalid_argument& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(cxx_refusal);

void c_refusal(benchmark::State& state) {
    bandcore_ks_law* law = nullptr;
    // Same spec as cxx_refusal, but the failure arrives as a return value, so no try block is
    // needed here.
    for (auto _ : state) benchmark::DoNotOptimize(bandcore_ks_law_new(20, "poisson:-3", nullptr, &law));
}
BENCHMARK(c_refusal);

}  // namespace

BENCHMARK_MAIN();
