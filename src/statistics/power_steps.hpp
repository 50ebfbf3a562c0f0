#ifndef BANDCORE_KS_POWER_STEPS_HPP
#define BANDCORE_KS_POWER_STEPS_HPP

#include <bandcore/distribution.hpp>

namespace bandcore::detail {

// A step of a band on F's probability scale carried to the values G takes, for samples from G:
// with X = G^-1(U), the count of samples x with F(x) <= y (or F(x-) <= y, counted below x) is
// the count of uniforms at or below the largest G(x) (G(x-)) among those x; likewise the count
// where F(x) >= y is smallest at the smallest such x. 0 <= y <= 1; each bisects over the doubles.
double g_where_f_at_most(const Distribution& F, const Distribution& G, double y);   // sup{G(x), G(x-)}
double g_where_f_at_least(const Distribution& F, const Distribution& G, double y);  // inf{G(x), G(x-)}

}  // namespace bandcore::detail

#endif
