// The asymptotic laws: Kolmogorov's against the other of its two series (Jacobi's identity
// makes them equal; the library sums one or the other by z), and both laws against the exact
// law at large n, which they approach at the rate O(1/sqrt(n)).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_asymptotic.hpp>

namespace {
using bandcore::Alternative;
constexpr long double pi = 3.141592653589793238462643383279502884L;

// 1 - K(z) by the alternating series, in long double with far more terms than needed.
long double alternating_sf(long double z) {
    long double total = 0;
    for (int k = 1; k <= 400; ++k) total += ((k % 2) ? 2 : -2) * std::exp(-2.0L * k * k * z * z);
    return total;
}

// K(z) by the theta series.
long double theta_cdf(long double z) {
    long double total = 0;
    for (int k = 1; k <= 400; ++k) total += std::exp(-(2.0L * k - 1) * (2.0L * k - 1) * pi * pi / (8 * z * z));
    return std::sqrt(2 * pi) / z * total;
}
}  // namespace

TEST(KsAsymptotic, KolmogorovAgreesWithTheOtherSeries) {
    // Where the alternating series converges well (z >= 0.4) it checks sf; where the theta
    // series does (z <= 3) it checks cdf; both cover the switch between them.
    for (double z : {0.4, 0.6, 0.8, 0.95, 1.0, 1.05, 1.2, 1.5, 2.0, 3.0}) {
        const double sf = bandcore::kolmogorov_sf(z);
        const double cdf = bandcore::kolmogorov_cdf(z);
        EXPECT_NEAR(sf, static_cast<double>(alternating_sf(z)), 2e-15 * sf) << z;
        EXPECT_NEAR(cdf, static_cast<double>(theta_cdf(z)), 2e-15 * cdf) << z;
        EXPECT_NEAR(sf + cdf, 1, 4e-16) << z;
    }
    // The tails keep their relative precision: 1 - K(6) = 2 exp(-72) (the next term is exp(-288)).
    EXPECT_NEAR(bandcore::kolmogorov_sf(6), 2 * std::exp(-72.0), 1e-15 * 2 * std::exp(-72.0));
    // K(0.1) = 6.6e-53: exp(-123.4) carries the rounding of its argument, 123 times 1.1e-16.
    EXPECT_NEAR(bandcore::kolmogorov_cdf(0.1), static_cast<double>(theta_cdf(0.1L)),
                1e-13 * bandcore::kolmogorov_cdf(0.1));
    // The tabulated critical values of Kolmogorov's law (to their 5 digits).
    EXPECT_NEAR(bandcore::kolmogorov_sf(1.35810), 0.05, 2e-6);
    EXPECT_NEAR(bandcore::kolmogorov_sf(1.62762), 0.01, 1e-6);
}

TEST(KsAsymptotic, ApproachesTheExactLaw) {
    // At n = 10^4 the exact tails differ from the limits by about 1/sqrt(n) of their size.
    const bandcore::Distribution uniform = bandcore::Distribution::parse("uniform:0,1");
    const int n = 10000;
    for (Alternative side : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
        for (double z : {0.8, 1.2, 1.6}) {
            const double d = z / std::sqrt(static_cast<double>(n));
            const double exact = bandcore::ks_sf(n, d, uniform, side);
            EXPECT_NEAR(bandcore::ks_asymptotic_sf(n, d, side), exact, 0.03 * exact) << bandcore::to_string(side) << z;
            EXPECT_NEAR(bandcore::ks_asymptotic_cdf(n, d, side), 1 - exact, 0.03 * exact)
                << bandcore::to_string(side) << z;
        }
    }
}

TEST(KsAsymptotic, EdgesAndErrors) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(bandcore::ks_asymptotic_sf(10, 0), 1);
    EXPECT_EQ(bandcore::ks_asymptotic_sf(10, -0.5, Alternative::less), 1);
    EXPECT_EQ(bandcore::ks_asymptotic_cdf(10, 0), 0);
    EXPECT_TRUE(std::isnan(bandcore::ks_asymptotic_sf(10, nan)));
    EXPECT_TRUE(std::isnan(bandcore::kolmogorov_sf(nan)));
    EXPECT_EQ(bandcore::kolmogorov_sf(40), 0);  // 2 exp(-3200) underflows
    // A non-whole n (the two-sample effective size m n / (m + n)).
    EXPECT_NEAR(bandcore::ks_asymptotic_sf(2.5, 0.4, Alternative::greater), std::exp(-0.8), 1e-16);
    for (double n : {0.0, -3.0, nan, std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(bandcore::ks_asymptotic_sf(n, 0.1), bandcore::input_error) << n;
    }
}
