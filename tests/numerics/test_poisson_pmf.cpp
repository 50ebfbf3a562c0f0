#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numerics/aligned_array.hpp"
#include "numerics/poisson_pmf.hpp"
#include "numerics/poisson_pmf_band.hpp"
#include "numerics/poisson_saddle_point.hpp"
#include "quad_truths.hpp"

namespace poisson_saddle_point = bandcore::detail::poisson_saddle_point;
using bandcore::detail::AlignedArray;
using bandcore::detail::poisson_pmf;
using bandcore::detail::PoissonPMFGenerator;

namespace {
// lambda^k e^-lambda / k! by the product of k factors lambda/i, in long double: an
// independent route for moderate k.
long double poisson_by_product(long double lambda, int k) {
    long double value = std::exp(-lambda);
    // Taking one factor lambda / i at a time avoids forming lambda^k and k!, which grow far faster
    // than their quotient. For k = 0 the loop is skipped and e^-lambda remains.
    for (int i = 1; i <= k; ++i) value *= lambda / i;
    return value;
}
}  // namespace

TEST(PoissonPMFGenerator, ZeroRateIsTheUnitImpulse) {
    PoissonPMFGenerator generator(10);
    // The -1 filling exposes any entry that compute_pmf leaves unwritten.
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
            // For lambda = 45.5 and k = 59 the scale is about 225 + 45.5 + 184.5 + 1 = 456, which
            // allows a relative error near 4e-13.
            const double tolerance = 4 * std::numeric_limits<double>::epsilon() * exponent_scale;
            EXPECT_NEAR(pmf[k] / expected, 1.0, tolerance) << "lambda=" << lambda << " k=" << k;
            // Exact equality: the vector and the single-value call must agree to the last bit, so
            // a change to one has to keep step with the other.
            EXPECT_EQ(generator.evaluate_pmf(lambda, k), pmf[k]);
        }
    }
}

TEST(PoissonPMFGenerator, SingleValues) {
    PoissonPMFGenerator generator(5);
    EXPECT_EQ(generator.evaluate_pmf(0, 0), 1.0);
    EXPECT_EQ(generator.evaluate_pmf(0, 3), 0.0);
    EXPECT_NEAR(generator.evaluate_pmf(2.5, 0), std::exp(-2.5), 1e-16);
}

TEST(PoissonPMF, NormalisingConstant) {
    EXPECT_EQ(poisson_pmf(0, 0), 1.0);
    EXPECT_NEAR(poisson_pmf(1, 1), std::exp(-1.0), 1e-16);
    // Stirling's series: n^n e^-n / n! = exp(-1/(12n) + 1/(360 n^3)) / sqrt(2 pi n) up to O(n^-5).
    for (int n : {1000, 100000, 1000000}) {
        // The leading 12.0 and 360.0 turn the products into double arithmetic from the left, so n
        // * n * n is never formed as an int, which would overflow at 100000. Even at n = 1000000
        // the first correction, 8.3e-8, exceeds the 1e-8 tolerance and is therefore really tested.
        const double stirling = std::exp(-1.0 / (12.0 * n) + 1.0 / (360.0 * n * n * n)) / std::sqrt(2 * M_PI * n);
        EXPECT_NEAR(poisson_pmf(n, n) / stirling, 1.0, 1e-8) << n;
    }
}

using PoissonPMFDeathTest = ::testing::Test;

TEST(PoissonPMFDeathTest, PreconditionsStopOnTheirAssertions) {
    EXPECT_DEATH(PoissonPMFGenerator(0), "max_n > 0");
    PoissonPMFGenerator generator(4);
    // Eight entries leave room for the refused n = 5, so max_n is what stops the call, not the
    // buffer.
    std::vector<double> pmf(8);
    generator.compute_pmf(4, 1.0, pmf.data());  // n == max_n is fine
    EXPECT_DEATH(generator.compute_pmf(5, 1.0, pmf.data()), "n <= max_n");
    EXPECT_DEATH(generator.compute_pmf(0, 1.0, pmf.data()), "n > 0");
    EXPECT_DEATH(generator.compute_pmf(3, -1.0, pmf.data()), "lambda >= 0");
    // NaN compares false with everything, so lambda >= 0 rejects it, whereas a test for lambda < 0
    // would let it through.
    EXPECT_DEATH(generator.compute_pmf(3, std::numeric_limits<double>::quiet_NaN(), pmf.data()), "lambda >= 0");
    EXPECT_DEATH(generator.evaluate_pmf(-0.5, 1), "lambda >= 0");
    EXPECT_DEATH(generator.evaluate_pmf(1.0, -1), "k >= 0");
    EXPECT_DEATH(poisson_pmf(1.0, -1), "poisson_pmf.*k >= 0");
}

TEST(PoissonSaddlePoint, FewUlpsForAnySizeOfCountAndRate) {
    const double eps = std::numeric_limits<double>::epsilon();
    const long double eps_ld = std::numeric_limits<long double>::epsilon();
    for (int k : {1, 2, 5, 15, 16, 17, 35, 36, 80, 81, 500, 501, 10000, 100000, 1000000}) {
        for (double factor : {1.0, 0.9, 0.95, 1.05, 1.1, 0.5, 2.0}) {
            for (double shift : {0.0, 3.0}) {
                // The shift moves the rate about three standard deviations up: k = 10000 with
                // factor 1 gives 10300.
                const double lambda = factor * k + shift * std::sqrt(static_cast<double>(k));
                const quad truth = poisson_pmf_quad(lambda, k);
                if (truth < 1e-300) continue;  // below the range of double
                // The deviance term's own rounding is a few ulps of its larger parts,
                // k |ln(k / lambda)| and |lambda - k|.
                const double bd0 = k * std::fabs(std::log(k / lambda)) + std::fabs(lambda - k);
                const double in_double = poisson_saddle_point::pmf<double>(k, lambda);
                const long double in_long = poisson_saddle_point::pmf<long double>(k, lambda);
                // The difference is taken in quad and narrowed afterwards; narrowing the truth
                // first would add an error as large as the one measured.
                const double error_double = static_cast<double>(fabsq((in_double - truth) / truth));
                const double error_long = static_cast<double>(fabsq((static_cast<quad>(in_long) - truth) / truth));
                // For k = 500 and lambda = 1000 the parts are 346.6 and 500, so the bound is about
                // 7.5e-13, although they largely cancel in the exponent.
                EXPECT_LT(error_double, 4 * eps * (1 + bd0)) << "k=" << k << " lambda=" << lambda;
                EXPECT_LT(error_long, 4 * static_cast<double>(eps_ld) * (1 + bd0)) << "k=" << k << " lambda=" << lambda;
            }
        }
    }
}

TEST(PoissonSaddlePoint, NormalisingConstantToAnUlp) {
    const double eps = std::numeric_limits<double>::epsilon();
    for (int n : {1, 2, 10, 15, 16, 100, 1000, 10000, 100000, 300000, 1000000}) {
        const quad truth = poisson_pmf_quad(n, n);
        // With rate equal to count the deviance is zero, so the bound needs no term for it and can
        // stay at 1.5 eps.
        EXPECT_LT(static_cast<double>(fabsq((poisson_pmf(n, n) - truth) / truth)), 1.5 * eps) << n;
    }
}

TEST(PoissonPMFGenerator, VectorsStayAccurateForLargeRates) {
    const int n = 20000;
    PoissonPMFGenerator generator(n);
    std::vector<double> pmf(n);
    for (double lambda : {1.0, 37.5, 9000.0, 15000.0}) {
        generator.compute_pmf(n, lambda, pmf.data());
        // Both ends of the vector, the peak and a point 100 above it; the largest index from the
        // rates, 15100, stays below n.
        for (int k : {0, 1, static_cast<int>(lambda), static_cast<int>(lambda) + 100, n - 1}) {
            const quad truth = poisson_pmf_quad(lambda, k);
            if (truth < 1e-300) continue;
            // For k = 0 the general expression would be 0 times an infinite logarithm, a NaN; the
            // exponent is then just -lambda.
            const double bd0 = k == 0 ? lambda : k * std::fabs(std::log(k / lambda)) + std::fabs(lambda - k);
            EXPECT_LT(static_cast<double>(fabsq((pmf[k] - truth) / truth)),
                      4 * std::numeric_limits<double>::epsilon() * (1 + bd0))
                << lambda << " " << k;
        }
    }
}

// The bands of the recurrence from the mode (double words) against the quad truth, for rates
// below 1 (the mode at 0), at 1 and far above it, with the tails of a first run and with
// nearly all of them: every term with a low part within 1e-18 of its value (the mode's long
// double term sets it; the recurrence adds 1.7e-31 a step), every other within half an ulp of
// a double and a little; the same counts and left-out tails as the bands of single terms.
TEST(PoissonPMFBands, RecurrenceFromTheModeKeepsEveryTermToItsDigits) {
    using bandcore::detail::PmfTerms;
    using bandcore::detail::PoissonPMFBand;
    using bandcore::detail::PoissonPMFBands;
    for (const long double lambda : {1e-3L, 0.37L, 0.999L, 1.0L, 3.7L, 35.5L, 1000.25L, 123456.7L}) {
        for (const double tail_bound : {0x1p-88, 1e-280}) {
            PoissonPMFBands by_recurrence(2000000, tail_bound, 1e-3L, PmfTerms::recurrence);
            PoissonPMFBands by_terms(2000000, tail_bound, 1e-3L, PmfTerms::each_term);
            const PoissonPMFBand& band = by_recurrence.band(lambda);
            const PoissonPMFBand& reference = by_terms.band(lambda);
            const std::string where =
                "lambda=" + std::to_string(static_cast<double>(lambda)) + " tail=" + std::to_string(tail_bound);
            EXPECT_EQ(band.first, reference.first) << where;
            EXPECT_EQ(band.last, reference.last) << where;
            EXPECT_NEAR(band.discarded, reference.discarded, 1e-12 * reference.discarded) << where;
            EXPECT_LE(band.low_first, band.low_last) << where;
            for (int k = band.first; k <= band.last; ++k) {
                const quad truth = poisson_pmf_quad(static_cast<quad>(lambda), k);
                if (truth < 1e-290) continue;  // below the double words' exact products
                const bool with_low = k >= band.low_first && k <= band.low_last;
                quad value = band.high[static_cast<std::size_t>(k - band.first)];
                if (with_low) value += band.low[static_cast<std::size_t>(k - band.low_first)];
                const double error = static_cast<double>(fabsq((value - truth) / truth));
                EXPECT_LT(error, with_low ? 1e-18 : 1.2e-16) << where << " k=" << k;
            }
        }
    }
}
