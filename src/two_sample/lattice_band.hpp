#ifndef BANDCORE_TWO_SAMPLE_LATTICE_BAND_HPP
#define BANDCORE_TWO_SAMPLE_LATTICE_BAND_HPP

// The two-sample engine. Under the null hypothesis the pooled sample of m + n values is
// labelled x or y uniformly over the C(m + n, m) ways; read in pooled order, the number a of x
// among the first N values is a Markov chain (the next value is an x with probability
// (m - a) / (m + n - N)). A two-sample statistic of the Kolmogorov-Smirnov kind is read where
// a block of tied pooled values ends, as a function of (N, a) there, and it stays below a
// threshold exactly when a lies in an interval at every block end: the band. The engine
// carries the probabilities of the chain's states inside the band from block end to block
// end (Hodges 1957, "The significance probability of the Smirnov two-sample test"; with ties
// read only at the ends of the tied blocks, as in Schroer and Trenkler 1995, "Exact and
// randomization distributions of Kolmogorov-Smirnov tests two or three samples"), as
// probabilities rather than path counts (which overflow at once), and sums what leaves the
// band at each block end as the crossing probability: a sum of positive terms, so that a small
// p-value keeps its relative precision. The cost is the band's area, (m + n) times its width
// plus, inside a block of t ties, t times the block's spread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace bandcore::detail {

// The number a of x among the first N pooled values must lie in [lo, hi] (empty when lo > hi).
struct LatticeInterval {
    std::int64_t lo, hi;
};

// 16, or no limit (every block value by value, the plain chain kept to compare) when the
// environment sets BANDCORE_TWO_SAMPLE_ENGINE=stepwise.
std::int64_t default_stepwise_block_limit();

// The band: at the end of every block (after ends[k] pooled values; ascending, the last
// m + n; empty: every value is a block of its own) a must lie in interval(N).
struct LatticeBand {
    std::int64_t m = 0;
    std::int64_t n = 0;
    std::vector<std::int64_t> ends;
    std::function<LatticeInterval(std::int64_t N)> interval;
    // A block of more values than this goes in one hypergeometric step instead of value by
    // value: the stepwise chain costs t times the block's spread, the hypergeometric step the
    // band's width times the spread of the block's law (about sqrt(t)). The tests set it to
    // compare both ways.
    std::int64_t stepwise_block_limit = default_stepwise_block_limit();
};

struct LatticeProbabilities {
    double inside = 1;   // P(the labelling stays in the band at every block end)
    double outside = 0;  // P(it leaves it at some block end), a sum of positive terms
    // One of them is below the smallest normal double and reported as 0.
    bool underflow = false;
};

LatticeProbabilities lattice_band_probability(const LatticeBand& band);

// The most memory, in bytes, a run of the engine takes for sizes m, n and `blocks` block ends
// (0 for no ties): the band's list of ends, and the states' probabilities, the next ones and a
// block's law, each at most min(m, n) + 2 doubles.
inline std::uint64_t lattice_band_bytes(std::int64_t m, std::int64_t n, std::size_t blocks) {
    const auto states = static_cast<std::uint64_t>(std::max<std::int64_t>(std::min(m, n), 0)) + 2;
    return 8 * std::uint64_t{blocks} + 24 * states;
}

}  // namespace bandcore::detail

#endif
