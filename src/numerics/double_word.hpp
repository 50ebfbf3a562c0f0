#ifndef BANDCORE_NUMERICS_DOUBLE_WORD_HPP
#define BANDCORE_NUMERICS_DOUBLE_WORD_HPP

// Double-word arithmetic: a number as the unevaluated sum high + low of two doubles with
// |low| <= ulp(high) / 2, about 106 bits. The operations are those of M. Joldes, J.-M. Muller
// and V. Popescu (2017), "Tight and rigorous error bounds for basic building blocks of
// double-word arithmetic", ACM TOMS 44(2), without the fused multiply-add (the library's
// baseline has none), with their relative error bounds in u = 2^-53:
//   times_double (DWTimesFP1)  1.5 u^2,   times (DWTimesDW1)  7 u^2,
//   divided_by_double (DWDivFP1)  3.5 u^2,
// each plus O(u^3), for results above 2^-969 (below it the products' error terms underflow:
// the error is then at most a few units of 2^-1074). The exact product is Dekker's (1971),
// "A floating-point technique for extending the available precision", Numer. Math. 18.

namespace bandcore::detail::double_word {

struct Number {
    double high = 0;
    double low = 0;
};

// a + b exactly, for |a| >= |b| (or a = 0).
inline Number fast_two_sum(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// a * b exactly (Dekker's product with Veltkamp's split), for |a b| above 2^-969 and finite.
inline Number two_product(double a, double b) {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double ta = splitter * a, tb = splitter * b;
    const double a_high = ta - (ta - a), a_low = a - a_high;
    const double b_high = tb - (tb - b), b_low = b - b_high;
    const double product = a * b;
    const double error = ((a_high * b_high - product) + a_high * b_low + a_low * b_high) + a_low * b_low;
    return {product, error};
}

inline Number times_double(Number x, double y) {
    const Number c = two_product(x.high, y);
    const Number t = fast_two_sum(c.high, x.low * y);
    return fast_two_sum(t.high, t.low + c.low);
}

inline Number times(Number x, Number y) {
    const Number c = two_product(x.high, y.high);
    const double cross = x.high * y.low + x.low * y.high;
    return fast_two_sum(c.high, c.low + cross);
}

inline Number divided_by_double(Number x, double y) {
    const double quotient = x.high / y;
    const Number back = two_product(quotient, y);
    const double rest = ((x.high - back.high) - back.low) + x.low;
    return fast_two_sum(quotient, rest / y);
}

// 1 / y, by one Newton step from the double quotient: r = r0 + r0 (1 - y r0), the residual
// 1 - y r0 (of size u) in double words and its product with r0 in double (a relative u of a
// term of size u): within 5 u^2 of 1 / y.
inline Number reciprocal(Number y) {
    const double r0 = 1 / y.high;
    const Number product = times_double(y, r0);
    const double residual = (1 - product.high) - product.low;  // 1 - product.high is exact
    return fast_two_sum(r0, r0 * residual);
}

}  // namespace bandcore::detail::double_word

#endif
