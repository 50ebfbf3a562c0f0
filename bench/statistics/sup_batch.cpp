// Time of a batch of sup tests (Berk-Jones, two-sided) of S samples of n from a Poisson(5) F
// (seed 1): the single tests one after another, the batch on one worker (which runs the
// engine once for each distinct statistic) and the batch on WORKERS, side by side; the median
// of REPEATS runs each, with the number of distinct statistics among the samples.
// Usage: sup_batch REPEATS WORKERS S N [N ...]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/workers.hpp>

#include "median_time.hpp"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: sup_batch REPEATS WORKERS S N [N ...]\n");
        return 2;
    }
    const int repeats = std::atoi(argv[1]);
    const int workers = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const bandcore::Distribution F = bandcore::Distribution::parse("poisson:5");
    const bandcore::SupStatistic bj = bandcore::SupStatistic::berk_jones;
    bandcore::set_single_call_workers(1);  // the single tests on one thread, as the 1-worker batch
    std::printf(
        "| n | samples | distinct statistics | one by one (s) | batch, 1 worker (s) | batch, %d (s) |\n"
        "|---|---|---|---|---|---|\n",
        workers);
    for (int a = 4; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        std::mt19937_64 random(1);
        std::poisson_distribution<int> draw(5);
        std::vector<std::vector<double>> samples(static_cast<std::size_t>(count));
        for (std::vector<double>& sample : samples) {
            sample.resize(static_cast<std::size_t>(n));
            for (double& x : sample) x = draw(random);
        }
        std::vector<bandcore::SupTestResult> results;
        const double single = median_seconds(repeats, [&] {
            results.clear();
            for (const std::vector<double>& sample : samples) results.push_back(bandcore::sup_test(sample, F, bj));
        });
        const double one = median_seconds(repeats, [&] { results = bandcore::sup_test_batch(samples, F, bj, 1); });
        const double many =
            median_seconds(repeats, [&] { results = bandcore::sup_test_batch(samples, F, bj, workers); });
        std::set<double> distinct;
        for (const bandcore::SupTestResult& r : results) distinct.insert(r.statistic);
        std::printf("| %d | %d | %zu | %.3g | %.3g | %.3g |\n", n, count, distinct.size(), single, one, many);
        std::fflush(stdout);
    }
    return 0;
}
