// p-values per second of the batch functions on one thread and on a pool, side by side.
// For each n given: `count` KS tail probabilities P(D_n >= d) of the uniform distribution, the
// d spread over the bulk of the distribution (c / sqrt(n), c from 0.5 to 2), once with one
// worker and once with `workers` (0: every core); then the same for ks_test_batch on as many
// uniform samples. The median of `repeats` runs is quoted.
// Usage: batch_throughput WORKERS COUNT REPEATS N [N ...]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <bandcore/batch.hpp>

#include "median_time.hpp"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: batch_throughput WORKERS COUNT REPEATS N [N ...]\n");
        return 2;
    }
    const int workers = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    const int repeats = std::atoi(argv[3]);
    const unsigned threads = workers == 0 ? std::thread::hardware_concurrency() : static_cast<unsigned>(workers);
    const bandcore::Distribution uniform = bandcore::Distribution::parse("uniform:0,1");
    std::printf("| function | n | entries | workers | p-values/s, 1 worker | p-values/s, pool | speed-up |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (int a = 4; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        std::vector<double> d(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) d[static_cast<std::size_t>(i)] = (0.5 + 1.5 * i / count) / std::sqrt(n);
        std::vector<double> serial, pooled;
        const double t1 = median_seconds(repeats, [&] { serial = bandcore::ks_sf_batch(n, d, uniform, 1); });
        const double tp = median_seconds(repeats, [&] { pooled = bandcore::ks_sf_batch(n, d, uniform, workers); });
        if (serial != pooled) std::printf("results differ between the pool sizes\n");
        std::printf("| ks_sf_batch | %d | %d | %u | %.0f | %.0f | %.2f |\n", n, count, threads, count / t1, count / tp,
                    t1 / tp);
        std::mt19937_64 random(2024);
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        std::vector<std::vector<double>> samples(static_cast<std::size_t>(count), std::vector<double>(n));
        for (auto& sample : samples) {
            for (double& x : sample) x = draw(random);
        }
        const double s1 = median_seconds(repeats, [&] { bandcore::ks_test_batch(samples, uniform, 1); });
        const double sp = median_seconds(repeats, [&] { bandcore::ks_test_batch(samples, uniform, workers); });
        std::printf("| ks_test_batch | %d | %d | %u | %.0f | %.0f | %.2f |\n", n, count, threads, count / s1,
                    count / sp, s1 / sp);
        std::fflush(stdout);
    }
}
