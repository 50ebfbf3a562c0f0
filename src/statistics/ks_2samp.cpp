// The exact two-sample KS test with ties: the statistic from the pooled sample, its band on
// the lattice of the pooled labelling, the law from the two-sample engine.

#include <bandcore/ks_2samp.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/fit_diagnostics.hpp>

#include "runtime/cancel_poll.hpp"
#include "statistics/ks_2samp_equal_sizes.hpp"
#include "statistics/law_quantile.hpp"
#include "statistics/two_sample_pool.hpp"
#include "two_sample/lattice_band.hpp"
#include "two_sample/windowed_lattice.hpp"
#include "two_sided/engine_memory.hpp"

namespace bandcore {
namespace {
using Int = std::int64_t;

// A d within this many units of 1 / (m n) below a value of the statistic counts as reaching
// it: D = c / (m n) rounded to a double is c / (m n) to 2^-53 relative, far less than this
// for every m n the functions take, and the values are at least 1 / (m n) apart.
constexpr long double reach_tolerance = 1e-3L;

Int floor_div(Int a, Int b) { return a / b - ((a % b != 0) && (a < 0)); }
Int ceil_div(Int a, Int b) { return a / b + ((a % b != 0) && (a > 0)); }

// Whether the windowed chain at the block ends serves these sizes and blocks (blocks: the
// number of block ends, 0 without ties): above max_ks_2samp_size, few blocks.
bool windowed_sizes(Int m, Int n, std::size_t blocks) {
    return m + n > max_ks_2samp_size && blocks > 0 && blocks <= max_ks_2samp_windowed_blocks;
}

void check_sizes(Int m, Int n, std::size_t blocks) {
    if (m < 1 || n < 1) throw input_error("the two-sample test needs at least one value in each sample");
    if (m + n > max_ks_2samp_windowed_size || (m + n > max_ks_2samp_size && !windowed_sizes(m, n, blocks))) {
        throw input_error("the two samples hold " + std::to_string(m + n) + " values, more than " +
                          std::to_string(max_ks_2samp_size) + " (up to " + std::to_string(max_ks_2samp_windowed_size) +
                          " in at most " + std::to_string(max_ks_2samp_windowed_blocks) + " blocks of ties)");
    }
}

// The smallest whole c with c / (m n) counting as reaching d.
Int threshold_of(double d, Int m, Int n) {
    if (std::isnan(d)) throw input_error("the statistic value d is not a number");
    if (!(d > 0)) return 0;
    const long double x = static_cast<long double>(d) * static_cast<long double>(m) * static_cast<long double>(n);
    const long double top = static_cast<long double>(m) * static_cast<long double>(n) + 1;
    return static_cast<Int>(std::ceil(std::min(x, top) - reach_tolerance));
}

// "m = 1, n = 99999999": the two-sample problem in a refusal of memory.
std::string two_sample_problem(Int m, Int n) { return "m = " + std::to_string(m) + ", n = " + std::to_string(n); }

// P(max c_k >= c) and P(max c_k < c), c_k the statistic's numerator at the block ends:
// |a (m + n) - N m| (two-sided), a (m + n) - N m (greater) or N m - a (m + n) (less).
KsProbabilities probabilities_at(Int m, Int n, const std::vector<Int>& ends, Alternative alternative, Int c) {
    // Equal sizes without ties: the walk a - b reaches k = ceil(c / n) (c = n (a - b) at a
    // block end), in closed form where it keeps its digits (below 1000 values each the engine
    // takes well under a millisecond and gives small laws their exact rationals to the ulp).
    if (m == n && n >= detail::smallest_equal_sizes_closed_form && ends.empty()) {
        if (const auto closed = detail::equal_sizes_probabilities(n, ceil_div(c, n), alternative)) return *closed;
    }
    // The windowed chain keeps a window of states, not the band's width.
    const detail::EngineMemoryHold memory(
        windowed_sizes(m, n, ends.size()) ? 0 : detail::lattice_band_bytes(m, n, ends.size()),
        [&] { return two_sample_problem(m, n); });
    const Int M = m + n;
    detail::LatticeBand band;
    band.m = m;
    band.n = n;
    band.ends = ends;
    band.interval = [=](Int N) {
        detail::LatticeInterval allowed{std::max<Int>(0, N - n), std::min(N, m)};
        // a (m + n) - N m < c, and N m - a (m + n) < c.
        if (alternative != Alternative::less) allowed.hi = std::min(allowed.hi, ceil_div(N * m + c, M) - 1);
        if (alternative != Alternative::greater) allowed.lo = std::max(allowed.lo, floor_div(N * m - c, M) + 1);
        return allowed;
    };
    const detail::LatticeProbabilities p = windowed_sizes(m, n, ends.size())
                                               ? detail::windowed_lattice_probability(band)
                                               : detail::lattice_band_probability(band);
    KsProbabilities result;
    result.sf = std::clamp(p.outside, 0.0, 1.0);
    result.cdf = std::clamp(p.inside, 0.0, 1.0);
    result.underflow = p.underflow;
    return result;
}

// The memory of a test of pooled blocks: the blocks (a value and two counts each) and their
// ends, the engine's run.
std::uint64_t pooled_test_bytes(Int m, Int n, std::size_t blocks) {
    return 32 * std::uint64_t{blocks} + detail::lattice_band_bytes(m, n, blocks);
}

Ks2SampResult test_pooled(const detail::PooledBlocks& pooled, Alternative alternative) {
    Int m = 0, n = 0;
    std::size_t blocks = 0;
    for (std::size_t k = 0; k < pooled.values.size(); ++k) {
        m += pooled.x_counts[k];
        n += pooled.y_counts[k];
        blocks += pooled.x_counts[k] + pooled.y_counts[k] > 0;
    }
    check_sizes(m, n, blocks);
    Ks2SampResult result;
    result.alternative = alternative;
    result.m = m;
    result.n = n;
    std::vector<Int> ends;
    ends.reserve(pooled.values.size());
    Int a = 0, b = 0, best = 0;
    for (std::size_t k = 0; k < pooled.values.size(); ++k) {
        if (pooled.x_counts[k] + pooled.y_counts[k] == 0) continue;
        a += pooled.x_counts[k];
        b += pooled.y_counts[k];
        ends.push_back(a + b);
        result.ties = result.ties || pooled.x_counts[k] + pooled.y_counts[k] > 1;
        const Int difference = a * n - b * m;  // m n (F_m - G_n) at the block's end
        const Int value = alternative == Alternative::two_sided ? std::abs(difference)
                          : alternative == Alternative::greater ? difference
                                                                : -difference;
        if (value > best) {
            best = value;
            result.location = pooled.values[k];
            result.sign = difference > 0 ? 1 : -1;
        }
    }
    result.statistic = static_cast<double>(best) / (static_cast<double>(m) * static_cast<double>(n));
    if (best == 0) {
        result.pvalue = 1;
        result.cdf = 0;
        result.location = pooled.values.front();
        return result;
    }
    // Without ties every pooled value is a block of its own: the engine needs no list of ends.
    if (!result.ties) ends.clear();
    const KsProbabilities p = probabilities_at(m, n, ends, alternative, best);
    result.pvalue = p.sf;
    result.cdf = p.cdf;
    result.underflow = p.underflow;
    return result;
}
}  // namespace

Ks2SampDistribution::Ks2SampDistribution(Int m, Int n, const std::vector<Int>& tie_blocks, Alternative alternative)
    : m_(m), n_(n), alternative_(alternative) {
    check_sizes(m, n, tie_blocks.size());
    if (tie_blocks.empty()) return;
    const detail::EngineMemoryHold memory(8 * std::uint64_t{tie_blocks.size()},
                                          [&] { return two_sample_problem(m, n); });
    Int total = 0;
    ends_.reserve(tie_blocks.size());
    for (Int size : tie_blocks) {
        if (size < 1) throw input_error("a block of ties must hold at least one value");
        total += size;
        if (total > m + n) break;
        ends_.push_back(total);
    }
    if (total != m + n) {
        throw input_error("the blocks of ties hold " + std::to_string(total) +
                          " values, not m + n = " + std::to_string(m + n));
    }
    // Blocks of one value each are no ties.
    if (ends_.size() == static_cast<std::size_t>(m + n)) ends_.clear();
}

KsProbabilities sf_cdf(const Ks2SampDistribution& law, double d) {
    // NaN in, NaN out, as the one-sample law and scipy's and R's distributions do.
    if (std::isnan(d))
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), false};
    const Int c = threshold_of(d, law.m(), law.n());
    if (c <= 0) return {1, 0, false};
    return probabilities_at(law.m(), law.n(), law.block_ends(), law.alternative(), c);
}

double sf(const Ks2SampDistribution& law, double d) { return sf_cdf(law, d).sf; }
double cdf(const Ks2SampDistribution& law, double d) { return sf_cdf(law, d).cdf; }
double log_sf(const Ks2SampDistribution& law, double d) { return std::log(sf(law, d)); }

// The values of the statistic's numerator at the block ends' points (N, a): a (m + n) - N m
// (greater), N m - a (m + n) (less), or either (two-sided). Every value the statistic takes is
// one of these. next: the smallest one >= c (m n + 1 if none); else the largest one <= c (0 if
// none).
Int point_value_beside(Int m, Int n, const std::vector<Int>& ends, Alternative alternative, Int c, bool next) {
    const Int M = m + n;
    Int best = next ? m * n + 1 : 0;
    const auto keep = [&](Int a, Int a_lo, Int a_hi, Int value) {
        if (a >= a_lo && a <= a_hi) best = next ? std::min(best, value) : std::max(best, value);
    };
    const auto at_end = [&](Int N) {
        const Int a_lo = std::max<Int>(0, N - n), a_hi = std::min(N, m);
        if (alternative != Alternative::less) {  // a M - N m >= c, or <= c
            const Int a = next ? std::max(a_lo, ceil_div(N * m + c, M)) : std::min(a_hi, floor_div(N * m + c, M));
            keep(a, a_lo, a_hi, a * M - N * m);
        }
        if (alternative != Alternative::greater) {  // N m - a M >= c, or <= c
            const Int a = next ? std::min(a_hi, floor_div(N * m - c, M)) : std::max(a_lo, ceil_div(N * m - c, M));
            keep(a, a_lo, a_hi, N * m - a * M);
        }
    };
    // A pass over up to 10^8 ends: the token polled on the way.
    const detail::CancelPoll poll;
    const std::size_t count = ends.empty() ? static_cast<std::size_t>(M) : ends.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (k % 65536 == 0) poll();
        at_end(ends.empty() ? static_cast<Int>(k) + 1 : ends[k]);
    }
    return best;
}

double isf(const Ks2SampDistribution& law, double q) {
    if (std::isnan(q)) return std::numeric_limits<double>::quiet_NaN();
    if (!(q > 0 && q < 1)) throw input_error("the level must lie in (0, 1)");
    const Int m = law.m(), n = law.n();
    const double mn = static_cast<double>(m) * static_cast<double>(n);
    // The limiting law's critical value (Smirnov 1939: P(D >= d) ~ sides exp(-2 d^2 m n / (m + n)))
    // is where the search starts.
    const double sides = law.alternative() == Alternative::two_sided ? 2 : 1;
    const double d = std::sqrt(-std::log(std::min(q / sides, 0.5)) / 2 * (static_cast<double>(m + n) / mn));
    detail::WholeNumberLaw whole;
    whole.upper_tail = [&](Int c) { return probabilities_at(m, n, law.block_ends(), law.alternative(), c).sf; };
    whole.next_value = [&](Int c) { return point_value_beside(m, n, law.block_ends(), law.alternative(), c, true); };
    whole.previous_value = [&](Int c) {
        return point_value_beside(m, n, law.block_ends(), law.alternative(), c, false);
    };
    whole.top = m * n;
    whole.guess = static_cast<Int>(std::min(std::ceil(d * mn), mn));
    const Int value = detail::whole_number_critical_value(whole, q);
    if (value < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(value) / mn;
}

Ks2SampResult ks_2samp(const std::vector<double>& x, const std::vector<double>& y, Alternative alternative) {
    require_finite_sample(x);
    require_finite_sample(y);
    const Int m = static_cast<Int>(x.size()), n = static_cast<Int>(y.size());
    check_sizes(m, n, 0);  // the samples themselves: the plain limit
    // Known before it is taken: the sorted copies, the pooled blocks and their ends, the engine.
    const detail::EngineMemoryHold memory(
        pooled_test_bytes(m, n, static_cast<std::size_t>(m + n)) + 8 * std::uint64_t(m + n),
        [&] { return two_sample_problem(m, n); });
    return test_pooled(detail::pool_samples(x, y), alternative);
}

Ks2SampResult ks_2samp_counts(const std::vector<double>& values, const std::vector<Int>& x_counts,
                              const std::vector<Int>& y_counts, Alternative alternative) {
    if (values.size() != x_counts.size() || values.size() != y_counts.size()) {
        throw input_error("the values and the two lists of counts must have the same length");
    }
    require_finite_sample(values);
    std::uint64_t m = 0, n = 0;  // no overflow: each count is at most max_ks_2samp_windowed_size
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0 && !(values[k - 1] < values[k])) throw input_error("the values must ascend strictly");
        if (x_counts[k] < 0 || y_counts[k] < 0) throw input_error("a count must be a whole number >= 0");
        if (x_counts[k] > max_ks_2samp_windowed_size || y_counts[k] > max_ks_2samp_windowed_size) {
            throw input_error("a count is larger than " + std::to_string(max_ks_2samp_windowed_size));
        }
        m += static_cast<std::uint64_t>(x_counts[k]);
        n += static_cast<std::uint64_t>(y_counts[k]);
    }
    if (m >= 1 && n >= 1 && m + n <= static_cast<std::uint64_t>(max_ks_2samp_size)) {
        const detail::EngineMemoryHold memory(
            pooled_test_bytes(static_cast<Int>(m), static_cast<Int>(n), values.size()),
            [&] { return two_sample_problem(static_cast<Int>(m), static_cast<Int>(n)); });
        return test_pooled({values, x_counts, y_counts}, alternative);
    }
    return test_pooled({values, x_counts, y_counts}, alternative);  // refuses the sizes
}

}  // namespace bandcore
