#ifndef BANDCORE_KS_KS_WINDOWED_HPP
#define BANDCORE_KS_KS_WINDOWED_HPP

#include <optional>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

#include "two_sided/windowed_chain.hpp"

namespace bandcore::detail {

// Sample sizes above this go to the windowed engine (a purely discrete F): up to it the
// block engine's results, which the records and tables hold to the last bit, stand.
constexpr long windowed_from_n = max_ks_n;

// The places of the windowed chain for ks_band(n, d, F, alternative) of a purely discrete F,
// built from the band's rule at the few steps where its branch changes (a binary search over
// the steps for each end of a jump), never listing the 2n steps; the same places as
// chain_places_of_steps(ks_band(...)). Empty when the band is not on a few places (steps on a
// continuous stretch of F, more than most_listed_steps of them).
constexpr long most_listed_steps = 1000000;
// ... and when F has more jumps than this (each place costs a convolution of the window: a
// millisecond or more at large n).
constexpr std::size_t most_windowed_jumps = 100000;
std::optional<std::vector<ChainPlace>> ks_chain_places(int n, double d, const Distribution& F, Alternative alternative);

// P(D_n >= d) and P(D_n < d) by the windowed engine, or nothing when F's band is not on a few
// places.
std::optional<KsProbabilities> ks_windowed_probabilities(int n, double d, const Distribution& F,
                                                         Alternative alternative);

// The KS probabilities of a sample size above windowed_from_n (up to max_discrete_ks_n) for a
// purely discrete F, by the windowed engine; nothing for the other cases, which the block
// engine serves (or refuses).
std::optional<KsProbabilities> ks_large_n_probabilities(int n, double d, const Distribution& F,
                                                        Alternative alternative);

}  // namespace bandcore::detail

#endif
