// The band of pointwise binomial levels against a dense dynamic programme over the points
// (the multinomial chain of the counts, in long double) with the binomial tails summed term by
// term, at levels on both sides of the step the library returns; its coverage by simulation;
// and its duality with the ell test.

#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <bandcore/ell_band.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/sbc.hpp>
#include <bandcore/sup_statistics.hpp>

#include "sup_truths.hpp"

namespace {
using bandcore::EllBand;

struct CountBand {
    std::vector<int> lower, upper;
};

// The counts k with both tails >= gamma / 2 at each point, from the summed tails.
CountBand band_at(int n, const std::vector<double>& points, double gamma) {
    CountBand band;
    for (double u : points) {
        int low = 0, high = n;
        while (low < n && 2 * sup_truths::binomial_tail(n, low, u, false) < gamma) ++low;
        while (high > 0 && 2 * sup_truths::binomial_tail(n, high, u, true) < gamma) --high;
        band.lower.push_back(low);
        band.upper.push_back(high);
    }
    return band;
}

// P(lower[j] <= N_j <= upper[j] for all j) by the chain of the counts: from u_{j-1} to u_j the
// count c gains Binomial(n - c, (u_j - u_{j-1}) / (1 - u_{j-1})); with the probability of
// leaving, summed from the mass the band removes (which keeps a crossing of 1e-300).
struct Chain {
    long double inside, crossed;
};
Chain chain_of_counts(int n, const std::vector<double>& points, const CountBand& band) {
    long double crossed = 0;
    std::vector<long double> p(static_cast<std::size_t>(n) + 1, 0.0L);
    p[0] = 1;
    long double previous = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
        const long double u = points[j];
        const long double step = previous < 1 ? (u - previous) / (1 - previous) : 0;
        std::vector<long double> next(p.size(), 0.0L);
        for (int c = 0; c <= n; ++c) {
            if (p[c] == 0) continue;
            const int m = n - c;
            for (int d = 0; d <= m; ++d) {
                const long double log_choose =
                    std::lgamma(m + 1.0L) - std::lgamma(d + 1.0L) - std::lgamma(m - d + 1.0L);
                long double term = 0;
                if (step <= 0) {
                    term = d == 0 ? 1 : 0;
                } else if (step >= 1) {
                    term = d == m ? 1 : 0;
                } else {
                    term = std::exp(log_choose + d * std::log(step) + (m - d) * std::log1p(-step));
                }
                next[c + d] += p[c] * term;
            }
        }
        for (int c = 0; c <= n; ++c) {
            if (c < band.lower[j] || c > band.upper[j]) {
                crossed += next[c];
                next[c] = 0;
            }
        }
        p = next;
        previous = u;
    }
    long double total = 0;
    for (long double q : p) total += q;
    return {total, crossed};
}
long double coverage_by_chain(int n, const std::vector<double>& points, const CountBand& band) {
    return chain_of_counts(n, points, band).inside;
}

struct BandCase {
    int n;
    double alpha;
    std::vector<double> points;
};

std::vector<BandCase> band_cases() {
    std::vector<BandCase> cases;
    for (int n : {1, 2, 5, 12, 30}) {
        for (double alpha : {0.05, 0.2, 0.5}) {
            for (int K : {1, 3, 8}) cases.push_back({n, alpha, bandcore::equally_spaced_points(K)});
            // Irregular points, near 0 and 1, with two close ones.
            cases.push_back({n, alpha, {1e-3, 0.3, 0.3000001, 0.9, 0.999}});
        }
    }
    return cases;
}
}  // namespace

TEST(EllBand, IsTheLargestLevelWithCoverageByTheChainOnBothSidesOfItsStep) {
    for (const BandCase& c : band_cases()) {
        const EllBand band = bandcore::ell_band(c.n, c.alpha, c.points);
        const std::string label = "n " + std::to_string(c.n) + " alpha " + std::to_string(c.alpha) + " K " +
                                  std::to_string(c.points.size()) + " gamma " + std::to_string(band.gamma);
        ASSERT_EQ(band.points, c.points) << label;
        // Just below the returned level the band is the library's and covers; just above it
        // the band is narrower and does not (unless the level is 1, the largest there is).
        const CountBand below = band_at(c.n, c.points, band.gamma * (1 - 1e-9));
        EXPECT_EQ(band.lower, below.lower) << label;
        EXPECT_EQ(band.upper, below.upper) << label;
        const long double covered = coverage_by_chain(c.n, c.points, below);
        EXPECT_GE(covered, 1 - c.alpha - 1e-13) << label;
        EXPECT_NEAR(band.coverage, covered, 1e-13) << label;
        if (band.gamma < 1) {
            const CountBand above = band_at(c.n, c.points, band.gamma * (1 + 1e-9));
            const long double covered_above = coverage_by_chain(c.n, c.points, above);
            EXPECT_LT(covered_above, 1 - c.alpha) << label;
            EXPECT_NEAR(band.coverage_above, covered_above, 1e-13) << label;
            // The level is a value at which the coverage steps: twice a binomial tail.
            double nearest = 1;
            for (std::size_t j = 0; j < c.points.size(); ++j) {
                for (int k = 0; k <= c.n; ++k) {
                    for (const bool upper : {true, false}) {
                        const double value =
                            2 * static_cast<double>(sup_truths::binomial_tail(c.n, k, c.points[j], upper));
                        nearest = std::min(nearest, std::fabs(value - band.gamma) / band.gamma);
                    }
                }
            }
            EXPECT_LT(nearest, 1e-12) << label;
        }
        for (std::size_t j = 0; j < band.points.size(); ++j) {
            EXPECT_DOUBLE_EQ(band.lower_ecdf[j], static_cast<double>(band.lower[j]) / c.n);
            EXPECT_DOUBLE_EQ(band.upper_difference[j], static_cast<double>(band.upper[j]) / c.n - c.points[j]);
        }
    }
}

TEST(EllBand, CoverageMatchesSimulationAtAThousandSamples) {
    // 10^5 ECDFs of n = 1000 at K = 25 points, drawn as the chain of binomial counts.
    const int n = 1000, K = 25, runs = 100000;
    const EllBand band = bandcore::ell_band(n, 0.05, K);
    std::mt19937_64 random(37);
    int inside = 0;
    for (int run = 0; run < runs; ++run) {
        int count = 0;
        double previous = 0;
        bool ok = true;
        for (int j = 0; j < K && ok; ++j) {
            const double u = band.points[j];
            std::binomial_distribution<int> step(n - count, (u - previous) / (1 - previous));
            count += step(random);
            previous = u;
            ok = count >= band.lower[j] && count <= band.upper[j];
        }
        inside += ok ? 1 : 0;
    }
    const double frequency = static_cast<double>(inside) / runs;
    EXPECT_NEAR(frequency, band.coverage, 4.5 * std::sqrt(band.coverage * (1 - band.coverage) / runs));
}

TEST(EllBand, AnEcdfLeavesTheBandExactlyWhenTheEllTestRejects) {
    // Ranks 0 .. L of a discrete uniform F: the ell test's p-value <= alpha exactly when the
    // ECDF leaves the band at F's atoms, for samples under F and under a shifted law.
    const int L = 9, n = 40;
    const bandcore::Distribution F = bandcore::Distribution::parse("discrete-uniform:0," + std::to_string(L));
    const double alpha = 0.1;
    const EllBand band = bandcore::ell_band(n, alpha, F);
    std::mt19937_64 random(5);
    int rejected = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::uniform_int_distribution<int> rank(0, trial % 2 == 0 ? L : L - 2);
        std::vector<double> sample(n);
        for (double& x : sample) x = rank(random);
        bool outside = false;
        for (std::size_t j = 0; j < band.points.size(); ++j) {
            const auto count =
                std::count_if(sample.begin(), sample.end(), [&](double x) { return x <= static_cast<double>(j); });
            outside = outside || count < band.lower[j] || count > band.upper[j];
        }
        const bandcore::SupTestResult test = bandcore::sup_test(sample, F, bandcore::SupStatistic::equal_local_levels);
        EXPECT_EQ(test.pvalue <= alpha, outside) << "trial " << trial << " p " << test.pvalue;
        rejected += outside ? 1 : 0;
    }
    EXPECT_GT(rejected, 5);
    EXPECT_LT(rejected, 55);
}

TEST(EllBand, TinyAlphaGivesTheLevelByTheChainOrARefusal) {
    // Levels of 1e-120 .. 1e-300 (a product gamma * alpha below the doubles once made the
    // search double 0 for ever): the crossing probability of the band just below the level is
    // at most alpha, just above it more, by the chain's removed mass.
    const std::vector<double> points = {1e-3, 0.3, 0.999};
    const int n = 100;
    for (const double alpha : {1e-120, 1e-200, 1e-300}) {
        const EllBand band = bandcore::ell_band(n, alpha, points);
        const std::string label = "alpha " + std::to_string(std::log10(alpha)) + " gamma " + std::to_string(band.gamma);
        const CountBand below = band_at(n, points, band.gamma * (1 - 1e-9));
        EXPECT_EQ(band.lower, below.lower) << label;
        EXPECT_EQ(band.upper, below.upper) << label;
        EXPECT_LE(chain_of_counts(n, points, below).crossed, alpha * (1 + 1e-12)) << label;
        EXPECT_GT(chain_of_counts(n, points, band_at(n, points, band.gamma * (1 + 1e-9))).crossed, alpha) << label;
    }
    // Below the smallest normal double, or below what the engine resolves: a refusal.
    EXPECT_THROW(bandcore::ell_band(10, 1e-320, 10), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(1000, 1e-307, 1000), bandcore::input_error);
}

namespace {
// P(a_i < U_(i) < b_i for i = 1 .. n) for n uniform order statistics by Steck's determinant
// (Steck 1971): n! det Q, Q_ij = (b_i - a_j)_+^(j - i + 1) / (j - i + 1)! for j >= i - 1, else 0;
// in long double by Gaussian elimination with partial pivoting.
long double steck_coverage(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = a.size();
    std::vector<std::vector<long double>> q(n, std::vector<long double>(n, 0.0L));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (j + 1 < i) continue;
            const int power = static_cast<int>(j) - static_cast<int>(i) + 1;
            const long double gap = std::max(0.0L, static_cast<long double>(b[i]) - a[j]);
            q[i][j] = power == 0 ? (gap > 0 ? 1.0L : 0.0L) : std::pow(gap, power) / std::tgamma(power + 1.0L);
        }
    }
    long double det = 1;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            if (std::fabs(q[r][c]) > std::fabs(q[pivot][c])) pivot = r;
        }
        if (q[pivot][c] == 0) return 0;
        if (pivot != c) {
            std::swap(q[pivot], q[c]);
            det = -det;
        }
        det *= q[c][c];
        for (std::size_t r = c + 1; r < n; ++r) {
            const long double factor = q[r][c] / q[c][c];
            for (std::size_t k = c; k < n; ++k) q[r][k] -= factor * q[c][k];
        }
    }
    return det * std::tgamma(static_cast<long double>(n) + 1);
}
}  // namespace

TEST(EllQqBand, CoversByTheOrderStatisticsLawAtBetaQuantilesOfItsLevel) {
    const bandcore::Distribution F = bandcore::Distribution::parse("normal:0,1");
    for (const int n : {1, 2, 5, 12}) {
        for (const double alpha : {0.05, 0.3}) {
            const bandcore::EllQqBand band = bandcore::ell_qq_band(n, alpha, F);
            const std::string label = "n " + std::to_string(n) + " alpha " + std::to_string(alpha);
            ASSERT_EQ(band.lower.size(), static_cast<std::size_t>(n)) << label;
            EXPECT_NEAR(band.gamma, std::exp(-band.critical), 1e-15 * band.gamma) << label;
            // Exact: the coverage is the order statistics' law at the band, and is 1 - alpha.
            const long double covered = steck_coverage(band.lower_probability, band.upper_probability);
            EXPECT_NEAR(band.coverage, static_cast<double>(covered), 1e-13) << label;
            EXPECT_NEAR(band.coverage, 1 - alpha, 1e-11) << label;
            EXPECT_GE(band.coverage, 1 - alpha - 1e-15) << label;
            for (int i = 1; i <= n; ++i) {
                const std::size_t j = static_cast<std::size_t>(i - 1);
                // Each end a Beta(i, n - i + 1) quantile at gamma / 2 (both tails), and the x
                // interval F^-1 of it.
                const double a = i, b = n - i + 1.0;
                EXPECT_NEAR(boost::math::ibeta(a, b, band.lower_probability[j]), band.gamma / 2, 1e-9 * band.gamma)
                    << label << " i " << i;
                EXPECT_NEAR(boost::math::ibetac(a, b, band.upper_probability[j]), band.gamma / 2, 1e-9 * band.gamma)
                    << label << " i " << i;
                EXPECT_NEAR(F.cdf(band.lower[j]), band.lower_probability[j], 1e-15) << label << " i " << i;
                EXPECT_NEAR(F.cdf(band.upper[j]), band.upper_probability[j], 1e-15) << label << " i " << i;
                EXPECT_NEAR(F.cdf(band.theoretical[j]), (i - 0.5) / n, 1e-15) << label << " i " << i;
            }
        }
    }
}

TEST(EllQqBand, HoldsSimulatedSamplesAtTheCoverage) {
    // 10^4 sorted samples of n = 1000 from an exponential F, each inside or not.
    const int n = 1000, runs = 10000;
    const bandcore::Distribution F = bandcore::Distribution::parse("exponential:2");
    const bandcore::EllQqBand band = bandcore::ell_qq_band(n, 0.05, F);
    std::mt19937_64 random(41);
    std::exponential_distribution<double> draw(2);
    int inside = 0;
    std::vector<double> x(n);
    for (int run = 0; run < runs; ++run) {
        for (double& value : x) value = draw(random);
        std::sort(x.begin(), x.end());
        bool ok = true;
        for (std::size_t i = 0; i < x.size() && ok; ++i) ok = x[i] > band.lower[i] && x[i] < band.upper[i];
        inside += ok ? 1 : 0;
    }
    const double frequency = static_cast<double>(inside) / runs;
    EXPECT_NEAR(frequency, band.coverage, 4.5 * std::sqrt(band.coverage * (1 - band.coverage) / runs));
    // The ell test rejects a sample exactly when it leaves the band.
    for (int trial = 0; trial < 20; ++trial) {
        for (double& value : x) value = draw(random) * (trial % 2 == 0 ? 1.0 : 1.15);
        std::sort(x.begin(), x.end());
        bool ok = true;
        for (std::size_t i = 0; i < x.size() && ok; ++i) ok = x[i] > band.lower[i] && x[i] < band.upper[i];
        const bandcore::SupTestResult test = bandcore::sup_test(x, F, bandcore::SupStatistic::equal_local_levels);
        EXPECT_EQ(test.statistic >= band.critical, !ok) << "trial " << trial;
    }
    EXPECT_THROW(bandcore::ell_qq_band(10, 0.05, bandcore::Distribution::parse("poisson:2")), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_qq_band(0, 0.05, F), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_qq_band(10, 1, F), bandcore::input_error);
}

TEST(EllBand, RefusesBadInput) {
    EXPECT_THROW(bandcore::ell_band(0, 0.05, 10), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(10, 0, 10), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(10, 1, 10), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(10, std::nan(""), 10), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(10, 0.05, 0), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(10, 0.05, std::vector<double>{}), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(10, 0.05, std::vector<double>{0.5, 1.5}), bandcore::input_error);
    EXPECT_THROW(bandcore::ell_band(10, 0.05, bandcore::Distribution::parse("uniform:0,1")), bandcore::input_error);
    // Points at 0 and 1 bound nothing: the level is then 1.
    const EllBand trivial = bandcore::ell_band(10, 0.05, std::vector<double>{1, 0});
    EXPECT_EQ(trivial.gamma, 1);
    EXPECT_EQ(trivial.lower, (std::vector<int>{0, 10}));
    EXPECT_EQ(trivial.upper, (std::vector<int>{0, 10}));
}

TEST(SbcTest, IsTheEllTestOfEachParameterWithTheBandOfItsRankEcdfs) {
    // Three parameters of 200 simulations with L = 15: calibrated, too narrow a posterior
    // (ranks piled at the ends) and a biased one (ranks shifted up).
    const int L = 15, S = 200;
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> uniform(0, L);
    std::vector<std::vector<double>> ranks(3);
    for (int s = 0; s < S; ++s) {
        ranks[0].push_back(uniform(random));
        const int r = uniform(random);
        ranks[1].push_back(r < 4 ? 0 : r > 11 ? L : r);
        ranks[2].push_back(std::min(L, uniform(random) + 3));
    }
    const bandcore::Distribution F = bandcore::Distribution::parse("discrete-uniform:0,15");
    for (int workers : {1, 3}) {
        const bandcore::SbcResult result = bandcore::sbc_test(ranks, L, 0.05, workers);
        ASSERT_EQ(result.pvalues.size(), 3U);
        const EllBand band = bandcore::ell_band(S, 0.05, F);
        EXPECT_EQ(result.band.gamma, band.gamma);
        EXPECT_EQ(result.band.lower, band.lower);
        for (std::size_t p = 0; p < 3; ++p) {
            const bandcore::SupTestResult single =
                bandcore::sup_test(ranks[p], F, bandcore::SupStatistic::equal_local_levels);
            EXPECT_EQ(result.pvalues[p], single.pvalue);
            EXPECT_EQ(result.statistics[p], single.statistic);
            ASSERT_EQ(result.counts[p].size(), static_cast<std::size_t>(L + 1));
            for (int k = 0; k <= L; ++k) {
                EXPECT_EQ(result.counts[p][k],
                          std::count_if(ranks[p].begin(), ranks[p].end(), [&](double r) { return r <= k; }));
            }
        }
        EXPECT_GT(result.pvalues[0], 0.01);
        EXPECT_LT(result.pvalues[1], 1e-6);
        EXPECT_LT(result.pvalues[2], 1e-6);
    }
    EXPECT_THROW(bandcore::sbc_test({{0, 1, 2}, {0, 1}}, 2), bandcore::input_error);
    EXPECT_THROW(bandcore::sbc_test({{0, 1, 3}}, 2), bandcore::input_error);
    EXPECT_THROW(bandcore::sbc_test({{0, 0.5, 2}}, 2), bandcore::input_error);
    EXPECT_THROW(bandcore::sbc_test({{0, 1, 2}}, 0), bandcore::input_error);
    EXPECT_THROW(bandcore::sbc_test({}, 2), bandcore::input_error);
}
