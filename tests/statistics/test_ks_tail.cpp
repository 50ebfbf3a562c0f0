// The KS tails of a continuous F from the one-sided sums: the Smirnov sum against the
// Birnbaum-Tingey sum in quad precision, the bound on crossing both sides against the exact
// probability of that event (two one-sided tails less the two-sided one, each in quad or long
// double), and the public tails that now take this path against the two-sided engine.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <bandcore/band_statistic.hpp>
#include <bandcore/batch.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_distribution.hpp>

#include "ks_truths.hpp"
#include "quad_recursion.hpp"
#include "statistics/ks_tail.hpp"

using bandcore::Alternative;
using bandcore::Distribution;

namespace {
// Birnbaum-Tingey in quad precision: the exponents, up to n ln n in size, lose about 1e-30.
quad smirnov_quad(int n, double d_double) {
    const quad d = d_double;
    const int last = static_cast<int>(std::floor(n * (1 - d_double)));
    quad sum = 0;
    for (int j = 0; j <= last + 1 && j < n; ++j) {
        const quad a = d + static_cast<quad>(j) / n, b = 1 - a;
        if (!(b > 0)) continue;
        sum += expq(lgammaq(n + 1) - lgammaq(j + 1) - lgammaq(n - j + 1) + (j - 1) * logq(a) + (n - j) * logq(b));
    }
    return d * sum;
}

// The engine's probability of the same band: the reference the public tails had before.
double engine_sf(int n, double d, Alternative alternative) {
    return bandcore::band_statistic_sf(bandcore::KsBandStatistic(alternative), n, d, Distribution::parse("normal:0,1"));
}
}  // namespace

TEST(KsTail, SmirnovSumKeepsItsDigitsFromTheMiddleToTheFarTail) {
    struct Case {
        int n;
        double lambda;  // d = lambda / sqrt(n)
    };
    // p from 0.3 down to 1e-70; n = 1000 has its deviance terms beyond |v| = 1/2 near the ends.
    for (const Case c : std::vector<Case>{{1000, 0.4}, {1000, 2}, {1000, 5}, {1000, 8}, {3000, 3.5}, {3000, 9}}) {
        const double d = c.lambda / std::sqrt(static_cast<double>(c.n));
        const double truth = static_cast<double>(smirnov_quad(c.n, d));
        for (int threads : {1, 4}) {
            // The exponents, of size 2 n d^2, carry a few ulps of themselves.
            EXPECT_NEAR(bandcore::detail::smirnov_tail(c.n, d, threads).one_sided / truth, 1,
                        4e-15 + 1e-15 * c.lambda * c.lambda / 4)
                << c.n << " " << c.lambda << " threads " << threads;
        }
    }
}

TEST(KsTail, SmirnovSumIsTheSameForEveryNumberOfThreads) {
    const double d = 4.0 / std::sqrt(2e5);
    const bandcore::detail::SmirnovTail one = bandcore::detail::smirnov_tail(200000, d, 1);
    const bandcore::detail::SmirnovTail many = bandcore::detail::smirnov_tail(200000, d, 6);
    EXPECT_EQ(one.one_sided, many.one_sided);
    EXPECT_EQ(one.both_sides_bound, many.both_sides_bound);
}

// P(D_n+ >= d and D_n- >= d) = 2 P(D_n+ >= d) - P(D_n >= d) exactly, from the two-sided
// recursion in quad precision and Birnbaum-Tingey in long double: the bound must hold over
// small n and d from the middle of the law (where crossing both sides is common) to its tail.
TEST(KsTail, BoundOnCrossingBothSidesHoldsAgainstTheExactProbability) {
    int compared = 0;
    for (int n : {2, 5, 12, 30, 60, 120, 400}) {
        for (double lambda : {0.5, 0.8, 1.0, 1.3, 1.7, 2.2, 2.8}) {
            const double d = lambda / std::sqrt(static_cast<double>(n));
            if (!(d < 1)) continue;
            const KSBandQuad band = ks_band_quad(n, d);
            const quad two_sided = 1 - ecdf_noncrossing_quad(n, band.g_steps, band.h_steps);
            const quad one_sided = smirnov_quad(n, d);
            const double both = static_cast<double>(2 * one_sided - two_sided);
            const bandcore::detail::SmirnovTail tail = bandcore::detail::smirnov_tail(n, d, 1);
            EXPECT_GE(tail.both_sides_bound, both * (1 + 1e-12)) << n << " " << lambda;
            EXPECT_NEAR(tail.one_sided / static_cast<double>(one_sided), 1, 1e-14) << n << " " << lambda;
            compared += both > 0;
        }
    }
    EXPECT_GT(compared, 25);
}

// Where the path applies the public tails equal the engine's to 1e-13 (both one-sided
// alternatives and the two-sided one, F near 0 and near 1 alike: only the band matters), and
// where it does not (a moderate two-sided p, a discrete F) they are the engine's, bit for bit.
TEST(KsTail, PublicTailsEqualTheEngineWhereThePathApplies) {
    struct Case {
        int n;
        double lambda;
        Alternative alternative;
    };
    const Distribution F = Distribution::parse("normal:0,1");
    const std::vector<Case> cases = {
        {1000, 2.7, Alternative::greater}, {1000, 3.8, Alternative::two_sided},  {1000, 7, Alternative::two_sided},
        {20000, 2.5, Alternative::less},   {20000, 3.5, Alternative::two_sided}, {100000, 3.6, Alternative::two_sided},
        {100000, 5, Alternative::greater},
    };
    for (const Case& c : cases) {
        const double d = c.lambda / std::sqrt(static_cast<double>(c.n));
        ASSERT_TRUE(bandcore::detail::ks_tail_sf(c.n, d, c.alternative).has_value()) << c.n << " " << c.lambda;
        const double engine = engine_sf(c.n, d, c.alternative);
        EXPECT_NEAR(bandcore::ks_sf(c.n, d, F, c.alternative) / engine, 1, 1e-13) << c.n << " " << c.lambda;
    }
    // Entry points on ks_sf: the law's sf, log_sf and the batch.
    const double d = 3.6 / std::sqrt(1e5);
    const double tail = bandcore::ks_sf(100000, d, F);
    const bandcore::KsDistribution law(100000, F);
    EXPECT_EQ(bandcore::sf(law, d), tail);
    EXPECT_EQ(bandcore::log_sf(law, d), std::log(tail));
    EXPECT_EQ(bandcore::ks_sf_batch(100000, {d, d}, F, 2), std::vector<double>({tail, tail}));
}

TEST(KsTail, EngineStaysWhereTheBoundDoesNotCertifyTheSum) {
    const Distribution F = Distribution::parse("normal:0,1");
    struct Case {
        int n;
        double d;
        const char* distribution;
        Alternative alternative;
    };
    const std::vector<Case> cases = {
        {20000, 2.0 / std::sqrt(2e4), "normal:0,1", Alternative::two_sided},    // p = 7e-4: both sides' bound too large
        {20000, 1.5 / std::sqrt(2e4), "normal:0,1", Alternative::greater},      // Massart bound above 1e-5
        {999, 5.0 / std::sqrt(999.0), "normal:0,1", Alternative::two_sided},    // below the smallest n of the path
        {20000, 5.0 / std::sqrt(2e4), "poisson:3000", Alternative::two_sided},  // a discrete F
    };
    for (const Case& c : cases) {
        const Distribution G = Distribution::parse(c.distribution);
        EXPECT_EQ(bandcore::ks_sf(c.n, c.d, G, c.alternative),
                  bandcore::band_statistic_sf(bandcore::KsBandStatistic(c.alternative), c.n, c.d, G))
            << c.n << " " << c.distribution;
    }
    EXPECT_FALSE(bandcore::detail::ks_tail_sf(20000, 2.0 / std::sqrt(2e4), Alternative::two_sided).has_value());
    // Far below the smallest normal double the engine's underflow report stands.
    EXPECT_FALSE(bandcore::detail::ks_tail_sf(1000, 0.9, Alternative::two_sided).has_value());
    EXPECT_EQ(bandcore::ks_sf(1000, 0.9, F), 0.0);
}
