// Within the rules (see CMakeLists.txt): ks uses two_sided and numerics, and sees its own
// headers and the public ones.
#include <bandcore/ks.hpp>

#include "ks/ks_band_steps.hpp"
#include "numerics/compensated_sum.hpp"
#include "two_sided/merged_bounds.hpp"
