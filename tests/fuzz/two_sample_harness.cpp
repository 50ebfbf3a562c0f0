// The two-sample harness: pooled samples with ties and hostile values through bandcore::ks_2samp,
// ks_2samp_counts and the law Ks2SampDistribution, checked against the law's own invariants and
// against counts of the labellings in exact integer arithmetic.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <bandcore/bandcore.hpp>

#include "harnesses.hpp"

namespace bandcore_fuzz {
namespace {
using bandcore::Alternative;
using bandcore::Ks2SampDistribution;
using Int = std::int64_t;

// Values that tie, straddle zero, sit at the ends of the doubles, or are no numbers at all.
double value_of(std::uint8_t byte, bool hostile) {
    static const double plain[] = {0.0,
                                   -0.0,
                                   1.0,
                                   2.0,
                                   3.0,
                                   -1.0,
                                   0.5,
                                   1e-300,
                                   5e-324,
                                   -5e-324,
                                   1e300,
                                   -1e300,
                                   std::numeric_limits<double>::max(),
                                   0.1 + 0.2,
                                   0.3,
                                   std::nextafter(1.0, 2.0)};
    static const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
    if (hostile && byte >= 0xf0) return bad[byte % 3];
    if (byte < 0x80) return static_cast<double>(byte % 8);  // few distinct values: many ties
    return plain[byte % (sizeof plain / sizeof plain[0])];
}

Alternative alternative_of(std::uint8_t byte) {
    static const Alternative sides[] = {Alternative::two_sided, Alternative::greater, Alternative::less};
    return sides[byte % 3];
}

Alternative mirrored(Alternative side) {
    return side == Alternative::greater ? Alternative::less : side == Alternative::less ? Alternative::greater : side;
}

bool close(double a, double b, double relative) {
    return a == b || std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

// The pooled sample in blocks of equal values, with x's count in each block.
struct Blocks {
    std::vector<Int> sizes, x_counts;
    std::vector<double> values;
};

Blocks blocks_of(std::vector<double> x, std::vector<double> y) {
    std::vector<std::pair<double, int>> pooled;
    for (double v : x) pooled.emplace_back(v, 1);
    for (double v : y) pooled.emplace_back(v, 0);
    std::sort(pooled.begin(), pooled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Blocks out;
    for (std::size_t k = 0; k < pooled.size(); ++k) {
        if (k == 0 || pooled[k].first != pooled[k - 1].first) {
            out.sizes.push_back(0);
            out.x_counts.push_back(0);
            out.values.push_back(pooled[k].first);
        }
        ++out.sizes.back();
        out.x_counts.back() += pooled[k].second;
    }
    return out;
}

// m n times the statistic of a labelling given by x's count in each block.
Int numerator(const std::vector<Int>& sizes, const std::vector<Int>& x_counts, Int m, Int n, Alternative side) {
    Int a = 0, total = 0, best = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        a += x_counts[k];
        total += sizes[k];
        const Int difference = a * n - (total - a) * m;
        best = std::max(best, side == Alternative::two_sided ? std::abs(difference)
                              : side == Alternative::greater ? difference
                                                             : -difference);
    }
    return best;
}

// C(total, k) in integers, for the values that count paths (at most C(m + n, m) here).
std::uint64_t exact_choose(Int total, Int k) {
    k = std::min(k, total - k);
    std::uint64_t out = 1;
    for (Int i = 1; i <= k; ++i) out = out * static_cast<std::uint64_t>(total - k + i) / static_cast<std::uint64_t>(i);
    return out;
}

// The number of labellings (of the C(m + n, m)) whose statistic reaches c / (m n): lattice paths
// through (x taken, y taken), in exact integers, the statistic looked at where a block ends.
std::uint64_t labellings_reaching(const std::vector<Int>& sizes, Int m, Int n, Alternative side, Int c) {
    // paths[a]: the paths to the current block end with a values of x that have not reached c.
    std::vector<std::uint64_t> paths(static_cast<std::size_t>(m) + 1, 0), next(paths.size());
    paths[0] = 1;
    Int total = 0;
    for (Int size : sizes) {
        std::fill(next.begin(), next.end(), 0);
        for (Int a = 0; a <= m; ++a) {
            if (paths[static_cast<std::size_t>(a)] == 0) continue;
            // x's share k of the block, in any C(size, k) of its places; y's share fits in n.
            const Int y_room = n - (total - a);
            for (Int k = std::max<Int>(0, size - y_room); k <= std::min(size, m - a); ++k) {
                next[static_cast<std::size_t>(a + k)] += paths[static_cast<std::size_t>(a)] * exact_choose(size, k);
            }
        }
        total += size;
        for (Int a = 0; a <= m; ++a) {
            const Int difference = a * n - (total - a) * m;
            const Int value = side == Alternative::two_sided ? std::abs(difference)
                              : side == Alternative::greater ? difference
                                                             : -difference;
            if (value >= c) next[static_cast<std::size_t>(a)] = 0;
        }
        paths.swap(next);
    }
    return exact_choose(m + n, m) - paths[static_cast<std::size_t>(m)];
}

double binomial(Int total, Int k) {
    double out = 1;
    for (Int i = 1; i <= k; ++i) out = out * static_cast<double>(total - k + i) / static_cast<double>(i);
    return out;
}

// Every labelling of the pooled blocks, by x's count in each, visited with its multiplicity.
// `room` is the size of blocks k, k + 1, ...: a branch that cannot place x's `left` values
// there is not entered, so that every branch ends in a labelling.
template <class Visit>
void each_labelling(const std::vector<Int>& sizes, std::vector<Int>& counts, std::size_t k, Int left, Int room,
                    double ways, const Visit& visit) {
    if (k == sizes.size()) {
        visit(counts, ways);
        return;
    }
    const Int rest = room - sizes[k];
    for (Int c = std::max<Int>(0, left - rest); c <= std::min(left, sizes[k]); ++c) {
        counts[k] = c;
        each_labelling(sizes, counts, k + 1, left - c, rest, ways * binomial(sizes[k], c), visit);
    }
}

void check_law(const Ks2SampDistribution& law, const std::vector<Int>& sizes, double observed_p, Int observed_c) {
    const Int m = law.m(), n = law.n(), top = m * n;
    const double mn = static_cast<double>(m) * static_cast<double>(n);
    // Thresholds: every attained value for a small lattice, else a spread of them.
    std::vector<Int> thresholds;
    for (Int c = 0; c <= top + 1; c += top <= 400 ? 1 : std::max<Int>(1, top / 37)) thresholds.push_back(c);
    thresholds.push_back(observed_c);
    std::sort(thresholds.begin(), thresholds.end());
    double previous = 1;
    for (Int c : thresholds) {
        const double d = static_cast<double>(c) / mn;
        const bandcore::KsProbabilities both = sf_cdf(law, d);
        check_probability(both.sf, "two-sample sf");
        check_probability(both.cdf, "two-sample cdf");
        if (!both.underflow) {
            check(
                std::fabs(both.sf + both.cdf - 1) <= 1e-12,
                "two-sample sf + cdf - 1 = " + std::to_string(both.sf + both.cdf - 1) + " at c = " + std::to_string(c));
        }
        check(both.sf <= previous * (1 + 1e-12), "two-sample sf increases at c = " + std::to_string(c));
        previous = both.sf;
        // Just below an attained value the tail is the same (the statistic's values are c / (m n)).
        if (c > 0) check(close(sf(law, std::nextafter(d, 0.0)), both.sf, 1e-13), "sf differs just below c / (m n)");
        if (top <= 200) {
            const double exact =
                static_cast<double>(labellings_reaching(sizes, m, n, law.alternative(), c)) / binomial(m + n, m);
            check(close(both.sf, exact, 1e-12), "two-sample sf " + std::to_string(both.sf) +
                                                    " differs from the count of labellings " + std::to_string(exact) +
                                                    " at c = " + std::to_string(c));
        }
        if (c == observed_c) check(close(both.sf, observed_p, 1e-13), "the test's p-value is not the law's sf");
    }
    check(std::isnan(sf(law, std::numeric_limits<double>::quiet_NaN())), "sf(NaN) is not NaN");
    check(sf(law, -std::numeric_limits<double>::infinity()) == 1, "sf(-inf) != 1");
    check(sf(law, std::numeric_limits<double>::infinity()) == 0, "sf(+inf) != 0");
}

// The critical value: rare enough, attained, and no smaller attained value is rare enough.
void check_isf(const Ks2SampDistribution& law, double q) {
    const Int top = law.m() * law.n();
    const double mn = static_cast<double>(law.m()) * static_cast<double>(law.n());
    const auto tail = [&](Int c) { return sf(law, static_cast<double>(c) / mn); };
    const double v = isf(law, q);
    if (std::isinf(v)) {
        Int largest = top;
        while (largest > 0 && tail(largest) == 0) --largest;
        check(tail(largest) > q, "isf is +inf though the largest value is rare enough");
        return;
    }
    const Int c = static_cast<Int>(std::llround(v * mn));
    check(close(static_cast<double>(c) / mn, v, 1e-15), "isf is no value c / (m n)");
    const double level = tail(c);
    check(level <= q * (1 + 1e-12), "isf is not rare enough");
    check(tail(c + 1) < level * (1 - 1e-11), "isf is not a value the statistic takes");
    Int below = c - 1;
    while (below >= 1 && tail(below) >= level * (1 - 1e-11) && tail(below) <= level * (1 + 1e-11)) --below;
    if (below >= 1) check(tail(below) > q * (1 - 1e-12), "a value below isf is rare enough too");
}
}  // namespace

void two_sample(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    const Alternative side = alternative_of(data[0]);
    const bool hostile = (data[0] & 0xc0) == 0xc0;
    // Sizes 1 .. 64 (most inputs), the values from the rest of the bytes, cycled.
    const Int m = 1 + data[1] % 64, n = 1 + data[2] % 64;
    const std::uint8_t* values = data + 4;
    const std::size_t count = size - 4;
    if (count == 0) return;
    std::vector<double> x, y;
    bool finite = true;
    for (Int i = 0; i < m + n; ++i) {
        const double v = value_of(
            static_cast<std::uint8_t>(values[static_cast<std::size_t>(i) % count] + data[3] * (i / count)), hostile);
        finite = finite && std::isfinite(v);
        (i < m ? x : y).push_back(v);
    }
    bandcore::Ks2SampResult result;
    try {
        result = bandcore::ks_2samp(x, y, side);
    } catch (const std::invalid_argument& e) {
        check(!finite, std::string("finite samples refused: ") + e.what());
        return;
    }
    check(finite, "a sample with NaN or infinity was accepted");
    check_probability(result.pvalue, "two-sample p-value");
    check_probability(result.cdf, "two-sample cdf");
    check(result.m == m && result.n == n, "two-sample sizes");

    const Blocks blocks = blocks_of(x, y);
    const Int c = numerator(blocks.sizes, blocks.x_counts, m, n, side);
    const double mn = static_cast<double>(m) * static_cast<double>(n);
    check(result.statistic == static_cast<double>(c) / mn, "two-sample statistic is not its direct value");
    check(result.ties == (blocks.sizes.size() < static_cast<std::size_t>(m + n)), "two-sample ties flag");

    // The mirrored call: greater(x, y) is less(y, x).
    const bandcore::Ks2SampResult swapped = bandcore::ks_2samp(y, x, mirrored(side));
    check(swapped.statistic == result.statistic, "greater(x, y) and less(y, x) differ in the statistic");
    check(close(swapped.pvalue, result.pvalue, 1e-12), "greater(x, y) and less(y, x) differ in the p-value");

    // The counted form of the same data.
    std::vector<Int> y_counts(blocks.sizes.size());
    for (std::size_t k = 0; k < y_counts.size(); ++k) y_counts[k] = blocks.sizes[k] - blocks.x_counts[k];
    const bandcore::Ks2SampResult counted = bandcore::ks_2samp_counts(blocks.values, blocks.x_counts, y_counts, side);
    check(counted.statistic == result.statistic && counted.pvalue == result.pvalue,
          "ks_2samp_counts differs from ks_2samp");

    // The p-value as a frequency over every labelling of the pooled sample, where they are few.
    if (binomial(m + n, m) <= 3000) {
        std::vector<Int> labels(blocks.sizes.size());
        double reaching = 0;
        each_labelling(blocks.sizes, labels, 0, m, m + n, 1.0, [&](const std::vector<Int>& counts, double ways) {
            if (numerator(blocks.sizes, counts, m, n, side) >= c) reaching += ways;
        });
        const double frequency = reaching / binomial(m + n, m);
        check(close(result.pvalue, frequency, 1e-12), "two-sample p-value " + std::to_string(result.pvalue) +
                                                          " differs from the frequency over labellings " +
                                                          std::to_string(frequency));
    }

    const std::vector<Int>& sizes = blocks.sizes;
    const Ks2SampDistribution law(m, n, sizes, side);
    check_law(law, sizes, result.pvalue, c);
    // The two-sided tail lies between each side's and their sum; each side mirrors the other.
    const Ks2SampDistribution both(m, n, sizes, Alternative::two_sided);
    const Ks2SampDistribution greater(m, n, sizes, Alternative::greater), less(m, n, sizes, Alternative::less);
    const Ks2SampDistribution mirror(n, m, sizes, Alternative::less);
    for (Int k = 1; k <= 5; ++k) {
        const double d = static_cast<double>(k * (m * n) / 5) / mn;
        const double two = sf(both, d), plus = sf(greater, d), minus = sf(less, d);
        check(two >= plus * (1 - 1e-12) && two >= minus * (1 - 1e-12), "two-sided tail below one side's");
        check(two <= (plus + minus) * (1 + 1e-12), "two-sided tail above the sum of the sides'");
        check(close(plus, sf(mirror, d), 1e-12), "greater(m, n) differs from less(n, m)");
    }
    const double q = std::ldexp(1.0 + data[3] % 16, -1 - data[3] / 16);  // 2^-16 .. 1
    if (q < 1 && m * n <= 400) check_isf(law, q);

    // Hostile blocks for the law: accepted exactly when they are sizes >= 1 summing to m + n.
    std::vector<Int> hostile_blocks;
    Int sum = 0;
    bool valid = true;
    for (std::size_t k = 0; k < std::min<std::size_t>(count, 6); ++k) {
        const Int b = static_cast<Int>(values[k] % 40) - 2;
        hostile_blocks.push_back(b);
        valid = valid && b >= 1;
        sum += b;
    }
    valid = valid && sum == m + n;
    try {
        const Ks2SampDistribution odd(m, n, hostile_blocks, side);
        check(valid, "invalid blocks of ties accepted");
        check_probability(sf(odd, 0.5), "sf with fuzzed blocks");
    } catch (const std::invalid_argument&) {
        check(!valid, "valid blocks of ties refused");
    }
}

}  // namespace bandcore_fuzz
