/*
 * Merges two samples into ascending blocks of tied values and runs an exact test on them in two
 * passes over the block ends. The first pass finds the largest local value; the second asks the
 * statistic which x counts stay below it, so it needs the final maximum. The lattice engine then
 * turns those intervals into the two probabilities.
 */
#include "statistics/two_sample_pool.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/cancel_poll.hpp"
#include "runtime/memory_budget.hpp"

namespace bandcore::detail {
namespace {
using Int = std::int64_t;
}  // namespace

PooledBlocks pool_samples(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> xs = x, ys = y;
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    PooledBlocks pooled;
    std::size_t i = 0, j = 0;
    while (i < xs.size() || j < ys.size()) {
        // Once y is used up, the loop condition guarantees that xs[i] exists. For x = {1, 2, 2}
        // and y = {2, 3} the values are 1, 2, 3, with x counts 1, 2, 0 and y counts 0, 1, 1.
        const double v = j == ys.size() || (i < xs.size() && xs[i] <= ys[j]) ? xs[i] : ys[j];
        Int cx = 0, cy = 0;
        while (i < xs.size() && xs[i] == v) ++i, ++cx;
        while (j < ys.size() && ys[j] == v) ++j, ++cy;
        pooled.values.push_back(v);
        pooled.x_counts.push_back(cx);
        pooled.y_counts.push_back(cy);
    }
    return pooled;
}

Ks2SampResult block_end_test(const PooledBlocks& pool, const BlockEndStatistic& statistic, Alternative alternative) {
    Int m = 0, n = 0;
    for (std::size_t k = 0; k < pool.values.size(); ++k) {
        m += pool.x_counts[k];
        n += pool.y_counts[k];
    }
    const CancelPoll poll;
    Ks2SampResult result;
    result.alternative = alternative;
    result.m = m;
    result.n = n;
    result.statistic = -std::numeric_limits<double>::infinity();
    std::vector<Int> ends;
    ends.reserve(pool.values.size());
    Int a = 0, N = 0;
    for (std::size_t k = 0; k < pool.values.size(); ++k) {
        const Int size = pool.x_counts[k] + pool.y_counts[k];
        // An empty block would repeat the previous end, and the ends must ascend.
        if (size == 0) continue;
        a += pool.x_counts[k];
        N += size;
        ends.push_back(N);
        result.ties = result.ties || size > 1;
        poll();
        const BlockEndStatistic::LocalValue local = statistic.observe(N, a);
        // Strict, so among equal maxima the lowest block keeps the location and sign.
        if (local.value > result.statistic) {
            result.statistic = local.value;
            result.location = pool.values[k];
            result.sign = local.sign;
        }
    }
    // The intervals by the count they are read at, and the engine's run.
    const EngineMemoryHold memory(16 * std::uint64_t(m + n + 1) + lattice_band_bytes(m, n, ends.size()),
                                  [&] { return "m = " + std::to_string(m) + ", n = " + std::to_string(n); });
    // Indexed by N itself: with m + n = 5, ends 1, 4, 5 fill three of six entries.
    std::vector<LatticeInterval> intervals(static_cast<std::size_t>(m + n) + 1);
    for (const Int end : ends) {
        poll();
        intervals[static_cast<std::size_t>(end)] = statistic.below(end, result.statistic);
    }
    LatticeBand band;
    band.m = m;
    band.n = n;
    band.ends = ends;
    band.interval = [&](Int at) { return intervals[static_cast<std::size_t>(at)]; };
    const LatticeProbabilities p = lattice_band_probability(band);
    // Rounding can carry a summed probability slightly past 1.
    result.pvalue = std::clamp(p.outside, 0.0, 1.0);
    result.cdf = std::clamp(p.inside, 0.0, 1.0);
    result.underflow = p.underflow;
    return result;
}

}  // namespace bandcore::detail
