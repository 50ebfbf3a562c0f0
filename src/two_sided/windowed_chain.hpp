#ifndef BANDCORE_TWO_SIDED_WINDOWED_CHAIN_HPP
#define BANDCORE_TWO_SIDED_WINDOWED_CHAIN_HPP

#include <vector>

#include <bandcore/boundary_crossing.hpp>

namespace bandcore::detail {

// The windowed engine: for a band whose steps lie on a few distinct places (the band of a
// purely discrete F, whose steps all sit on the ends of its jumps), the count N(t) of the
// Poisson process of intensity n is constrained only there, and the run is a chain over those
// places whose state is the distribution of the count inside the band's window at each, with
// a convolution by a Poisson PMF between two of them. Its memory is the window's width, not n.
//
// A place of the chain: at location + low (exactly, with the low part of the steps) the
// count must lie in lowest .. highest, the number of lower steps at or before the place and
// the number of upper steps before it. The places ascend strictly; the last one is 1 (the
// end), where the count must be n.
struct ChainPlace {
    double location = 0;
    double low = 0;
    long lowest = 0;
    long highest = 0;
};

// P(no crossing) and P(crossing) of the empirical CDF of n uniforms, each as a sum of positive
// terms (the crossing one the paths that leave the window at each place, each with its chance
// of ending at n), conditioned on N(1) = n once at the end.
BandProbability windowed_chain_probability(long n, const std::vector<ChainPlace>& places);

// A run of equal steps of one list: `count` steps at value + low.
struct StepRun {
    double value = 0;
    double low = 0;
    long count = 0;
};

// The places of a band given as runs of its lower and upper steps, each list in ascending
// order (no upper steps: no upper boundary).
std::vector<ChainPlace> chain_places_of_runs(long n, const std::vector<StepRun>& lower,
                                             const std::vector<StepRun>& upper);

// The places of a band given as its steps (the lists of BoundarySteps): one for each distinct
// step. For tests and for a caller with the steps at hand; a large n builds its places
// without listing the steps (ks layer).
std::vector<ChainPlace> chain_places_of_steps(long n, const BoundarySteps& steps);

}  // namespace bandcore::detail

#endif
