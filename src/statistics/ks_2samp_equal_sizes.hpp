#ifndef BANDCORE_KS_KS_2SAMP_EQUAL_SIZES_HPP
#define BANDCORE_KS_KS_2SAMP_EQUAL_SIZES_HPP

#include <cstdint>
#include <optional>

#include <bandcore/ks.hpp>

namespace bandcore::detail {

// The two-sample law takes the closed forms below from this size of each sample on.
constexpr std::int64_t smallest_equal_sizes_closed_form = 1000;

// C(2n, n - k) / C(2n, n) for 0 <= k <= n: P(max of the walk >= k) for a uniform labelling
// of n x and n y, a being the walk's count of x less its count of y (the reflection principle).
double equal_sizes_upper_tail(std::int64_t n, std::int64_t k);

// For two samples of n values each without ties: P(D >= k / n) and P(D < k / n) in closed
// form, D+ (greater), D- (less, the same law) by the reflection principle, D (two-sided) by
// its alternating sum 2 sum_j (-1)^(j+1) C(2n, n - j k) / C(2n, n) (B. V. Gnedenko and
// V. S. Korolyuk 1951, "On the maximum discrepancy between two empirical distributions").
// Nothing where the closed form cannot promise 1e-13 of the tail (the two-sided sum's terms
// adding to more than 4 times it, or a tail above 0.9, whose complement would lose its
// digits) or where the tail is below the smallest normal double (the engine reports it).
std::optional<KsProbabilities> equal_sizes_probabilities(std::int64_t n, std::int64_t k, Alternative alternative);

}  // namespace bandcore::detail

#endif
