// The KS band's steps with their low parts: narrow continuous bands, whose tiny probabilities
// sum the rounding of 2n gaps of about 1/n, and a discrete F whose band ends at an atom near 1,
// against truths built from the steps' definitions (not from the doubles the engine receives).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

#include "ks_truths.hpp"
#include "quad_recursion.hpp"
#include "two_sided/merged_bounds.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace {
using bandcore::Alternative;
using bandcore::Distribution;

double relative(double got, long double truth) { return static_cast<double>(std::fabs((got - truth) / truth)); }

// P(Poisson(lambda) > k) from its terms in quad precision.
quad poisson_upper_tail_quad(quad lambda, int k) {
    quad total = 0;
    for (int j = k + 1; j < k + 200; ++j) total += poisson_pmf_quad(lambda, j);
    return total;
}

// P(D_n < d) for a continuous F on narrow bands, where the plain path (the rounded steps alone)
// was off by 1e-13 to 1.5e-11. The truths: n! (2d - 1/n)^n for d in [1/(2n), 1/n] (1/140 rounds
// below 1/140); the quad recursion on the steps i/n + d in 113 bits (n = 5000, the window 41
// counts wide); for n = 10^5 the double-double recursion on the same exact steps
// (`precision_report --exact`, docs/accuracy.md), which reproduces the references of
// 192-640-bit recursions to all 17 digits.
TEST(ExactSteps, NarrowContinuousBandsAgainstExactTruths) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    struct Case {
        int n;
        double d;
        long double truth;
    };
    const double d140 = 1.0 / 140;
    const KSBandQuad band5000 = ks_band_quad(5000, 0.004073636112496522);
    const Case cases[] = {
        {140, d140, small_d_two_sided_noncrossing(140, d140)},
        {5000, 0.004073636112496522,
         static_cast<long double>(ecdf_noncrossing_quad(5000, band5000.g_steps, band5000.h_steps))},
        {100001, 0.0003162261848898663, 2.35008915128389342e-52L},
        {100000, 0.0005808785733563707, 2.21236052547832008e-15L},
    };
    for (const Case& c : cases) {
        EXPECT_LT(relative(bandcore::ks_cdf(c.n, c.d, uniform), c.truth), 1e-13) << c.n;
        const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(c.n, c.d, uniform);
        EXPECT_LT(relative(both.cdf, c.truth), 1e-13) << c.n;
    }
    // The closed form agrees with the quad recursion on the exact steps at n = 140.
    const KSBandQuad band140 = ks_band_quad(140, d140);
    EXPECT_LT(relative(static_cast<double>(small_d_two_sided_noncrossing(140, d140)),
                       static_cast<long double>(ecdf_noncrossing_quad(140, band140.g_steps, band140.h_steps))),
              1e-16);
}

// The plain path stays callable as the reference for steps that are doubles: on the doubles
// of the n = 5000 band it agrees with the quad recursion on those same doubles, and the two
// truths differ by about 1e-13, the rounding of the steps that the low parts carry.
TEST(ExactSteps, PlainPathMatchesTheTruthOfItsDoubleSteps) {
    const int n = 5000;
    const double d = 0.004073636112496522;
    const KSBand doubles = ks_band(n, d);
    const KSBandQuad exact = ks_band_quad(n, d);
    const quad truth_doubles = ecdf_noncrossing_quad(n, doubles.g_steps, doubles.h_steps);
    const quad truth_exact = ecdf_noncrossing_quad(n, exact.g_steps, exact.h_steps);
    const double plain = bandcore::ecdf_band_noncrossing(n, doubles.g_steps, doubles.h_steps);
    EXPECT_LT(relative(plain, static_cast<long double>(truth_doubles)), 1e-14);
    EXPECT_GT(relative(static_cast<double>(truth_doubles), static_cast<long double>(truth_exact)), 3e-14);
    // ks_band's doubles are the plain path's steps; its low parts make up the rest.
    const bandcore::BoundarySteps band = bandcore::ks_band(n, d, Distribution::parse("uniform:0,1"));
    EXPECT_EQ(band.g_steps, doubles.g_steps);
    EXPECT_EQ(band.h_steps, doubles.h_steps);
    for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        EXPECT_LT(fabsq(static_cast<quad>(band.g_steps[k]) + band.g_low[k] - exact.g_steps[k]), 1e-32Q) << i;
        EXPECT_LT(fabsq(static_cast<quad>(band.h_steps[k]) + band.h_low[k] - exact.h_steps[k]), 1e-32Q) << i;
    }
}

// Both engines take the rates from the exact steps: the step-by-step engine agrees with the
// block engine on them.
TEST(ExactSteps, StepwiseAndBlockEnginesAgreeOnExactSteps) {
    const int n = 5000;
    const bandcore::BoundarySteps band = bandcore::ks_band(n, 0.004073636112496522, Distribution::parse("uniform:0,1"));
    const bandcore::detail::StepLows lows{&band.g_low, &band.h_low};
    bandcore::detail::TwoSidedEngineOptions block, stepwise;
    block.step_lows = stepwise.step_lows = &lows;
    stepwise.method = bandcore::detail::TwoSidedMethod::stepwise;
    const auto wanted = bandcore::detail::EcdfWanted::both;
    const bandcore::BandProbability a =
        bandcore::detail::ecdf_probabilities(n, band.g_steps, band.h_steps, wanted, block);
    const bandcore::BandProbability b =
        bandcore::detail::ecdf_probabilities(n, band.g_steps, band.h_steps, wanted, stepwise);
    EXPECT_LT(relative(a.noncrossing, b.noncrossing), 1e-14);
    EXPECT_LT(relative(a.noncrossing, 3.81134221427654837e-06L), 1e-14);
    EXPECT_LT(relative(b.noncrossing, 3.81134221427654837e-06L), 1e-14);
}

// A discrete F whose band ends at an atom near 1: for d > 1 - 1/n, D_n- >= d exactly when
// every sample exceeds the first atom x with F(x) >= d (d far from every F(x) against the
// tolerance of 1e-10 by which a distance d counts as reaching d), so P = P(X > x)^n. With F(x) rounded
// to double, (1 - fl(F(x)))^n was off by 5.5e-8 for poisson:2 (x = 14); the band's step there is
// 1 - P(X > 14) from the family's upper tail.
TEST(ExactSteps, DiscreteStepNearOneFromTheUpperTail) {
    struct Case {
        const char* spec;
        int n;
        double d;
        quad tail;  // P(X > x) at that atom
    };
    const Case cases[] = {
        {"poisson:2", 5, 0.9999999834115365, poisson_upper_tail_quad(2, 14)},
        {"poisson:2", 3, 0.99999999, poisson_upper_tail_quad(2, 14)},
        {"geometric:0.3", 4, 1 - 8e-7, powq(0.7Q, 40)},  // P(X > 39) = 0.7^40 = 6.4e-7
    };
    // Listed atoms with their tails summed from the top.
    const Distribution listed = Distribution::discrete({0, 1, 2}, {1 - 3e-12, 2e-12, 1e-12});
    const double truth_listed = std::pow(3e-12, 3);
    EXPECT_LT(relative(bandcore::ks_sf(3, 1 - 2.5e-12, listed, Alternative::less), truth_listed), 1e-12);
    for (const Case& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        const quad truth = powq(c.tail, c.n);
        EXPECT_LT(relative(bandcore::ks_sf(c.n, c.d, F, Alternative::less), static_cast<long double>(truth)), 1e-12)
            << c.spec << " n = " << c.n;
        EXPECT_LT(relative(bandcore::ks_sf_cdf(c.n, c.d, F, Alternative::less).sf, static_cast<long double>(truth)),
                  1e-12)
            << c.spec << " n = " << c.n;
        // The power with G = F is the tail: its steps near 1 come from G's upper tail.
        EXPECT_LT(relative(bandcore::ks_power(c.n, c.d, F, F, Alternative::less), static_cast<long double>(truth)),
                  1e-12)
            << c.spec << " n = " << c.n;
    }
}

// Low parts that the engine cannot take are input errors naming the fault; all-zero low parts
// give the doubles' result bit for bit.
TEST(ExactSteps, LowPartsAreChecked) {
    const std::vector<double> g = {0.2, 0.5, 1}, h = {0, 0.1, 0.4};
    bandcore::BoundarySteps zeros{g, h, {0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(bandcore::ecdf_band_crossing(3, zeros), bandcore::ecdf_band_crossing(3, g, h));
    struct Bad {
        std::vector<double> g_low, h_low;
        std::string message;
    };
    const Bad cases[] = {
        {{0, 0}, {}, "lower steps: 2 low parts for 3 steps"},
        {{0, 1e-14, 0}, {}, "lower steps: low part 1 is not a number of size at most 1e-15"},
        {{0, NAN, 0}, {}, "lower steps: low part 1 is not a number of size at most 1e-15"},
        {{0, 0, 1e-16}, {}, "lower steps: step 2 with its low part is not in [0, 1]"},
        {{}, {-1e-16, 0, 0}, "upper steps: step 0 with its low part is not in [0, 1]"},
        {{}, {0, 0, 0}, ""},
    };
    for (const Bad& c : cases) {
        const bandcore::BoundarySteps band{g, h, c.g_low, c.h_low};
        if (c.message.empty()) {
            EXPECT_NO_THROW(bandcore::ecdf_band_probability(3, band));
            continue;
        }
        try {
            bandcore::ecdf_band_probability(3, band);
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Equal doubles whose low parts decrease.
    const bandcore::BoundarySteps decreasing{{0.5, 0.5}, {0, 0}, {1e-17, -1e-17}, {}};
    EXPECT_THROW(bandcore::ecdf_band_probability(2, decreasing), std::invalid_argument);
    // A g step on its h step's double but below it by the low parts: the boundaries cross.
    const bandcore::BoundarySteps crossing{{0.5, 1}, {0.5, 0.6}, {-1e-17, 0}, {0, 0}};
    EXPECT_TRUE(bandcore::ecdf_band_probability(2, crossing).boundaries_cross);
}
}  // namespace
