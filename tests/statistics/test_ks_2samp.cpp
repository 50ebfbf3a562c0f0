// The exact two-sample test against the definition: every labelling of a small pooled sample
// enumerated, its statistic computed from the two empirical distribution functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/ks_2samp.hpp>

#include "statistics/law_quantile.hpp"

using bandcore::Alternative;

namespace {
// sup (F_m - G_n), sup (G_n - F_m) or sup |F_m - G_n| over the pooled values, for the samples.
double definition(const std::vector<double>& x, const std::vector<double>& y, Alternative alternative) {
    std::vector<double> pooled = x;
    pooled.insert(pooled.end(), y.begin(), y.end());
    double best = 0;
    for (double t : pooled) {
        const double F = static_cast<double>(std::count_if(x.begin(), x.end(), [t](double v) { return v <= t; })) /
                         static_cast<double>(x.size());
        const double G = static_cast<double>(std::count_if(y.begin(), y.end(), [t](double v) { return v <= t; })) /
                         static_cast<double>(y.size());
        const double d = alternative == Alternative::greater ? F - G
                         : alternative == Alternative::less  ? G - F
                                                             : std::fabs(F - G);
        best = std::max(best, d);
    }
    return best;
}

// P(D >= observed) by enumerating the C(m + n, m) labellings of the pooled values.
double enumerated_pvalue(const std::vector<double>& pooled, int m, double observed, Alternative alternative) {
    const int N = static_cast<int>(pooled.size());
    std::vector<int> chosen(static_cast<std::size_t>(N), 0);
    std::fill(chosen.begin(), chosen.begin() + m, 1);
    std::sort(chosen.begin(), chosen.end());
    long reached = 0, total = 0;
    do {
        std::vector<double> x, y;
        for (int i = 0; i < N; ++i)
            (chosen[static_cast<std::size_t>(i)] ? x : y).push_back(pooled[static_cast<std::size_t>(i)]);
        reached += definition(x, y, alternative) >= observed - 1e-12;
        ++total;
    } while (std::next_permutation(chosen.begin(), chosen.end()));
    return static_cast<double>(reached) / static_cast<double>(total);
}
}  // namespace

TEST(Ks2Samp, AgainstEveryLabelling) {
    struct Case {
        std::vector<double> x, y;
    };
    const Case cases[] = {
        {{0.1, 0.4, 0.5, 0.9, 1.3}, {0.2, 0.3, 0.6, 0.7, 1.1, 1.2}},            // no ties
        {{1, 1, 2, 3, 3, 3}, {2, 2, 3, 4, 4}},                                  // ties within and across
        {{0, 0, 0, 1}, {0, 1, 1, 1, 1, 2, 2, 2}},                               // unequal sizes
        {{5, 5, 5, 5, 5, 6}, {5, 6, 6, 6, 6, 7, 7, 7, 7, 7}},                   // large blocks
        {{2.5, 3.5, 1.5}, {0.5, 4.5, 2.0, 3.0, 2.7, 1.1, 0.2, 4.1, 3.3, 0.9}},  // m = 3, n = 10
    };
    for (const Case& c : cases) {
        std::vector<double> pooled = c.x;
        pooled.insert(pooled.end(), c.y.begin(), c.y.end());
        std::sort(pooled.begin(), pooled.end());
        for (Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
            const bandcore::Ks2SampResult r = bandcore::ks_2samp(c.x, c.y, alternative);
            const double observed = definition(c.x, c.y, alternative);
            EXPECT_NEAR(r.statistic, observed, 1e-15);
            const double truth = enumerated_pvalue(pooled, static_cast<int>(c.x.size()), observed, alternative);
            EXPECT_NEAR(r.pvalue / truth, 1, 1e-13) << bandcore::to_string(alternative) << " m " << c.x.size();
            EXPECT_NEAR(r.pvalue + r.cdf, 1, 1e-14);
        }
    }
}

// The law as a type gives the same tail, and its critical value is the smallest value the
// statistic takes with a tail at most the level, found in the enumerated law.
TEST(Ks2Samp, LawAndCriticalValue) {
    const std::vector<double> x = {1, 1, 2, 3, 3, 3}, y = {2, 2, 3, 4, 4};
    std::vector<double> pooled = x;
    pooled.insert(pooled.end(), y.begin(), y.end());
    std::sort(pooled.begin(), pooled.end());
    // Pooled blocks: 1 1 | 2 2 2 | 3 3 3 3 | 4 4.
    const bandcore::Ks2SampDistribution law(6, 5, {2, 3, 4, 2});
    const bandcore::Ks2SampResult r = bandcore::ks_2samp(x, y);
    EXPECT_EQ(sf(law, r.statistic), r.pvalue);
    // The values D takes, with their tails, from the labellings: D = c / 30.
    std::vector<double> values;
    for (int c = 0; c <= 30; ++c) {
        const double v = c / 30.0;
        if (enumerated_pvalue(pooled, 6, v, Alternative::two_sided) >
            enumerated_pvalue(pooled, 6, (c + 0.5) / 30.0, Alternative::two_sided)) {
            values.push_back(v);
        }
    }
    for (double q : {0.05, 0.2, 0.5}) {
        double attained = std::numeric_limits<double>::infinity();
        for (double v : values) {
            if (enumerated_pvalue(pooled, 6, v, Alternative::two_sided) <= q) {
                attained = v;
                break;
            }
        }
        EXPECT_NEAR(isf(law, q), attained, 1e-15) << q;
    }
    EXPECT_THROW(bandcore::Ks2SampDistribution(6, 5, {2, 3, 4}), bandcore::input_error);
    EXPECT_THROW(bandcore::ks_2samp({}, {1.0}), bandcore::input_error);
    EXPECT_THROW(bandcore::ks_2samp({1.0, std::nan("")}, {1.0}), bandcore::input_error);
}

// Counted data give the test of the samples they count.
TEST(Ks2Samp, CountsAreTheSamples) {
    const bandcore::Ks2SampResult counted = bandcore::ks_2samp_counts({0, 1, 2, 3}, {3, 5, 1, 0}, {1, 2, 4, 3});
    const bandcore::Ks2SampResult listed =
        bandcore::ks_2samp({0, 0, 0, 1, 1, 1, 1, 1, 2}, {0, 1, 1, 2, 2, 2, 2, 3, 3, 3});
    EXPECT_EQ(counted.statistic, listed.statistic);
    EXPECT_EQ(counted.pvalue, listed.pvalue);
    EXPECT_TRUE(counted.ties);
}

// A small p keeps its relative precision: the crossing side is its own sum. For samples that
// do not overlap at all, P(D = 1) = 2 / C(m + n, m) exactly.
TEST(Ks2Samp, SeparatedSamplesHaveTheExactTinyTail) {
    std::vector<double> x, y;
    for (int i = 0; i < 200; ++i) x.push_back(i);
    for (int i = 0; i < 150; ++i) y.push_back(1000 + i);
    const bandcore::Ks2SampResult r = bandcore::ks_2samp(x, y);
    EXPECT_EQ(r.statistic, 1.0);
    long double ways = 1;  // C(350, 150) = prod_{k=1}^{150} (200 + k) / k
    for (int k = 1; k <= 150; ++k) ways *= static_cast<long double>(200 + k) / k;
    const double truth = static_cast<double>(2 / ways);
    EXPECT_NEAR(r.pvalue / truth, 1, 1e-13);
    const bandcore::Ks2SampResult one = bandcore::ks_2samp(x, y, Alternative::greater);  // F_m above G_n
    EXPECT_NEAR(one.pvalue / (truth / 2), 1, 1e-13);
}

// Beyond the smallest normal double the p-value is 0 with the underflow flag: separated
// samples of 560 each have P(D = 1) = 2 / C(1120, 560), about 1e-336.
TEST(Ks2Samp, ATailBeyondTheDoublesIsFlagged) {
    for (int size : {520, 560, 1000}) {
        std::vector<double> x, y;
        for (int i = 0; i < size; ++i) {
            x.push_back(i);
            y.push_back(10000 + i);
        }
        const bandcore::Ks2SampResult r = bandcore::ks_2samp(x, y);
        EXPECT_LT(r.pvalue, std::numeric_limits<double>::min()) << size;
        EXPECT_TRUE(r.underflow) << size;
    }
    // Far above it no flag.
    EXPECT_FALSE(bandcore::ks_2samp({0, 1, 2}, {3, 4, 5}).underflow);
}

// The other side keeps its digits too: with m = n, D < 2 / n holds exactly when the labelling
// alternates in pairs (xy or yx), 2^n of the C(2n, n) ways.
TEST(Ks2Samp, TinyLowerTailHasTheExactValue) {
    for (std::int64_t n : {50, 200, 400}) {
        const bandcore::Ks2SampDistribution law(n, n);
        long double ways = 1;  // C(2n, n) / 2^n = prod (n + k) / (2 k)
        for (std::int64_t k = 1; k <= n; ++k) ways *= static_cast<long double>(n + k) / static_cast<long double>(2 * k);
        const double truth = static_cast<double>(1 / ways);
        const bandcore::KsProbabilities p = sf_cdf(law, 2.0 / static_cast<double>(n));
        EXPECT_NEAR(p.cdf / truth, 1, 1e-13) << n << ": " << truth;
    }
}

// The critical value's search on whole numbers: a tail costs about its c, so the search must
// stay near the critical value (the plain bisection from m n / 2 took 52 s at m = n = 10^5).
// A law on random values with random weights: the answer against a scan of every value, and
// no tail asked beyond twice the answer or the starting guess.
TEST(Ks2Samp, CriticalValueSearchStaysNearTheAnswer) {
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        const std::int64_t top = std::int64_t{1} << (10 + trial % 30);
        std::vector<std::int64_t> values;  // ascending, the values T takes, with their tails
        std::vector<double> tails;
        std::uniform_int_distribution<std::int64_t> gap(1, std::max<std::int64_t>(1, top / 300));
        for (std::int64_t v = gap(random); v <= top; v += gap(random)) values.push_back(v);
        double weight = 1, total = 0;
        std::vector<double> weights;
        for (std::size_t i = 0; i < values.size(); ++i) {
            weights.push_back(weight);
            total += weight;
            weight *= 0.9 + 0.08 * std::uniform_real_distribution<double>(0, 1)(random);
        }
        double above = total;
        for (double w : weights) {
            tails.push_back(above / total);
            above -= w;
        }
        const auto index_at_or_after = [&](std::int64_t c) {
            return static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), c) - values.begin());
        };
        std::int64_t largest_asked = 0;
        bandcore::detail::WholeNumberLaw law;
        law.top = top;
        law.upper_tail = [&](std::int64_t c) {
            largest_asked = std::max(largest_asked, c);
            const std::size_t i = index_at_or_after(c);
            return c <= 0 ? 1.0 : i < values.size() ? tails[i] : 0.0;
        };
        law.next_value = [&](std::int64_t c) {
            const std::size_t i = index_at_or_after(c);
            return i < values.size() ? values[i] : top + 1;
        };
        law.previous_value = [&](std::int64_t c) {
            const std::size_t i = index_at_or_after(c + 1);
            return i == 0 ? std::int64_t{0} : values[i - 1];
        };
        const double q = std::pow(10.0, -std::uniform_real_distribution<double>(0.3, 8)(random));
        std::int64_t truth = -1;
        for (std::size_t i = 0; i < values.size() && truth < 0; ++i) {
            if (tails[i] <= q) truth = values[i];
        }
        const double spread = std::uniform_real_distribution<double>(-1, 1)(random);
        law.guess = truth > 0 ? static_cast<std::int64_t>(static_cast<double>(truth) * std::pow(3.0, spread)) : top / 2;
        EXPECT_EQ(bandcore::detail::whole_number_critical_value(law, q), truth) << trial;
        if (truth > 0) {
            EXPECT_LE(largest_asked, std::max(law.guess, 2 * truth + 2)) << trial;
        }
    }
}
