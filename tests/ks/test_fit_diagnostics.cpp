// The traps of real data: values off the atoms by rounding or by more, outside the support,
// ties against a continuous F; and the distribution of a continuous variable on a grid.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>

using bandcore::Distribution;

TEST(FitDiagnostics, FindingsPerTrap) {
    struct Case {
        const char* name;
        const char* F;
        std::vector<double> sample;
        std::size_t moved, off, outside, ties;
    };
    const Case cases[] = {
        {"atoms written by a sum", "discrete-uniform:1,3", {1.0000000000000002, 2, 3}, 1, 0, 0, 0},
        {"values off the atoms", "poisson:3", {-1, 1.5, 2, 2}, 0, 2, 0, 0},
        {"outside a continuous support", "uniform:0,1", {-0.5, 0.5, 1.5}, 0, 0, 2, 0},
        {"ties against a continuous F", "normal:0,1", {0.1, 0.1, 0.1, 0.2}, 0, 0, 0, 2},
        {"a fitting sample", "binomial:4,0.5", {0, 1, 2, 3, 4, 2}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const bandcore::CheckedSample checked = bandcore::check_sample_against(c.sample, Distribution::parse(c.F));
        const bandcore::FitDiagnostics& d = checked.diagnostics;
        EXPECT_EQ(d.moved_to_atoms, c.moved) << c.name;
        EXPECT_EQ(d.off_atoms, c.off) << c.name;
        EXPECT_EQ(d.outside_support, c.outside) << c.name;
        EXPECT_EQ(d.ties, c.ties) << c.name;
        EXPECT_EQ(d.warnings().empty(), c.moved + c.off + c.outside + c.ties == 0) << c.name;
    }
}

TEST(FitDiagnostics, MovedValuesGiveTheStatisticOfTheAtoms) {
    // A grid built as 2.0 + 0.1 k writes 4.3 as 4.300000000000001: the statistic must be that
    // of the atoms, not of values just off them (which would double it here).
    const Distribution F = Distribution::step_function({4.1, 4.2, 4.3}, {0.25, 0.5, 1});
    const std::vector<double> written = {4.1, 4.2, 2.0 + 0.1 * 23, 4.3};
    ASSERT_NE(written[2], 4.3);
    const bandcore::CheckedSample checked = bandcore::check_sample_against(written, F);
    EXPECT_EQ(checked.values[2], 4.3);
    EXPECT_EQ(bandcore::ks_statistic(checked.values, F).value, bandcore::ks_statistic({4.1, 4.2, 4.3, 4.3}, F).value);
}

TEST(RoundedDistribution, AtomsAreTheIntervalsOfTheGrid) {
    // round:0.5:normal:0,1: P(X = k/2) = Phi(k/2 + 1/4) - Phi(k/2 - 1/4).
    const Distribution F = Distribution::parse("round:0.5:normal:0,1");
    const auto Phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    for (double x : {-2.0, -0.5, 0.0, 1.5}) {
        EXPECT_NEAR(F.cdf(x), Phi(x + 0.25), 1e-15) << x;
        EXPECT_NEAR(F.cdf(x) - F.left_limit(x), Phi(x + 0.25) - Phi(x - 0.25), 1e-15) << x;
        EXPECT_EQ(F.cdf(x + 0.3), F.cdf(x)) << x;
    }
    // Steps 1/m give the decimals the data write: 4.3, not 43 * 0.1.
    const Distribution tenths = Distribution::parse("round:0.1:normal:4.6,0.4");
    EXPECT_GT(tenths.cdf(4.3) - tenths.left_limit(4.3), 0.0);
    EXPECT_EQ(tenths.name(), "round:0.1:normal:4.6,0.4");
    EXPECT_THROW(Distribution::parse("round:0:normal:0,1"), std::invalid_argument);
    EXPECT_THROW(Distribution::parse("round:0.1:poisson:3"), std::invalid_argument);
}
