/*
 * Stores and integrates a polynomial whose powers each carry their own shift, in two parallel
 * arrays indexed by degree. One step of the upper recursion calls integrate, sets the shift of the
 * new linear term to -h, then sets the constant to -evaluate(h), so that the result vanishes at h.
 * That order matters: integrate makes index 1 valid, and evaluate must run while the constant is
 * still 0.
 */
#include "one_sided/polynomial_translated_monomials.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <locale>
#include <sstream>
#include <string>

namespace bandcore::detail {

namespace {
// The number of coefficients for degrees 0 .. max_degree.
std::size_t coefficient_count(int max_degree) {
    assert(max_degree >= 0);
    // The cast comes first so that the addition is done in std::size_t and not in int.
    return static_cast<std::size_t>(max_degree) + 1;
}

// The classic locale fixes the decimal point whatever the global locale is, and 22 digits exceed
// the 21 that an 80-bit value needs to be read back exactly.
std::string long_double_to_string(long double x) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(22);
    out << x;
    return out.str();
}
}  // namespace

PolynomialTranslatedMonomials::PolynomialTranslatedMonomials(int max_degree)
    : degree(0),
      multiplicative_coefficients(coefficient_count(max_degree)),
      additive_coefficients(coefficient_count(max_degree)) {
    const std::size_t count = coefficient_count(max_degree);
    std::fill(multiplicative_coefficients.get(), multiplicative_coefficients.get() + count, 0.0L);
    std::fill(additive_coefficients.get(), additive_coefficients.get() + count, 0.0L);
}

PolynomialTranslatedMonomials::~PolynomialTranslatedMonomials() = default;

long double PolynomialTranslatedMonomials::get_multiplicative_coefficient(int degree) const {
    assert(degree >= 0);
    assert(degree <= this->degree);
    return multiplicative_coefficients[static_cast<std::size_t>(degree)];
}

void PolynomialTranslatedMonomials::set_multiplicative_coefficient(int degree, long double value) {
    assert(degree >= 0);
    assert(degree <= this->degree);
    multiplicative_coefficients[static_cast<std::size_t>(degree)] = value;
}

void PolynomialTranslatedMonomials::set_additive_coefficient(int degree, long double value) {
    assert(degree >= 0);
    assert(degree <= this->degree);
    additive_coefficients[static_cast<std::size_t>(degree)] = value;
}

// For i = 0 powl returns 1 whatever the base, so the shift in slot 0 never affects the value.
long double PolynomialTranslatedMonomials::evaluate(long double x) const {
    long double sum = 0;
    for (int i = 0; i <= degree; ++i) {
        sum += multiplicative_coefficients[i] * powl(x + additive_coefficients[i], static_cast<long double>(i));
    }
    return sum;
}

void PolynomialTranslatedMonomials::integrate() {
    // m (x + a)^k integrates to m/(k+1) (x + a)^(k+1); the constant m_0 becomes m_0 x.
    for (int k = degree + 1; k >= 1; --k) {
        // Slot k reads slot k - 1, so the loop must run downwards. With steps 0.2 and 0.5, (x -
        // 0.2) becomes 0.5 (x - 0.2)^2, and the caller then sets the constant to -0.045.
        multiplicative_coefficients[k] = multiplicative_coefficients[k - 1] / k;
        additive_coefficients[k] = additive_coefficients[k - 1];
    }
    multiplicative_coefficients[0] = 0;
    additive_coefficients[0] = 0;
    // The loop copied the shift of slot 0 here; clearing it makes the new linear term m_0 x, which
    // is 0 at x = 0.
    additive_coefficients[1] = 0;
    ++degree;
}

void PolynomialTranslatedMonomials::ldexp_all_multiplicative_coefficients(int power) {
    // The shifts stay as they are, so P(x) as a whole is scaled by 2^power.
    for (int i = 0; i <= degree; ++i) multiplicative_coefficients[i] = ldexpl(multiplicative_coefficients[i], power);
}

// Below the leading term the sign moves into the separator, while shifts keep theirs, as in 0.5 (x
// + -0.25)^2 + 0 (x + -0.5)^1 - 0.125.
std::ostream& operator<<(std::ostream& out, const PolynomialTranslatedMonomials& p) {
    for (int i = p.degree; i >= 0; --i) {
        const long double m = p.multiplicative_coefficients[i];
        if (i == p.degree) {
            out << long_double_to_string(m);
        } else if (m < 0) {
            out << " - " << long_double_to_string(-m);
        } else {
            out << " + " << long_double_to_string(m);
        }
        if (i >= 1) out << " (x + " << long_double_to_string(p.additive_coefficients[i]) << ")^" << i;
    }
    return out;
}

}  // namespace bandcore::detail
