// The limiting laws of the KS statistics against closed forms: the moments of Kolmogorov's law
// (E K = sqrt(pi/2) log 2, E K^2 = pi^2/12), its classical critical values, Smirnov's
// exp(-2 n d^2), and, for a large n, the exact law within the limit's known error.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/ks_asymptotic.hpp>

using bandcore::Alternative;

namespace {
constexpr double pi = 3.141592653589793238462643383279502884;

// The integral of f over [0, upper] by Simpson's rule on `steps` (even) intervals.
template <class F>
double simpson(const F& f, double upper, int steps) {
    const double h = upper / steps;
    double sum = f(0.0) + f(upper);
    for (int i = 1; i < steps; ++i) sum += (i % 2 == 1 ? 4 : 2) * f(i * h);
    return sum * h / 3;
}

double kolmogorov_sf(double t) { return bandcore::ks_asymptotic_sf(1, t); }
}  // namespace

// E K = int_0^inf P(K >= t) dt and E K^2 = int_0^inf 2 t P(K >= t) dt: both moments run over
// both sums of the law and the switch between them, so that a wrong term or a jump at the
// switch shows.
TEST(KsAsymptotic, KolmogorovMoments) {
    EXPECT_NEAR(simpson(kolmogorov_sf, 8, 16000), std::sqrt(pi / 2) * std::log(2.0), 1e-12);
    EXPECT_NEAR(simpson([](double t) { return 2 * t * kolmogorov_sf(t); }, 8, 16000), pi * pi / 12, 1e-12);
}

TEST(KsAsymptotic, ClosedForms) {
    struct Case {
        double n, d;
        Alternative alternative;
        double expected, tolerance;  // relative
        const char* what;
    };
    const double lower_tail = 1.0 - 1e-300;  // a t this small: K(t) is far below a double's spacing at 1
    const std::vector<Case> cases = {
        // the classical critical values of sqrt(n) D_n at 10%, 5% and 1% (to their 6 digits)
        {1, 1.22384, Alternative::two_sided, 0.10, 1e-4, "K^-1(0.90) = 1.22384"},
        {1, 1.35810, Alternative::two_sided, 0.05, 1e-4, "K^-1(0.95) = 1.35810"},
        {1, 1.62762, Alternative::two_sided, 0.01, 1e-4, "K^-1(0.99) = 1.62762"},
        // the same law at t = sqrt(n) d
        {400, 1.35810 / 20, Alternative::two_sided, 0.05, 1e-4, "t = sqrt(400) d"},
        // far in the tail only the first term counts: 2 exp(-2 t^2) (1 - exp(-6 t^2))
        {1, 6, Alternative::two_sided, 2 * std::exp(-72.0), 1e-14, "2 exp(-2 t^2)"},
        {1, 0.05, Alternative::two_sided, lower_tail, 1e-15, "1 - K(t), K(0.05) < 1e-300"},
        {50, 0.2, Alternative::greater, std::exp(-4.0), 1e-15, "exp(-2 n d^2)"},
        {50, 0.2, Alternative::less, std::exp(-4.0), 1e-15, "exp(-2 n d^2)"},
        {2.5, 3, Alternative::less, std::exp(-45.0), 1e-15, "exp(-2 n d^2), n not whole"},
        {10, 0, Alternative::two_sided, 1, 0, "d = 0"},
        {10, -0.1, Alternative::greater, 1, 0, "d < 0"},
        {10, -std::numeric_limits<double>::infinity(), Alternative::two_sided, 1, 0, "d = -inf"},
        {10, std::numeric_limits<double>::infinity(), Alternative::two_sided, 0, 0, "d = inf"},
    };
    for (const Case& c : cases) {
        const double got = bandcore::ks_asymptotic_sf(c.n, c.d, c.alternative);
        EXPECT_LE(std::fabs(got - c.expected), c.tolerance * c.expected) << c.what << ": got " << got;
    }
    EXPECT_TRUE(std::isnan(bandcore::ks_asymptotic_sf(10, std::nan(""))));
}

TEST(KsAsymptotic, TwoSamplesTakeTheEffectiveSize) {
    // m n / (m + n) = 30 * 20 / 50 = 12
    EXPECT_DOUBLE_EQ(bandcore::ks_2samp_asymptotic_sf(30, 20, 0.25, Alternative::greater), std::exp(-2 * 12 * 0.0625));
    EXPECT_NEAR(bandcore::ks_2samp_asymptotic_sf(100, 100, 1.35810 / std::sqrt(50.0)), 0.05, 1e-6);
    // the test: ks_2samp's statistic (x's values all below y's: D = 1) with the limit's p-value
    const std::vector<double> x = {1, 2, 3, 4}, y = {5, 6, 7, 8, 9, 10};
    const bandcore::Ks2SampResult exact = bandcore::ks_2samp(x, y), limit = bandcore::ks_2samp_asymptotic(x, y);
    EXPECT_EQ(limit.statistic, 1);
    EXPECT_EQ(limit.statistic, exact.statistic);
    EXPECT_EQ(limit.location, exact.location);
    EXPECT_DOUBLE_EQ(limit.pvalue, bandcore::ks_asymptotic_sf(2.4, 1));
    EXPECT_DOUBLE_EQ(limit.cdf, 1 - limit.pvalue);
}

// The limit assumes no ties; with them its p-value is said to be conservative, as every test's
// result says what it finds. The exact test's law is the one given the ties: nothing to say.
TEST(KsAsymptotic, TwoSampleLimitWithTiesWarns) {
    const std::vector<double> x = {1, 1, 2, 2, 3}, y = {2, 3, 3, 4, 4, 4}, apart = {0.5, 1.5, 2.5};
    const bandcore::Ks2SampResult tied = bandcore::ks_2samp_asymptotic(x, y);
    ASSERT_TRUE(tied.ties);
    ASSERT_EQ(tied.warnings.size(), 1U);
    EXPECT_NE(tied.warnings[0].find("conservative"), std::string::npos) << tied.warnings[0];
    EXPECT_TRUE(bandcore::ks_2samp(x, y).warnings.empty());
    EXPECT_TRUE(bandcore::ks_2samp_asymptotic(apart, {2, 3, 4, 5}).warnings.empty());
}

TEST(KsAsymptotic, BadSizes) {
    const auto message = [](auto call) {
        try {
            call();
        } catch (const bandcore::input_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { bandcore::ks_asymptotic_sf(0, 0.1); }),
              "the sample size of the limiting law must be a positive finite number, not 0");
    EXPECT_EQ(message([] { bandcore::ks_asymptotic_sf(std::nan(""), 0.1); }),
              "the sample size of the limiting law must be a positive finite number, not nan");
    EXPECT_EQ(message([] { bandcore::ks_2samp_asymptotic_sf(0, 5, 0.1); }),
              "the two-sample sizes must be >= 1, not 0 and 5");
    EXPECT_EQ(message([] { bandcore::ks_test_asymptotic({}, bandcore::Distribution::parse("normal:0,1")); }),
              "the sample is empty");
}

// For a large n the exact law is the limit's within its known error, of order 1/sqrt(n)
// (sqrt(n) D_n is K shifted by about 1/(6 sqrt(n)), Stephens 1970): here a few per cent of
// a p-value near 0.05. The test's statistic and diagnostics are those of the exact test.
TEST(KsAsymptotic, TestAgainstTheExactOne) {
    std::mt19937_64 rng(5);
    std::normal_distribution<double> normal(0.03, 1);
    std::vector<double> sample(2000);
    for (double& v : sample) v = normal(rng);
    const bandcore::Distribution F = bandcore::Distribution::parse("normal:0,1");
    for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
        const bandcore::KsTestResult exact = bandcore::ks_test(sample, F, alternative);
        const bandcore::KsTestResult limit = bandcore::ks_test_asymptotic(sample, F, alternative);
        EXPECT_EQ(limit.statistic, exact.statistic);
        EXPECT_EQ(limit.location, exact.location);
        EXPECT_EQ(limit.sign, exact.sign);
        EXPECT_EQ(limit.warnings, exact.warnings);
        EXPECT_GT(exact.pvalue, 1e-4) << bandcore::to_string(alternative);
        EXPECT_NEAR(limit.pvalue / exact.pvalue, 1, 0.06) << bandcore::to_string(alternative);
    }
}

// Kolmogorov's law against the other of its two series (Jacobi's identity makes them equal; the
// library sums one or the other by z), and both laws against the exact law at large n.
namespace {
constexpr long double pi_long = 3.141592653589793238462643383279502884L;

// 1 - K(z) by the alternating series, in long double with far more terms than needed.
long double alternating_sf_long(long double z) {
    long double total = 0;
    for (int k = 1; k <= 400; ++k) total += ((k % 2) ? 2 : -2) * std::exp(-2.0L * k * k * z * z);
    return total;
}

// K(z) by the theta series.
long double theta_cdf(long double z) {
    long double total = 0;
    for (int k = 1; k <= 400; ++k)
        total += std::exp(-(2.0L * k - 1) * (2.0L * k - 1) * pi_long * pi_long / (8 * z * z));
    return std::sqrt(2 * pi_long) / z * total;
}
}  // namespace

TEST(KolmogorovLaw, KolmogorovAgreesWithTheOtherSeries) {
    // Where the alternating series converges well (z >= 0.4) it checks sf; where the theta
    // series does (z <= 3) it checks cdf; both cover the switch between them.
    for (double z : {0.4, 0.6, 0.8, 0.95, 1.0, 1.05, 1.2, 1.5, 2.0, 3.0}) {
        const double sf = bandcore::kolmogorov_sf(z);
        const double cdf = bandcore::kolmogorov_cdf(z);
        EXPECT_NEAR(sf, static_cast<double>(alternating_sf_long(z)), 2e-15 * sf) << z;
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

TEST(KolmogorovLaw, ApproachesTheExactLaw) {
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

TEST(KolmogorovLaw, EdgesAndErrors) {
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
