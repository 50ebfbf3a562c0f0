// Two samples of n values each without ties: the law's tail P(D >= k / n) from the public
// Ks2SampDistribution (the reflection closed forms where they apply) beside the lattice engine
// on the same band (the path it took before), median wall times and the relative difference.
// Usage: equal_sizes_scale [--repeat=R] [--alternative=A] N:LAMBDA [N:LAMBDA ...]
//   k = ceil(LAMBDA sqrt(2N) / 2), so that p is about 2 exp(-LAMBDA^2) two-sided.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <bandcore/ks_2samp.hpp>
#include "median_time.hpp"
#include "two_sample/lattice_band.hpp"

using Int = std::int64_t;

int main(int argc, char** argv) {
    int repeat = 3;
    bandcore::Alternative alternative = bandcore::Alternative::two_sided;
    std::vector<std::pair<Int, double>> cases;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--repeat=", 0) == 0) {
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--alternative=", 0) == 0) {
            alternative = bandcore::parse_alternative(arg.substr(14));
        } else if (const auto colon = arg.find(':'); colon != std::string::npos) {
            cases.emplace_back(std::atoll(arg.substr(0, colon).c_str()), std::atof(arg.substr(colon + 1).c_str()));
        } else {
            std::fprintf(stderr, "usage: equal_sizes_scale [--repeat=R] [--alternative=A] N:LAMBDA ...\n");
            return 2;
        }
    }
    std::printf("| n | k | alternative | law ms | p | lattice ms | lattice p | relative difference |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto& [n, lambda] : cases) {
        const Int k = static_cast<Int>(std::ceil(lambda * std::sqrt(2.0 * static_cast<double>(n)) / 2));
        const double d = static_cast<double>(k) / static_cast<double>(n);
        const bandcore::Ks2SampDistribution law(n, n, {}, alternative);
        double p = 0, lattice = 0;
        const double seconds = median_seconds(repeat, [&] { p = sf(law, d); });
        bandcore::detail::LatticeBand band;
        band.m = n;
        band.n = n;
        band.interval = [n = n, k = k, alternative](Int N) {
            Int lo = std::max<Int>(0, N - n), hi = std::min<Int>(N, n);
            if (alternative != bandcore::Alternative::less) hi = std::min(hi, (N + k - 1) / 2);
            if (alternative != bandcore::Alternative::greater) lo = std::max(lo, (N - k + 2) / 2);
            return bandcore::detail::LatticeInterval{lo, hi};
        };
        const double lattice_seconds =
            median_seconds(repeat, [&] { lattice = bandcore::detail::lattice_band_probability(band).outside; });
        std::printf("| %lld | %lld | %s | %.3f | %.17g | %.1f | %.17g | %.1e |\n", static_cast<long long>(n),
                    static_cast<long long>(k), bandcore::to_string(alternative), 1e3 * seconds, p,
                    1e3 * lattice_seconds, lattice, p / lattice - 1);
    }
    return 0;
}
