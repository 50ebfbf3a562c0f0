#ifndef BANDCORE_ELL_2SAMP_HPP
#define BANDCORE_ELL_2SAMP_HPP

#include <string>
#include <vector>

#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/two_sample.hpp>  // two_sample_test, which was declared here

// The equal-local-levels statistic for two samples x (size m) and y (size n): an ECDF against
// a second sample (a predictive sample in place of F), or two MCMC chains' rank ECDFs. Under
// the null hypothesis the pooled sample's labelling is uniform, so that the number A of x among
// the first N pooled values is hypergeometric (N draws from m x and n y). At the end of every
// block of tied pooled values, with a x among its first N values,
//   upper side (F_m above G_n): -log P(A >= a),   lower side: -log P(A <= a),
// two-sided -log(2 min(P(A <= a), P(A >= a))); the statistic is the largest over the block
// ends (the last, N = m + n, adds -log 2 or 0). Its exact p-value is a crossing probability of
// the two-sample engine on the band of the a that stay below it at every block end, statistics
// within a relative 1e-12 counting as equal (as for the one-sample sup statistics). The tails
// are sums of the hypergeometric probabilities on a window around the mode (each tail summed
// from its small end). More than two chains would need the
// joint law of several counts at each block end, a chain over a (K - 1)-dimensional lattice:
// not done.

namespace bandcore {

// statistic: the largest local value; location: the pooled value (the end of its block) where
// it is attained; sign +1 on the upper side; pvalue P(T >= statistic), cdf P(T < statistic).
Ks2SampResult ell_2samp(const std::vector<double>& x, const std::vector<double>& y,
                        Alternative alternative = Alternative::two_sided);

}  // namespace bandcore

#endif
