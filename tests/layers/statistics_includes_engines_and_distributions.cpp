// Within the rules (see CMakeLists.txt): statistics uses distributions, the engines, numerics
// and runtime, and sees its own headers and the public ones.
#include <bandcore/ks.hpp>

#include "distributions/distribution_model.hpp"
#include "numerics/compensated_sum.hpp"
#include "runtime/parallel_for.hpp"
#include "statistics/ks_band_steps.hpp"
#include "two_sided/merged_bounds.hpp"
