#ifndef BANDCORE_BOUNDARY_CROSSING_HPP
#define BANDCORE_BOUNDARY_CROSSING_HPP

#include <vector>

// The engines behind a quiet, namespaced interface: nothing is printed, boundaries that
// cross are reported in the result, and bad input is a std::invalid_argument with a one-line
// message. Steps as in two_sided_noncrossing_probability.hpp:
//   g_steps[i] = inf{t : g(t) > i}     from there on the count must be at least i + 1;
//   h_steps[i] = sup{t : h(t) < i + 1} up to there the count may be at most i.
// Both lists must be non-decreasing with values in [0, 1].

namespace bandcore {

struct BandProbability {
    double noncrossing = 0;         // P(g < process < h on [0, 1])
    double crossing = 1;            // 1 - noncrossing, as a sum of positive terms (full relative precision)
    bool boundaries_cross = false;  // the boundaries leave no path at all: noncrossing = 0
    // One of the two is below the smallest normal double, 2.2250738585072014e-308, and is
    // reported as 0 (it is certified only to lie below that bound).
    bool underflow = false;
};

// For the empirical CDF of n uniform samples: both probabilities from one run of the two-sided
// engine, each certified to about 1e-15 of its own size. An empty h_steps means no upper
// boundary; steps of h_steps beyond the n-th are ignored. Lists that cannot describe n
// samples (more than n lower steps, fewer than n upper steps) are an input error.
BandProbability ecdf_band_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps);

// Only one of the two, each certified for its own size (cheaper when the other is not needed).
double ecdf_band_noncrossing(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps);
double ecdf_band_crossing(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps);

struct PoissonBandProbability {
    std::vector<double> by_count;  // entry k: P(stay between and N(1) = k), k = 0 .. h_steps.size()
    double noncrossing = 0;        // the sum of by_count
    double crossing = 1;           // as a sum of positive terms
    bool boundaries_cross = false;
    bool underflow = false;  // noncrossing or crossing is below 2.2250738585072014e-308, reported as 0
};

// For a homogeneous Poisson process of the given intensity on [0, 1]; an empty h_steps admits
// no point at all.
PoissonBandProbability poisson_band_probability(double intensity, const std::vector<double>& g_steps,
                                                const std::vector<double>& h_steps);

// The one-sided methods: the polynomial method in extended precision, the O(n^2) block method
// and the O(n^2 log n) step method.
enum class OneSidedMethod { polynomial, n2, n2logn };

// P(g < n F_n on [0, 1]) for lower steps only (lower = true), or P(n F_n < h) for upper steps
// (only the first n count). More than n lower or fewer than n upper steps are an input error.
double ecdf_one_sided_noncrossing(int n, const std::vector<double>& steps, bool lower, OneSidedMethod method);

}  // namespace bandcore

#endif
