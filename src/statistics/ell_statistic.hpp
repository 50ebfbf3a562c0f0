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
// The same with the complement w = 1 - u given (the small one taken as the argument above
// u = 1/2), so that the tails near F = 1 keep the digits of 1 - F.
BinomialTail binomial_at_least(int n, int k, double u, double w);
BinomialTail binomial_at_most(int n, int k, double u, double w);

// -log of the tail on the side (upper: P(B >= k), lower: P(B <= k)) at a level of F (with its
// complement), less log 2 when two-sided: -log(2 P(...)). From the complement (log1p) where
// the tail is near 1.
double ell_local_value(int n, int k, const SupLevel& level, bool upper, bool two_sided);
// The same at F_n = v and a value u of F given as a double (k = n v).
double ell_local_value(int n, double v, double u, bool upper, bool two_sided);

// The band's ends of sup_band_ends for the ell statistic: at each count the root of the tail
// at level e^-c (e^-c / 2 two-sided) from the inverse of the incomplete beta function, then
// moved to the double (of u below 1/2, of 1 - u above) at which psi >= c switches as
// evaluated, with the jumps, range and ties of the other sup statistics; each end with its
// low part, as the other statistics' ends.
SupBandEnds ell_band_ends(const SupBandStatistic& statistic, int n, double c, const Distribution& F);

}  // namespace bandcore::detail

#endif
