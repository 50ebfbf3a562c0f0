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

// The steps of a band, as the lists above, with their low parts where the steps are known
// beyond a double (a band built from exact definitions: i/n + d, or 1 - P(X > x) near 1): step
// i of a list lies at steps[i] + low[i] exactly. The engine takes the rates of its Poisson
// steps from the gaps between consecutive steps, and a gap of about 1/n between two rounded
// steps has a relative error of up to n times 1.1e-16 (5e-12 at n = 10^5), which a tiny
// probability sums over its 2n steps; with the low parts each gap keeps the precision of the
// definition. An empty low list means that its doubles are the steps; a non-empty one has the
// length of its list, each low part finite and below 1e-15 in size, and the exact steps must
// lie in [0, 1] and not decrease.
struct BoundarySteps {
    std::vector<double> g_steps;
    std::vector<double> h_steps;
    // Initialised here, so that BoundarySteps{g, h} (steps without low parts) is complete.
    std::vector<double> g_low = {};
    std::vector<double> h_low = {};
};
BandProbability ecdf_band_probability(int n, const BoundarySteps& steps);
double ecdf_band_noncrossing(int n, const BoundarySteps& steps);
double ecdf_band_crossing(int n, const BoundarySteps& steps);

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
