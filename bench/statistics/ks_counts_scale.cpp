// The KS p-value of a purely discrete F at large n: median wall time of R runs and the
// process's peak resident memory (run one case per process to read the memory of that case
// alone), by the windowed engine or, up to max_ks_n, by the block engine.
// Usage: ks_counts_scale [--repeat=R] [--block] [--d=C] DIST N
//        ks_counts_scale [--repeat=R] --two-sample DIST N
//   two-sample  ks_2samp_counts of two samples of about N values each on DIST's atoms, the
//               counts N P(X = k) for x and those of a slightly shifted law for y (windowed
//               above max_ks_2samp_size = 10^8 values in all, block by block below)
//   DIST   a distribution for Distribution::parse, or listed:K (K atoms 0 .. K-1 with
//          probabilities of a discretised normal shape, given as a list)
//   d      the statistic's value C / sqrt(N) (default C = 1.2: p of a few percent)
//   block  the block engine (ks_sf up to max_ks_n), to compare

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>

#include "peak_memory.hpp"
#include "statistics/ks_windowed.hpp"

namespace {
bandcore::Distribution distribution(const std::string& text) {
    if (text.rfind("listed:", 0) != 0) return bandcore::Distribution::parse(text);
    const int k = std::atoi(text.c_str() + 7);
    std::vector<double> atoms(static_cast<std::size_t>(k)), p(static_cast<std::size_t>(k));
    double total = 0;
    for (int i = 0; i < k; ++i) {
        const double z = (i - k / 2.0) / (k / 5.0);
        atoms[static_cast<std::size_t>(i)] = i;
        total += p[static_cast<std::size_t>(i)] = std::exp(-z * z / 2) + 0.01;
    }
    for (double& v : p) v /= total;
    return bandcore::Distribution::discrete(atoms, p);
}

int two_sample(const bandcore::Distribution& F, const std::string& name, long long n, int repeat) {
    std::vector<double> values;
    std::vector<std::int64_t> x, y;
    for (const bandcore::Distribution::Jump& jump : F.jumps()) {
        const double p = jump.top - jump.bottom;
        const auto cx = static_cast<std::int64_t>(std::llround(p * static_cast<double>(n)));
        // y: the law moved by 1e-4 of its mass towards the upper atoms.
        const auto cy =
            static_cast<std::int64_t>(std::llround(p * static_cast<double>(n) * (1 + 1e-4 * (jump.location - 3))));
        if (cx + cy == 0) continue;
        values.push_back(jump.location);
        x.push_back(cx);
        y.push_back(cy);
    }
    std::vector<double> seconds;
    bandcore::Ks2SampResult r;
    for (int k = 0; k < repeat; ++k) {
        const auto start = std::chrono::steady_clock::now();
        r = bandcore::ks_2samp_counts(values, x, y);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("| %s | %lld | %lld | %zu | %.3f | %.0f | %.6g | %.17g |\n", name.c_str(), static_cast<long long>(r.m),
                static_cast<long long>(r.n), values.size(), seconds[seconds.size() / 2], peak_resident_mib(),
                r.statistic, r.pvalue);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    bool block = false, two = false;
    double c = 1.2;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--repeat=", 9) == 0) {
            repeat = std::max(1, std::atoi(argv[i] + 9));
        } else if (std::strncmp(argv[i], "--d=", 4) == 0) {
            c = std::atof(argv[i] + 4);
        } else if (std::strcmp(argv[i], "--block") == 0) {
            block = true;
        } else if (std::strcmp(argv[i], "--two-sample") == 0) {
            two = true;
        } else {
            rest.emplace_back(argv[i]);
        }
    }
    if (rest.size() != 2) {
        std::fprintf(stderr, "usage: ks_counts_scale [--repeat=R] [--block] [--d=C] DIST N\n");
        return 2;
    }
    const bandcore::Distribution F = distribution(rest[0]);
    if (two) return two_sample(F, rest[0], std::atoll(rest[1].c_str()), repeat);
    const int n = std::atoi(rest[1].c_str());
    const double d = c / std::sqrt(static_cast<double>(n));
    std::vector<double> seconds;
    bandcore::KsProbabilities p;
    for (int r = 0; r < repeat; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (block) {
            p = bandcore::ks_sf_cdf(n, d, F);
        } else {
            p = *bandcore::detail::ks_windowed_probabilities(n, d, F, bandcore::Alternative::two_sided);
        }
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("| %s | %d | %s | %.4g | %.3f | %.0f | %.17g | %.17g |\n", rest[0].c_str(), n,
                block ? "block" : "windowed", d, seconds[seconds.size() / 2], peak_resident_mib(), p.sf, p.cdf);
    return 0;
}
