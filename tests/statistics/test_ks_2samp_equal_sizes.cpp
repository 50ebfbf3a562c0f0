// Two samples of equal size without ties: the closed forms of the law against the lattice
// engine (on a band written here from the definition |a - b| < k of the walk) and against
// exact counts of labellings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <bandcore/ks_2samp.hpp>

#include "statistics/ks_2samp_equal_sizes.hpp"
#include "two_sample/lattice_band.hpp"

using bandcore::Alternative;
using Int = std::int64_t;

namespace {
// The lattice engine on the band of the walk a - b (a x and b y among the first N values):
// it stays below k (greater), above -k (less) or strictly between (two-sided).
bandcore::detail::LatticeProbabilities engine(Int n, Int k, Alternative alternative) {
    bandcore::detail::LatticeBand band;
    band.m = n;
    band.n = n;
    band.interval = [=](Int N) {
        Int lo = std::max<Int>(0, N - n), hi = std::min<Int>(N, n);
        // a - (N - a) <= k - 1 and (N - a) - a <= k - 1.
        if (alternative != Alternative::less) hi = std::min(hi, (N + k - 1) / 2);
        if (alternative != Alternative::greater) lo = std::max(lo, (N - k + 2) / 2);
        return bandcore::detail::LatticeInterval{lo, hi};
    };
    return bandcore::detail::lattice_band_probability(band);
}
}  // namespace

// Exact counts: P(max(a - b) >= k) = C(2n, n - k) / C(2n, n) as a product of ratios in long
// double, and P(|a - b| < 2) = 2^n / C(2n, n) (the walk alternates in pairs).
TEST(Ks2SampEqualSizes, ReflectionAgainstExactCounts) {
    for (Int n : {1, 7, 60, 500, 3000}) {
        for (Int k : {Int{1}, n / 3 + 1, n / 2 + 1, n}) {
            long double ratio = 1;  // prod_{i=1}^{k} (n - k + i) / (n + i)
            for (Int i = 1; i <= k; ++i) ratio *= static_cast<long double>(n - k + i) / static_cast<long double>(n + i);
            if (ratio < 1e-300L) continue;
            // exp of an exponent E carries a few ulps of E.
            const double tolerance = 2e-15 + 3e-16 * std::fabs(std::log(static_cast<double>(ratio)));
            EXPECT_NEAR(bandcore::detail::equal_sizes_upper_tail(n, k) / static_cast<double>(ratio), 1, tolerance)
                << n << " " << k;
        }
    }
}

// p from 1/2 to 1e-250, one-sided and two-sided: the closed form where it applies equals the
// lattice engine to 1e-13, and the public law takes it.
TEST(Ks2SampEqualSizes, ClosedFormsEqualTheLatticeEngine) {
    int compared = 0;
    for (Int n : {40, 1000, 20000}) {
        for (double lambda : {0.9, 1.3, 2.0, 3.0, 5.0, 17.0}) {
            const Int k = static_cast<Int>(std::ceil(lambda * std::sqrt(2.0 * static_cast<double>(n)) / 2));
            if (k > n) continue;
            for (Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
                const auto closed = bandcore::detail::equal_sizes_probabilities(n, k, alternative);
                if (!closed) continue;
                const bandcore::detail::LatticeProbabilities lattice = engine(n, k, alternative);
                if (lattice.underflow) continue;
                EXPECT_NEAR(closed->sf / lattice.outside, 1, 1e-13) << n << " " << k;
                EXPECT_NEAR(closed->cdf / lattice.inside, 1, 1e-14) << n << " " << k;
                const bandcore::Ks2SampDistribution law(n, n, {}, alternative);
                const double d = static_cast<double>(k) / static_cast<double>(n);
                const bool routed = n >= bandcore::detail::smallest_equal_sizes_closed_form;
                EXPECT_EQ(sf(law, d), routed ? closed->sf : std::clamp(lattice.outside, 0.0, 1.0)) << n << " " << k;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 30);
}

// Where the two-sided sum would cancel (p near 1) the lattice engine answers, and a tail
// below the smallest normal double keeps the engine's underflow flag.
TEST(Ks2SampEqualSizes, EngineWhereTheClosedFormWouldLoseDigits) {
    EXPECT_FALSE(bandcore::detail::equal_sizes_probabilities(1000, 10, Alternative::two_sided).has_value());
    EXPECT_FALSE(bandcore::detail::equal_sizes_probabilities(1000, 1000, Alternative::two_sided).has_value());
    const bandcore::Ks2SampDistribution law(1000, 1000);
    const bandcore::detail::LatticeProbabilities lattice = engine(1000, 10, Alternative::two_sided);
    EXPECT_EQ(sf(law, 10 / 1000.0), std::clamp(lattice.outside, 0.0, 1.0));
}
