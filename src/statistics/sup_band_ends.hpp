#ifndef BANDCORE_KS_SUP_BAND_ENDS_HPP
#define BANDCORE_KS_SUP_BAND_ENDS_HPP

#include <utility>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

#include "statistics/sup_levels.hpp"

namespace bandcore::detail {

// The band of a sup statistic at every count k = 0 .. n, on F's probability scale:
// upper[k] the largest value u that F takes with psi+(k/n, u) >= c in the range (a sample
// crosses when n F_n reaches k at or before it), lower[k] the smallest with psi-(k/n, u) >= c
// (a sample crosses when n F_n is still at most k there); NaN where no u qualifies. A list is
// empty for a side the alternative leaves out. Each end is the double nearest it with its low
// part (the rest, near 1 from the complement); empty low lists: the doubles are the ends.
struct SupBandEnds {
    std::vector<double> upper;
    std::vector<double> lower;
    std::vector<double> upper_low = {};
    std::vector<double> lower_low = {};
};
SupBandEnds sup_band_ends(const SupBandStatistic& statistic, int n, double c, const Distribution& F);

// The pieces of sup_band_ends that a statistic with its own inversion shares: the values
// a* <= b* of the range that F takes or reaches, the jump of F whose open gap holds u (or
// nullptr), and whether the alternative takes a side.
std::pair<double, double> sup_attained_range(SupRange range, const Distribution& F);
const Distribution::Jump* sup_gap_holding(const Distribution& F, double u);
bool sup_side_active(Alternative alternative, bool upper);
// F's jumps as levels (their ends near 1 with the complements from F's upper tail), the
// values a sample is measured at and where the tie rule applies.
class SupJumpLevels {
public:
    struct Jump {
        SupLevel bottom, top;
    };
    explicit SupJumpLevels(const Distribution& F);
    // The jump whose open gap (bottom, top) holds the level, or nullptr.
    const Jump* gap_holding(const SupLevel& level) const;
    // The values F takes in [lo, hi] (lo and hi values it takes) when they are all ends of
    // jumps, each jump's top the next one's bottom (F purely discrete there), ascending, each
    // once; empty where F has a continuous stretch in between.
    std::vector<SupLevel> ends_tiling(const SupLevel& lo, const SupLevel& hi) const;

private:
    std::vector<Jump> jumps_;
};
// The level of a value F takes (a range end as sup_attained_range gives it): a jump's end as
// that end's level (as SupJumpLevels has it), any other value by itself; with whether it is a
// jump's end. Near F = 1 several jumps end on one double (atoms whose F rounds to 1, each with
// its own complement): the lower end of the range (upper_end false) is the lowest of their
// levels, the upper end the highest, so that a range reaching 1 takes in the far atoms' levels.
std::pair<SupLevel, bool> sup_level_at(const Distribution& F, double value, bool upper_end);
// The local value psi(k / n, F) of one side (upper: F_n above F) at count k and a level of F,
// in long double from forms without cancellation (docs/accuracy.md).
long double sup_local_value(SupStatistic statistic, int n, long double k, const SupLevel& level, bool upper);
// The same in double, F as u with its complement w (a first look at a root).
double sup_local_value_in_double(SupStatistic statistic, int n, int k, double u, double w, bool upper);

// The ends of one side where every value F takes in the range is a jump's end: m levels
// ascending, reaches(k, j) whether level j reaches c at count k. psi+ rises with the count and
// falls with F: the upper end at count k is the largest level that reaches c, and each level
// reaches it from a first count on, which rises with the level. psi- falls with the count and
// rises with F: the lower end is the smallest level that reaches c, each level up to a last
// count, rising with the level. Those counts by bisection (about log2 n evaluations a level,
// where a search at every count takes several at each), the ends of the counts between them
// filled in: for each count 0 .. n the index of its end's level, or -1 for none; the same ends
// as a search at every count, for psi monotone in both.
template <typename Reaches>
std::vector<int> discrete_end_levels(std::size_t m, int n, bool upper_side, const Reaches& reaches) {
    // Upper side: the first count from which level j reaches c (n + 1: none). Lower side: the
    // last count up to which it does (-1: none).
    std::vector<int> switch_count(m);
    int from = upper_side ? 0 : -1;
    for (std::size_t j = 0; j < m; ++j) {
        int lo = from, hi = upper_side ? n + 1 : n;
        while (lo < hi) {
            const int middle = upper_side ? lo + (hi - lo) / 2 : lo + (hi - lo + 1) / 2;
            const bool reached = reaches(middle, j);
            if (upper_side && reached) {
                hi = middle;
            } else if (upper_side) {
                lo = middle + 1;
            } else if (reached) {
                lo = middle;
            } else {
                hi = middle - 1;
            }
        }
        switch_count[j] = lo;
        from = lo;
    }
    std::vector<int> level(static_cast<std::size_t>(n) + 1, -1);
    std::size_t j = 0;
    for (int k = 0; k <= n; ++k) {
        if (upper_side) {
            while (j < m && switch_count[j] <= k) ++j;
            if (j > 0) level[static_cast<std::size_t>(k)] = static_cast<int>(j - 1);
        } else {
            while (j < m && switch_count[j] < k) ++j;
            if (j < m) level[static_cast<std::size_t>(k)] = static_cast<int>(j);
        }
    }
    return level;
}

// The boundary steps of those ends for the two-sided engine.
BoundarySteps steps_of_ends(const SupBandEnds& ends, int n);

}  // namespace bandcore::detail

#endif
