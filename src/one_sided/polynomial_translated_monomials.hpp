#ifndef BANDCORE_ONE_SIDED_POLYNOMIAL_TRANSLATED_MONOMIALS_HPP
#define BANDCORE_ONE_SIDED_POLYNOMIAL_TRANSLATED_MONOMIALS_HPP

#include <ostream>

#include "numerics/aligned_array.hpp"

namespace bandcore::detail {

// P(x) = m_0 + m_1 (x + a_1)^1 + ... + m_d (x + a_d)^d in 80-bit extended precision: every
// power keeps its own translation, so repeated integration from a moving lower limit never
// expands (x - h)^k into plain monomials with huge alternating coefficients.
class PolynomialTranslatedMonomials {
public:
    // The zero polynomial of degree 0, with room for degrees up to max_degree.
    explicit PolynomialTranslatedMonomials(int max_degree);
    ~PolynomialTranslatedMonomials();

    PolynomialTranslatedMonomials(const PolynomialTranslatedMonomials&) = delete;
    PolynomialTranslatedMonomials& operator=(const PolynomialTranslatedMonomials&) = delete;

    // Indices are checked against the current degree, not the capacity.
    long double get_multiplicative_coefficient(int degree) const;
    void set_multiplicative_coefficient(int degree, long double value);
    void set_additive_coefficient(int degree, long double value);

    long double evaluate(long double x) const;

    // Replaces P by an antiderivative with constant term 0 and raises the degree by one; the
    // new degree must fit the capacity.
    void integrate();

    // Multiplies every multiplicative coefficient by 2^power exactly.
    void ldexp_all_multiplicative_coefficients(int power);

    friend std::ostream& operator<<(std::ostream& out, const PolynomialTranslatedMonomials& p);

private:
    int degree;
    AlignedArray<long double> multiplicative_coefficients;
    AlignedArray<long double> additive_coefficients;
};

}  // namespace bandcore::detail

#endif
