// The exact power of the KS test and the exact confidence band, against independent truths:
// exact enumeration of the multinomial counts on the atoms of a discrete G, simulation (10^5
// samples, 5 standard errors) for continuous and mixed G, and the null case G = F.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

using bandcore::Alternative;
using bandcore::Distribution;

namespace {
// D+ and D- of a sample given as counts on ascending atoms, against F, from the definition:
// F_n is constant on [a_j, a_{j+1}) and F is monotone there, so the suprema over that piece are
// at its ends, F(a_j) and F(a_{j+1}-); below a_0 F_n = 0 against F(a_0-), from the last atom
// on F_n = 1 against F(a_last) at least.
std::pair<double, double> one_sided_statistics(const std::vector<double>& atoms, const std::vector<int>& counts, int n,
                                               const Distribution& F) {
    double plus = 0, minus = F.left_limit(atoms.front());
    int below = 0;
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        below += counts[j];
        const double level = static_cast<double>(below) / n;
        const double right_end = j + 1 < atoms.size() ? F.left_limit(atoms[j + 1]) : 1.0;
        plus = std::max(plus, level - F.cdf(atoms[j]));
        minus = std::max(minus, right_end - level);
    }
    return {plus, minus};
}

// P_G(statistic >= d) by enumerating the counts of n draws on G's atoms.
double enumerated_power(int n, double d, const Distribution& F, const std::vector<double>& atoms,
                        const std::vector<double>& p, Alternative alternative) {
    const int k = static_cast<int>(atoms.size());
    std::vector<int> counts(k, 0);
    double power = 0;
    std::function<void(int, int)> enumerate = [&](int atom, int remaining) {
        if (atom == k - 1) {
            counts[atom] = remaining;
            double log_p = std::lgamma(n + 1.0);
            for (int j = 0; j < k; ++j) log_p += counts[j] * std::log(p[j]) - std::lgamma(counts[j] + 1.0);
            const auto [plus, minus] = one_sided_statistics(atoms, counts, n, F);
            const double statistic = alternative == Alternative::greater ? plus
                                     : alternative == Alternative::less  ? minus
                                                                         : std::max(plus, minus);
            if (statistic >= d - 1e-12) power += std::exp(log_p);
            return;
        }
        for (int c = 0; c <= remaining; ++c) {
            counts[atom] = c;
            enumerate(atom + 1, remaining - c);
        }
    };
    enumerate(0, n);
    return power;
}

const Alternative all_alternatives[] = {Alternative::two_sided, Alternative::greater, Alternative::less};
}  // namespace

TEST(KsPower, DiscreteTruthAgainstEnumeration) {
    // G = Binomial(3, 0.4) (or a skewed law on 0, 1, 2.5); F continuous, discrete on other
    // atoms, or mixed.
    const std::vector<double> binomial_atoms = {0, 1, 2, 3};
    const std::vector<double> binomial_p = {0.216, 0.432, 0.288, 0.064};
    const Distribution G = Distribution::discrete(binomial_atoms, binomial_p);
    const std::vector<double> skew_atoms = {0, 1, 2.5};
    const std::vector<double> skew_p = {0.5, 0.2, 0.3};
    const Distribution G2 = Distribution::discrete(skew_atoms, skew_p);
    struct Case {
        const char* F;
        bool skewed;
        int n;
        double d;
    };
    const Case cases[] = {
        {"normal:1.2,1", false, 10, 0.2},  {"normal:1.2,1", false, 6, 0.45},  {"poisson:1.5", false, 10, 0.15},
        {"poisson:1.5", false, 8, 0.3},    {"binomial:3,0.5", false, 9, 0.2}, {"mixed", false, 10, 0.25},
        {"binomial:3,0.5", true, 8, 0.22}, {"uniform:0,3", true, 7, 0.3},     {"mixed", true, 9, 0.18},
    };
    for (const Case& c : cases) {
        const Distribution F = std::string(c.F) == "mixed"
                                   ? Distribution::piecewise_linear({{1, 0.3, 0.6}}, {{-0.5, 0}, {3, 1}})
                                   : Distribution::parse(c.F);
        for (Alternative side : all_alternatives) {
            const double truth = c.skewed ? enumerated_power(c.n, c.d, F, skew_atoms, skew_p, side)
                                          : enumerated_power(c.n, c.d, F, binomial_atoms, binomial_p, side);
            const double power = bandcore::ks_power(c.n, c.d, F, c.skewed ? G2 : G, side);
            EXPECT_NEAR(power, truth, 1e-14) << c.F << " " << c.n << " " << c.d << " " << bandcore::to_string(side);
        }
    }
}

TEST(KsPower, NullCaseIsTheTail) {
    const Distribution mixed = Distribution::piecewise_linear({{0.5, 0.2, 0.6}}, {{0, 0}, {1, 1}});
    const Distribution F[] = {Distribution::parse("normal:0,1"), Distribution::parse("poisson:2.5"),
                              Distribution::parse("binomial:4,0.3"), mixed};
    for (const Distribution& f : F) {
        for (int n : {5, 40}) {
            for (double d : {0.07, 0.2, 0.45}) {
                for (Alternative side : all_alternatives) {
                    const double tail = bandcore::ks_sf(n, d, f, side);
                    EXPECT_NEAR(bandcore::ks_power(n, d, f, f, side) / tail, 1, 1e-12)
                        << f.name() << " " << n << " " << d << " " << bandcore::to_string(side);
                }
            }
        }
    }
}

TEST(KsPower, AgainstSimulation) {
    struct Case {
        const char* name;
        Distribution F, G;
        std::function<double(std::mt19937_64&)> draw;  // a sample value from G
        int n;
        double d;
    };
    std::normal_distribution<double> shifted(0.4, 1.2);
    std::poisson_distribution<int> poisson(3.6);
    std::uniform_real_distribution<double> unit(0, 1);
    const Distribution mixed_F = Distribution::piecewise_linear({{0.5, 0.2, 0.6}}, {{0, 0}, {1, 1}});
    // G: an atom of 0.3 at 0.5 and the rest uniform on (0, 1): F(0.5-) = 0.35, F(0.5) = 0.65.
    const Distribution mixed_G = Distribution::piecewise_linear({{0.5, 0.35, 0.65}}, {{0, 0}, {1, 1}});
    const Case cases[] = {
        {"continuous", Distribution::parse("normal:0,1"), Distribution::parse("normal:0.4,1.2"),
         [&](std::mt19937_64& r) { return shifted(r); }, 25, 0.2137},
        {"discrete", Distribution::parse("poisson:3"), Distribution::parse("poisson:3.6"),
         [&](std::mt19937_64& r) { return static_cast<double>(poisson(r)); }, 30, 0.1517},
        {"mixed", mixed_F, mixed_G,
         [&](std::mt19937_64& r) {
             const double u = unit(r);
             return u < 0.3 ? 0.5 : unit(r);
         },
         20, 0.2311},
        {"discrete F, continuous G", Distribution::parse("binomial:6,0.5"), Distribution::parse("normal:3,1.5"),
         [&](std::mt19937_64& r) { return std::normal_distribution<double>(3, 1.5)(r); }, 15, 0.1813},
    };
    const int runs = 100000;
    for (const Case& c : cases) {
        for (Alternative side : all_alternatives) {
            std::mt19937_64 random(20261221);
            int reached = 0;
            std::vector<double> sample(static_cast<std::size_t>(c.n));
            for (int run = 0; run < runs; ++run) {
                for (double& x : sample) x = c.draw(random);
                if (bandcore::ks_statistic(sample, c.F, side).value >= c.d) ++reached;
            }
            const double estimate = static_cast<double>(reached) / runs;
            const double power = bandcore::ks_power(c.n, c.d, c.F, c.G, side);
            const double standard_error = std::sqrt(power * (1 - power) / runs);
            EXPECT_NEAR(estimate, power, 5 * standard_error + 1e-12) << c.name << " " << bandcore::to_string(side);
        }
    }
}

TEST(KsConfidenceBand, CoverageAndShape) {
    const std::vector<double> sample = {0.3, -1, 2, 0.3, 5};
    const bandcore::KsConfidenceBand band = bandcore::ks_confidence_band(sample, 0.05);
    // scipy 1.10.1: kstwo.isf(0.05, 5).
    EXPECT_NEAR(band.d, 0.5632751983660635, 1e-11);
    const std::vector<double> x = {-1, 0.3, 2, 5}, ecdf = {0.2, 0.6, 0.8, 1.0};
    ASSERT_EQ(band.x, x);
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_DOUBLE_EQ(band.ecdf[i], ecdf[i]);
        EXPECT_DOUBLE_EQ(band.lower[i], std::max(0.0, ecdf[i] - band.d));
        EXPECT_DOUBLE_EQ(band.upper[i], std::min(1.0, ecdf[i] + band.d));
    }
    EXPECT_DOUBLE_EQ(band.upper_below_first, band.d);
    // Near F_n at the values is inside; F = 0 at x[0] is not, the band being open at lower[0] = 0.
    EXPECT_TRUE(band.contains({0.2, 0.6, 0.8, 0.99}, {0.1, 0.3, 0.7, 0.9}));
    EXPECT_FALSE(band.contains({0.0, 0.6, 0.8, 1.0}, {0.0, 0.3, 0.7, 0.9}));
    EXPECT_FALSE(band.contains({0.2, 0.6, 0.8, 0.99}, {0.1, 0.3, 0.7, 0.8 + band.d}));  // F(5-) reaches upper[2]
    EXPECT_THROW(band.contains({0.5}, {0.5}), std::invalid_argument);
    // Simulated coverage of the uniform F(x) = x for n = 12, alpha = 0.1: F stays inside the
    // band (F_n - d, F_n + d) on every step [u_(i), u_(i+1)) when i/n - d < u_(i) and
    // u_(i+1) <= i/n + d (and u_(1) <= d below the first value).
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const int runs = 100000, n = 12;
    std::vector<double> draws(n);
    for (double& u : draws) u = unit(random);
    const double d = bandcore::ks_confidence_band(draws, 0.1).d;
    int covered = 0;
    for (int run = 0; run < runs; ++run) {
        for (double& u : draws) u = unit(random);
        std::sort(draws.begin(), draws.end());
        bool inside = draws.front() <= d;
        for (int i = 1; inside && i <= n; ++i) {
            const double next = i < n ? draws[i] : 1.0;
            inside = static_cast<double>(i) / n - d < draws[i - 1] && next <= static_cast<double>(i) / n + d;
        }
        covered += inside;
    }
    const double coverage = static_cast<double>(covered) / runs;
    EXPECT_NEAR(coverage, 0.9, 5 * std::sqrt(0.9 * 0.1 / runs));
    EXPECT_THROW(bandcore::ks_confidence_band({}, 0.05), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_confidence_band({1, 2}, 1.5), std::invalid_argument);
}

// The acceptance band around F: d is the test's critical value (scipy's kstwo.isf for a
// continuous F), and over every sample of n = 6 on three atoms |F_n - F| reaches d at an atom
// exactly when the exact test's p-value is at most alpha (the left limits are the values at the
// atom before, 0 below the first); the band is F -+ d clipped to [0, 1].
TEST(KsAcceptanceBand, IsTheTestsCriticalValueAroundF) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    const bandcore::KsAcceptanceBand continuous = bandcore::ks_acceptance_band(5, 0.05, uniform, {0, 0.25, 0.9, 1});
    EXPECT_NEAR(continuous.d, 0.5632751983660635, 1e-11);  // scipy 1.10.1: kstwo.isf(0.05, 5)
    const std::vector<double> lower = {0, 0, 0.9 - continuous.d, 1 - continuous.d},
                              upper = {continuous.d, 0.25 + continuous.d, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(continuous.cdf[i], continuous.x[i]);
        EXPECT_DOUBLE_EQ(continuous.lower[i], lower[i]);
        EXPECT_DOUBLE_EQ(continuous.upper[i], upper[i]);
    }
    const std::vector<double> atoms = {0, 1, 2};
    const Distribution F = Distribution::discrete(atoms, {0.5, 0.3, 0.2});
    const int n = 6;
    for (const double alpha : {0.05, 0.2, 0.5}) {
        const bandcore::KsAcceptanceBand band = bandcore::ks_acceptance_band(n, alpha, F, atoms);
        for (int a = 0; a <= n; ++a) {
            for (int b = 0; a + b <= n; ++b) {
                std::vector<double> sample(static_cast<std::size_t>(a), 0.0);
                sample.insert(sample.end(), static_cast<std::size_t>(b), 1.0);
                sample.insert(sample.end(), static_cast<std::size_t>(n - a - b), 2.0);
                const double ecdf[3] = {static_cast<double>(a) / n, static_cast<double>(a + b) / n, 1.0};
                bool leaves = false;
                for (std::size_t j = 0; j < 3; ++j) {
                    leaves = leaves || std::fabs(ecdf[j] - band.cdf[j]) >= band.d * (1 - 1e-12);
                }
                EXPECT_EQ(leaves, bandcore::ks_test(sample, F).pvalue <= alpha) << a << " " << b << " " << alpha;
            }
        }
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(band.lower[j], std::max(0.0, band.cdf[j] - band.d));
            EXPECT_EQ(band.upper[j], std::min(1.0, band.cdf[j] + band.d));
        }
    }
    EXPECT_THROW(bandcore::ks_acceptance_band(5, 0.05, uniform, {std::nan("")}), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_acceptance_band(5, 1.5, uniform, {0.5}), std::invalid_argument);
}
