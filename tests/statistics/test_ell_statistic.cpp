// The ell statistic's local value and band against binomial tails summed term by term in long
// double (each tail and its complement summed on their own, so that both keep their digits):
// both sides, tails down to 1e-430 (below the doubles), F near 0 and near 1, one- and two-sided.

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ell_2samp.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

#include "statistics/ell_statistic.hpp"
#include "statistics/sup_levels.hpp"

namespace {
using bandcore::Alternative;
using bandcore::SupBandStatistic;
using bandcore::SupStatistic;

// P(B >= k) (upper) or P(B <= k), and its complement, B ~ Binomial(n, u), by summing terms.
struct Tails {
    long double tail, complement;
};
// F as u with its complement w = 1 - u (each to its own relative precision).
Tails summed_tails(int n, int k, long double u, long double w, bool upper) {
    long double inside = 0, outside = 0;
    for (int j = 0; j <= n; ++j) {
        const long double term = std::exp(std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) - std::lgamma(n - j + 1.0L) +
                                          j * std::log(u) + (n - j) * std::log(w));
        ((upper ? j >= k : j <= k) ? inside : outside) += term;
    }
    return {inside, outside};
}
Tails summed_tails(int n, int k, long double u, bool upper) { return summed_tails(n, k, u, 1 - u, upper); }

// log P(B >= k) (upper) or log P(B <= k) from the terms' logarithms (a tail below long
// double's range keeps its logarithm).
long double log_tail(int n, int k, long double u, bool upper) {
    std::vector<long double> logs;
    for (int j = 0; j <= n; ++j) {
        if (upper ? j < k : j > k) continue;
        logs.push_back(std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) - std::lgamma(n - j + 1.0L) + j * std::log(u) +
                       (n - j) * std::log1p(-u));
    }
    long double top = -INFINITY, sum = 0;
    for (long double l : logs) top = std::max(top, l);
    for (long double l : logs) sum += std::exp(l - top);
    return top + std::log(sum);
}

// -log of the tail, from its complement where the tail is near 1; less log 2 two-sided.
long double psi_truth(int n, int k, long double u, bool upper, bool two_sided) {
    const Tails t = summed_tails(n, k, u, upper);
    const long double minus_log = t.tail > 0.5L ? -std::log1p(-t.complement) : -log_tail(n, k, u, upper);
    return two_sided ? minus_log - std::log(2.0L) : minus_log;
}
}  // namespace

TEST(EllStatistic, LocalValueKeepsItsRelativePrecisionInBothTailsAndNearZeroAndOne) {
    struct Case {
        int n, k;
        double u;
    };
    const std::vector<Case> cases = {
        {20, 10, 0.5},       {20, 1, 1e-12},    {20, 19, 1 - 1e-12}, {200, 3, 0.2},   {200, 190, 0.4},
        {1000, 500, 0.5},    {1000, 900, 0.3},  {1000, 2, 0.9},      {50, 49, 0.999}, {50, 1, 1e-3},
        {1000, 1, 1 - 1e-9}, {1000, 999, 1e-9}, {5, 5, 0.5},         {5, 0, 0.5},
    };
    for (const Case& c : cases) {
        for (const Alternative alternative : {Alternative::greater, Alternative::less, Alternative::two_sided}) {
            const SupBandStatistic statistic(SupStatistic::equal_local_levels, alternative);
            for (const bool upper : {true, false}) {
                if ((alternative == Alternative::greater && !upper) || (alternative == Alternative::less && upper))
                    continue;
                const double value = statistic.local_value(c.n, static_cast<double>(c.k) / c.n, c.u, upper);
                const long double truth = psi_truth(c.n, c.k, c.u, upper, alternative == Alternative::two_sided);
                const std::string label = "n " + std::to_string(c.n) + " k " + std::to_string(c.k) + " u " +
                                          std::to_string(c.u) + (upper ? " upper " : " lower ") +
                                          bandcore::to_string(alternative);
                if (std::isinf(truth)) {
                    EXPECT_TRUE(std::isinf(value)) << label;
                } else {
                    EXPECT_NEAR(value, static_cast<double>(truth),
                                2e-14 * std::fabs(static_cast<double>(truth)) + 1e-300)
                        << label;
                }
            }
        }
    }
}

TEST(EllStatistic, BandEndsAreWhereTheTailCrossesItsLevel) {
    // For a continuous F the band's end of count k is the largest u (upper side) with
    // P(B >= k) <= e^-c, or the smallest (lower side) with P(B <= k) <= e^-c: the summed tail
    // is at most the level there and at least it one double further (to rounding). Each end is
    // the step's double with its low part: below 1/2 a double u, above it 1 - s for a double s
    // (the complement keeps the digits near 1), one double further in that coordinate.
    const bandcore::Distribution uniform = bandcore::Distribution::parse("uniform:0,1");
    for (const int n : {20, 300}) {
        for (const double c : {0.5, 30.0, 400.0, 1000.0}) {
            for (const Alternative alternative : {Alternative::greater, Alternative::less}) {
                const SupBandStatistic statistic(SupStatistic::equal_local_levels, alternative);
                const bandcore::BoundarySteps band = statistic.band(n, c, uniform);
                const long double level = std::exp(-static_cast<long double>(c));
                for (int i = 0; i < n; i += std::max(1, n / 25)) {
                    const bool upper = alternative == Alternative::greater;
                    // h[i]: count i + 1 crosses up to it; g[i]: count i crosses from it on.
                    const double end = upper ? band.h_steps[i] : band.g_steps[i];
                    const double low =
                        upper ? (band.h_low.empty() ? 0 : band.h_low[i]) : (band.g_low.empty() ? 0 : band.g_low[i]);
                    const int k = upper ? i + 1 : i;
                    const std::string label = "n " + std::to_string(n) + " c " + std::to_string(c) + " count " +
                                              std::to_string(k) + (upper ? " upper" : " lower");
                    if (end <= 0 || end >= 1) continue;  // no u qualifies within (0, 1)
                    long double u = static_cast<long double>(end) + low, w = 1 - u;
                    long double u_beyond = std::nextafter(end, upper ? 2.0 : -1.0), w_beyond = 1 - u_beyond;
                    if (end > 0.5) {
                        const double s = static_cast<double>((1 - static_cast<long double>(end)) - low);
                        ASSERT_EQ((1 - static_cast<long double>(end)) - low, static_cast<long double>(s)) << label;
                        w = s;
                        u = 1 - w;
                        w_beyond = std::nextafter(s, upper ? 0.0 : 1.0);
                        u_beyond = 1 - w_beyond;
                    }
                    EXPECT_LE(summed_tails(n, k, u, w, upper).tail, level * (1 + 1e-13L)) << label;
                    EXPECT_GE(summed_tails(n, k, u_beyond, w_beyond, upper).tail, level * (1 - 1e-13L)) << label;
                }
            }
        }
    }
}

namespace {
// log C(a, b) in long double.
long double log_choose(int a, int b) {
    return std::lgamma(a + 1.0L) - std::lgamma(b + 1.0L) - std::lgamma(a - b + 1.0L);
}

// The two-sample statistic by its definition: at each pooled block end the hypergeometric tails
// of the count of x, summed term by term.
long double two_sample_definition(const std::vector<double>& pooled, const std::vector<bool>& is_x, int m,
                                  Alternative alternative) {
    const int M = static_cast<int>(pooled.size()), n = M - m;
    long double best = -INFINITY;
    int a = 0;
    for (int N = 1; N <= M; ++N) {
        a += is_x[N - 1] ? 1 : 0;
        if (N < M && pooled[N] == pooled[N - 1]) continue;  // not a block end
        // Below a, at a and above a, each summed on its own: a tail near 1 from its complement.
        long double below = 0, at = 0, above = 0;
        for (int j = std::max(0, N - n); j <= std::min(N, m); ++j) {
            const long double p = std::exp(log_choose(m, j) + log_choose(n, N - j) - log_choose(M, N));
            (j < a ? below : j > a ? above : at) += p;
        }
        const auto minus_log = [](long double tail, long double complement) {
            return tail > 0.5L ? -std::log1p(-complement) : -std::log(tail);
        };
        const long double shift = alternative == Alternative::two_sided ? std::log(2.0L) : 0;
        if (alternative != Alternative::less) best = std::max(best, minus_log(at + above, below) - shift);
        if (alternative != Alternative::greater) best = std::max(best, minus_log(below + at, above) - shift);
    }
    return best;
}
}  // namespace

TEST(EllStatistic, TwoSamplePValuesAreTheShareOfLabellings) {
    // Pooled values with ties and without, every labelling of m = 4 x among the 9 (126, equally
    // likely).
    const int m = 4, M = 9;
    for (const std::vector<double>& pooled :
         {std::vector<double>{1, 2, 2, 3, 4, 4, 4, 5, 6}, std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
        for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
            std::vector<long double> values;
            std::vector<std::vector<bool>> labellings;
            for (int mask = 0; mask < (1 << M); ++mask) {
                if (__builtin_popcount(static_cast<unsigned>(mask)) != m) continue;
                std::vector<bool> is_x(M);
                for (int k = 0; k < M; ++k) is_x[k] = ((mask >> k) & 1) != 0;
                labellings.push_back(is_x);
                values.push_back(two_sample_definition(pooled, is_x, m, alternative));
            }
            for (std::size_t s = 0; s < labellings.size(); s += 7) {
                std::vector<double> x, y;
                for (int k = 0; k < M; ++k) (labellings[s][k] ? x : y).push_back(pooled[k]);
                const bandcore::Ks2SampResult result = bandcore::ell_2samp(x, y, alternative);
                const long double value = values[s];
                EXPECT_NEAR(result.statistic, static_cast<double>(value),
                            1e-13 * std::fabs(static_cast<double>(value)) + 1e-15);
                long double share = 0;
                for (long double v : values) share += v >= value - 1e-12L * std::fabs(value) - 1e-15L ? 1 : 0;
                share /= static_cast<long double>(values.size());
                EXPECT_NEAR(result.pvalue, static_cast<double>(share), 1e-13)
                    << bandcore::to_string(alternative) << " labelling " << s;
                EXPECT_NEAR(result.pvalue + result.cdf, 1, 1e-13);
            }
        }
    }
}

TEST(EllStatistic, TwoSampleStatisticFarInTheTailsIsItsDefinition) {
    // Samples of 150 and 250 apart by a shift: counts far beyond the bulk of the hypergeometric
    // law at many pooled values, on both sides.
    for (const double shift : {0.0, 0.3, 2.0, -1.5}) {
        std::vector<double> x, y, pooled;
        for (int i = 0; i < 150; ++i) x.push_back(std::sin(i * 1.7) + shift);
        for (int i = 0; i < 250; ++i) y.push_back(std::sin(i * 2.3 + 0.1));
        std::vector<std::pair<double, bool>> labelled;
        for (double v : x) labelled.push_back({v, true});
        for (double v : y) labelled.push_back({v, false});
        std::sort(labelled.begin(), labelled.end());
        std::vector<bool> is_x;
        for (const auto& [v, label] : labelled) {
            pooled.push_back(v);
            is_x.push_back(label);
        }
        for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
            const long double truth = two_sample_definition(pooled, is_x, 150, alternative);
            const bandcore::Ks2SampResult result = bandcore::ell_2samp(x, y, alternative);
            EXPECT_NEAR(result.statistic, static_cast<double>(truth), 1e-12 * std::fabs(static_cast<double>(truth)))
                << "shift " << shift << " " << bandcore::to_string(alternative);
            EXPECT_GE(result.pvalue, 0);
        }
    }
}

namespace {
using Fifty = boost::multiprecision::cpp_bin_float_50;

// -log P(B <= k) (lower) or -log P(B >= k), B ~ Binomial(n, 1 - w), summed in 50 digits: the
// tail and its complement each summed, and a tail near 1 as -log(1 - complement) by its series
// (the complement is as small as 1e-525 here).
Fifty minus_log_tail_near_one(int n, int k, const Fifty& w, bool upper) {
    const Fifty u = 1 - w;
    Fifty tail = 0, complement = 0;
    for (int j = 0; j <= n; ++j) {
        Fifty choose = 1;
        for (int i = 1; i <= j; ++i) choose = choose * (n - j + i) / i;
        ((upper ? j >= k : j <= k) ? tail : complement) += choose * pow(u, j) * pow(w, n - j);
    }
    if (complement > Fifty(1e-6)) return -log(tail);
    return complement + complement * complement / 2 + pow(complement, 3) / 3 + pow(complement, 4) / 4;
}
}  // namespace

TEST(EllStatistic, KeepsTheDigitsOfOneMinusFNearFEqualOne) {
    // F = 1 - w with w from 1e-10 to 1e-40, below the spacing of the doubles near 1: the lower
    // tail P(B <= k) is of the order of w^(n - k) (down to 1e-1580, and 1e-319 among the
    // subnormal doubles) and the upper tail 1 - O(w^k), both against the binomial sum in 50
    // digits (Boost.Multiprecision). A u given as a double would make w 0 or a multiple of
    // 1.1e-16.
    for (const double w : {1e-10, 3e-17, 1e-25, 1e-40}) {
        const bandcore::detail::SupLevel level{1 - static_cast<long double>(w), w};
        for (const int n : {3, 40}) {
            for (const int k : {0, n / 2, n - 1}) {
                for (const bool upper : {true, false}) {
                    if (upper && k == 0) continue;  // the tail is 1
                    const double value = bandcore::detail::ell_local_value(n, k, level, upper, false);
                    const Fifty truth = minus_log_tail_near_one(n, k, Fifty(w), upper);
                    const std::string label = "w " + std::to_string(w) + " n " + std::to_string(n) + " k " +
                                              std::to_string(k) + (upper ? " upper" : " lower");
                    EXPECT_NEAR(value, static_cast<double>(truth),
                                1e-13 * std::fabs(static_cast<double>(truth)) + 1e-300)
                        << label;
                }
            }
        }
    }
}

TEST(EllStatistic, BandEndNearOneKeepsItsComplement) {
    // Count n - 1 on the lower side of a continuous F: P(B <= n - 1) = 1 - u^n reaches e^-c at
    // 1 - s with s = 1 - (1 - e^-c)^(1 / n), as small as 1e-21 here: the step's complement
    // (1 - the double) - the low part is that s (in 50 digits) to the search's double in s.
    const bandcore::Distribution F = bandcore::Distribution::parse("exponential:1");
    for (const int n : {5, 10, 50}) {
        for (const double c : {10.0, 30.0, 45.0}) {
            const SupBandStatistic statistic(SupStatistic::equal_local_levels, Alternative::less);
            const bandcore::BoundarySteps band = statistic.band(n, c, F);
            const std::size_t i = static_cast<std::size_t>(n - 1);
            ASSERT_FALSE(band.g_low.empty());
            const long double s = (1 - static_cast<long double>(band.g_steps[i])) - band.g_low[i];
            const Fifty truth = 1 - pow(1 - exp(Fifty(-c)), Fifty(1) / n);
            EXPECT_NEAR(static_cast<double>(s), static_cast<double>(truth), 1e-13 * static_cast<double>(truth))
                << "n " << n << " c " << c;
        }
    }
}
