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
              "the sample size of the limiting law must be a finite number > 0, not 0");
    EXPECT_EQ(message([] { bandcore::ks_asymptotic_sf(std::nan(""), 0.1); }),
              "the sample size of the limiting law must be a finite number > 0, not nan");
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
