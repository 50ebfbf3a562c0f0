// The traps of real data: values off the atoms by rounding or by more, outside the support,
// ties against a continuous F; and the distribution of a continuous variable on a grid.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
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
        // F(30) rounds to 1, but 1 - F(30) = 4.9e-198: the support is the line. The lower tail
        // rounds to 0 only below 1e-308 (x < -38.5), where it is left to count as outside.
        {"far in a normal's upper tail", "normal:0,1", {0.5, 30, 37}, 0, 0, 0, 0},
        {"far in a gamma's upper tail", "gamma:2,1", {1, 50, 700}, 0, 0, 0, 0},
        {"a fitting sample", "binomial:4,0.5", {0, 1, 2, 3, 4, 2}, 0, 0, 0, 0},
        // Counts far in a tail are values the family takes, beyond the atoms it lists (its tail
        // cut at 1e-18): P(X = 100) = 3.5e-21 under poisson:33, P(X = 0) = 2^-1000.
        {"a count far in the upper tail", "poisson:33", {30, 31, 35, 100}, 0, 0, 0, 0},
        {"a count far in the lower tail", "binomial:1000,0.5", {0, 500, 510}, 0, 0, 0, 0},
        {"a tail count written by a sum", "poisson:33", {30, 100.00000000000001}, 1, 0, 0, 0},
        {"values the family cannot take", "poisson:33", {30, -1, 100.5}, 0, 2, 0, 0},
        {"beyond a finite support", "binomial:10,0.5", {5, 11}, 0, 1, 0, 0},
        // The same for a rounded family's grid: 9.5 is a value of a normal recorded to 0.1.
        {"a grid point far in the tail", "round:0.1:normal:0,1", {0.1, 0.2, 9.5, -12.3}, 0, 0, 0, 0},
        {"a tail grid point written by a sum", "round:0.1:normal:0,1", {0.1, 9.500000000000002}, 1, 0, 0, 0},
        {"off the grid far in the tail", "round:0.1:normal:0,1", {0.1, 9.55}, 0, 1, 0, 0},
        {"a grid point outside G's support", "round:1:exponential:1", {0, 1, 60, -1}, 0, 1, 0, 0},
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

// Ties where a mixed F is continuous have probability 0 as they have under a continuous F; at
// its atoms they are expected. Only the former used to go unwarned.
TEST(FitDiagnostics, TiesOffTheAtomsOfAMixedF) {
    const Distribution F = Distribution::piecewise_linear({{0, 0, 0.5}, {1, 0.8, 1}}, {{0.5, 0.65}});
    ASSERT_FALSE(F.is_continuous() || F.is_discrete());
    const bandcore::FitDiagnostics d = bandcore::check_sample_against({0, 0, 0.3, 0.3, 0.3, 0.6, 1, 1}, F).diagnostics;
    EXPECT_EQ(d.ties, 2u);
    EXPECT_EQ(d.outside_support, 0u);
    EXPECT_EQ(bandcore::check_sample_against({0, 0, 0.3, 0.6, 1, 1}, F).diagnostics.ties, 0u);
}

// Far in a normal's tail F rounds to 0 or 1, where the probability scale would see values
// outside the support and ties that the sample's own scale does not have.
TEST(FitDiagnostics, SupportAndTiesOnTheSampleScale) {
    const double inf = std::numeric_limits<double>::infinity();
    const bandcore::FitDiagnostics tails = bandcore::continuous_support_diagnostics({-40, -39, 0.5, 39, 40}, -inf, inf);
    EXPECT_EQ(tails.outside_support, 0u);
    EXPECT_EQ(tails.ties, 0u);
    EXPECT_TRUE(tails.warnings().empty());
    const bandcore::FitDiagnostics d = bandcore::continuous_support_diagnostics({-1, 0, 0, 2, 3, 3, 3}, 0, 2.5);
    EXPECT_EQ(d.outside_support, 4u);  // -1 and the three 3s; the end 0 is in the support
    EXPECT_EQ(d.ties, 3u);
    EXPECT_EQ(d.moved_to_atoms + d.off_atoms, 0u);
    EXPECT_EQ(d.warnings().size(), 2u);
    EXPECT_THROW(bandcore::continuous_support_diagnostics({1, inf}, 0, 2), std::invalid_argument);
}

// -inf was within a relative 1e-9 of the first atom by the test inf <= 1e-9 * inf, and the
// test of {-inf, 1, 2} against poisson:3 gave the p-value of {0, 1, 2} with a warning.
TEST(FitDiagnostics, NonFiniteValuesAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto message_of = [](auto call) -> std::string {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "(no error)";
    };
    const Distribution poisson = Distribution::parse("poisson:3"), normal = Distribution::parse("normal:0,1");
    const std::string prefix = "the sample holds a value that is not a finite number: ";
    const std::string refused = ": infinite values are refused; remove them or mark them as missing (NaN or NA)";
    EXPECT_EQ(message_of([&] {
                  bandcore::ks_test({-inf, 1, 2}, poisson);
              }),
              "the sample holds an infinite value, -inf (value 1 of 3)" + refused);
    EXPECT_EQ(message_of([&] {
                  bandcore::ks_test({0, 1, inf}, poisson);
              }),
              "the sample holds an infinite value, inf (value 3 of 3)" + refused);
    EXPECT_EQ(message_of([&] { bandcore::ks_test({0.5, nan}, normal); }), prefix + "nan (value 2 of 2)");
    // Every entry point that takes a sample.
    EXPECT_THROW(bandcore::check_sample_against({1, -inf}, poisson), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_statistic({1, nan}, normal), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_test_batch({{1, 2}, {-inf, 2}}, poisson), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_confidence_band({0.1, inf}, 0.05), std::invalid_argument);
    EXPECT_THROW(bandcore::fit_distribution("normal", {0.1, 0.2, -inf}), std::invalid_argument);
    EXPECT_THROW(bandcore::bootstrap_ks_test({0.1, 0.2, nan}, "normal", 10, 1), std::invalid_argument);
    // The largest finite values are values like any other: far outside the support.
    const double big = std::numeric_limits<double>::max();
    const bandcore::KsTestResult far = bandcore::ks_test({-big, 1, 2}, poisson);
    EXPECT_EQ(far.diagnostics.moved_to_atoms, 0U);
    EXPECT_EQ(far.diagnostics.off_atoms, 1U);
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

// round:H,D: the value v recorded for X in (v - D, v - D + H], so F(v) = G(v - D + H) and the
// atom at v holds G(v - D + H) - G(v - D), with G's closed form here.
TEST(RoundedDistribution, OffsetCellsHoldTheBaseLawsProbability) {
    const auto Phi = [](double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
    const auto exponential = [](double x) { return x > 0 ? -std::expm1(-x) : 0.0; };
    const auto normal = [&](double x) { return Phi((x - 4) / 0.3); };
    const struct {
        const char* spec;
        std::function<double(double)> G;
        double H, D;
        std::vector<double> values;  // recorded values (atoms)
    } cases[] = {
        {"round:1,0:exponential:1", exponential, 1, 0, {0, 1, 2, 7, 30}},             // truncation: [k, k + 1)
        {"round:1,1:exponential:1", exponential, 1, 1, {1, 2, 7, 30}},                // the upper end: (k - 1, k]
        {"round:0.1,0.02:normal:4,0.3", normal, 0.1, 0.02, {3.1, 3.9, 4, 4.1, 4.9}},  // both tails
        {"round:0.5,0.1:normal:4,0.3", normal, 0.5, 0.1, {2.5, 4, 5.5}},
    };
    for (const auto& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        EXPECT_EQ(F.name(), c.spec);
        for (double v : c.values) {
            const double top = c.G(v - c.D + c.H), bottom = c.G(v - c.D);
            EXPECT_NEAR(F.cdf(v) / top, 1, 1e-14) << c.spec << " at " << v;
            EXPECT_NEAR((F.cdf(v) - F.left_limit(v)) / (top - bottom), 1, 1e-12) << c.spec << " at " << v;
            EXPECT_EQ(F.cdf(v + 0.4 * c.H), F.cdf(v)) << c.spec << " at " << v;  // no other atom in between
        }
    }
    // The upper tail keeps its digits far out: P(X > 30) recorded at the cell's lower end is e^-31.
    EXPECT_NEAR(Distribution::parse("round:1,0:exponential:1").upper_tail(30) / std::exp(-31.0), 1, 1e-13);
    // No atom at 0 when its cell (-1, 0] lies below the support.
    EXPECT_EQ(Distribution::parse("round:1,1:exponential:1").cdf(0), 0.0);
    // D = H/2 is rounding to the nearest: the default's law to the last bit.
    const Distribution nearest = Distribution::parse("round:0.1:normal:4.6,0.4");
    const Distribution halfway = Distribution::parse("round:0.1,0.05:normal:4.6,0.4");
    ASSERT_EQ(halfway.jumps().size(), nearest.jumps().size());
    for (std::size_t i = 0; i < nearest.jumps().size(); ++i) {
        EXPECT_EQ(halfway.jumps()[i].location, nearest.jumps()[i].location);
        EXPECT_EQ(halfway.jumps()[i].top, nearest.jumps()[i].top);
    }
}

TEST(RoundedDistribution, OffsetsOutsideTheCellAreRefused) {
    const auto message_of = [](const std::string& spec) -> std::string {
        try {
            Distribution::parse(spec);
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "(no error)";
    };
    const std::string outside = "is not a number in [0, H] (H = 0.1; round:H,D records X in (v - D, v - D + H] as v)";
    const struct {
        const char* spec;
        std::string message;
    } cases[] = {
        {"round:0.1,0.2:normal:0,1", "distribution round: the offset D '0.2' " + outside},
        {"round:0.1,-0.01:normal:0,1", "distribution round: the offset D '-0.01' " + outside},
        {"round:0.1,x:normal:0,1", "distribution round: the offset D 'x' " + outside},
        {"round:0.1,:normal:0,1", "distribution round: the offset D '' " + outside},
        {"round:0.1,0.05,1:normal:0,1", "distribution round: the offset D '0.05,1' " + outside},
        {"round:0.1,nan:normal:0,1", "distribution round: the offset D 'nan' " + outside},
        {"round:,0.05:normal:0,1", "distribution round: the step H '' is not a number > 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(message_of(c.spec), c.message) << c.spec;
}

// Heavy tails on a grid of step 1 span more than 2^53 grid points: the search for the grid's
// ends used to stop moving there and ran forever. It now stops once it has passed 10^5 points;
// so does a grid of points that are slow to evaluate (chi-squared:1e8 took five minutes).
TEST(RoundedDistribution, GridsWithTooManyPointsAreRefused) {
    const auto message_of = [](const std::string& spec) -> std::string {
        try {
            Distribution::parse(spec);
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "(no error)";
    };
    const std::string too_many =
        "distribution round: more than 10^5 grid points hold probability; choose a larger step H";
    for (const char* spec : {"round:1:cauchy:0,1", "round:1:student-t:1", "round:1:normal:0,1e16",
                             "round:1e-300:normal:0,1", "round:1:normal:0,1e7", "round:0.0625:chi-squared:1e8"}) {
        EXPECT_EQ(message_of(spec), too_many) << spec;
    }
    // A median past 2^52 steps: the grid points there are not distinct doubles.
    EXPECT_EQ(message_of("round:1:normal:1e17,1"),
              "distribution round: the family's median lies more than 2^52 steps H from 0, where the grid points "
              "are not distinct doubles; choose a larger step H");
    // Just inside: a grid 10^15 steps out is still exact, P(X = 10^15 + k) = Phi(k + 1/2) - Phi(k - 1/2).
    const Distribution far = Distribution::parse("round:1:normal:1e15,1");
    const auto Phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    for (double k : {-3.0, 0.0, 2.0}) {
        EXPECT_NEAR(far.cdf(1e15 + k), Phi(k + 0.5), 1e-15) << k;
        EXPECT_NEAR(far.cdf(1e15 + k) - far.left_limit(1e15 + k), Phi(k + 0.5) - Phi(k - 0.5), 1e-15) << k;
    }
}

// A function given as the distribution function is checked at the sample: 2 * Phi(t) is
// above 1 beyond the median, and a decreasing one is no distribution function either.
TEST(FitDiagnostics, DistributionValuesMustBeAProbabilityThatDoesNotDecrease) {
    const std::vector<double> x = {0.3, -1.2, 2.0, 0.0};
    EXPECT_NO_THROW(bandcore::require_distribution_values(x, {0.6, 0.1, 0.9, 0.5}));
    const auto message = [&](const std::vector<double>& F) -> std::string {
        try {
            bandcore::require_distribution_values(x, F);
        } catch (const bandcore::input_error& e) {
            return e.what();
        }
        return "(no error)";
    };
    EXPECT_EQ(message({1.2, 0.2, 1.9, 1.0}),
              "the distribution function gives 1.2 at 0.29999999999999999, outside [0, 1]: it is not a distribution "
              "function");
    EXPECT_EQ(message({0.4, 0.1, 0.9, 0.5}),
              "the distribution function decreases from 0.5 at 0 to 0.40000000000000002 at 0.29999999999999999: it is "
              "not a distribution function");
    EXPECT_NE(message({0.6, std::nan(""), 0.9, 0.5}), "(no error)");
}
