#ifndef BANDCORE_DISTRIBUTIONS_SAMPLE_ATOMS_HPP
#define BANDCORE_DISTRIBUTIONS_SAMPLE_ATOMS_HPP

#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/fit_diagnostics.hpp>

namespace bandcore::detail {

// check_sample_against for a sample already checked (finite values): the tests check their
// sample once, where the call begins, and then measure it with this.
CheckedSample place_on_atoms(const std::vector<double>& sample, const Distribution& F);

}  // namespace bandcore::detail

#endif
