// The named families of Distribution::parse against closed forms computed here with the
// standard library, independently of Boost.Math, and their parameter checks.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

#include "temp_directory.hpp"

using bandcore::Distribution;

namespace {
const double pi = 3.14159265358979323846;
double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
double choose(int n, int k) { return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0)); }
}  // namespace

TEST(DistributionFamilies, ContinuousAgainstClosedForms) {
    struct Case {
        const char* spec;
        std::function<double(double)> truth;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"gamma:1,2", [](double x) { return x <= 0 ? 0 : 1 - std::exp(-x / 2); }, {-1, 0.1, 1, 5}},
        // Shape 2: 1 - (1 + x/theta) e^{-x/theta}.
        {"gamma:2,0.5", [](double x) { return x <= 0 ? 0 : 1 - (1 + 2 * x) * std::exp(-2 * x); }, {0.2, 1, 3}},
        {"beta:1,1", [](double x) { return std::clamp(x, 0.0, 1.0); }, {-0.5, 0.25, 0.9, 2}},
        {"beta:2,1", [](double x) { return x * x; }, {0.1, 0.5, 0.99}},
        {"beta:1,3", [](double x) { return 1 - std::pow(1 - x, 3); }, {0.1, 0.5, 0.99}},
        {"lognormal:0.5,2", [](double x) { return x <= 0 ? 0 : Phi((std::log(x) - 0.5) / 2); }, {-1, 0.01, 1, 30}},
        {"weibull:1.5,2", [](double x) { return x <= 0 ? 0 : 1 - std::exp(-std::pow(x / 2, 1.5)); }, {0.1, 2, 7}},
        {"chi-squared:2", [](double x) { return x <= 0 ? 0 : 1 - std::exp(-x / 2); }, {0.5, 2, 10}},
        // One degree of freedom: Cauchy; two: 1/2 + x / (2 sqrt(2 + x^2)).
        {"student-t:1", [](double x) { return 0.5 + std::atan(x) / pi; }, {-30, -1, 0.3, 4}},
        {"student-t:2", [](double x) { return 0.5 + x / (2 * std::sqrt(2 + x * x)); }, {-5, -0.5, 0, 2}},
        {"logistic:1,3", [](double x) { return 1 / (1 + std::exp(-(x - 1) / 3)); }, {-20, 0, 1, 9}},
        {"cauchy:-2,0.5", [](double x) { return 0.5 + std::atan((x + 2) / 0.5) / pi; }, {-100, -2.1, 0, 50}},
        {"laplace:1,2",
         [](double x) { return x < 1 ? 0.5 * std::exp((x - 1) / 2) : 1 - 0.5 * std::exp(-(x - 1) / 2); },
         {-10, 0, 1, 1.5, 12}},
        {"pareto:2,3", [](double x) { return x <= 2 ? 0 : 1 - std::pow(2 / x, 3); }, {-1, 2, 2.5, 40}},
    };
    for (const Case& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        EXPECT_TRUE(F.is_continuous()) << c.spec;
        EXPECT_EQ(F.name(), c.spec);
        for (double x : c.xs) {
            EXPECT_NEAR(F.cdf(x), c.truth(x), 1e-14) << c.spec << " at " << x;
            EXPECT_EQ(F.left_limit(x), F.cdf(x));
        }
    }
}

TEST(DistributionFamilies, DiscreteAgainstClosedForms) {
    struct Case {
        const char* spec;
        std::function<double(int)> pmf;
        int first, last;  // the support listed (the tail beyond last is below 1e-18)
    };
    const Case cases[] = {
        {"geometric:0.3", [](int k) { return 0.3 * std::pow(0.7, k); }, 0, -1},
        {"negative-binomial:1,0.3", [](int k) { return 0.3 * std::pow(0.7, k); }, 0, -1},
        {"negative-binomial:3,0.4", [](int k) { return choose(k + 2, k) * std::pow(0.4, 3) * std::pow(0.6, k); }, 0,
         -1},
        {"hypergeometric:20,7,5", [](int k) { return choose(7, k) * choose(13, 5 - k) / choose(20, 5); }, 0, 5},
        // More draws than failures: at least 3 successes.
        {"hypergeometric:10,6,7", [](int k) { return choose(6, k) * choose(4, 7 - k) / choose(10, 7); }, 3, 6},
        {"bernoulli:0.3", [](int k) { return k == 0 ? 0.7 : 0.3; }, 0, 1},
        {"bernoulli:1", [](int) { return 1.0; }, 1, 1},
        {"bernoulli:0", [](int) { return 1.0; }, 0, 0},  // no atom of probability 0 at 1
        {"geometric:1", [](int) { return 1.0; }, 0, 0},
    };
    for (const Case& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        const auto& jumps = F.jumps();
        ASSERT_FALSE(jumps.empty()) << c.spec;
        EXPECT_EQ(jumps.front().location, c.first) << c.spec;
        if (c.last >= 0) {
            EXPECT_EQ(jumps.back().location, c.last) << c.spec;
        }
        double below = 0;
        for (int k = c.first; k <= static_cast<int>(jumps.back().location); ++k) {
            below += c.pmf(k);
            EXPECT_NEAR(F.cdf(k), below, 1e-14) << c.spec << " at " << k;
            EXPECT_NEAR(F.cdf(k + 0.5), below, 1e-14) << c.spec << " at " << k + 0.5;
            EXPECT_NEAR(F.left_limit(k), below - c.pmf(k), 1e-14) << c.spec << " at " << k;
        }
        // The support ends where less than 1e-18 is left above it, and not much later.
        EXPECT_LT(1 - below, 1e-13) << c.spec;
        EXPECT_EQ(F.cdf(jumps.back().location), 1.0);
    }
    // An infinite support is listed far enough that F reaches 1 in double: for
    // Geometric(0.3) the tail above k is 0.7^(k+1), below half an ulp of 1 from k = 102 on.
    const Distribution geometric_F = Distribution::parse("geometric:0.3");
    const auto& geometric = geometric_F.jumps();
    EXPECT_GE(geometric.back().location, 100);
    EXPECT_LT(std::pow(0.7, geometric.back().location + 1), 1e-16);
}

// The upper tails 1 - F(x) and 1 - F(x-) keep their own digits where 1 - F has only F's
// rounding (a tail of 1e-12 near F = 1 keeps four digits of it), against closed forms and sums
// of the terms above x; the models without a tail of their own give 1 - F.
TEST(DistributionFamilies, UpperTailsWithFullRelativePrecision) {
    const auto poisson_tail = [](double lambda, int k) {
        long double total = 0;
        for (int j = k + 1; j < k + 200; ++j)
            total += std::exp(j * std::log(static_cast<long double>(lambda)) - lambda - std::lgamma(j + 1.0L));
        return static_cast<double>(total);
    };
    struct Case {
        const char* spec;
        double x;
        double tail;       // P(X > x)
        double tail_from;  // P(X >= x)
    };
    const Case cases[] = {
        {"geometric:0.3", 40, std::pow(0.7, 41), std::pow(0.7, 40)},
        {"geometric:0.3", 80.5, std::pow(0.7, 81), std::pow(0.7, 81)},
        {"negative-binomial:1,0.3", 60, std::pow(0.7, 61), std::pow(0.7, 60)},
        {"poisson:2", 14, poisson_tail(2, 14), poisson_tail(2, 13)},
        {"poisson:2", 20, poisson_tail(2, 20), poisson_tail(2, 19)},
        {"binomial:10,0.3", 9, std::pow(0.3, 10), 10 * std::pow(0.3, 9) * 0.7 + std::pow(0.3, 10)},
        {"bernoulli:1e-9", 0, 1e-9, 1},
        {"discrete-uniform:1,1000", 999, 1e-3, 2e-3},
        {"hypergeometric:20,7,5", 4, choose(7, 5) / choose(20, 5), (choose(7, 5) + choose(7, 4) * 13) / choose(20, 5)},
        {"normal:0,1", 8, 0.5 * std::erfc(8 / std::sqrt(2.0)), 0.5 * std::erfc(8 / std::sqrt(2.0))},
        {"exponential:2", 15, std::exp(-30.0), std::exp(-30.0)},
    };
    for (const Case& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        EXPECT_NEAR(F.upper_tail(c.x) / c.tail, 1, 1e-13) << c.spec << " at " << c.x;
        EXPECT_NEAR(F.upper_tail_from(c.x) / c.tail_from, 1, 1e-13) << c.spec << " at " << c.x;
    }
    // Listed atoms: the tails summed from the top; a grid of a continuous family: its tail.
    const Distribution listed = Distribution::discrete({0, 1, 2}, {1 - 3e-12, 2e-12, 1e-12});
    EXPECT_NEAR(listed.upper_tail(0) / 3e-12, 1, 1e-13);
    EXPECT_NEAR(listed.upper_tail_from(2) / 1e-12, 1, 1e-13);
    EXPECT_EQ(listed.upper_tail(2), 0);
    EXPECT_NEAR(Distribution::parse("round:1:exponential:1").upper_tail(30) / std::exp(-30.5), 1, 1e-13);
    const Distribution function = Distribution::from_function([](double x) { return x < 0 ? 0 : 1 - std::exp(-x); });
    EXPECT_EQ(function.upper_tail(30), 1 - function.cdf(30));
    EXPECT_EQ(Distribution::parse("poisson:2").upper_tail(-1), 1);
    EXPECT_EQ(Distribution::parse("poisson:2").upper_tail(1000), 0);
}

TEST(DistributionFamilies, KsWithABernoulli) {
    // Bernoulli(0.3), n = 20: D = |Z/n - 0.7| for Z ~ Binomial(20, 0.7) zeros; P(D >= 0.2) =
    // P(|Z - 14| >= 4).
    double truth = 0;
    for (int z = 0; z <= 20; ++z) {
        if (std::abs(z - 14) >= 4) truth += choose(20, z) * std::pow(0.7, z) * std::pow(0.3, 20 - z);
    }
    EXPECT_NEAR(bandcore::ks_sf(20, 0.2, Distribution::parse("bernoulli:0.3")) / truth, 1, 1e-13);
}

TEST(DistributionFamilies, EmpiricalDistributionOfAReferenceSample) {
    TempDirectory dir;
    const std::string path = dir.path() + "/reference.txt";
    std::ofstream(path) << "3.5\n1\n2\n2 # a tie\n";
    const Distribution F = Distribution::parse("empirical:" + path);
    EXPECT_EQ(F.name(), "empirical:" + path);
    ASSERT_EQ(F.jumps().size(), 3u);
    const double xs[] = {0.5, 1, 1.5, 2, 3, 3.5, 9};
    const double truth[] = {0, 0.25, 0.25, 0.75, 0.75, 1, 1};
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(F.cdf(xs[i]), truth[i]) << xs[i];
    EXPECT_DOUBLE_EQ(F.left_limit(2), 0.25);
    EXPECT_THROW(Distribution::parse("empirical:" + dir.path() + "/missing.txt"), std::invalid_argument);
}

// log P(a, z), the lower regularised incomplete gamma, from its series (Abramowitz and Stegun
// 1964, 6.5.29) in long double: z^a e^-z / Gamma(a + 1) times sum_k z^k / ((a + 1)...(a + k)).
long double log_lower_gamma(long double a, long double log_z) {
    const long double z = std::exp(log_z);
    long double term = 1, sum = 1;
    for (int k = 1; k < 100000 && term > 1e-25L * sum; ++k) {
        term *= z / (a + k);
        sum += term;
    }
    return a * log_z - z - std::lgamma(a + 1) + std::log(sum);
}

// Shapes of 10^3 to 10^5 far below the mode, where Boost.Math's incomplete gamma overflows its
// tgamma<long double> (found by fuzzing): F is 0 and 1 - F is 1 there, since P lies below the
// smallest double; and a point near the edge where P is still a double, from Boost.
TEST(DistributionFamilies, GammaFarBelowTheModeIsZero) {
    struct Case {
        const char* spec;
        double shape, scale, x;
    };
    const Case cases[] = {
        {"gamma:9469,2e9", 9469, 2e9, 0.5},     {"gamma:9469,2e9", 9469, 2e9, 10},
        {"gamma:10000,1e12", 1e4, 1e12, 1},     {"gamma:100000,1e10", 1e5, 1e10, 2},
        {"gamma:3300,1e24", 3300, 1e24, 1e-20},  // x / scale underflows
        {"chi-squared:10000", 5000, 2, 1e-20},  {"chi-squared:2000", 1000, 2, 1e-3},
        {"gamma:1000,1", 1000, 1, 200},  // P = 1e-190: a double
    };
    for (const Case& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        const long double log_p = log_lower_gamma(
            c.shape, std::log(static_cast<long double>(c.x)) - std::log(static_cast<long double>(c.scale)));
        const double truth = static_cast<double>(std::exp(log_p));
        SCOPED_TRACE(std::string(c.spec) + " at " + std::to_string(c.x));
        if (truth == 0) {
            EXPECT_EQ(F.cdf(c.x), 0);
        } else {
            EXPECT_NEAR(F.cdf(c.x), truth, 1e-12 * truth);
        }
        EXPECT_EQ(F.upper_tail(c.x), 1);
        EXPECT_NO_THROW(bandcore::ks_test({c.x, 2 * c.x, 3 * c.x}, F));
    }
}

// Far above the mode 1 - F is 0 and F is 1; Pareto's tail (scale / x)^shape where scale / x
// underflows (Boost's powm1 recursed without end there), with a shape small enough that F is
// still tiny. The truths in long double, where scale / x does not underflow.
TEST(DistributionFamilies, FarUpperTails) {
    struct Case {
        const char* spec;
        double x, cdf, upper_tail;
    };
    const long double pareto_log = 1e-30L * std::log(1e-300L / 1e300L);
    const Case cases[] = {
        {"gamma:9469,2e-9", 1e300, 1, 0},
        {"chi-squared:10000", 1e300, 1, 0},
        {"pareto:1e-30,10", 1e300, 1, 0},
        {"pareto:1e-300,1e-30", 1e300, static_cast<double>(-std::expm1(pareto_log)),
         static_cast<double>(std::exp(pareto_log))},
    };
    for (const Case& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        SCOPED_TRACE(c.spec);
        EXPECT_NEAR(F.cdf(c.x), c.cdf, 1e-14 * c.cdf);
        EXPECT_NEAR(F.upper_tail(c.x), c.upper_tail, 1e-14 * c.upper_tail);
    }
}

TEST(DistributionFamilies, ParametersOutOfRange) {
    const char* bad[] = {
        "gamma:0,1",
        "gamma:1,-1",
        "beta:1,0",
        "beta:1e21,1e21",  // Boost.Math's incomplete beta overflows an int counter there
        "lognormal:0,0",
        "weibull:-1,1",
        "chi-squared:0",
        "student-t:-2",
        "logistic:0,0",
        "cauchy:0,-1",
        "laplace:0,0",
        "laplace:1",
        "negative-binomial:0,0.5",
        "negative-binomial:2,0",
        "negative-binomial:2,1.5",
        "geometric:0",
        "geometric:1.1",
        "geometric:1e-12",
        "geometric:1e-31",  // a mean beyond any long
        "negative-binomial:1e30,0.5",
        "hypergeometric:10,11,2",
        "hypergeometric:10,3,11",
        "hypergeometric:10,2.5,2",
        "bernoulli:-0.1",
        "bernoulli:2",
        "gamma:1,nan",
        "gamma:1e26,1e27",  // Boost.Math's incomplete gamma gives up near the mode from 1.6e10 on
        "chi-squared:3e10",
        "weibul:1,1",
    };
    for (const char* spec : bad) {
        try {
            Distribution::parse(spec);
            ADD_FAILURE() << spec << " was accepted";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            EXPECT_FALSE(message.empty());
        }
    }
}
