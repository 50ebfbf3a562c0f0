#ifndef BANDCORE_TESTS_KS_TRUTHS_HPP
#define BANDCORE_TESTS_KS_TRUTHS_HPP

#include <algorithm>
#include <cmath>
#include <vector>

// Closed-form results for the Kolmogorov-Smirnov band of half-width d around the uniform
// distribution function, computed in long double independently of the engines.

struct KSBand {
    std::vector<double> g_steps, h_steps;
};

// g(t) = n (t - d), h(t) = n (t + d): g_steps[i] = i/n + d, h_steps[i] = (i+1)/n - d, clamped.
inline KSBand ks_band(int n, double d) {
    KSBand band;
    for (int i = 0; i < n; ++i) {
        band.g_steps.push_back(std::min(static_cast<double>(i) / n + d, 1.0));
        band.h_steps.push_back(std::max(static_cast<double>(i + 1) / n - d, 0.0));
    }
    return band;
}

// For 1/(2n) <= d <= 1/n: P(D_n < d) = n! (2d - 1/n)^n.
inline long double small_d_two_sided_noncrossing(int n, long double d) {
    return std::exp(std::lgamma(n + 1.0L) + n * std::log(2 * d - 1.0L / n));
}

// The same probability for the band's steps as they stand in double: for d in
// [1/(2n), 1/n] the steps interleave h_0 <= g_0 <= h_1 <= g_1 <= ..., the (i+1)-th order
// statistic must fall in (h_i, g_i], and P = n! prod (g_i - h_i). The rounding of the step
// locations (about 1e-16 each) moves gaps of width 2d - 1/n by up to 1e-13 relative, far
// more than the engine's own error, so the truth of the engine on these doubles must use the
// rounded steps; ks_cdf, whose steps carry their low parts, follows the form in d above (and
// the quad recursion on ks_band_quad, quad_recursion.hpp).
inline long double small_d_two_sided_noncrossing(const KSBand& band) {
    const int n = static_cast<int>(band.g_steps.size());
    long double log_p = std::lgamma(n + 1.0L);
    for (int i = 0; i < n; ++i) {
        log_p += std::log(static_cast<long double>(band.g_steps[i]) - static_cast<long double>(band.h_steps[i]));
    }
    return std::exp(log_p);
}

// Relative accuracy to expect of today's engines at sample size n: the Poisson terms are
// exp(k ln(lambda) - lambda - ln k!) with exponents of size n ln n, and the normalising
// P(Poisson(n) = n) inherits their absolute rounding, about n ln n ulps in all.
inline double log_space_accuracy(int n) { return 2.0 * n * std::log(n + 2.0) * 2.220446049250313e-16 + 1e-15; }

// Smirnov-Birnbaum-Tingey (Z. W. Birnbaum and F. H. Tingey (1951), "One-sided confidence
// contours for probability distribution functions", Ann. Math. Statist. 22): P(sup(F_n(t) - t) >= d)
//   = d sum_{j=0}^{floor(n(1-d))} C(n,j) (1-d-j/n)^(n-j) (d+j/n)^(j-1).
inline long double smirnov_birnbaum_tingey(int n, long double d) {
    const int last = static_cast<int>(std::floor(n * (1 - d)));
    long double sum = 0;
    for (int j = 0; j <= last; ++j) {
        const long double a = 1 - d - static_cast<long double>(j) / n;
        const long double b = d + static_cast<long double>(j) / n;
        const long double log_binomial = std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) - std::lgamma(n - j + 1.0L);
        // a = 0 only when the power is 0 (j = n(1-d)), and 0^0 = 1.
        const long double power_a = (n - j == 0 || a > 0) ? std::pow(a, static_cast<long double>(n - j)) : 0.0L;
        sum += std::exp(log_binomial) * power_a * std::pow(b, static_cast<long double>(j - 1));
    }
    return d * sum;
}

#endif
