// Time of the exact test of each sup statistic at large n, beside the KS test of the same
// sample: for a continuous F (uniform) and a Poisson F, a sample of n drawn from F (seed 1),
// the median of `repeats` runs of the band alone (its ends at every count) and of the whole
// test (statistic, band, engine). Usage: sup_statistics_scale REPEATS N [N ...]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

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
    if (argc < 3) {
        std::fprintf(stderr, "usage: sup_statistics_scale REPEATS N [N ...]\n");
        return 2;
    }
    const int repeats = std::atoi(argv[1]);
    std::printf("| F | n | statistic | value | p-value | band (s) | test (s) |\n|---|---|---|---|---|---|---|\n");
    for (int a = 2; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        for (const bool poisson : {false, true}) {
            const std::string spec = poisson ? "poisson:5" : "uniform:0,1";
            const bandcore::Distribution F = bandcore::Distribution::parse(spec);
            const std::vector<double> x = sample_of(n, poisson, 5);
            bandcore::KsTestResult ks;
            const double ks_time = median_seconds(repeats, [&] { ks = bandcore::ks_test(x, F); });
            std::printf("| %s | %d | ks | %.6g | %.6g | | %.3g |\n", spec.c_str(), n, ks.statistic, ks.pvalue, ks_time);
            for (const std::string name : {"hc", "bj", "rbj", "renyi", "renyi-upper"}) {
                const bandcore::SupStatistic statistic = bandcore::parse_sup_statistic(name);
                const bandcore::SupBandStatistic band_statistic(statistic);
                bandcore::SupTestResult test;
                const double test_time = median_seconds(repeats, [&] { test = bandcore::sup_test(x, F, statistic); });
                const double band_time = median_seconds(repeats, [&] { (void)band_statistic.band(n, test.value, F); });
                std::printf("| %s | %d | %s | %.6g | %.6g | %.3g | %.3g |\n", spec.c_str(), n, name.c_str(), test.value,
                            test.pvalue, band_time, test_time);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
