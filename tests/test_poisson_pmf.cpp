/*
 * Checks the Poisson probabilities, both the generator's arrays and single values and the free
 * function, against routes that avoid its log-space formula: a running product for moderate k and
 * Stirling's series for large n. The last test pins the argument checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "aligned_array.hpp"
#include "poisson_pmf.hpp"

namespace {
// lambda^k e^-lambda / k! by the product of k factors lambda/i, in long double: an
// independent route for moderate k.
long double poisson_by_product(long double lambda, int k) {
    long double value = std::exp(-lambda);
    for (int i = 1; i <= k; ++i) value *= lambda / i;
    return value;
}
}  // namespace

TEST(PoissonPMFGenerator, ZeroRateIsTheUnitImpulse) {
    PoissonPMFGenerator generator(10);
    // Filled with -1 so that an entry the call leaves unwritten is noticed.
    std::vector<double> pmf(10, -1.0);
    generator.compute_pmf(10, 0.0, pmf.data());
    EXPECT_EQ(pmf[0], 1.0);
    for (int k = 1; k < 10; ++k) EXPECT_EQ(pmf[k], 0.0);
}

TEST(PoissonPMFGenerator, MatchesTheProductFormulaUpToMaxN) {
    const int max_n = 60;
    PoissonPMFGenerator generator(max_n);
    AlignedArray<double> pmf(max_n);
    for (double lambda : {1e-3, 0.37, 1.0, 2.5, 17.0, 45.5}) {
        generator.compute_pmf(max_n, lambda, pmf.get());
        for (int k = 0; k < max_n; ++k) {
            const double expected = static_cast<double>(poisson_by_product(lambda, k));
            // The log-space formula is exact up to a few ulps of the exponent's terms.
            const double exponent_scale = std::fabs(k * std::log(lambda)) + lambda + std::lgamma(k + 1.0) + 1;
            // The allowance follows the size of the exponent's terms: at lambda = 1 and k = 0 the
            // scale is 2, giving 8 epsilon.
            const double tolerance = 4 * std::numeric_limits<double>::epsilon() * exponent_scale;
            EXPECT_NEAR(pmf[k] / expected, 1.0, tolerance) << "lambda=" << lambda << " k=" << k;
            // Exact equality keeps the single-value and array routes on the same arithmetic.
            EXPECT_EQ(generator.evaluate_pmf(lambda, k), pmf[k]);
        }
    }
}

TEST(PoissonPMFGenerator, SingleValues) {
    PoissonPMFGenerator generator(5);
    // At rate 0 the logarithm is infinite, so the log-space formula cannot supply these values.
    EXPECT_EQ(generator.evaluate_pmf(0, 0), 1.0);
    EXPECT_EQ(generator.evaluate_pmf(0, 3), 0.0);
    EXPECT_NEAR(generator.evaluate_pmf(2.5, 0), std::exp(-2.5), 1e-16);
}

TEST(PoissonPMF, NormalisingConstant) {
    EXPECT_EQ(poisson_pmf(0, 0), 1.0);
    EXPECT_NEAR(poisson_pmf(1, 1), std::exp(-1.0), 1e-16);
    // Stirling's series: n^n e^-n / n! = exp(-1/(12n) + 1/(360 n^3)) / sqrt(2 pi n) up to O(n^-5).
    for (int n : {1000, 100000, 1000000}) {
        // The product starts from a double, so n cubed does not overflow int at n = 1000000.
        const double stirling = std::exp(-1.0 / (12.0 * n) + 1.0 / (360.0 * n * n * n)) / std::sqrt(2 * M_PI * n);
        EXPECT_NEAR(poisson_pmf(n, n) / stirling, 1.0, 1e-8) << n;
    }
}

using PoissonPMFDeathTest = ::testing::Test;

TEST(PoissonPMFDeathTest, PreconditionsStopOnTheirAssertions) {
    EXPECT_DEATH(PoissonPMFGenerator(0), "max_n > 0");
    PoissonPMFGenerator generator(4);
    std::vector<double> pmf(8);
    generator.compute_pmf(4, 1.0, pmf.data());  // n == max_n is fine
    // The buffer holds 8 values, so it is the generator's own limit of 4 that stops this call.
    EXPECT_DEATH(generator.compute_pmf(5, 1.0, pmf.data()), "n <= max_n");
    EXPECT_DEATH(generator.compute_pmf(0, 1.0, pmf.data()), "n > 0");
    EXPECT_DEATH(generator.compute_pmf(3, -1.0, pmf.data()), "lambda >= 0");
    // Any comparison with NaN is false, so the same condition rejects it.
    EXPECT_DEATH(generator.compute_pmf(3, std::numeric_limits<double>::quiet_NaN(), pmf.data()), "lambda >= 0");
    EXPECT_DEATH(generator.evaluate_pmf(-0.5, 1), "lambda >= 0");
    EXPECT_DEATH(generator.evaluate_pmf(1.0, -1), "k >= 0");
    // The function name in the pattern separates this check from the generator's check on k.
    EXPECT_DEATH(poisson_pmf(1.0, -1), "poisson_pmf.*k >= 0");
}
