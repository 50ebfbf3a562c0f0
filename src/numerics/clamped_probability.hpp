#ifndef BANDCORE_CLAMPED_PROBABILITY_HPP
#define BANDCORE_CLAMPED_PROBABILITY_HPP

#include <algorithm>

namespace bandcore::detail {

// A probability computed in floating point, with the rounding that pushed it past 0 or 1
// (1.0000000000000004 from a normalised sum, say) taken back. A NaN stays a NaN, so that a
// defect is not hidden as a plausible value.
inline double clamped_probability(double p) { return p > 1 ? 1.0 : (p < 0 ? 0.0 : p); }

}  // namespace bandcore::detail

#endif
