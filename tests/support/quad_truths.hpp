#ifndef BANDCORE_TESTS_QUAD_TRUTHS_HPP
#define BANDCORE_TESTS_QUAD_TRUTHS_HPP

#include <quadmath.h>

// Reference values in __float128 (113-bit significand, GCC's libquadmath).
using quad = __float128;

// P(Poisson(lambda) = k) = exp(k ln lambda - lambda - ln k!): the exponent's terms, up to
// 10^7 in size, lose about 1e-27 in quad precision.
inline quad poisson_pmf_quad(quad lambda, int k) {
    if (k == 0) return expq(-lambda);
    return expq(k * logq(lambda) - lambda - lgammaq(static_cast<quad>(k) + 1));
}

#endif
