#ifndef BANDCORE_TWO_SIDED_ENGINE_HPP
#define BANDCORE_TWO_SIDED_ENGINE_HPP

#include <vector>

// The fast two-sided Poisson recursion behind ecdf_noncrossing_probability,
// poisson_process_noncrossing_probability and the crossing-probability entry points, with its
// settings exposed for tests and benchmarks.
struct TwoSidedEngineOptions {
    // Each tail of a Poisson PMF that holds at most this much probability is left out of the
    // convolution (2^-100); 0 keeps every term: the exhaustive direct sum.
    double tail_bound = 7.888609052210118e-31;
    // Accumulate the crossing probability as well: with crossing_target >= 0 the joint
    // P(cross, N(1) = crossing_target), with -1 the plain P(cross).
    bool accumulate_crossing = false;
    int crossing_target = -1;
};

struct TwoSidedResult {
    // Entry k: P(stay strictly between g and h on [0, 1] and N(1) = k). Empty when the
    // boundaries cross.
    std::vector<double> probs;
    // Bound on the probability the truncated PMFs left out over the whole run; it bounds the
    // absolute error that truncation adds to every entry and to `crossing`.
    double discarded = 0;
    // The crossing probability, a sum of positive terms: paths killed at a lower step and
    // paths that overshoot the upper boundary in an interval, each with its chance of ending
    // at the target count.
    double crossing = 0;
};

TwoSidedResult two_sided_poisson_recursion(double intensity, const std::vector<double>& g_steps,
                                           const std::vector<double>& h_steps, const TwoSidedEngineOptions& options);

#endif
