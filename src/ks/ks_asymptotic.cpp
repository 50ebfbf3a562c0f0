// The asymptotic laws of the KS statistics: Kolmogorov's for D_n, Smirnov's for D_n+ and D_n-.

#include <bandcore/ks_asymptotic.hpp>

#include <cmath>
#include <cstdio>
#include <string>

#include <bandcore/errors.hpp>

namespace bandcore {
namespace {
constexpr double pi = 3.14159265358979323846;

// Below this z the theta series of K(z) converges fast (its ratio exp(-pi^2 / z^2) <= 1e-3),
// above it the alternating series of 1 - K(z) (ratio exp(-6 z^2) <= 2e-4); each keeps the
// digits of the quantity it sums, and the other is 1 minus it, at least 0.1 there.
constexpr double series_switch = 1.0;

// K(z) = sqrt(2 pi) / z sum_{k>=1} exp(-(2k-1)^2 pi^2 / (8 z^2)), for 0 < z <= series_switch.
double kolmogorov_cdf_theta(double z) {
    const double scale = -pi * pi / (8 * z * z);
    double total = 0;
    for (int k = 1; k < 100; ++k) {
        const double odd = 2.0 * k - 1;
        const double term = std::exp(scale * odd * odd);
        total += term;
        if (term <= 1e-17 * total) break;
    }
    return std::sqrt(2 * pi) / z * total;
}

// 1 - K(z) = 2 sum_{k>=1} (-1)^(k-1) exp(-2 k^2 z^2), for z > series_switch.
double kolmogorov_sf_alternating(double z) {
    double total = 0;
    double sign = 1;
    for (int k = 1; k < 100; ++k) {
        const double term = std::exp(-2.0 * k * k * z * z);
        total += sign * term;
        if (term <= 1e-17 * total) break;
        sign = -sign;
    }
    return 2 * total;
}

void check_asymptotic_n(double n) {
    if (n > 0 && std::isfinite(n)) return;
    char text[40];
    std::snprintf(text, sizeof text, "%g", n);
    throw input_error(std::string("the sample size of the asymptotic law must be a positive finite number, not ") +
                      text);
}
}  // namespace

double kolmogorov_sf(double z) {
    if (std::isnan(z)) return z;
    if (z <= 0) return 1;
    if (z <= series_switch) return 1 - kolmogorov_cdf_theta(z);
    return kolmogorov_sf_alternating(z);
}

double kolmogorov_cdf(double z) {
    if (std::isnan(z)) return z;
    if (z <= 0) return 0;
    if (z <= series_switch) return kolmogorov_cdf_theta(z);
    return 1 - kolmogorov_sf_alternating(z);
}

double ks_asymptotic_sf(double n, double d, Alternative alternative) {
    check_asymptotic_n(n);
    if (std::isnan(d)) return d;
    if (d <= 0) return 1;
    if (alternative == Alternative::two_sided) return kolmogorov_sf(std::sqrt(n) * d);
    return std::exp(-2 * n * d * d);
}

double ks_asymptotic_cdf(double n, double d, Alternative alternative) {
    check_asymptotic_n(n);
    if (std::isnan(d)) return d;
    if (d <= 0) return 0;
    if (alternative == Alternative::two_sided) return kolmogorov_cdf(std::sqrt(n) * d);
    return -std::expm1(-2 * n * d * d);
}

}  // namespace bandcore
