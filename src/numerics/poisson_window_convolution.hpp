#ifndef BANDCORE_NUMERICS_POISSON_WINDOW_CONVOLUTION_HPP
#define BANDCORE_NUMERICS_POISSON_WINDOW_CONVOLUTION_HPP

#include <vector>

namespace bandcore::detail {

// P(Poisson(lambda) = m) in long double for lambda > 0, m >= 0: the saddle-point form
// (Loader 2000) from lambda = 1 on, the log form below.
long double poisson_pmf_extended(long lambda_count, long double lambda);

// The counts m = first .. first + count - 1 of a Poisson(lambda) PMF whose terms are at least
// exp(-cut) of the largest: outside them every term is smaller.
struct PoissonRange {
    long first = 0;
    long count = 1;
};
PoissonRange poisson_range(long double lambda, long double cut);

// The convolution of a window of positive counts with a Poisson PMF,
//   y[i] = sum_c x[c] P(Poisson(lambda) = range.first + i - c),  i = 0 .. size + range.count - 2,
// the kernel taken on the range only (the caller chooses a range outside of which no term can
// matter).
//
// Every output of at least relevance * max(y) keeps the relative precision of a sum of positive
// terms (about 1e-14). Narrow cases are summed directly. Wide
// ones go through FFTs of exponentially tilted copies (x[c] e^(theta c), the kernel likewise): a
// tilt moves the peak of the tilted output to any place, where the FFT's error, a small share of
// the peak, is a small share of the value too; each output is taken from the tilt in which it
// stands highest, and tilts are added until every output that matters is resolved. That the
// outputs are log-concave (x is, being a truncated convolution of Poisson PMFs, and the Poisson
// PMF is) makes the tilt to the next place predictable from the log-slopes already resolved.
// The idea of the shifts is that of H. Wilson and U. Keich (2016), "Accurate pairwise
// convolutions of non-negative vectors via FFT", Computational Statistics & Data Analysis 101.
// Outputs keep_first .. keep_last (the window that goes on) are resolved down to
// exp(relevance_log) * max(y); beyond them (the paths that leave it) until they fall below 1e-20 of the output at
// the window's end, below which they cannot add to a sum that the end's neighbours dominate.
// Unresolved outputs are 0. The result is in the units of x and of the true PMF.
std::vector<double> poisson_window_convolution(const std::vector<double>& x, long double lambda, PoissonRange range,
                                               double relevance_log, long keep_first, long keep_last);

// The same by the direct sum only (the reference in tests, and the narrow case).
std::vector<double> poisson_window_convolution_direct(const std::vector<double>& x, long double lambda,
                                                      PoissonRange range);

// The same for any log-concave kernel given by its terms (kernel[j] the weight of a step of j).
std::vector<double> window_convolution(const std::vector<double>& x, const std::vector<long double>& kernel,
                                       double relevance_log, long keep_first, long keep_last);
std::vector<double> window_convolution_direct(const std::vector<double>& x, const std::vector<long double>& kernel);

// P(Binomial(t, p) = k) in long double, with the relative precision of the saddle-point form
// (Loader 2000), t < 2^31.
long double binomial_pmf_extended(long k, long t, long double p);
// The terms first .. of Binomial(t, p) that are at least exp(-cut) of the largest.
std::vector<long double> binomial_terms(long t, long double p, long double cut, long& first);

}  // namespace bandcore::detail

#endif
