// The KS layer of the library against independent truths: closed forms for small n, exact
// enumeration over the multinomial counts for a discrete F, Smirnov-Birnbaum-Tingey.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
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
