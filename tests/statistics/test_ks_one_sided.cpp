// The one-sided KS statistics D_n+ and D_n- against independent truths: the
// Smirnov-Birnbaum-Tingey closed form for a continuous F, exact enumeration of the multinomial
// counts for a discrete F, and the two engines (the two-sided engine with an uncrossable side,
// which the library uses, and the one-sided methods) against each other.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>

#include "discrete_ks_truth.hpp"
#include "ks_truths.hpp"

using bandcore::Alternative;
using bandcore::Distribution;

namespace {
double relative(double value, long double truth) { return static_cast<double>(std::fabs((value - truth) / truth)); }
}  // namespace

TEST(KsOneSided, ContinuousAgainstSmirnovBirnbaumTingey) {
    const Distribution normal = Distribution::parse("normal:1,3");
    struct Case {
        int n;
        double d;
        double tolerance;  // relative, on the tail
    };
    // From tails near 1 down to 1e-35 (n = 1000, d = 0.2) and 1e-87 (n = 100, d = 0.9).
    const Case cases[] = {{1, 0.3, 1e-14},   {5, 0.1, 1e-14},   {10, 0.25, 1e-14},  {50, 0.05, 1e-13},
                          {100, 0.9, 1e-12}, {200, 0.1, 1e-13}, {1000, 0.2, 1e-12}, {1000, 0.03, 1e-13}};
    for (const Case& c : cases) {
        const long double truth = smirnov_birnbaum_tingey(c.n, c.d);
        for (Alternative side : {Alternative::greater, Alternative::less}) {
            const double tail = bandcore::ks_sf(c.n, c.d, normal, side);
            EXPECT_LT(relative(tail, truth), c.tolerance) << c.n << " " << c.d << " " << bandcore::to_string(side);
            if (truth < 0.999) {
                const double below = bandcore::ks_cdf(c.n, c.d, normal, side);
                EXPECT_LT(relative(below, 1 - truth), 1e-13) << c.n << " " << c.d;
            }
        }
    }
}

TEST(KsOneSided, DiscreteAgainstEnumeration) {
    struct Case {
        const char* spec;
        std::vector<int> weights;  // the atoms' probabilities times W
        int n;
        std::vector<int> W_n_q;  // d = W_n_q / (W n)
    };
    const Case cases[] = {
        {"binomial:3,0.5", {1, 3, 3, 1}, 12, {3, 8, 15, 24, 40}},
        // Skewed, so that D_n+ and D_n- differ.
        {"file", {1, 2, 5}, 10, {4, 11, 20, 33}},
        {"discrete-uniform:1,4", {1, 1, 1, 1}, 9, {2, 5, 9, 14, 20}},
    };
    for (const Case& c : cases) {
        int W = 0;
        for (int w : c.weights) W += w;
        Distribution F = Distribution::parse("uniform:0,1");
        if (std::string(c.spec) == "file") {
            std::vector<double> atoms, p;
            for (std::size_t j = 0; j < c.weights.size(); ++j) {
                atoms.push_back(static_cast<double>(j));
                p.push_back(static_cast<double>(c.weights[j]) / W);
            }
            F = Distribution::discrete(atoms, p);
        } else {
            F = Distribution::parse(c.spec);
        }
        for (int k : c.W_n_q) {
            const double d = static_cast<double>(k) / (W * c.n);
            for (auto [side, sign] : {std::pair{Alternative::greater, 1}, {Alternative::less, -1}}) {
                const double truth = static_cast<double>(discrete_ks_one_sided_tail(c.n, c.weights, k, sign));
                EXPECT_NEAR(bandcore::ks_sf(c.n, d, F, side), truth, 1e-14) << c.spec << " " << k << " " << sign;
                EXPECT_NEAR(bandcore::ks_cdf(c.n, d, F, side), 1 - truth, 1e-14) << c.spec << " " << k << " " << sign;
            }
        }
    }
}

TEST(KsOneSided, OneSidedEngineAgainstTwoSidedEngine) {
    // ks_cdf and ks_sf (the two-sided engine with an uncrossable side) against the one-sided
    // engine on the same band: P(D < d) of the block method, and the tail against 1 - P of
    // the polynomial method where that does not cancel.
    const char* specs[] = {"uniform:0,1", "poisson:3", "binomial:10,0.3", "file"};
    for (const char* spec : specs) {
        const Distribution F = std::string(spec) == "file"
                                   ? Distribution::piecewise_linear({{0.5, 0.2, 0.6}}, {{0, 0}, {1, 1}})
                                   : Distribution::parse(spec);
        for (int n : {7, 40, 300}) {
            for (double d : {0.05, 0.12, 0.3}) {
                for (Alternative side : {Alternative::greater, Alternative::less}) {
                    const bandcore::BoundarySteps band = bandcore::ks_band(n, d, F, side);
                    const bool lower = side == Alternative::less;
                    const std::vector<double>& steps = lower ? band.g_steps : band.h_steps;
                    const double block =
                        bandcore::ecdf_one_sided_noncrossing(n, steps, lower, bandcore::OneSidedMethod::n2);
                    EXPECT_NEAR(bandcore::ks_cdf(n, d, F, side), block, 1e-14) << spec << " " << n << " " << d;
                    const double polynomial =
                        bandcore::ecdf_one_sided_noncrossing(n, steps, lower, bandcore::OneSidedMethod::polynomial);
                    if (polynomial < 0.9) {
                        EXPECT_LT(relative(bandcore::ks_sf(n, d, F, side), 1.0L - polynomial), 1e-13)
                            << spec << " " << n << " " << d;
                    }
                }
            }
        }
    }
}

TEST(KsOneSided, TwoSidedTailIsAtMostTheSumOfTheOneSidedTails) {
    // P(D >= d) <= P(D+ >= d) + P(D- >= d), with equality for d > 1/2 on a continuous F
    // (both sides cannot be reached at once) and max(P+, P-) <= P(D >= d) always.
    const Distribution F = Distribution::parse("poisson:2.5");
    const Distribution continuous = Distribution::parse("uniform:0,1");
    for (double d : {0.1, 0.3, 0.6}) {
        const double plus = bandcore::ks_sf(30, d, F, Alternative::greater);
        const double minus = bandcore::ks_sf(30, d, F, Alternative::less);
        const double both = bandcore::ks_sf(30, d, F);
        EXPECT_LE(both, (plus + minus) * (1 + 1e-14));
        EXPECT_GE(both * (1 + 1e-14), std::max(plus, minus));
    }
    const double plus = bandcore::ks_sf(30, 0.6, continuous, Alternative::greater);
    const double minus = bandcore::ks_sf(30, 0.6, continuous, Alternative::less);
    EXPECT_LT(relative(plus + minus, bandcore::ks_sf(30, 0.6, continuous)), 1e-13);
}

TEST(KsOneSided, Statistics) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    struct Case {
        std::vector<double> sample;
        double plus, plus_at, minus, minus_at;
    };
    // D+ = max(i/n - U_(i)), D- = max(U_(i) - (i-1)/n).
    const Case cases[] = {
        {{0.9}, 0.1, 0.9, 0.9, 0.9},
        {{0.1}, 0.9, 0.1, 0.1, 0.1},
        {{0.2, 0.25, 0.3}, 0.7, 0.3, 0.2, 0.2},
        {{0.6, 0.7, 0.8}, 0.2, 0.8, 0.6, 0.6},
        {{0.1, 0.5, 0.55, 0.95}, 0.2, 0.55, 0.25, 0.5},
    };
    for (const Case& c : cases) {
        const bandcore::KsStatistic plus = bandcore::ks_statistic(c.sample, uniform, Alternative::greater);
        const bandcore::KsStatistic minus = bandcore::ks_statistic(c.sample, uniform, Alternative::less);
        EXPECT_NEAR(plus.value, c.plus, 1e-15);
        EXPECT_EQ(plus.location, c.plus_at);
        EXPECT_EQ(plus.sign, 1);
        EXPECT_NEAR(minus.value, c.minus, 1e-15);
        EXPECT_EQ(minus.location, c.minus_at);
        EXPECT_EQ(minus.sign, -1);
    }
    // A discrete F with a left limit: sample {2, 2} from discrete-uniform 1..4: F_n(2-) = 0
    // against F(2-) = 1/4 (D- = 1/4), F_n(2) = 1 against F(2) = 1/2 (D+ = 1/2).
    const Distribution four = Distribution::parse("discrete-uniform:1,4");
    const bandcore::KsTestResult less = bandcore::ks_test({2, 2}, four, Alternative::less);
    EXPECT_NEAR(less.statistic, 0.25, 1e-15);
    EXPECT_EQ(less.location, 2.0);
    EXPECT_EQ(less.pvalue, bandcore::ks_sf(2, 0.25, four, Alternative::less));
    const bandcore::KsTestResult greater = bandcore::ks_test({2, 2}, four, Alternative::greater);
    EXPECT_NEAR(greater.statistic, 0.5, 1e-15);
    // P(D+ >= 1/2) for two draws: both <= 2 (1/4) or both = 1... F_n(1) >= 3/4: both at 1
    // (1/16); F_n(2) = 1: both <= 2 (1/4); F_n(3) >= ... 1 - 3/4 = 1/4 < 1/2. So 1/4.
    EXPECT_NEAR(greater.pvalue, 0.25, 1e-15);
}

TEST(KsOneSided, AlternativeNames) {
    for (Alternative a : {Alternative::two_sided, Alternative::less, Alternative::greater}) {
        EXPECT_EQ(bandcore::parse_alternative(bandcore::to_string(a)), a);
    }
    // scipy's abbreviations in any case, R's names and partial matches.
    const std::vector<std::pair<std::string, Alternative>> names = {{"t", Alternative::two_sided},
                                                                    {"T", Alternative::two_sided},
                                                                    {"Two-Sided", Alternative::two_sided},
                                                                    {"two.sided", Alternative::two_sided},
                                                                    {"two_sided", Alternative::two_sided},
                                                                    {"tw", Alternative::two_sided},
                                                                    {"g", Alternative::greater},
                                                                    {"Greater", Alternative::greater},
                                                                    {"gr", Alternative::greater},
                                                                    {"l", Alternative::less},
                                                                    {"LESS", Alternative::less}};
    for (const auto& [text, side] : names) EXPECT_EQ(bandcore::parse_alternative(text), side) << text;
    for (const char* wrong : {"bigger", "", "greaterx", "two-sidedness", "less ", "x", "tow"}) {
        EXPECT_THROW(bandcore::parse_alternative(wrong), bandcore::input_error) << wrong;
    }
}
