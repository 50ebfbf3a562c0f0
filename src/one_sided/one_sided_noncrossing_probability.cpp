// The one-sided probabilities by integrating the joint density of the order statistics one
// variable at a time, each integral a polynomial in the translated-monomial form that keeps
// the repeated integration stable (the classical recursion; see J. Durbin (1973), "Distribution
// Theory for Tests Based on the Sample Distribution Function", SIAM, chapter 2).

#include <bandcore/one_sided_noncrossing_probability.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "numerics/clamped_probability.hpp"
#include "one_sided/one_sided_messages.hpp"
#include "one_sided/polynomial_translated_monomials.hpp"
#include "runtime/cancel_poll.hpp"

using bandcore::detail::throw_upper_boundary_error;

namespace {
// The binary exponent e of x = f 2^e with 0.5 <= |f| < 1 (0 for x = 0). Local state only,
// so that threads may run the method side by side.
int extract_exponent(long double x) {
    int exponent = 0;
    frexpl(x, &exponent);
    return exponent;
}
}  // namespace

double ecdf_upper_noncrossing_probability(int n, const std::vector<double>& h_steps) {
    if (n < 0 || static_cast<int>(h_steps.size()) < n) throw_upper_boundary_error(h_steps.size());

    // Recursion over the order statistics: P_0 = 1 and P_{i+1}(x) = integral of P_i from h_i
    // to x, the volume of {x_1 < ... < x_{i+1} < x : x_j > h_{j-1}}; the probability is
    // n! P_n(1). Only the first n steps define it.
    bandcore::detail::PolynomialTranslatedMonomials P(n + 1);
    P.set_multiplicative_coefficient(0, 1);
    int total_exponent = 0;
    const bandcore::detail::CancelPoll poll;
    for (int i = 0; i < n; ++i) {
        poll();  // each step evaluates and integrates a polynomial of degree i
        const long double h = h_steps[i];
        P.integrate();
        P.set_additive_coefficient(1, -h);
        P.set_multiplicative_coefficient(0, -P.evaluate(h));
        // The coefficients shrink like 1/i!; scaling them up by powers of two (kept in
        // total_exponent and removed only in the final logarithm) keeps them in range.
        if (i % 16 == 0) {
            long double largest = P.get_multiplicative_coefficient(0);
            for (int k = 1; k <= i + 1; ++k) largest = std::max(largest, P.get_multiplicative_coefficient(k));
            const int e = extract_exponent(largest);
            if (e < 0) {
                P.ldexp_all_multiplicative_coefficients(-e);
                total_exponent -= e;
            }
        }
    }
    const long double v = P.evaluate(1);
    // A probability of 0 (a step at 1, or steps no sample can satisfy) can come out as a
    // rounding error of either sign; its logarithm must not turn it into a NaN.
    if (!(v > 0)) return 0;
    // The scaling back can round a value near 1 past it.
    return bandcore::detail::clamped_probability(
        static_cast<double>(expl(logl(v) + lgammal(n + 1.0L) - total_exponent * logl(2.0L))));
}

double ecdf_lower_noncrossing_probability(int n, const std::vector<double>& g_steps) {
    const std::size_t c = g_steps.size();
    if (static_cast<int>(c) > n) {
        std::ostringstream message;
        message << "Empirical CDF must cross lower boundary g(t) since g(1)==" << c
                << " > n and the number of samples is n.";
        throw std::runtime_error(message.str());
    }
    // Reflection u -> 1 - u: U_(i+1) < g_i becomes U_(n-i) > 1 - g_i.
    std::vector<double> reflected(n, 0.0);
    for (int f = n - static_cast<int>(c); f < n; ++f) reflected[f] = 1 - g_steps[n - 1 - f];
    return ecdf_upper_noncrossing_probability(n, reflected);
}
