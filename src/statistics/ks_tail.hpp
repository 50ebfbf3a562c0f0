#ifndef BANDCORE_KS_KS_TAIL_HPP
#define BANDCORE_KS_KS_TAIL_HPP

#include <optional>

#include <bandcore/ks.hpp>

namespace bandcore::detail {

// The one-sided Smirnov tail of a continuous F, P(D_n+ >= d) = P(D_n- >= d), as the sum of
// Birnbaum and Tingey (1951) with each term in Loader's saddle-point form, and a rigorous
// upper bound on P(D_n+ >= d and D_n- >= d), the term that the two-sided tail subtracts from
// the sum of the one-sided ones.
struct SmirnovTail {
    double one_sided = 0;         // P(D_n+ >= d), to a few ulps of the sum and 1e-17 of truncation
    double both_sides_bound = 1;  // >= P(D_n+ >= d and D_n- >= d)
};

// 1 <= n <= max_ks_n, 0 < d < 1. The terms are summed in fixed blocks on up to `threads`
// threads: the result does not depend on their number.
SmirnovTail smirnov_tail(int n, double d, int threads);

// P(D_n >= d) (or of D_n+, D_n-) for a continuous F by the tail sums above, where they
// certify it: a one-sided tail whose Massart bound exp(-2 n d^2) is at most 1e-5, and a
// two-sided tail when, besides, the bound on the crossing of both sides is below 1e-14 of
// the sum: two-sided p up to about 1.2e-6 at n = 10^5 .. 10^7 (n d^2 >= 7.1), 7e-7 at
// n = 10^4, 2e-8 at n = 1000.
// Otherwise nothing: for n < 1000 too (the engine takes microseconds there) and for a tail
// below the smallest normal double (the engine's underflow report stands).
std::optional<double> ks_tail_sf(int n, double d, Alternative alternative);

}  // namespace bandcore::detail

#endif
