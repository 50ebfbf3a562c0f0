// Time of the exact test of each sup statistic at large n, beside the KS test of the same
// sample: for a continuous F (uniform) and a Poisson F, a sample of n drawn from F (seed 1),
// the median of `repeats` runs of the band alone (its ends at every count) and of the whole
// test (statistic, band, engine), each on one thread and on THREADS threads
// (set_single_call_workers) side by side. Usage: sup_statistics_scale REPEATS THREADS N [N ...]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/workers.hpp>

#include "median_time.hpp"

namespace {

// n draws from F: uniforms for the continuous F, Poisson(lambda) counts for the discrete one.
std::vector<double> sample_of(int n, bool poisson, double lambda) {
    std::mt19937_64 random(1);
    std::vector<double> x(static_cast<std::size_t>(n));
    std::uniform_real_distribution<double> unit(0, 1);
    std::poisson_distribution<int> counts(lambda);
    for (double& v : x) v = poisson ? counts(random) : unit(random);
    return x;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: sup_statistics_scale REPEATS THREADS N [N ...]\n");
        return 2;
    }
    const int repeats = std::atoi(argv[1]);
    const int threads = std::atoi(argv[2]);
    std::printf(
        "| F | n | statistic | value | p-value | band, 1 thread (s) | band, %d (s) | test, 1 thread (s) | "
        "test, %d (s) |\n|---|---|---|---|---|---|---|---|---|\n",
        threads, threads);
    // The median of `repeats` runs of f on 1 thread and on `threads`.
    const auto both = [&](const auto& f) {
        bandcore::set_single_call_workers(1);
        const double one = median_seconds(repeats, f);
        bandcore::set_single_call_workers(threads);
        const double many = median_seconds(repeats, f);
        return std::make_pair(one, many);
    };
    for (int a = 3; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        for (const bool poisson : {false, true}) {
            const std::string spec = poisson ? "poisson:5" : "uniform:0,1";
            const bandcore::Distribution F = bandcore::Distribution::parse(spec);
            const std::vector<double> x = sample_of(n, poisson, 5);
            bandcore::KsTestResult ks;
            const auto ks_time = both([&] { ks = bandcore::ks_test(x, F); });
            std::printf("| %s | %d | ks | %.6g | %.6g | | | %.3g | %.3g |\n", spec.c_str(), n, ks.statistic, ks.pvalue,
                        ks_time.first, ks_time.second);
            for (const std::string name : {"hc", "bj", "rbj", "renyi", "renyi-upper"}) {
                const bandcore::SupStatistic statistic = bandcore::parse_sup_statistic(name);
                const bandcore::SupBandStatistic band_statistic(statistic);
                bandcore::SupTestResult test;
                const auto test_time = both([&] { test = bandcore::sup_test(x, F, statistic); });
                const auto band_time = both([&] { (void)band_statistic.band(n, test.statistic, F); });
                std::printf("| %s | %d | %s | %.6g | %.6g | %.3g | %.3g | %.3g | %.3g |\n", spec.c_str(), n,
                            name.c_str(), test.statistic, test.pvalue, band_time.first, band_time.second,
                            test_time.first, test_time.second);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
