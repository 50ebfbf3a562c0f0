/*
 * Checks the distribution functions and the mixed Kolmogorov-Smirnov statistic against values
 * worked out by hand. The statistic compares empirical steps with F and with the left limits of F,
 * so the tests go from running sums and binomials through MixDF and LeftMixDF to Mixed_KS_stat.
 * Exact comparison is kept for values that must come out without rounding; a tolerance covers the
 * rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "distribution_functions.hpp"
#include "mixed_ks_stat.hpp"

namespace {
using Values = std::vector<double>;
// ln 2.5, where the Table1 distribution 1 - 0.5 e^-x has climbed to 1 - 0.5 * 0.4 = 0.8 and jumps
// to 1.
constexpr double log_2_5 = 0.9162907318741551;

void expect_near_all(const Values& actual, const Values& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}
}  // namespace

TEST(DistributionFunctions, RunningSumsAndBinomials) {
    EXPECT_EQ(TheoreticalDF({0.5, 0.25, 0.25}), (Values{0.5, 0.75, 1.0}));
    EXPECT_TRUE(TheoreticalDF({}).empty());
    // A size n gives n + 2 values, a leading 0 and then P(X = 0) to P(X = n), so -1 still leaves
    // the 0 and -2 is refused.
    EXPECT_EQ(BinomialPF(0, 0.3), (Values{0, 1}));
    EXPECT_EQ(BinomialPF(-1, 0.3), (Values{0}));
    EXPECT_THROW(BinomialPF(-2, 0.3), std::length_error);
    expect_near_all(BinomialPF(3, 0.5), {0, 0.125, 0.375, 0.375, 0.125}, 1e-15);
    const Values df = BinomialDF(3, 0.5);
    expect_near_all(df, {0, 0.125, 0.5, 0.875, 1}, 1e-15);
    EXPECT_EQ(df.back(), 1.0);
    // Binomial(15, 0.5): P(X <= 7) = 1/2 by symmetry.
    EXPECT_NEAR(BinomialDF(15, 0.5)[8], 0.5, 1e-15);
}

TEST(DistributionFunctions, EmpiricalDFCountsRepeats) {
    expect_near_all(EmpiricalDF({2, 1, 2}), {0, 1.0 / 3, 1}, 1e-15);
    EXPECT_EQ(EmpiricalDF({}), (Values{0}));
}

TEST(DistributionFunctions, TableDistributionsAtTheirThresholds) {
    struct Case {
        const char* table;
        double x;
        double F;
    };
    const Case cases[] = {
        {"Table1", -1e-300, 0},
        {"Table1", 0, 0.5},
        {"Table1", log_2_5, 1},
        {"Table1", 0.5, 1 - 0.5 * std::exp(-0.5)},
        {"Table2", 0.1, std::exp(-0.1) * (-0.5) + 1},
        {"Table3", -0.5, 0},
        {"Table3", 0, 0.125},
        {"Table3", 2.999, 0.875},
        {"Table3", 3, 1.0},
        {"Table3", 100, 1.0},
        {"Table4", 6.5, 1 - 1.0 / 128},
        {"Table5", 14, 1 - 1.0 / 32768},
        {"Table6", std::nextafter(1.0, 0.0), 0},
        {"Table6", 1, 0.1},
        {"Table6", std::nextafter(10.0, 0.0), 0.9},
        {"Table6", 10, 1.0},
        {"Table6", 11, 1.0},
        {"Table8_13", 0.5, 0},
    };
    for (const Case& c : cases) {
        const Values F = MixDF({c.x}, c.table);
        ASSERT_EQ(F.size(), 1u);
        // The binomial values carry the rounding of the log-gamma route (a few ulps).
        EXPECT_NEAR(F[0], c.F, 1e-14) << c.table << " x=" << c.x;
    }
    // Exact constants where the tables rely on them.
    EXPECT_EQ(MixDF({3}, "Table3")[0], 1.0);
    EXPECT_EQ(MixDF({log_2_5}, "Table1")[0], 1.0);
    EXPECT_EQ(MixDF({0}, "Table1")[0], 0.5);
    EXPECT_EQ(MixDF({5.5}, "Table6")[0], 0.5);
}

TEST(DistributionFunctions, PointSetsAreSortedAndDeduplicated) {
    // The result has one entry per distinct point in rising order, here F at 0, 1 and 2, so its
    // indices do not follow the input.
    expect_near_all(MixDF({2, 0, 2, 1}, "Table3"), {0.125, 0.5, 0.875}, 1e-15);
    EXPECT_TRUE(MixDF({}, "Table3").empty());
    EXPECT_TRUE(LeftDF({}, 1e-10, "Table3").empty());
    // Left limits at the atoms are F at the preceding atom.
    expect_near_all(LeftMixDF({0, 1, 2, 3}, 1e-11, "Table3"), {0, 0.125, 0.5, 0.875}, 1e-15);
    EXPECT_EQ(LeftMixDF({3, 1, 1, 0}, 1e-11, "Table3"), LeftDF({3, 1, 1, 0}, 1e-11, "Table3"));
    const Values mixed_left = LeftMixDF({0, log_2_5}, 1e-11, "Table1");
    EXPECT_EQ(mixed_left[0], 0.0);
    // The slope of F is 0.2 just left of ln 2.5, so a point 1e-11 before it gives about 0.8 -
    // 2e-12: under 0.8 but within the tolerance.
    EXPECT_NEAR(mixed_left[1], 0.8, 1e-11);
    EXPECT_LT(mixed_left[1], 0.8);
}

TEST(MixedKSStat, Examples) {
    EXPECT_EQ(Mixed_KS_stat({}, "Table3"), 0.0);
    EXPECT_NEAR(Mixed_KS_stat({1}, "Table3"), 0.5, 1e-15);
    // At 1 the gap is 2/3 - 0.1 = 0.567 and at 2 it is 1 - 0.2 = 0.8, which wins.
    EXPECT_NEAR(Mixed_KS_stat({1, 1, 2}, "Table6"), 0.8, 1e-15);
    EXPECT_NEAR(Mixed_KS_stat({0}, "Table1"), 0.5, 1e-15);
    EXPECT_NEAR(Mixed_KS_stat({0.3, 0.1, 0.2}, "Table7"), 1.0, 1e-15);
    // Continuous part: a single value x in (0, ln 2.5) gives max(|1 - F(x)|, |0 - F(x-)|).
    const double x = 0.5, F = 1 - 0.5 * std::exp(-0.5);
    // F(0.5) is about 0.697, so the left-hand gap F beats 1 - F = 0.303.
    EXPECT_NEAR(Mixed_KS_stat({x}, "Table1"), std::max(1 - F, F), 1e-9);
}
