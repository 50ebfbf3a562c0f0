#ifndef BANDCORE_FIT_DIAGNOSTICS_HPP
#define BANDCORE_FIT_DIAGNOSTICS_HPP

#include <cstddef>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>

namespace bandcore {

// What a sample says about its fit to a hypothesised F before any test: the traps in which
// an exact p-value is exact for the wrong question.
//
// - A purely discrete F: every value should be one of its atoms. A value within a relative
//   atom_snap_tolerance of an atom is taken as that atom (4.300000000000001 is 4.3 written by
//   a grid built as 2.0 + 0.1 k); farther values are off the atoms.
// - Any F: values where F(x) = 0 or 1 - F(x-) = 0 lie outside the support (1 - F(x-) from F's
//   upper tail where it knows it: the normal's F(30) rounds to 1, inside the support).
// - Where F is continuous (all of a continuous F, a mixed F off its atoms): tied values have
//   probability 0; the p-value assumes there are none.
constexpr double atom_snap_tolerance = 1e-9;

struct FitDiagnostics {
    std::size_t moved_to_atoms = 0;  // values taken as their nearest atom
    double largest_move = 0;         // the largest of those distances
    std::size_t off_atoms = 0;       // values of a discrete F's sample on no atom
    double largest_off_atom_distance = 0;
    std::size_t outside_support = 0;  // F(x) = 0 or 1 - F(x-) = 0
    std::size_t ties = 0;             // values equal to an earlier one, off F's atoms

    // One sentence per finding, for people; empty when the sample fits F.
    std::vector<std::string> warnings() const;
};

struct CheckedSample {
    std::vector<double> values;  // the sample with the near-atom values moved onto their atoms
    FitDiagnostics diagnostics;
};

// Throws std::invalid_argument, naming the first one, when a sample value is infinite or NaN.
// Every function here that takes a sample applies it first: an infinite value would otherwise
// be measured (or moved onto an atom) as if it were a far but finite one. Missing values are
// for the readers to drop before (NA in a sample file); to the library a NaN is no value.
void require_finite_sample(const std::vector<double>& sample);

// Throws input_error, naming the first fault, unless the values F_at_x that a distribution
// function given as code (a callable, an R function) takes at the points x lie in [0, 1] and
// do not decrease along x: such a function is tested through its values at the sample, and a
// 2 * Phi(t) would otherwise give a plausible p-value.
void require_distribution_values(const std::vector<double>& x, const std::vector<double>& F_at_x);

// Checks a sample (finite values, require_finite_sample) against F and moves the values that
// are atoms but for rounding onto them.
CheckedSample check_sample_against(const std::vector<double>& sample, const Distribution& F);

// The support and tie findings for a continuous F known by its support [low, high] (either end
// may be infinite) instead of by its values: for a binding that tests F through the probability
// transform F(x), where values in the far tails round to F = 0 or 1 and would be counted as
// outside the support and as ties on that scale. outside_support counts the values outside
// [low, high], ties the values equal to an earlier one; the other counts are 0.
FitDiagnostics continuous_support_diagnostics(const std::vector<double>& sample, double low, double high);

}  // namespace bandcore

#endif
