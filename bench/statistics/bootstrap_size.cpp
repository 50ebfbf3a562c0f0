// The size of the parametric-bootstrap KS test: draws samples from a family with known
// parameters, tests each against the family with its parameters estimated, and prints the
// fraction rejected at the nominal level with its standard error. A correct test rejects the
// nominal fraction.
// Usage: bootstrap_size FAMILY TRUE_SPEC N SAMPLES REPLICATES [ALPHA]
//   e.g. bootstrap_size normal normal:10,3 50 2000 1000 0.05
//        bootstrap_size round:0.5:normal round:0.5:normal:10,1 50 2000 500 0.05
// With REPLICATES = 0 it measures the naive test instead: the exact p-value of the fitted F
// taken as if F had been fixed in advance.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <bandcore/estimation.hpp>
#include <bandcore/ks.hpp>

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: bootstrap_size FAMILY TRUE_SPEC N SAMPLES REPLICATES [ALPHA]\n");
        return 1;
    }
    const std::string family = argv[1];
    const std::string truth = argv[2];
    const int n = std::atoi(argv[3]);
    const int samples = std::atoi(argv[4]);
    const int replicates = std::atoi(argv[5]);
    const double alpha = argc > 6 ? std::atof(argv[6]) : 0.05;
    // Samples are drawn by inversion of the true F's left-continuous inverse, by bisection on
    // F: the sampler is independent of the bootstrap's own generators.
    const bandcore::Distribution F = bandcore::Distribution::parse(truth);
    std::mt19937_64 rng(20261221);
    std::uniform_real_distribution<double> uniform(0, 1);
    const auto draw = [&] {
        const double u = uniform(rng);
        double lo = -1, hi = 1;
        while (F.cdf(lo) >= u) lo *= 2;
        while (F.cdf(hi) < u) hi *= 2;
        for (int i = 0; i < 200; ++i) {
            const double mid = (lo + hi) / 2;
            (F.cdf(mid) >= u ? hi : lo) = mid;
        }
        // hi is the atom or a double next to it: the nearest atom (whole numbers, or the grid
        // of a rounded family).
        const auto& jumps = F.jumps();
        if (jumps.empty()) return hi;
        const auto above =
            std::lower_bound(jumps.begin(), jumps.end(), hi,
                             [](const bandcore::Distribution::Jump& j, double x) { return j.location < x; });
        if (above == jumps.begin()) return above->location;
        if (above == jumps.end() || hi - std::prev(above)->location < above->location - hi) {
            return std::prev(above)->location;
        }
        return above->location;
    };
    int rejected = 0;
    std::vector<double> sample(static_cast<std::size_t>(n));
    for (int s = 0; s < samples; ++s) {
        for (double& x : sample) x = draw();
        if (replicates == 0) {
            const bandcore::FittedDistribution fit = bandcore::fit_distribution(family, sample);
            rejected += bandcore::ks_test(sample, fit.distribution).pvalue <= alpha;
            continue;
        }
        const auto test = bandcore::bootstrap_ks_test(sample, family, replicates, static_cast<std::uint64_t>(s), 0);
        rejected += test.pvalue <= alpha;
    }
    const double rate = static_cast<double>(rejected) / samples;
    std::printf("family %s, truth %s, n = %d, %d samples, B = %d: rejected %.4f (standard error %.4f) at %.3f\n",
                family.c_str(), truth.c_str(), n, samples, replicates, rate, std::sqrt(rate * (1 - rate) / samples),
                alpha);
    return 0;
}
