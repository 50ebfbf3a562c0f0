#ifndef BANDCORE_TWO_SIDED_BLOCK_SHAPE_HPP
#define BANDCORE_TWO_SIDED_BLOCK_SHAPE_HPP

// The shape of the block engine's work: how long its blocks are and how much room its count
// vectors keep. The engine (block_recursion.cpp) runs by these, and the estimate of its memory
// (engine_memory.cpp) counts by them.

namespace bandcore::detail {

// Automatic block rate: block_rate_factor * W^0.75 for a window of W counts, at least
// minimum_block_rate. The cost model of block_recursion.cpp puts the optimum at W^(2/3) once the
// reach is close to the rate; at the rates that matter the reach of the tail bound (about
// 13 sqrt(L) + 12 beyond L for 2^-100) still weighs, and the counted multiply-adds on the KS band
// put the optimum at about 8, 20 and 35 for W = 346, 1095 and 3464 (n = 10^4, 10^5, 10^6).
constexpr double block_rate_factor = 0.1;
constexpr double block_rate_exponent = 0.75;
constexpr double minimum_block_rate = 4;
// A block spans at least this many bounds (fewer gain nothing over single steps) and at most
// this many (the scan for its end is linear).
constexpr int minimum_block_bounds = 4;
constexpr int maximum_block_bounds = 1 << 16;
// Zeros kept below count 0 of the count vectors, so that the interior's banded sum can take
// the vector kernel from its first output on while the block band reaches at most this far.
constexpr int front_padding = 4096;

}  // namespace bandcore::detail

#endif
