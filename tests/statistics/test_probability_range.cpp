// Every probability the library returns lies in [0, 1]. Rounding used to push some past 1:
// ks 252 0.5 gave P(D_n < d) = 1.0000000000000004, a test of a perfectly spread sample a
// p-value of 1.0000000000000002, and the one-sided n2 and n2logn methods on an empty band the
// same. The truths here are exact: a probability that must be 1.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <bandcore/bandcore.hpp>
#include "ks_truths.hpp"

namespace {
using bandcore::Distribution;

struct Case {
    std::string what;
    std::function<double()> value;
    double truth;  // NaN: only the range is known
};
}  // namespace

TEST(ProbabilityRange, RoundingNeverPushesPastOne) {
    const Distribution continuous = Distribution::parse("uniform:0,1");
    const auto spread = [](int n) {
        std::vector<double> sample;
        for (int i = 0; i < n; ++i) sample.push_back((i + 0.5) / n);
        return sample;
    };
    const std::vector<double> none;
    using bandcore::OneSidedMethod;
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"ks_cdf 252 0.5", [&] { return bandcore::ks_cdf(252, 0.5, continuous); }, nan},
        {"ks_sf_cdf 252 0.5 cdf", [&] { return bandcore::ks_sf_cdf(252, 0.5, continuous).cdf; }, nan},
        // D_n = 1/(2n) is the smallest statistic n values can have: the p-value is 1.
        {"ks_test 3 spread", [&] { return bandcore::ks_test(spread(3), continuous).pvalue; }, 1},
        {"ks_sf 3 1/6", [&] { return bandcore::ks_sf(3, 1.0 / 6, continuous); }, 1},
        // No boundary: the empirical CDF cannot cross.
        {"n2 lower 3 empty", [&] { return bandcore::ecdf_one_sided_noncrossing(3, none, true, OneSidedMethod::n2); },
         1},
        {"n2logn lower 3 empty",
         [&] { return bandcore::ecdf_one_sided_noncrossing(3, none, true, OneSidedMethod::n2logn); }, 1},
        {"n2 lower 252 empty",
         [&] { return bandcore::ecdf_one_sided_noncrossing(252, none, true, OneSidedMethod::n2); }, 1},
        {"n2logn lower 1000 empty",
         [&] { return bandcore::ecdf_one_sided_noncrossing(1000, none, true, OneSidedMethod::n2logn); }, 1},
        {"global n2 lower 252 empty", [&] { return ecdf_lower_noncrossing_probability_n2(252, none); }, 1},
        {"global n2logn lower 252 empty", [&] { return ecdf_lower_noncrossing_probability_n2logn(252, none); }, 1},
    };
    for (const Case& c : cases) {
        const double p = c.value();
        EXPECT_GE(p, 0) << c.what;
        EXPECT_LE(p, 1) << c.what;
        if (!std::isnan(c.truth)) {
            EXPECT_NEAR(p, c.truth, 1e-15) << c.what;
        }
    }
}

// A piecewise-linear mixed F, given awkward numbers so that the interpolation rounds: the left
// limit never exceeds the value, at the points, between them and one ulp either side.
TEST(ProbabilityRange, LeftLimitNeverAboveTheValue) {
    const std::vector<Distribution::Jump> jumps = {{0.1, 0, 0.3}, {0.7, 0.6000000000000001, 0.9}};
    const std::vector<std::pair<double, double>> points = {{0.3, 1.0 / 3}, {0.5, 0.4 + 1e-16}, {1.3, 1}};
    const Distribution F = Distribution::piecewise_linear(jumps, points);
    std::vector<double> xs;
    for (double x : {0.1, 0.3, 0.5, 0.7, 1.3}) {
        xs.push_back(x);
        xs.push_back(std::nextafter(x, -1.0));
        xs.push_back(std::nextafter(x, 2.0));
    }
    for (int i = 0; i <= 1000; ++i) xs.push_back(-0.1 + 1.5 * i / 1000);
    for (double x : xs) {
        EXPECT_LE(F.left_limit(x), F.cdf(x)) << x;
        EXPECT_GE(F.left_limit(x), 0) << x;
        EXPECT_LE(F.cdf(x), 1) << x;
    }
    EXPECT_EQ(F.left_limit(0.1), 0);
    EXPECT_EQ(F.cdf(0.1), 0.3);
}

// A probability below the smallest normal double used to be certified to full relative
// precision, which costs every term of every Poisson PMF (ks 10000 0.2 took 36 s). It is now
// certified against that floor and reported as 0 with the flag; a value above the floor keeps
// its relative precision. Truth: for d > 1/2, P(D_n >= d) = 2 P(D_n^+ >= d), the
// Smirnov-Birnbaum-Tingey sum, about 2 (1 - d)^n here.
TEST(ProbabilityRange, BelowTheSmallestNormalDoubleIsReportedAsZero) {
    const Distribution continuous = Distribution::parse("uniform:0,1");
    struct Case {
        int n;
        double d;
        bool underflow;
    };
    const Case cases[] = {{300, 0.9, false}, {320, 0.9, true}, {340, 0.9, true}, {2000, 0.5, true}};
    for (const Case& c : cases) {
        const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(c.n, c.d, continuous);
        EXPECT_EQ(both.underflow, c.underflow) << c.n << " " << c.d;
        const double sf = bandcore::ks_sf(c.n, c.d, continuous);
        if (c.underflow) {
            EXPECT_EQ(both.sf, 0) << c.n;
            EXPECT_EQ(sf, 0) << c.n;
        } else {
            const long double truth = 2 * smirnov_birnbaum_tingey(c.n, c.d);
            EXPECT_LT(std::fabs((both.sf - truth) / truth), 1e-13L) << c.n;
            EXPECT_LT(std::fabs((sf - truth) / truth), 1e-13L) << c.n;
        }
        EXPECT_NEAR(both.cdf, 1, 1e-15) << c.n;
    }
    // An exact 0 (no sample can reach a distance above 1) is no underflow.
    EXPECT_FALSE(bandcore::ks_sf_cdf(100, 1.5, continuous).underflow);
    EXPECT_EQ(bandcore::ks_sf_cdf(100, 1.5, continuous).sf, 0);
    // The test of a sample far from F: the p-value is below 1e-308.
    std::vector<double> far;
    for (int i = 0; i < 400; ++i) far.push_back(0.95 + 0.05 * i / 400);
    const bandcore::KsTestResult test = bandcore::ks_test(far, continuous);
    EXPECT_EQ(test.pvalue, 0);
    EXPECT_TRUE(test.underflow);
}
