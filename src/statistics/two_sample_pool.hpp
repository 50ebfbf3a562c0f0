#ifndef BANDCORE_STATISTICS_TWO_SAMPLE_POOL_HPP
#define BANDCORE_STATISTICS_TWO_SAMPLE_POOL_HPP

#include <cstdint>
#include <vector>

#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>

#include "two_sample/lattice_band.hpp"

// The seam of the two-sample statistics: the pooled sample as blocks of tied values, and a
// statistic as what it is at a block end (its local value there, and the counts that stay
// below a threshold), from which one driver makes the exact test on the two-sample engine.

namespace bandcore::detail {

// The pooled sample as blocks of equal values, ascending: their values and the counts of x and
// y in each (a block may hold values of one sample only).
struct PooledBlocks {
    std::vector<double> values;
    std::vector<std::int64_t> x_counts, y_counts;
};

// x and y (finite values) sorted and merged into blocks.
PooledBlocks pool_samples(const std::vector<double>& x, const std::vector<double>& y);

// A statistic read at the end of every block of the pool: N pooled values, a of them x.
class BlockEndStatistic {
public:
    struct LocalValue {
        double value;
        int sign;  // +1 on the upper side (F_m above G_n), -1 on the lower
    };
    virtual ~BlockEndStatistic() = default;
    // The larger local value over the sides the alternative takes (the upper side's on a tie).
    virtual LocalValue observe(std::int64_t N, std::int64_t a) const = 0;
    // The a at that block end whose local values stay below the observed statistic t, by the
    // statistic's own rule of values that count as reaching t.
    virtual LatticeInterval below(std::int64_t N, double t) const = 0;
};

// The exact test of the pool by the statistic: the largest local value over the block ends,
// where it is attained, and P(T >= t), P(T < t) from the engine on the band of the counts that
// stay below t at every block end. The pool holds m + n <= max_ks_2samp_size values, m, n >= 1.
Ks2SampResult block_end_test(const PooledBlocks& pool, const BlockEndStatistic& statistic, Alternative alternative);

}  // namespace bandcore::detail

#endif
