#ifndef BANDCORE_KS_POWER_STEPS_HPP
#define BANDCORE_KS_POWER_STEPS_HPP

#include <utility>

#include <bandcore/distribution.hpp>

namespace bandcore::detail {

// A step of a band on F's probability scale, exact as y + y_low (a double and its low part),
// carried to the values G takes, for samples from G: with X = G^-1(U), the count of samples x
// with F(x) <= y (or F(x-) <= y, counted below x) is the count of uniforms at or below the
// largest G(x) (G(x-)) among those x; likewise the count where F(x) >= y is smallest at the
// smallest such x. F is compared with the step with its low part from its upper tail, so that
// a value F takes, named by another double, is found as that value. The result is G's value
// as an exact step, or the step itself where G's value is it or is its double (G = F there).
// 0 <= y <= 1; each bisects over the doubles.
std::pair<double, double> g_where_f_at_most(const Distribution& F, const Distribution& G, double y,
                                            double y_low);  // sup{G(x), G(x-)}
std::pair<double, double> g_where_f_at_least(const Distribution& F, const Distribution& G, double y,
                                             double y_low);  // inf{G(x), G(x-)}

// The smallest double x (-infinity .. +infinity) with F(x) >= y + y_low, F compared as above:
// F^-1 of an exact step, to the double.
double smallest_x_at_least(const Distribution& F, double y, double y_low);

}  // namespace bandcore::detail

#endif
