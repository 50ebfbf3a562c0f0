#ifndef BANDCORE_KS_ASYMPTOTIC_HPP
#define BANDCORE_KS_ASYMPTOTIC_HPP

#include <cstdint>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>

// The limiting laws of the Kolmogorov-Smirnov statistics, for those who want to compare the
// exact p-value with the classical approximation (R's ks.test(exact = FALSE), scipy's
// method='asymp'). They are approximations: for a discrete or mixed F they are conservative,
// and at small n they may be far from the exact law that ks_sf gives.

namespace bandcore {

// The limit of P(D_n >= d) for a continuous F as n grows, with n > 0 (not necessarily whole:
// the two-sample test takes m n / (m + n)):
//   two_sided       Kolmogorov's law of sqrt(n) D_n (Kolmogorov 1933), at t = sqrt(n) d,
//                   P(K >= t) = 2 sum_{k>=1} (-1)^(k-1) exp(-2 k^2 t^2)             (t >= 1.18)
//                             = 1 - sqrt(2 pi)/t sum_{k>=1} exp(-(2k-1)^2 pi^2 / (8 t^2))  (t < 1.18)
//                   (the two sums are one function, Jacobi's theta transformation; each is
//                   summed where it converges fast and keeps the tail's relative precision);
//   greater, less   Smirnov's limit exp(-2 n d^2) (Smirnov 1939).
// 1 for d <= 0; NaN for a NaN d. Throws input_error for n not finite or not > 0.
double ks_asymptotic_sf(double n, double d, Alternative alternative = Alternative::two_sided);
// 1 - ks_asymptotic_sf, with its own relative precision where it is small.
double ks_asymptotic_cdf(double n, double d, Alternative alternative = Alternative::two_sided);

// 1 - K(z) and K(z), Kolmogorov's limit law of sqrt(n) D_n (scipy.stats.kstwobign's sf and
// cdf), each with full relative precision: sf = 1 for z <= 0; NaN gives NaN.
double kolmogorov_sf(double z);
double kolmogorov_cdf(double z);

// The two-sample statistic's limit for sizes m, n >= 1: the law above at m n / (m + n).
double ks_2samp_asymptotic_sf(std::int64_t m, std::int64_t n, double d,
                              Alternative alternative = Alternative::two_sided);

// The two-sample test of ks_2samp (its statistic, location, sign and ties) with the p-value of
// the limiting law, ks_2samp_asymptotic_sf(m, n, D), and cdf = 1 - pvalue. (Its statistic
// comes from ks_2samp, whose exact law is computed as well.)
Ks2SampResult ks_2samp_asymptotic(const std::vector<double>& x, const std::vector<double>& y,
                                  Alternative alternative = Alternative::two_sided);

// The one-sample test of ks_test (the same statistic, diagnostics and warnings) with the
// p-value of the limiting law, ks_asymptotic_sf(n, D_n): no exact law is computed.
KsTestResult ks_test_asymptotic(const std::vector<double>& sample, const Distribution& F,
                                Alternative alternative = Alternative::two_sided);

}  // namespace bandcore

#endif
