#ifndef BANDCORE_TWO_SIDED_ENGINE_HPP
#define BANDCORE_TWO_SIDED_ENGINE_HPP

#include <vector>

// The fast two-sided Poisson recursion behind ecdf_noncrossing_probability and
// poisson_process_noncrossing_probability, with its settings exposed for tests and benchmarks.
struct TwoSidedEngineOptions {
    // May a step convolve by FFT when that is cheaper than the banded direct sum?
    bool use_fft = true;
    // Each tail of a Poisson PMF that holds at most this much probability is left out of the
    // convolution (2^-100); 0 keeps every term: the exhaustive direct sum.
    double tail_bound = 7.888609052210118e-31;
};

// Entry k: P(stay strictly between g and h on [0, 1] and N(1) = k). `discarded` receives a
// bound on the probability the truncated PMFs left out over the whole run, which bounds the
// absolute error that truncation adds to every entry. Empty when the boundaries cross.
std::vector<double> two_sided_poisson_recursion(double intensity, const std::vector<double>& g_steps,
                                                const std::vector<double>& h_steps,
                                                const TwoSidedEngineOptions& options, double* discarded);

#endif
