#ifndef BANDCORE_KS_ASYMPTOTIC_HPP
#define BANDCORE_KS_ASYMPTOTIC_HPP

#include <bandcore/ks.hpp>

// The asymptotic laws of the Kolmogorov-Smirnov statistics for a continuous F, for those who
// want to compare the exact p-value with the classical approximation (scipy's method='asymp',
// R's exact = FALSE). They ignore the jumps of F and the finite n; the exact laws are
// ks_sf and KsDistribution.
//
//   two-sided  Kolmogorov (1933): P(sqrt(n) D_n >= z) -> 1 - K(z),
//              1 - K(z) = 2 sum_{k>=1} (-1)^(k-1) exp(-2 k^2 z^2)
//                       = 1 - sqrt(2 pi) / z sum_{k>=1} exp(-(2k-1)^2 pi^2 / (8 z^2))
//   one-sided  Smirnov (1939): P(sqrt(n) D_n+ >= z) -> exp(-2 z^2), the same for D_n-
//
// The one-sided law is R's (stats::ks.test with exact = FALSE); scipy's ks_1samp keeps its
// exact law for one side whatever the method, and its ks_2samp adds Hodges' correction.

namespace bandcore {

// 1 - K(z) and K(z), Kolmogorov's limit law of sqrt(n) D_n (scipy.stats.kstwobign's sf and
// cdf), each with full relative precision: sf = 1 for z <= 0; NaN gives NaN.
double kolmogorov_sf(double z);
double kolmogorov_cdf(double z);

// P(D_n >= d) and P(D_n < d) by the asymptotic law of the alternative's statistic at
// z = sqrt(n) d. n > 0 need not be whole: the two-sample test of sizes m and n uses the
// effective size m n / (m + n). Throws input_error for n <= 0 or not finite; NaN d gives NaN,
// d <= 0 gives sf = 1.
double ks_asymptotic_sf(double n, double d, Alternative alternative = Alternative::two_sided);
double ks_asymptotic_cdf(double n, double d, Alternative alternative = Alternative::two_sided);

}  // namespace bandcore

#endif
