#ifndef BANDCORE_KS_ELL_STATISTIC_HPP
#define BANDCORE_KS_ELL_STATISTIC_HPP

#include <bandcore/distribution.hpp>
#include <bandcore/sup_statistics.hpp>

#include "statistics/sup_band_ends.hpp"

// The equal-local-levels statistic (Aldor-Noiman, Brown, Buja, Rolke and Stine 2013, "The
// power to see: a new graphical test of normality") as a sup statistic: its local value from
// the binomial tails and its band from their inverses.

namespace bandcore::detail {

// The binomial tails of B ~ Binomial(n, u) at count k, each with its complement, both to full
// relative precision (the regularised incomplete beta function and its complement, Boost.Math):
// at_least = P(B >= k), at_most = P(B <= k).
struct BinomialTail {
    double value;       // the tail
    double complement;  // 1 - the tail
};
BinomialTail binomial_at_least(int n, int k, double u);
BinomialTail binomial_at_most(int n, int k, double u);

// -log of the tail on the side (upper: P(B >= n v), lower: P(B <= n v)), less log 2 when
// two-sided: -log(2 P(...)). From the complement (log1p) where the tail is near 1.
double ell_local_value(int n, double v, double u, bool upper, bool two_sided);

// The band's ends of sup_band_ends for the ell statistic: at each count the root of the tail
// at level e^-c (e^-c / 2 two-sided) from the inverse of the incomplete beta function, then
// moved to the double at which psi >= c switches as evaluated, with the jumps, range and ties
// of the other sup statistics.
SupBandEnds ell_band_ends(const SupBandStatistic& statistic, int n, double c, const Distribution& F);

}  // namespace bandcore::detail

#endif
