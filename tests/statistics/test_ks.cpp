// The KS layer of the library against independent truths: closed forms for small n, exact
// enumeration over the multinomial counts for a discrete F, Smirnov-Birnbaum-Tingey.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

#include "discrete_ks_truth.hpp"

using bandcore::Distribution;

TEST(Ks, ContinuousClosedForms) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    const Distribution normal = Distribution::parse("normal:3,2");
    // n = 1: D_1 = max(U, 1 - U) >= d with probability 2 (1 - d) for 1/2 <= d <= 1.
    struct Case {
        double d, sf;
    };
    for (const Case c : {Case{0.5, 1.0}, Case{0.7, 0.6}, Case{0.95, 0.1}, Case{1.0, 0.0}}) {
        EXPECT_NEAR(bandcore::ks_sf(1, c.d, uniform), c.sf, 1e-15) << c.d;
        EXPECT_NEAR(bandcore::ks_sf(1, c.d, normal), c.sf, 1e-15) << c.d;
        EXPECT_NEAR(bandcore::ks_cdf(1, c.d, normal), 1 - c.sf, 1e-15) << c.d;
    }
    // For 1/(2n) <= d <= 1/n: P(D_n < d) = n! (2d - 1/n)^n.
    const int n = 10;
    const double d = 0.08;
    const double truth = std::exp(std::lgamma(n + 1.0) + n * std::log(2 * d - 1.0 / n));
    const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(n, d, normal);
    EXPECT_NEAR(both.cdf / truth, 1, 1e-12);
    EXPECT_NEAR(both.sf, 1 - truth, 1e-15);
    // No samples: D_0 = 0.
    EXPECT_EQ(bandcore::ks_sf(0, 0.1, uniform), 0.0);
}

TEST(Ks, DiscreteAgainstEnumeration) {
    // Binomial(3, 1/2), weights in eighths; the statistic takes the values k / (8 n).
    const Distribution F = Distribution::parse("binomial:3,0.5");
    const std::vector<int> weights = {1, 3, 3, 1};
    const int n = 12;
    for (int k : {3, 8, 15, 24}) {
        const double d = k / (8.0 * n);
        const double truth = static_cast<double>(discrete_ks_tail(n, weights, k));
        EXPECT_NEAR(bandcore::ks_sf(n, d, F), truth, 1e-14) << k;
        EXPECT_NEAR(bandcore::ks_cdf(n, d, F), 1 - truth, 1e-14) << k;
    }
}

TEST(Ks, StatisticLocationAndSign) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    struct Case {
        std::vector<double> sample;
        double value, location;
        int sign;
    };
    const Case cases[] = {
        {{0.9}, 0.9, 0.9, -1},             // just left of 0.9: F_n = 0, F = 0.9
        {{0.1}, 0.9, 0.1, +1},             // at 0.1: F_n = 1, F = 0.1
        {{0.2, 0.25, 0.3}, 0.7, 0.3, +1},  // F_n(0.3) = 1 against 0.3
        {{0.6, 0.7, 0.8}, 0.6, 0.6, -1},   // F_n(0.6-) = 0 against 0.6
    };
    for (const Case& c : cases) {
        const bandcore::KsStatistic s = bandcore::ks_statistic(c.sample, uniform);
        EXPECT_NEAR(s.value, c.value, 1e-15);
        EXPECT_EQ(s.location, c.location);
        EXPECT_EQ(s.sign, c.sign);
    }
    // A discrete F: F_n(1-) = 0 against F(1-) = 0 and F_n(1) = 2/3 against F(1) = 0.1, ...
    const Distribution six = Distribution::parse("discrete-uniform:1,10");
    const bandcore::KsTestResult test = bandcore::ks_test({1, 1, 2}, six);
    EXPECT_NEAR(test.statistic, 0.8, 1e-15);
    EXPECT_EQ(test.location, 2.0);
    EXPECT_EQ(test.sign, 1);
    EXPECT_EQ(test.pvalue, bandcore::ks_sf(3, test.statistic, six));
}

TEST(Ks, BadInput) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    EXPECT_THROW(bandcore::ks_test({}, uniform), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_test({0.5, std::nan("")}, uniform), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_sf(-1, 0.1, uniform), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_sf(10, std::nan(""), uniform), std::invalid_argument);
    EXPECT_THROW(Distribution::discrete({1, 2}, {0.5, 0.4}), std::invalid_argument);
    EXPECT_THROW(Distribution::step_function({2, 1}, {0.5, 1}), std::invalid_argument);
}

namespace {
std::string input_error_of(int n, double d, const std::vector<double>& bottoms, const std::vector<double>& tops,
                           double tolerance) {
    try {
        bandcore::ks_band(n, d, bottoms, tops, tolerance);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "<no error>";
}
}  // namespace

// The band for jumps given as lists is the band of a Distribution with those jumps, step for
// step, and takes the tolerance it is given.
TEST(KsBand, JumpListsGiveTheBandOfTheDistributionWithThoseJumps) {
    for (const char* family : {"binomial:7,0.5", "poisson:4", "discrete-uniform:1,10", "normal:0,1"}) {
        const Distribution F = Distribution::parse(family);
        std::vector<double> bottoms, tops;
        for (const Distribution::Jump& jump : F.jumps()) {
            bottoms.push_back(jump.bottom);
            tops.push_back(jump.top);
        }
        for (int n : {1, 8, 25, 400}) {
            for (double d : {0.02, 0.125, 0.3, 1.5}) {
                const bandcore::BoundarySteps expected = bandcore::ks_band(n, d, F);
                const bandcore::BoundarySteps band = bandcore::ks_band(n, d, bottoms, tops, 1e-10);
                EXPECT_EQ(band.g_steps, expected.g_steps) << family << " n = " << n << " d = " << d;
                EXPECT_EQ(band.h_steps, expected.h_steps) << family << " n = " << n << " d = " << d;
            }
        }
    }
    // Binomial(3, 1/2): jumps [0, 1/8], [1/8, 1/2], [1/2, 7/8], [7/8, 1]; n = 8, d = 1/8.
    const std::vector<double> bottoms = {0, 0.125, 0.5, 0.875}, tops = {0.125, 0.5, 0.875, 1};
    const bandcore::BoundarySteps band = bandcore::ks_band(8, 0.125, bottoms, tops, 1e-10);
    EXPECT_EQ(band.g_steps, (std::vector<double>{0.125, 0.5, 0.5, 0.5, 0.875, 0.875, 0.875, 1}));
    EXPECT_EQ(band.h_steps, (std::vector<double>{0, 0.125, 0.125, 0.125, 0.5, 0.5, 0.5, 0.875}));
    // The first lower step, 1/8, is the bottom of the jump [1/8, 1/2]: tested 1e-10 below it,
    // it keeps its value; tested on the value itself, it is raised to the jump's top.
    EXPECT_EQ(bandcore::ks_band(8, 0.125, bottoms, tops, 0).g_steps.front(), 0.5);
    EXPECT_TRUE(bandcore::ks_band(0, 0.1, bottoms, tops, 1e-10).g_steps.empty());
}

TEST(KsBand, BadJumpListsAreInputErrors) {
    EXPECT_EQ(input_error_of(4, 0.1, {0, 0.5}, {0.5}, 1e-10), "the jumps have 2 bottoms but 1 tops");
    EXPECT_EQ(input_error_of(4, 0.1, {0.6}, {0.5}, 1e-10), "jump 0 does not satisfy 0 <= bottom <= top <= 1");
    EXPECT_EQ(input_error_of(4, 0.1, {-0.1}, {0.5}, 1e-10), "jump 0 does not satisfy 0 <= bottom <= top <= 1");
    EXPECT_EQ(input_error_of(4, 0.1, {0.5}, {std::nan("")}, 1e-10), "jump 0 does not satisfy 0 <= bottom <= top <= 1");
    EXPECT_EQ(input_error_of(4, 0.1, {0.1, 0.3}, {0.4, 0.6}, 1e-10),
              "jump 1 begins below the top of the jump before it");
    EXPECT_EQ(input_error_of(4, 0.1, {0.1}, {0.4}, -1e-10), "the jump tolerance must lie in [0, 1)");
    EXPECT_EQ(input_error_of(4, 0.1, {0.1}, {0.4}, std::nan("")), "the jump tolerance must lie in [0, 1)");
    EXPECT_EQ(input_error_of(-1, 0.1, {}, {}, 1e-10), "sample size -1 is outside 0 .. 10000000");
    EXPECT_EQ(input_error_of(4, std::nan(""), {}, {}, 1e-10), "the statistic value d is not a number");
    // Touching jumps (a discrete F's) are fine.
    EXPECT_EQ(input_error_of(4, 0.1, {0, 0.25}, {0.25, 1}, 1e-10), "<no error>");
}
