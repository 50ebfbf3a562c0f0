#ifndef BANDCORE_KS_SUP_LEVELS_HPP
#define BANDCORE_KS_SUP_LEVELS_HPP

#include <cmath>
#include <limits>
#include <utility>

#include "statistics/ks_band_steps.hpp"

namespace bandcore::detail {

// A value u of F with its complement w = 1 - u, each to the relative precision of a long
// double: near F = 1 the small quantity is w (from F's upper tail), which 1 - u in any
// floating type would lose below 1e-19. The sup statistics' local values and band ends are
// taken on this pair, so that a side whose band ends come within 1e-16 of 1 keeps its digits.
struct SupLevel {
    long double u = 0;
    long double w = 1;
    // For a value that F's model (or a range) gives as a double: that double, which the step
    // keeps (with the rest as its low part), so that it names the jump's end exactly; NaN for a
    // root.
    double value = std::numeric_limits<double>::quiet_NaN();
};

// A double value of F (a range end, a sample's F) with its complement 1 - u.
inline SupLevel level_of(double u) { return {u, 1.0L - u, u}; }

// A value of F that its model gives with its upper tail 1 - value (a jump's end, F at a
// sample): the tail is the precise complement above 1/2, where it agrees with the value
// (low_from_upper_tail, the rule of the KS band's jump ends).
inline SupLevel level_with_tail(double value, double tail) {
    const double low = low_from_upper_tail(value, tail);
    if (low == 0) return level_of(value);
    return {static_cast<long double>(value) + low, tail, value};
}

// Levels in the order of F: by u, and above 1/2 by their complements (which hold the digits).
inline bool level_less(const SupLevel& a, const SupLevel& b) {
    if (a.u > 0.5L && b.u > 0.5L) return a.w > b.w;
    return a.u < b.u;
}

// The level as a step of the engine: the double nearest u and the rest (a low part below
// 1.2e-16 in size), the rest near 1 taken from the complement.
inline std::pair<double, double> step_of_level(const SupLevel& level) {
    if (!std::isnan(level.value)) {
        const long double rest = level.u > 0.5L ? (1.0L - level.value) - level.w : level.u - level.value;
        return {level.value, static_cast<double>(rest)};
    }
    if (!(level.u > 0.5L)) {
        const double high = static_cast<double>(level.u);
        return {high, static_cast<double>(level.u - high)};
    }
    const double high = static_cast<double>(1.0L - level.w);
    return {high, static_cast<double>((1.0L - high) - level.w)};  // 1 - high is exact
}

// phi(x) = (1 + x) log(1 + x) - x >= 0 for x >= -1 (phi(-1) = 1): the Bernoulli divergence
// K(v, u) = u phi((v - u) / u) + (1 - u) phi((u - v) / (1 - u)) as a sum of two terms >= 0,
// without the cancellation of K's two logarithms where v is near u. For |x| < 1/4 its series
// sum_{k >= 2} (-x)^k / (k (k - 1)), which keeps the second-order digits; beyond, the form
// itself loses at most a factor 10 of a long double's 1e-19.
template <typename Real>
Real bernoulli_phi(Real x) {
    if (x <= -1) return 1;  // below -1 only by the rounding of x = -1 (F_n = 0 or 1)
    if (std::fabs(x) >= Real(0.25)) return (1 + x) * std::log1p(x) - x;
    const Real tolerance = std::numeric_limits<Real>::epsilon() / 16;
    Real sum = 0, power = x * x;  // (-x)^k from k = 2
    for (int k = 2; k < 40; ++k) {
        const Real term = power / (static_cast<Real>(k) * (k - 1));
        sum += term;
        if (std::fabs(term) <= tolerance * sum) break;
        power *= -x;
    }
    return sum;
}

// A long double as the largest double at or below it, so that a statistic reported as a
// double never lies above the value its own atom of the law is tested at.
inline double double_at_or_below(long double x) {
    double rounded = static_cast<double>(x);
    if (static_cast<long double>(rounded) > x)
        rounded = std::nextafter(rounded, -std::numeric_limits<double>::infinity());
    return rounded;
}

}  // namespace bandcore::detail

#endif
