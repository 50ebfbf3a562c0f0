// The test of value counts: the expanded sample's result where it fits, a closed form above.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include <boost/math/distributions/binomial.hpp>

#include <bandcore/distribution.hpp>
#include <bandcore/ks_counts.hpp>

// Checks the counted form of the KS test in two regimes: small counts must reproduce ks_test on
// the written-out sample bit for bit, and a billion values are compared with binomial tails
// computed independently. Malformed counts must throw.
TEST(KsCounts, EqualsTheExpandedSample) {
    using A = bandcore::Alternative;
    const auto F = bandcore::Distribution::parse("poisson:3");
    // The value 2 appears twice and out of order, so its counts 22 and 3 must act as 25 among the
    // 96 values.
    const std::vector<double> values = {0, 1, 2, 3, 4, 5, 6, 9, 2};
    const std::vector<std::int64_t> counts = {4, 14, 22, 20, 18, 9, 5, 1, 3};
    std::vector<double> sample;
    for (std::size_t i = 0; i < values.size(); ++i) sample.insert(sample.end(), counts[i], values[i]);
    for (const A alternative : {A::two_sided, A::less, A::greater}) {
        const auto a = bandcore::ks_test_counts(values, counts, F, alternative);
        const auto b = bandcore::ks_test(sample, F, alternative);
        EXPECT_EQ(a.statistic, b.statistic);
        EXPECT_EQ(a.pvalue, b.pvalue);
        EXPECT_EQ(a.n, b.n);
    }
    // Refused in turn: unequal lengths, a negative count, a total of zero.
    EXPECT_THROW(bandcore::ks_test_counts({1, 2}, {3}, F), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_test_counts({1, 2}, {3, -1}, F), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_test_counts({1}, {0}, F), std::invalid_argument);
    // Twenty million values are refused under a continuous F, though the two-atom F below accepts
    // a billion.
    EXPECT_THROW(bandcore::ks_test_counts({0.5}, {20000000}, bandcore::Distribution::parse("normal:0,1")),
                 std::invalid_argument);
}

// A billion values of a two-atom F: D_n = |N/n - 0.75| for the count N at 0, and the p-value
// a binomial tail.
TEST(KsCounts, ABillionValuesOfATwoAtomF) {
    const auto F = bandcore::Distribution::parse("bernoulli:0.25");
    const std::int64_t n = 1000000000, at_zero = 750000000 + 31234;
    const auto result = bandcore::ks_test_counts({0, 1}, {at_zero, n - at_zero}, F);
    EXPECT_EQ(result.n, n);
    EXPECT_NEAR(result.statistic, 31234e-9, 1e-16);
    const boost::math::binomial_distribution<double> N(static_cast<double>(n), 0.75);
    // Both tails include their endpoint: N <= 749968766 and N >= 750031234. The complement gives
    // P(N > x), hence the - 1.
    const double truth = boost::math::cdf(N, 750000000.0 - 31234) +
                         boost::math::cdf(boost::math::complement(N, 750000000.0 + 31234 - 1));
    EXPECT_NEAR(result.pvalue / truth, 1, 1e-12);
}
