// The law of D_n as a distribution: its quantiles against the exact law of a discrete F (the
// multinomial enumeration in integers), both quantile rules, the continuous quantiles against
// their own tail, and the log tail against closed forms and the engine.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_distribution.hpp>

#include "discrete_ks_truth.hpp"
#include "statistics/smirnov_tail.hpp"

using bandcore::Alternative;
using bandcore::Distribution;
using bandcore::KsDistribution;
using bandcore::QuantileRule;

namespace {
// The exact law of a discrete F with integer weights: the values D_n takes and their
// probabilities, ascending.
struct ExactLaw {
    std::vector<double> values;
    std::vector<long double> probabilities;

    long double at_least(std::size_t k) const {  // P(D_n >= values[k])
        long double total = 0;
        for (std::size_t j = k; j < values.size(); ++j) total += probabilities[j];
        return total;
    }
};

ExactLaw exact_law(int n, const std::vector<int>& weights, int sign) {
    int W = 0;
    for (int w : weights) W += w;
    ExactLaw law;
    for (const auto& [m, p] : discrete_ks_distribution(n, weights, sign)) {
        if (p <= 0) continue;
        law.values.push_back(static_cast<double>(m) / (static_cast<double>(W) * n));
        law.probabilities.push_back(p);
    }
    return law;
}

Distribution weighted(const std::vector<int>& weights) {
    int W = 0;
    for (int w : weights) W += w;
    std::vector<double> atoms, probabilities;
    for (std::size_t j = 0; j < weights.size(); ++j) {
        atoms.push_back(static_cast<double>(j));
        probabilities.push_back(static_cast<double>(weights[j]) / W);
    }
    return Distribution::discrete(atoms, probabilities);
}

// A discrete F with integer weights on 0, 1, ..., tested with n samples; sign +1, -1 or 0 for
// the alternative's statistic in the exact law.
struct DiscreteCase {
    int n;
    std::vector<int> weights;
    Alternative alternative;
    int sign;
};
}  // namespace

// For every level, the attained quantile is the smallest value D_n takes with
// P(D_n >= v) <= q and the infimum the value just below it; quantile(p) = isf(1 - p).
TEST(KsDistribution, DiscreteQuantilesAgainstTheExactLaw) {
    const DiscreteCase cases[] = {
        {6, {1, 2, 1}, Alternative::two_sided, 0},
        {9, {3, 1, 4, 2}, Alternative::two_sided, 0},
        {8, {2, 5, 3}, Alternative::greater, +1},
        {7, {1, 1, 3, 5}, Alternative::less, -1},
    };
    const double levels[] = {1e-4, 0.01, 0.05, 0.1, 0.25, 0.5, 0.6, 0.9, 0.99};
    for (const DiscreteCase& c : cases) {
        const ExactLaw truth = exact_law(c.n, c.weights, c.sign);
        const KsDistribution law(c.n, weighted(c.weights), c.alternative);
        for (double q : levels) {
            std::size_t k = 0;  // the first value with P(D_n >= v) <= q
            while (k < truth.values.size() && truth.at_least(k) > q * (1 + 1e-12)) ++k;
            const double attained = k < truth.values.size() ? truth.values[k] : std::numeric_limits<double>::infinity();
            const double infimum = k == 0 ? 0 : truth.values[k - 1];
            const double got = isf(law, q);
            if (std::isinf(attained)) {
                EXPECT_TRUE(std::isinf(got)) << c.n << " q " << q;
            } else {
                EXPECT_NEAR(got, attained, 1e-12) << c.n << " q " << q;
                EXPECT_NEAR(static_cast<double>(truth.at_least(k)), sf(law, got), 1e-13) << c.n << " q " << q;
            }
            EXPECT_NEAR(isf(law, q, QuantileRule::infimum), infimum, 1e-12) << c.n << " q " << q;
            EXPECT_EQ(quantile(law, 1 - q), got) << c.n << " q " << q;
            EXPECT_EQ(quantile(complement(law, q)), got);
        }
        // The ends of the support: the smallest and the largest value of the statistic.
        EXPECT_NEAR(quantile(law, 0), truth.values.front(), 1e-12) << c.n;
        EXPECT_NEAR(isf(law, 0), truth.values.back(), 1e-12) << c.n;
    }
}

// The critical value and the distribution's isf are one algorithm.
TEST(KsDistribution, CriticalValueIsTheAttainedIsf) {
    const Distribution F = Distribution::parse("poisson:3");
    const KsDistribution law(20, F);
    const bandcore::KsCriticalValue critical = bandcore::ks_critical_value(20, 0.05, F);
    EXPECT_EQ(isf(law, 0.05), critical.value);
    EXPECT_LE(critical.probability, 0.05);
    // The infimum is a value the statistic takes below it, with a tail above the level.
    const double infimum = isf(law, 0.05, QuantileRule::infimum);
    EXPECT_LT(infimum, critical.value);
    EXPECT_GT(sf(law, infimum), 0.05);
    EXPECT_EQ(sf(law, std::nextafter(infimum, 1.0) + 2e-10), critical.probability);
}

// For a continuous F both rules give the d with P(D_n >= d) = q, on either tail.
TEST(KsDistribution, ContinuousQuantilesInvertTheirTails) {
    for (int n : {1, 7, 100, 2000}) {
        for (Alternative alternative : {Alternative::two_sided, Alternative::greater}) {
            const KsDistribution law(n, Distribution::parse("uniform:0,1"), alternative);
            // The smallest double that reaches the level (to the engine's precision).
            for (double q : {1e-12, 1e-3, 0.05, 0.5, 0.9, 1 - 1e-9}) {
                const double d = isf(law, q);
                EXPECT_LE(sf(law, d), q * (1 + 1e-12)) << n << " q " << q;
                EXPECT_GE(sf(law, std::nextafter(d, 0.0)), q * (1 - 1e-12)) << n << " q " << q;
                EXPECT_EQ(isf(law, q, QuantileRule::infimum), d);
            }
            for (double p : {1e-9, 0.01, 0.3}) {
                const double d = quantile(law, p);
                EXPECT_GE(cdf(law, d), p * (1 - 1e-12)) << n << " p " << p;
                EXPECT_LE(cdf(law, std::nextafter(d, 0.0)), p * (1 + 1e-12)) << n << " p " << p;
            }
            EXPECT_EQ(quantile(law, 0), alternative == Alternative::two_sided ? 0.5 / n : 0.0);
            EXPECT_EQ(quantile(law, 1), 1.0);
        }
    }
    // n = 1: P(D_1 >= d) = 2 (1 - d) on [1/2, 1].
    EXPECT_NEAR(isf(KsDistribution(1), 0.2), 0.9, 1e-15);
}

TEST(KsDistribution, LogTailBeyondUnderflow) {
    // d > 1 - 1/n: P(D_n+ >= d) = (1 - d)^n, and the two-sided tail is twice it.
    const KsDistribution law(1000);
    for (double d : {0.9995, 0.99999}) {
        EXPECT_NEAR(log_sf(law, d), std::log(2.0) + 1000 * std::log1p(-d), 1e-9) << d;
        EXPECT_EQ(sf(law, d), 0.0);
    }
    const KsDistribution one_side(1000, Distribution::parse("uniform:0,1"), Alternative::less);
    EXPECT_NEAR(log_sf(one_side, 0.9995), 1000 * std::log1p(-0.9995), 1e-9);
    // Where the engine's value is a normal double, the log-space sum agrees with it.
    const KsDistribution greater(1000, Distribution::parse("uniform:0,1"), Alternative::greater);
    for (double d : {0.3, 0.4, 0.45}) {
        const double engine = sf(greater, d);
        ASSERT_GT(engine, 1e-200);
        EXPECT_NEAR(bandcore::detail::log_smirnov_upper_tail(1000, d), std::log(engine), 1e-11) << d;
        EXPECT_NEAR(log_sf(law, d), std::log(sf(law, d)), 1e-15) << d;
    }
    EXPECT_LT(log_sf(law, 0.7), -1130);
    EXPECT_GT(log_sf(law, 0.7), -1131);
    // The lower tail near 1 keeps its digits through log1p.
    EXPECT_NEAR(log_cdf(law, 0.3), -sf(law, 0.3), 1e-30);
    // A discrete F has no closed form: -inf where the engine underflows.
    EXPECT_EQ(log_sf(KsDistribution(2000, Distribution::parse("bernoulli:0.5")), 0.6),
              -std::numeric_limits<double>::infinity());
}

TEST(KsDistribution, ArgumentsAndArrays) {
    EXPECT_THROW(KsDistribution(-1), bandcore::input_error);
    EXPECT_THROW(KsDistribution(bandcore::max_ks_n + 1), bandcore::input_error);
    const KsDistribution law(30, Distribution::parse("binomial:4,0.3"));
    EXPECT_TRUE(std::isnan(sf(law, std::nan(""))));
    EXPECT_TRUE(std::isnan(isf(law, 1.5)));
    EXPECT_TRUE(std::isnan(quantile(law, -0.1)));
    EXPECT_EQ(cdf(complement(law, 0.2)), sf(law, 0.2));
    const std::vector<double> d = {0.05, 0.1, 0.2, 0.3, 0.45};
    for (int workers : {1, 3, 0}) {
        const std::vector<double> tails = sf(law, d, workers);
        const std::vector<double> levels = isf(law, {0.01, 0.2}, workers);
        for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(tails[i], sf(law, d[i]));
        EXPECT_EQ(levels[0], isf(law, 0.01));
        EXPECT_EQ(levels[1], isf(law, 0.2));
    }
    EXPECT_EQ(bandcore::parse_quantile_rule("infimum"), QuantileRule::infimum);
    EXPECT_THROW(bandcore::parse_quantile_rule("lowest"), bandcore::input_error);
}

// The statistics lie in [0, 1] and D_0 = 0: off that range the probabilities are exact 0 and 1
// (as R's pks(-0.1, n) = 0 and pks(1.5, n) = 1), for every F and alternative, where a
// negative d used to be refused by the band ("Steps must be in the range 0 to 1") and n = 0
// gave P(D_0 >= 0) = 0.
TEST(KsDistribution, OutsideTheRangeOfTheStatistic) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int n;
        const char* F;
        Alternative alternative;
        double d, sf;
    };
    const std::vector<Case> cases = {
        {10, "uniform:0,1", Alternative::two_sided, -0.1, 1},  {10, "poisson:3", Alternative::less, -2, 1},
        {10, "binomial:4,0.3", Alternative::greater, -inf, 1}, {10, "uniform:0,1", Alternative::two_sided, 1.5, 0},
        {10, "poisson:3", Alternative::two_sided, inf, 0},     {0, "uniform:0,1", Alternative::two_sided, 0, 1},
        {0, "poisson:3", Alternative::greater, -0.5, 1},       {0, "uniform:0,1", Alternative::two_sided, 0.1, 0},
    };
    for (const Case& c : cases) {
        const KsDistribution law(c.n, Distribution::parse(c.F), c.alternative);
        EXPECT_EQ(sf(law, c.d), c.sf) << c.n << " " << c.F << " " << c.d;
        EXPECT_EQ(cdf(law, c.d), 1 - c.sf) << c.n << " " << c.F << " " << c.d;
        EXPECT_EQ(sf_cdf(law, c.d).sf, c.sf);
        EXPECT_EQ(log_sf(law, c.d), std::log(c.sf));
        EXPECT_EQ(log_cdf(law, c.d), std::log(1 - c.sf));
    }
}
// pmf against the exact law of a discrete F: the probability of every value D_n takes, and 0
// between them.
TEST(KsDistribution, PmfOfADiscreteF) {
    const DiscreteCase cases[] = {
        {6, {1, 2, 1}, Alternative::two_sided, 0},
        {8, {2, 5, 3}, Alternative::greater, +1},
        {7, {1, 1, 3, 5}, Alternative::less, -1},
    };
    for (const DiscreteCase& c : cases) {
        const ExactLaw truth = exact_law(c.n, c.weights, c.sign);
        const KsDistribution law(c.n, weighted(c.weights), c.alternative);
        const std::vector<double> got = pmf(law, truth.values, 2);
        double total = 0;
        for (std::size_t k = 0; k < truth.values.size(); ++k) {
            const double p = static_cast<double>(truth.probabilities[k]);
            EXPECT_NEAR(got[k], p, 1e-12 * std::max(p, 1e-3)) << c.n << " at " << truth.values[k];
            EXPECT_EQ(pmf(law, truth.values[k]), got[k]);
            total += got[k];
            const double between =
                k + 1 < truth.values.size() ? (truth.values[k] + truth.values[k + 1]) / 2 : truth.values[k] + 0.01;
            EXPECT_EQ(pmf(law, between), 0) << c.n << " between values at " << between;
        }
        EXPECT_NEAR(total, 1, 1e-12) << c.n;
    }
}

// The density of D_n against closed forms near the top of the support and against the cdf it
// integrates to (Simpson's rule on each piece between multiples of 1/(2n)).
TEST(KsDistribution, PdfOfAContinuousF) {
    const KsDistribution one(1);
    EXPECT_NEAR(pdf(one, 0.7), 2, 1e-8);  // P(D_1 >= d) = 2 (1 - d) on [1/2, 1]
    EXPECT_EQ(pdf(one, 0.3), 0);
    EXPECT_NEAR(pdf(one, 0.5), 2, 1e-8);  // from the right at the multiple of 1/(2n)
    EXPECT_EQ(pdf(one, 1.5), 0);
    const KsDistribution five(5), five_greater(5, Distribution::parse("uniform:0,1"), Alternative::greater);
    for (double d : {0.81, 0.85, 0.9, 0.97}) {  // d > 1 - 1/n: P(D_n >= d) = 2 (1 - d)^n, one side (1 - d)^n
        const double one_side = 5 * std::pow(1 - d, 4);
        EXPECT_NEAR(pdf(five, d), 2 * one_side, 1e-8 * 2 * one_side) << d;
        EXPECT_NEAR(pdf(five_greater, d), one_side, 1e-8 * one_side) << d;
    }
    // On a piece the density is a polynomial of degree < n: 8-point Gauss-Legendre integrates it
    // exactly, so the integral is the piece's mass up to the density's own error.
    const double nodes[] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
    const double weights[] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    for (Alternative side : {Alternative::two_sided, Alternative::less}) {
        const int n = 8;
        const KsDistribution law(n, Distribution::parse("uniform:0,1"), side);
        for (int piece = 1; piece < 2 * n; ++piece) {
            const double a = piece / (2.0 * n), b = (piece + 1) / (2.0 * n), middle = (a + b) / 2, half = (b - a) / 2;
            double integral = 0;
            for (int k = 0; k < 4; ++k) {
                integral += weights[k] * (pdf(law, middle - half * nodes[k]) + pdf(law, middle + half * nodes[k]));
            }
            integral *= half;
            const double mass = sf(law, a) - sf(law, b);
            EXPECT_NEAR(integral, mass, 1e-7 * mass + 1e-300) << bandcore::to_string(side) << " piece " << piece;
        }
    }
    EXPECT_THROW(pdf(KsDistribution(5, Distribution::parse("poisson:3")), 0.2), bandcore::input_error);
    EXPECT_THROW(pmf(five, 0.2), bandcore::input_error);
    EXPECT_TRUE(std::isnan(pdf(five, std::numeric_limits<double>::quiet_NaN())));
}
