#ifndef BANDCORE_POISSON_SADDLE_POINT_HPP
#define BANDCORE_POISSON_SADDLE_POINT_HPP

#include <cmath>

// Poisson probabilities in the saddle-point form of C. Loader (2000),
//   P(X = k) = exp(-stirlerr(k) - bd0(k, lambda)) / sqrt(2 pi k),   k >= 1,
// where stirlerr(k) = ln k! - [(k + 1/2) ln k - k + ln sqrt(2 pi)] is Stirling's error and
// bd0(k, lambda) = k ln(k / lambda) + lambda - k >= 0 is the deviance term. Both are small,
// non-negative and computed without cancellation, so the exponent carries an absolute error
// of a few ulps of itself instead of the ulps of k ln k that exp(k ln lambda - lambda - ln k!)
// loses: the relative error of P stays within a few ulps of (1 + bd0), for any size of k and
// lambda. Real is double or long double.

namespace bandcore::detail::poisson_saddle_point {

// stirlerr(k) for k = 1 .. 15, computed to 30 digits with decimal arithmetic from
// ln k! = ln 1 + ... + ln k (entry 0 is unused: P(X = 0) = e^-lambda needs no Stirling term).
inline long double small_stirling_error(int k) {
    static const long double values[16] = {
        0.0L,
        8.106146679532725821967026359438e-2L,
        4.134069595540929409382208140712e-2L,
        2.767792568499833914878929274624e-2L,
        2.079067210376509311152277176785e-2L,
        1.664469118982119216319486537359e-2L,
        1.387612882307074799874572702376e-2L,
        1.189670994589177009505572411766e-2L,
        1.041126526197209649747856713253e-2L,
        9.255462182712732917728636633100e-3L,
        8.330563433362871256469318659629e-3L,
        7.573675487951840794972024211595e-3L,
        6.942840107209529865664152663475e-3L,
        6.408994188004207068439631082978e-3L,
        5.951370112758847735624416046469e-3L,
        5.554733551962801371038689959792e-3L,
    };
    return values[k];
}

// Stirling's series sum_j B_2j / (2j (2j - 1) k^(2j-1)) = 1/(12k) - 1/(360k^3) + 1/(1260k^5) - ...
// For k >= 16 eight terms leave less than 1e-21; double needs fewer, and fewer still as k grows.
template <typename Real>
Real stirling_error(int k) {
    if (k < 16) return static_cast<Real>(small_stirling_error(k));
    static const long double coefficients[8] = {
        1.0L / 12, -1.0L / 360, 1.0L / 1260, -1.0L / 1680, 1.0L / 1188, -691.0L / 360360, 1.0L / 156, -3617.0L / 122400,
    };
    const bool extended = sizeof(Real) > sizeof(double);
    int terms = k > 500 ? 2 : k > 80 ? 3 : k > 35 ? 4 : 5;
    if (extended) terms = k > 10000 ? 3 : k > 1000 ? 4 : k > 100 ? 6 : 8;
    const Real x = k, inverse_x2 = 1 / (x * x);
    Real sum = 0;
    for (int j = terms - 1; j >= 0; --j) sum = sum * inverse_x2 + static_cast<Real>(coefficients[j]);
    return sum / x;
}

// bd0(x, np) = x ln(x/np) + np - x. Near x = np the direct form cancels; there the series
// in v = (x - np)/(x + np), bd0 = (x - np) v + 2x sum_{j>=1} v^(2j+1)/(2j+1), has positive
// terms only.
template <typename Real>
Real deviance_term(Real x, Real np) {
    using std::fabs;
    using std::log;
    if (fabs(x - np) < Real(0.1) * (x + np)) {
        const Real v = (x - np) / (x + np), v2 = v * v;
        Real sum = (x - np) * v;
        Real ej = 2 * x * v;
        for (int j = 1; j < 1000; ++j) {
            ej *= v2;
            const Real next = sum + ej / (2 * j + 1);
            if (next == sum) break;
            sum = next;
        }
        return sum;
    }
    return x * log(x / np) + np - x;
}

// P(Poisson(lambda) = k) for lambda > 0, k >= 0.
template <typename Real>
Real pmf(int k, Real lambda) {
    using std::exp;
    using std::sqrt;
    if (k == 0) return exp(-lambda);
    const Real two_pi = static_cast<Real>(6.283185307179586476925286766559005768L);
    return exp(-stirling_error<Real>(k) - deviance_term<Real>(k, lambda)) / sqrt(two_pi * k);
}

}  // namespace bandcore::detail::poisson_saddle_point

#endif
