// The limiting laws of the KS statistics (Kolmogorov 1933, Smirnov 1939).

#include <bandcore/ks_asymptotic.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>

#include "statistics/ks_test_parts.hpp"
#include "statistics/test_parts.hpp"

namespace bandcore {
namespace {
constexpr double pi = 3.141592653589793238462643383279502884;

// Where Kolmogorov's law switches between its two sums: both then need four terms or fewer
// for full double precision (at t = 1.18 the k-th terms fall as exp(-2.78 k^2) and as
// exp(-0.886 (2k - 1)^2)).
constexpr double series_switch = 1.18;

// P(K >= t) = 2 sum_{k>=1} (-1)^(k-1) exp(-2 k^2 t^2): alternating with terms falling faster
// than geometrically, summed until a term no longer moves the sum.
double kolmogorov_upper_sum(double t) {
    double sum = 0;
    for (int k = 1; k <= 100; ++k) {
        const double term = std::exp(-2.0 * k * k * t * t);
        sum += (k % 2 == 1 ? term : -term);
        if (term <= sum * 1e-17) break;
    }
    return 2 * sum;
}

// P(K < t) = sqrt(2 pi) / t sum_{k>=1} exp(-(2k - 1)^2 pi^2 / (8 t^2)), the same function by
// Jacobi's theta transformation, fast where the first sum is slow (small t).
double kolmogorov_lower_sum(double t) {
    const double a = pi * pi / (8 * t * t);
    double sum = 0;
    for (int k = 1; k <= 100; ++k) {
        const double odd = 2.0 * k - 1;
        const double term = std::exp(-odd * odd * a);
        sum += term;
        if (term <= sum * 1e-17) break;
    }
    return std::sqrt(2 * pi) / t * sum;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

double kolmogorov_sf(double z) {
    if (std::isnan(z)) return z;
    if (z <= 0) return 1;
    if (z >= series_switch) return kolmogorov_upper_sum(z);
    const double below = kolmogorov_lower_sum(z);
    return below >= 1 ? 0 : 1 - below;
}

double kolmogorov_cdf(double z) {
    if (std::isnan(z)) return z;
    if (z <= 0) return 0;
    if (z < series_switch) return kolmogorov_lower_sum(z);
    return 1 - kolmogorov_upper_sum(z);
}

namespace {
void check_asymptotic_n(double n) {
    if (!(std::isfinite(n) && n > 0)) {
        throw input_error("the sample size of the limiting law must be a positive finite number, not " +
                          number_text(n));
    }
}
}  // namespace

double ks_asymptotic_sf(double n, double d, Alternative alternative) {
    check_asymptotic_n(n);
    if (std::isnan(d)) return std::numeric_limits<double>::quiet_NaN();
    if (d <= 0) return 1;
    if (alternative == Alternative::two_sided) return kolmogorov_sf(std::sqrt(n) * d);
    return std::exp(-2 * n * d * d);
}

double ks_asymptotic_cdf(double n, double d, Alternative alternative) {
    check_asymptotic_n(n);
    if (std::isnan(d)) return std::numeric_limits<double>::quiet_NaN();
    if (d <= 0) return 0;
    if (alternative == Alternative::two_sided) return kolmogorov_cdf(std::sqrt(n) * d);
    return -std::expm1(-2 * n * d * d);
}

double ks_2samp_asymptotic_sf(std::int64_t m, std::int64_t n, double d, Alternative alternative) {
    if (m < 1 || n < 1) {
        throw input_error("the two-sample sizes must be >= 1, not " + std::to_string(m) + " and " + std::to_string(n));
    }
    const double mm = static_cast<double>(m), nn = static_cast<double>(n);
    return ks_asymptotic_sf(mm * nn / (mm + nn), d, alternative);
}

Ks2SampResult ks_2samp_asymptotic(const std::vector<double>& x, const std::vector<double>& y, Alternative alternative) {
    Ks2SampResult result = ks_2samp(x, y, alternative);
    result.pvalue = ks_2samp_asymptotic_sf(result.m, result.n, result.statistic, alternative);
    result.cdf = 1 - result.pvalue;
    result.underflow = false;
    // The limit is that of a continuous law, without ties: with them D is smaller and the
    // limit's p-value too large (R's ks.test warns of them too).
    if (result.ties) {
        result.warnings.push_back(
            "the pooled sample holds ties: the limiting law assumes none, and its p-value is conservative (the "
            "exact test's takes them into account)");
    }
    return result;
}

KsTestResult ks_test_asymptotic(const std::vector<double>& sample, const Distribution& F, Alternative alternative) {
    detail::check_test_sample(sample);
    KsTestResult result = detail::ks_test_before_pvalue(sample, F, alternative).result;
    result.pvalue = ks_asymptotic_sf(result.n, result.statistic, alternative);
    return result;
}

}  // namespace bandcore
