// The quiet, namespaced interface to the engines: the same numbers as the programs' entry
// points, nothing printed, crossing reported in the result, bad input as invalid_argument.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include <bandcore/boundary_crossing.hpp>

#include "ks_truths.hpp"

using bandcore::OneSidedMethod;

TEST(BoundaryCrossing, ClosedFormsAndNothingPrinted) {
    testing::internal::CaptureStdout();
    // One sample that must lie in (0.25, 0.75].
    const bandcore::BandProbability one = bandcore::ecdf_band_probability(1, {0.75}, {0.25});
    EXPECT_NEAR(one.noncrossing, 0.5, 1e-15);
    EXPECT_NEAR(one.crossing, 0.5, 1e-15);
    EXPECT_FALSE(one.boundaries_cross);
    // For 1/(2n) <= d <= 1/n the KS band has the closed form n! (2d - 1/n)^n.
    const KSBand band = ks_band(12, 0.07);
    const double truth = static_cast<double>(small_d_two_sided_noncrossing(band));
    EXPECT_NEAR(bandcore::ecdf_band_noncrossing(12, band.g_steps, band.h_steps) / truth, 1, 1e-13);
    EXPECT_NEAR(bandcore::ecdf_band_crossing(12, band.g_steps, band.h_steps), 1 - truth, 1e-15);
    // The lower step of the first sample lies before its upper step: no path fits.
    const bandcore::BandProbability crossed = bandcore::ecdf_band_probability(1, {0.2}, {0.5});
    EXPECT_TRUE(crossed.boundaries_cross);
    EXPECT_EQ(crossed.noncrossing, 0.0);
    EXPECT_EQ(crossed.crossing, 1.0);
    // A Poisson process with no point on [0, 0.5] and at most one on (0.5, 1].
    const double lambda = 1.7;
    const bandcore::PoissonBandProbability poisson = bandcore::poisson_band_probability(lambda, {}, {0.5});
    EXPECT_NEAR(poisson.noncrossing, std::exp(-lambda) * (1 + lambda / 2), 1e-15);
    EXPECT_NEAR(poisson.crossing, 1 - std::exp(-lambda) * (1 + lambda / 2), 1e-15);
    ASSERT_EQ(poisson.by_count.size(), 2u);
    EXPECT_NEAR(poisson.by_count[0], std::exp(-lambda), 1e-15);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(BoundaryCrossing, OneSidedMethodsAgreeWithOrderStatistics) {
    // Two uniforms: P(min < 0.5) = 0.75 (lower steps 0.5, 1); P(max > 0.6, min > 0.3)
    // = P(both > 0.3) - P(both in (0.3, 0.6]) = 0.49 - 0.09 (upper steps 0.3, 0.6).
    for (OneSidedMethod method : {OneSidedMethod::polynomial, OneSidedMethod::n2, OneSidedMethod::n2logn}) {
        EXPECT_NEAR(bandcore::ecdf_one_sided_noncrossing(2, {0.5, 1}, true, method), 0.75, 1e-15);
        EXPECT_NEAR(bandcore::ecdf_one_sided_noncrossing(2, {0.3, 0.6}, false, method), 0.40, 1e-15);
    }
}

TEST(BoundaryCrossing, BadInputIsAnInvalidArgument) {
    const double nan = std::nan("");
    EXPECT_THROW(bandcore::ecdf_band_probability(-1, {}, {}), std::invalid_argument);
    EXPECT_THROW(bandcore::ecdf_band_probability(1, {nan}, {0.5}), std::invalid_argument);
    EXPECT_THROW(bandcore::ecdf_band_probability(2, {0.6, 0.5}, {0.1, 0.2}), std::invalid_argument);
    EXPECT_THROW(bandcore::ecdf_band_probability(1, {0.5, 0.6}, {0.1}), std::invalid_argument);  // 2 lower steps
    EXPECT_THROW(bandcore::ecdf_band_probability(3, {}, {0.1, 0.2}), std::invalid_argument);     // 2 upper steps
    EXPECT_THROW(bandcore::poisson_band_probability(-1, {}, {0.5}), std::invalid_argument);
    EXPECT_THROW(bandcore::ecdf_one_sided_noncrossing(1, {0.5, 0.7}, true, OneSidedMethod::n2), std::invalid_argument);
}
