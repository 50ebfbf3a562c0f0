#ifndef BANDCORE_FUNCTION_DISTRIBUTION_HPP
#define BANDCORE_FUNCTION_DISTRIBUTION_HPP

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>

namespace bandcore {

// A distribution function given as code (a Python callable, an R function), which its binding
// can only evaluate: F at each of the points, in one call for many points.
using DistributionFunction = std::function<std::vector<double>(const std::vector<double>&)>;

// The jump rule. F jumps at x when it rises from x- (the next double below x) to x by more than
// function_jump_threshold and by more than function_jump_ratio times its rise one double
// further down, from x-- to x-. A continuous F rises by about its density times the spacing of
// the doubles on both (a steep one by more than the threshold), a step function only at its
// jump; a rise below the threshold cannot move a KS statistic or p-value in the digits given.
// F also jumps at x when it jumps just below it: constant on [x - 5e-8, x] and on
// [x - 4e-7, x - 2e-7], rising by more than the threshold in between (R's discrete distribution
// functions, ppois and the like, take floor(q + 1e-7) and so jump at k - 1e-7; a continuous F
// would rise on all three pieces).
constexpr double function_jump_threshold = 1e-12;
constexpr double function_jump_ratio = 1e3;
constexpr double function_jump_offsets[3] = {5e-8, 2e-7, 4e-7};

struct FunctionJumps {
    std::size_t count = 0;         // distinct sample values at which F jumps
    double largest = 0;            // the largest of those jumps, F(x) - F(x-)
    double largest_at = 0;         // and where
    bool on_whole_numbers = true;  // every one at a whole number
};

// The jumps of F at the sample's distinct values (F evaluated at them and at the two doubles
// below each).
FunctionJumps find_function_jumps(const std::vector<double>& sample, const DistributionFunction& F);

// What a distribution function given as code is for a test of `sample` against it: nullopt
// when F does not jump at the sample (it is taken as continuous, as scipy and R take such a
// function, and tested through its values); when it does, the step function on the whole
// numbers that F is, tabulated from F's own values over the range integer_support lists
// (reaching the sample's smallest and largest values), once F is seen to be constant between
// the whole numbers there. A function that jumps at the sample but is not such a step function
// cannot be tested exactly from its values: throws input_error naming the jumps, with
// `how_to_pass` (the binding's words for a discrete F) appended.
std::optional<Distribution> discrete_distribution_from_function(const std::vector<double>& sample,
                                                                const DistributionFunction& F,
                                                                const std::string& how_to_pass);

// A law on the whole numbers lowest .. highest given as code (a binding's own discrete law: R's
// psignrank, a scipy distribution without a listed support), by cdf(k) = P(X <= k) and
// upper_tail(k) = P(X > k) at whole numbers k: listed as the library lists its own families,
// over the range integer_support searches from `start` (the law's median or mean), with F's
// values at most 1 and kept non-decreasing against their rounding (Distribution::on_whole_numbers
// then takes the last as 1). Throws input_error naming `what` when start or a value of F is not a
// number (parameters the law does not take) or the range is longer than max_support_points.
Distribution tabulated_whole_number_law(long lowest, long highest, double start, const DistributionFunction& cdf,
                                        const DistributionFunction& upper_tail, const std::string& what);

}  // namespace bandcore

#endif
