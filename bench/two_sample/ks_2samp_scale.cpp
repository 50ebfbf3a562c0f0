// The exact two-sample test at scale: median wall time of R runs and the process's peak
// resident memory (run one case per process to read the memory of that case alone).
// Usage: ks_2samp_scale [--repeat=R] [--ties=LAMBDA] [--stepwise] [--isf=Q] M N [M N ...]
//   ties      samples of Poisson(LAMBDA) counts (blocks of ties); default: normal values
//   isf       the critical value isf(Ks2SampDistribution(M, N, the samples' ties), Q) is timed
//             instead of the test (D is then the critical value, p its tail)
//   stepwise  every block of ties value by value (the plain chain), to compare; the same as
//             BANDCORE_TWO_SAMPLE_ENGINE=stepwise
// The samples come from one distribution (the null hypothesis), seeded by M and N.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <bandcore/ks_2samp.hpp>
#include "peak_memory.hpp"

namespace {
std::vector<double> sample(std::int64_t size, double lambda, std::mt19937_64& rng) {
    std::vector<double> values(static_cast<std::size_t>(size));
    std::normal_distribution<double> normal;
    std::poisson_distribution<int> poisson(lambda > 0 ? lambda : 1);
    for (double& v : values) v = lambda > 0 ? poisson(rng) : normal(rng);
    return values;
}
}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    double lambda = 0;
    bool stepwise = false;
    double level = 0;  // 0: the test
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--repeat=", 9) == 0) {
            repeat = std::max(1, std::atoi(argv[i] + 9));
        } else if (std::strncmp(argv[i], "--ties=", 7) == 0) {
            lambda = std::atof(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--isf=", 6) == 0) {
            level = std::atof(argv[i] + 6);
        } else if (std::strcmp(argv[i], "--stepwise") == 0) {
            stepwise = true;
        } else {
            sizes.push_back(std::atoll(argv[i]));
        }
    }
    if (sizes.empty() || sizes.size() % 2 != 0) {
        std::fprintf(stderr,
                     "usage: ks_2samp_scale [--repeat=R] [--ties=LAMBDA] [--stepwise] [--isf=Q] M N [M N ...]\n");
        return 2;
    }
    if (stepwise) setenv("BANDCORE_TWO_SAMPLE_ENGINE", "stepwise", 1);
    std::printf("| m | n | data | blocks | seconds | peak MiB | D | p |\n|---|---|---|---|---|---|---|---|\n");
    for (std::size_t c = 0; c < sizes.size(); c += 2) {
        const std::int64_t m = sizes[c], n = sizes[c + 1];
        std::mt19937_64 rng(static_cast<std::uint64_t>(m * 1000003 + n));
        const std::vector<double> x = sample(m, lambda, rng), y = sample(n, lambda, rng);
        std::vector<double> pooled = x;
        pooled.insert(pooled.end(), y.begin(), y.end());
        std::sort(pooled.begin(), pooled.end());
        std::vector<std::int64_t> tie_blocks;  // the pooled sample's runs of equal values
        for (std::size_t i = 0; i < pooled.size(); ++i) {
            if (i == 0 || pooled[i] != pooled[i - 1]) tie_blocks.push_back(0);
            ++tie_blocks.back();
        }
        const auto blocks = static_cast<std::int64_t>(tie_blocks.size());
        if (blocks == m + n) tie_blocks.clear();
        std::vector<double> seconds;
        bandcore::Ks2SampResult result;
        for (int r = 0; r < repeat; ++r) {
            const auto start = std::chrono::steady_clock::now();
            if (level > 0) {
                result.statistic = isf(bandcore::Ks2SampDistribution(m, n, tie_blocks), level);
            } else {
                result = bandcore::ks_2samp(x, y);
            }
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(seconds.begin(), seconds.end());
        if (level > 0) result.pvalue = sf(bandcore::Ks2SampDistribution(m, n, tie_blocks), result.statistic);
        std::printf("| %lld | %lld | %s | %lld | %.3f | %.0f | %.6g | %.17g |\n", static_cast<long long>(m),
                    static_cast<long long>(n),
                    lambda > 0 ? ("Poisson(" + std::to_string(lambda).substr(0, 4) + ")").c_str() : "normal",
                    static_cast<long long>(blocks), seconds[seconds.size() / 2], peak_resident_mib(), result.statistic,
                    result.pvalue);
    }
    return 0;
}
