#ifndef BANDCORE_TWO_SIDED_ENGINE_HPP
#define BANDCORE_TWO_SIDED_ENGINE_HPP

#include <functional>
#include <vector>

#include <bandcore/boundary_crossing.hpp>

#include "numerics/poisson_pmf_band.hpp"

namespace bandcore::detail {

struct StepLows;  // merged_bounds.hpp

// The fast two-sided Poisson recursion behind ecdf_noncrossing_probability,
// poisson_process_noncrossing_probability and the crossing-probability entry points, with its
// settings exposed for tests and benchmarks.
enum class TwoSidedMethod {
    // Blocks of consecutive bounds in one banded sum where no path can meet a boundary, step
    // by step only in two strips along the window's edges (block_recursion.cpp).
    block,
    // One banded sum of the whole window per bound.
    stepwise,
};

struct TwoSidedEngineOptions {
    TwoSidedMethod method = TwoSidedMethod::block;
    // Target of the summed rate of a block (the mean number of points it spans); 0 chooses
    // it from the window's width (and the run's size: shorter blocks from 2 x 10^6 counts on).
    double block_rate = 0;
    // Each tail of a Poisson PMF that holds at most this much probability is left out of the
    // convolution (2^-100); 0 keeps every term: the exhaustive direct sum.
    double tail_bound = 7.888609052210118e-31;
    // The block engine's strips may take bands of this larger tail bound where their whole
    // truncation stays within tail_bound's share of the window's mass (0: never). For a
    // small crossing probability wanted to its own precision, whose tail bound is far below
    // what p needs, most strips then keep p's bands.
    double relaxed_strip_tail_bound = 0;
    // Accumulate the crossing probability as well: with crossing_target >= 0 the joint
    // P(cross, N(1) = crossing_target), with -1 the plain P(cross).
    bool accumulate_crossing = false;
    int crossing_target = -1;
    // Print the one-line notice of the programs' interface when the boundaries cross.
    bool print_crossing_notice = true;
    // The low parts of the steps (merged_bounds.hpp), where they are known beyond a double:
    // the rates and the continuation weights are then taken from the exact steps. Null: the
    // doubles are the steps (every entry point with lists of doubles, the tables' records).
    const StepLows* step_lows = nullptr;
    // Threads of the block engine's banded sums: 0 for the call's share (threads_for_one_call
    // of numerics/parallel_for.hpp, at most 6) from n = 2 x 10^5 on, else this many. The
    // result is the same to the last bit for every number.
    int threads = 0;
    // How the Poisson PMF bands' terms are computed (numerics/poisson_pmf_band.hpp): each term
    // by itself, or by the recurrence from the mode, for bands whose rates rarely recur.
    PmfTerms pmf_terms = PmfTerms::each_term;
};

struct TwoSidedResult {
    // Entry k: P(stay strictly between g and h on [0, 1] and N(1) = k). Empty when the
    // boundaries cross.
    std::vector<double> probs;
    // Bound on what the truncated PMFs left out over the whole run: the absolute error that
    // truncation adds to every entry and to `crossing`; with a crossing target (block engine),
    // to the target's entry and to `crossing` only, each left-out path counted with the most it
    // could still add to them.
    double discarded = 0;
    // The crossing probability, a sum of positive terms: paths killed at a lower step and
    // paths that overshoot the upper boundary in an interval, each with its chance of ending
    // at the target count.
    double crossing = 0;
    // The boundaries cross: no path stays between them (probs is then empty).
    bool boundaries_cross = false;
    // Blocks of bounds the block engine took (0 for the step-by-step engine).
    int blocks = 0;
};

// Whether options select the block engine (method block, and BANDCORE_TWO_SIDED_ENGINE is
// not "stepwise").
bool block_engine_selected(const TwoSidedEngineOptions& options);

// The engine options.method selects.
TwoSidedResult two_sided_poisson_recursion(double intensity, const std::vector<double>& g_steps,
                                           const std::vector<double>& h_steps, const TwoSidedEngineOptions& options);
TwoSidedResult two_sided_poisson_recursion_stepwise(double intensity, const std::vector<double>& g_steps,
                                                    const std::vector<double>& h_steps,
                                                    const TwoSidedEngineOptions& options);
TwoSidedResult two_sided_block_recursion(double intensity, const std::vector<double>& g_steps,
                                         const std::vector<double>& h_steps, const TwoSidedEngineOptions& options);

// Runs the recursion and, while the truncation's bound is more than 1e-15 of value(result),
// runs it again with a smaller tail bound (the last retry keeps every term). A value that,
// with everything the truncation may have left out, stays at most underflow_floor is taken as
// certified: it is below the floor, which is all its caller reports.
TwoSidedResult certified_two_sided_recursion(double intensity, const std::vector<double>& g_steps,
                                             const std::vector<double>& h_steps, TwoSidedEngineOptions options,
                                             const std::function<double(const TwoSidedResult&)>& value,
                                             double underflow_floor = 0);

enum class EcdfWanted { noncrossing, crossing, both };

// The ECDF probabilities for n samples, with h_n the n upper steps (see
// ecdf_upper_steps_for); prints nothing. The value not asked for is 1 minus the other.
BandProbability ecdf_probabilities(int n, const std::vector<double>& g_steps, const std::vector<double>& h_n,
                                   EcdfWanted wanted, const TwoSidedEngineOptions& engine = TwoSidedEngineOptions());

// ecdf_band_probability and friends (boundary_crossing.hpp) with the PMF bands' terms chosen:
// the same checks, the value not asked for 1 minus the other.
BandProbability ecdf_band_probabilities(int n, const BoundarySteps& steps, EcdfWanted wanted, PmfTerms pmf_terms);

// The Poisson-process probabilities, both certified.
PoissonBandProbability poisson_probabilities(double intensity, const std::vector<double>& g_steps,
                                             const std::vector<double>& h_steps, bool print_crossing_notice);

}  // namespace bandcore::detail

#endif
