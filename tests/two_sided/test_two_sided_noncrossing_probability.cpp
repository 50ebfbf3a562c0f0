#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/two_sided_noncrossing_probability.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include "ks_truths.hpp"
#include "quad_recursion.hpp"
#include "two_sided/merged_bounds.hpp"

using bandcore::detail::Bound;
using bandcore::detail::END;
using bandcore::detail::G_STEP;
using bandcore::detail::H_STEP;
using bandcore::detail::join_all_bounds;

namespace {
using Steps = std::vector<double>;

std::string error_of(int n, const Steps& g, const Steps& h) {
    try {
        ecdf_noncrossing_probability(n, g, h, true);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

double relative_error(double value, long double truth) {
    return static_cast<double>(std::fabs((value - truth) / truth));
}
}  // namespace

TEST(JoinAllBounds, UpperStepsComeFirstAtEqualLocations) {
    const std::vector<Bound> bounds = join_all_bounds({0.5, 0.7}, {0.2, 0.5, 0.9});
    const std::vector<int> tags = {H_STEP, H_STEP, G_STEP, G_STEP, H_STEP, END};
    ASSERT_EQ(bounds.size(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(bounds[i].tag, tags[i]) << i;
    EXPECT_EQ(bounds[1].location, 0.5);
    EXPECT_EQ(bounds[2].location, 0.5);
    EXPECT_EQ(bounds.back().location, 1.0);
}

TEST(JoinAllBounds, SameListAsTheStableSortOfBothLists) {
    // Non-decreasing lists with many ties within and between them (steps on a grid of 20
    // values, as at the jumps of a discrete F), and lists out of order.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> level(0, 20);
    for (int round = 0; round < 200; ++round) {
        Steps g(static_cast<std::size_t>(round % 37)), h(g.size() + static_cast<std::size_t>(round % 5));
        for (double& x : g) x = level(random) / 20.0;
        for (double& x : h) x = level(random) / 20.0;
        if (round % 4 != 0) {
            std::sort(g.begin(), g.end());
            std::sort(h.begin(), h.end());
        }
        std::vector<Bound> expected;
        for (double x : h) expected.push_back(Bound{x, H_STEP});
        for (double x : g) expected.push_back(Bound{x, G_STEP});
        std::stable_sort(expected.begin(), expected.end());
        expected.push_back(Bound{1.0, END});
        const std::vector<Bound> bounds = join_all_bounds(g, h);
        ASSERT_EQ(bounds.size(), expected.size()) << round;
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            EXPECT_EQ(bounds[i].location, expected[i].location) << round << " " << i;
            EXPECT_EQ(bounds[i].tag, expected[i].tag) << round << " " << i;
        }
    }
}

TEST(EcdfNoncrossing, SmallExactCases) {
    struct Case {
        int n;
        Steps g, h;
        double expected;
    };
    const Case cases[] = {
        {0, {}, {}, 1.0},
        {1, {}, {}, 1.0},
        {1, {0.5}, {0}, 0.5},          // the sample lies at or before 0.5
        {1, {1}, {0.5}, 0.5},          // the sample comes after 0.5
        {2, {0.5, 1}, {0, 0.5}, 0.5},  // one sample in each half: 2 * 1/4
        {2, {}, {0.5, 0.5}, 0.25},     // both samples above 0.5
        {2, {0.3}, {}, 0.51},          // not both above 0.3
    };
    for (const Case& c : cases) {
        for (bool use_fft : {true, false}) {
            EXPECT_NEAR(ecdf_noncrossing_probability(c.n, c.g, c.h, use_fft), c.expected, 1e-15)
                << "n=" << c.n << " fft=" << use_fft;
        }
    }
}

TEST(EcdfNoncrossing, UpperStepsBeyondTheNthAreIgnored) {
    for (bool use_fft : {true, false}) {
        EXPECT_EQ(ecdf_noncrossing_probability(3, {}, {0.2, 0.4, 0.6, 0.9, 0.95}, use_fft),
                  ecdf_noncrossing_probability(3, {}, {0.2, 0.4, 0.6}, use_fft));
    }
}

TEST(EcdfNoncrossing, UpperOnlyMatchesOrderStatisticIntegral) {
    // P(U_(1) > a, U_(2) > b) for two samples, a <= b: 2 * [ (1-b)^2/2 + (b-a)(1-b) ] ... computed by hand:
    // integrate over u1 in (a,1), u2 in (max(u1,b),1): = 2 * ( (b-a)(1-b) + (1-b)^2/2 ).
    const double a = 0.2, b = 0.6;
    const double expected = 2 * ((b - a) * (1 - b) + (1 - b) * (1 - b) / 2);
    EXPECT_NEAR(ecdf_noncrossing_probability(2, {}, {a, b}, false), expected, 1e-15);
    EXPECT_NEAR(ecdf_noncrossing_probability(2, {}, {a, b}, true), expected, 1e-15);
}

TEST(EcdfNoncrossing, CrossingBoundariesPrintANoticeAndGiveZero) {
    struct Case {
        int n;
        Steps g, h;
        std::string notice;
    };
    const Case cases[] = {
        {1, {0.3}, {0.5}, "The lower and upper boundaries cross! i=0.\n"},
        {3, {0.5, 0.6, 0.7}, {0.1, 0.2}, "The lower and upper boundaries cross: g(1) > h(1).\n"},
        {3, {0.5, 0.55}, {0.1, 0.6, 0.7}, "The lower and upper boundaries cross! i=1.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const double p = ecdf_noncrossing_probability(c.n, c.g, c.h, true);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.notice);
        EXPECT_EQ(p, 0.0);
    }
}

TEST(EcdfNoncrossing, TouchingStepsGiveZeroWithoutNotice) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ecdf_noncrossing_probability(2, {0.4, 0.9}, {0.4, 0.5}, true), 0.0);
    EXPECT_EQ(ecdf_noncrossing_probability(1, {0.0}, {0.0}, false), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(EcdfNoncrossing, ListsThatCannotFitNAreErrors) {
    EXPECT_EQ(error_of(2, {0.1, 0.2, 0.3}, {0, 0, 0, 0}),
              "Empirical CDF must cross lower boundary g(t) since g(1)==3 > n and the number of samples is n.\n");
    EXPECT_EQ(error_of(-1, {}, {}),
              "Empirical CDF must cross lower boundary g(t) since g(1)==0 > n and the number of samples is n.\n");
    EXPECT_EQ(error_of(3, {0.5}, {0.1, 0.25}),
              "empirical CDF must cross upper boundary h(t) since h(1)==2 < n and the number of samples is n. "
              "h_steps:\n0.1, 0.25\n");
}

TEST(EcdfNoncrossing, TwoSidedSmallBandClosedForm) {
    // P(D_n < d) = n! (2d - 1/n)^n for 1/(2n) <= d <= 1/n; d = 1/n gives n!/n^n.
    for (int n : {5, 20, 100, 140}) {
        for (double factor : {0.75, 1.0}) {
            const double d = factor / n;
            const KSBand band = ks_band(n, d);
            const long double truth = small_d_two_sided_noncrossing(band);
            ASSERT_LT(relative_error(static_cast<double>(truth), small_d_two_sided_noncrossing(n, d)), 1e-11);
            for (bool use_fft : {true, false}) {
                const double p = ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, use_fft);
                EXPECT_LT(relative_error(p, truth), log_space_accuracy(n)) << "n=" << n << " d=" << d << " p=" << p;
            }
        }
    }
}

TEST(EcdfNoncrossing, OneSidedBandsMatchSmirnovBirnbaumTingey) {
    for (int n : {10, 100, 400}) {
        for (double d : {0.05, 0.1, 0.3}) {
            const KSBand band = ks_band(n, d);
            const long double crossing = smirnov_birnbaum_tingey(n, d);
            for (bool use_fft : {true, false}) {
                // Upper boundary only, and by symmetry the lower boundary only.
                const double upper = ecdf_noncrossing_probability(n, {}, band.h_steps, use_fft);
                const double lower = ecdf_noncrossing_probability(n, band.g_steps, {}, use_fft);
                EXPECT_NEAR(upper, static_cast<double>(1 - crossing), log_space_accuracy(n)) << n << " " << d;
                EXPECT_NEAR(lower, static_cast<double>(1 - crossing), log_space_accuracy(n)) << n << " " << d;
            }
        }
    }
}

TEST(EcdfNoncrossing, WideTwoSidedBandIsTwiceTheOneSidedTail) {
    // For d > 1/2 the events sup(F_n - t) >= d and sup(t - F_n) >= d are disjoint.
    for (int n : {50, 300}) {
        const double d = 0.55;
        const KSBand band = ks_band(n, d);
        const long double crossing = 2 * smirnov_birnbaum_tingey(n, d);
        for (bool use_fft : {true, false}) {
            const double p = ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, use_fft);
            EXPECT_LT(std::fabs((1 - p) - static_cast<double>(crossing)), log_space_accuracy(n))
                << n << " fft=" << use_fft;
        }
    }
}

TEST(EcdfNoncrossing, FFTAndDirectAgreeAcrossTheSwitch) {
    // Windows of width 2dn: below, at and above 80 elements, and long ones.
    for (int n : {60, 79, 80, 81, 1000}) {
        for (double width : {40.0, 79.0, 80.0, 81.0, 300.0}) {
            const double d = width / (2.0 * n);
            const KSBand band = ks_band(n, d);
            const double with_fft = ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, true);
            const double direct = ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, false);
            // The FFT adds about one ulp of the largest term per step, over 2n steps.
            EXPECT_NEAR(with_fft, direct, log_space_accuracy(n)) << n << " " << width;
        }
    }
}

TEST(PoissonNoncrossing, SmallCasesByHand) {
    const double lambda = 1.7;
    // At most 0 points up to 0.5, then at most 1: entries P(N(1) = 0), P(0 in [0,.5], 1 in (.5,1]).
    const std::vector<double> upper_only = poisson_process_noncrossing_probability(lambda, {}, {0.5}, true);
    ASSERT_EQ(upper_only.size(), 2u);
    EXPECT_NEAR(upper_only[0], std::exp(-lambda), 1e-16);
    EXPECT_NEAR(upper_only[1], lambda / 2 * std::exp(-lambda), 1e-16);

    // At least 1 point from 0.5 on, at most 1 up to 0.25, at most 2 after.
    const std::vector<double> both = poisson_process_noncrossing_probability(lambda, {0.5}, {0, 0.25}, false);
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0], 0.0);
    EXPECT_NEAR(both[1], lambda / 2 * std::exp(-lambda), 1e-16);
    // Two points, uniform given N(1) = 2: first by 0.5 and not both by 0.25: 0.75 - 0.0625.
    EXPECT_NEAR(both[2], 0.6875 * lambda * lambda / 2 * std::exp(-lambda), 1e-16);
}

TEST(PoissonNoncrossing, EmptyListsAndCrossings) {
    EXPECT_EQ(poisson_process_noncrossing_probability(3.0, {}, {}, true), (std::vector<double>{std::exp(-3.0)}));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(poisson_process_noncrossing_probability(3.0, {0.2, 0.3}, {0.1}, true).empty());
    EXPECT_TRUE(poisson_process_noncrossing_probability(3.0, {0.2}, {0.3}, true).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The lower and upper boundaries cross: g(1) > h(1).\nThe lower and upper boundaries cross! i=0.\n");
}

TEST(PoissonNoncrossing, SumOfTheVectorIsTheNoncrossingProbability) {
    // With intensity n the vector's entry n, divided by P(Poisson(n) = n), is the ECDF result;
    // without a lower boundary the whole vector sums to P(no crossing of h), which for an upper
    // list of m steps all at 0 is P(N(1) <= m).
    const int m = 30;
    const double intensity = 20.0;
    const std::vector<double> probs = poisson_process_noncrossing_probability(intensity, {}, Steps(m, 0.0), true);
    long double cdf = 0, term = std::exp(-20.0L);
    for (int k = 0; k <= m; ++k) {
        cdf += term;
        term *= intensity / (k + 1);
    }
    EXPECT_NEAR(std::accumulate(probs.begin(), probs.end(), 0.0), static_cast<double>(cdf), 1e-14);
}

TEST(EcdfNoncrossingLoop, RunsTheEngineRepeatedly) {
    const KSBand band = ks_band(20, 0.2);
    testing::internal::CaptureStdout();
    ecdf_noncrossing_probability_loop(20, band.g_steps, band.h_steps, true, 3);
    ecdf_noncrossing_probability_loop(20, band.g_steps, band.h_steps, true, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

namespace {
// Lower and upper steps of a KS band whose values are pulled onto a few levels, as a
// distribution with jumps does: many bounds share one location.
KSBand jumpy_band(int n, double d, const std::vector<double>& levels) {
    KSBand band = ks_band(n, d);
    for (double& g : band.g_steps) g = *std::lower_bound(levels.begin(), levels.end(), g);
    for (double& h : band.h_steps) h = *(std::upper_bound(levels.begin(), levels.end(), h) - 1);
    return band;
}

double relative_difference(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }
}  // namespace

TEST(FastEngine, AgreesWithAQuadPrecisionTruth) {
    struct Case {
        const char* name;
        int n;
        Steps g, h;
    };
    std::vector<Case> cases;
    for (int n : {10, 79, 80, 200, 400}) {
        for (double c : {0.6, 1.5}) {
            const KSBand band = ks_band(n, c / std::sqrt(n));
            cases.push_back({"ks", n, band.g_steps, band.h_steps});
            cases.push_back({"upper only", n, {}, band.h_steps});
            cases.push_back({"lower only", n, band.g_steps, {}});
        }
        const KSBand narrow = ks_band(n, 1.0 / n);
        cases.push_back({"narrow", n, narrow.g_steps, narrow.h_steps});
        const KSBand jumps = jumpy_band(n, 1.2 / std::sqrt(n), {0, 0.125, 0.5, 0.875, 1});
        cases.push_back({"jumps", n, jumps.g_steps, jumps.h_steps});
        cases.push_back({"no boundary", n, {}, {}});
        if (n <= 200) {
            const KSBand wide = ks_band(n, 0.55);
            cases.push_back({"wide", n, wide.g_steps, wide.h_steps});
        }
    }
    for (const Case& c : cases) {
        const double truth = static_cast<double>(ecdf_noncrossing_quad(c.n, c.g, c.h));
        for (bool use_fft : {true, false}) {
            const double fast = ecdf_noncrossing_probability(c.n, c.g, c.h, use_fft);
            EXPECT_LT(relative_difference(fast, truth), 2e-14)
                << c.name << " n=" << c.n << " fft=" << use_fft << " fast=" << fast << " truth=" << truth;
            // The reference path carries the rounding of its log-space PMFs and of its FFTs.
            const double reference = ecdf_noncrossing_probability_reference(c.n, c.g, c.h, use_fft);
            EXPECT_LT(relative_difference(reference, truth), 10 * log_space_accuracy(c.n)) << c.name << " n=" << c.n;
        }
    }
}

TEST(FastEngine, TinyProbabilityOnAWideWindowKeepsItsDigits) {
    // All 100 samples by 0.1: p = 0.1^100. The process must make a jump of 100 points where
    // it expects 10, far outside any truncated Poisson PMF: the engine must notice and keep
    // every term.
    const Steps g(100, 0.1);
    for (bool use_fft : {true, false}) {
        EXPECT_LT(relative_difference(ecdf_noncrossing_probability(100, g, {}, use_fft), 1e-100), 1e-12) << use_fft;
    }
    const std::vector<double> fast = poisson_process_noncrossing_probability(100, g, Steps(100, 0.0), true);
    const std::vector<double> reference =
        poisson_process_noncrossing_probability_reference(100, g, Steps(100, 0.0), false);
    EXPECT_LT(relative_difference(fast[100], reference[100]), 1e-12);
}

TEST(FastEngine, PoissonVectorMatchesAQuadPrecisionTruth) {
    const KSBand band = ks_band(300, 1.0 / std::sqrt(300.0));
    for (double intensity : {150.0, 300.0, 450.0}) {
        const std::vector<double> fast =
            poisson_process_noncrossing_probability(intensity, band.g_steps, band.h_steps, true);
        const std::vector<quad> truth = poisson_noncrossing_quad(intensity, band.g_steps, band.h_steps);
        ASSERT_EQ(fast.size(), truth.size());
        for (std::size_t k = 0; k < fast.size(); ++k) {
            if (truth[k] < 1e-290) continue;
            EXPECT_LT(relative_difference(fast[k], static_cast<double>(truth[k])), 2e-14) << intensity << " " << k;
        }
    }
}

TEST(FastEngine, CrossingNoticesAndErrorsAreTheReferences) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ecdf_noncrossing_probability_reference(1, {0.3}, {0.5}, true), 0.0);
    EXPECT_EQ(ecdf_noncrossing_probability(1, {0.3}, {0.5}, true), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The lower and upper boundaries cross! i=0.\nThe lower and upper boundaries cross! i=0.\n");
    EXPECT_THROW(ecdf_noncrossing_probability_reference(3, {0.5}, {0.1, 0.25}, true), std::runtime_error);
}

TEST(CrossingProbability, ClosedFormsDownToTheSmallestDoubles) {
    // For d > 1/2 the two one-sided crossings are disjoint: P(D_n >= d) = 2 SBT(n, d); with
    // n = 1000 and d = 0.565 that is about 7.7e-302.
    for (auto [n, d] : {std::pair{100, 0.55}, {400, 0.6}, {1000, 0.55}, {1000, 0.565}}) {
        const KSBand band = ks_band(n, d);
        const long double truth = 2 * smirnov_birnbaum_tingey(n, d);
        ASSERT_GT(truth, 1e-307L);
        const double crossing = ecdf_crossing_probability(n, band.g_steps, band.h_steps);
        EXPECT_LT(relative_error(crossing, truth), 1e-13) << n << " " << d << " " << crossing;
    }
    // One-sided bands: the upper boundary alone crosses with probability SBT(n, d).
    for (auto [n, d] : {std::pair{50, 0.3}, {400, 0.2}, {400, 0.5}, {2000, 0.3}}) {
        const KSBand band = ks_band(n, d);
        const long double truth = smirnov_birnbaum_tingey(n, d);
        EXPECT_LT(relative_error(ecdf_crossing_probability(n, {}, band.h_steps), truth), 1e-13) << n << " " << d;
        EXPECT_LT(relative_error(ecdf_crossing_probability(n, band.g_steps, {}), truth), 1e-13) << n << " " << d;
    }
}

TEST(CrossingProbability, ComplementsTheNoncrossingProbability) {
    // Against the quad-precision recursion, whose 1 - p keeps about 30 digits.
    for (auto [n, c] : {std::pair{20, 0.8}, {100, 1.0}, {200, 2.0}, {300, 3.5}}) {
        const KSBand band = ks_band(n, c / std::sqrt(n));
        const quad truth = 1 - ecdf_noncrossing_quad(n, band.g_steps, band.h_steps);
        const double crossing = ecdf_crossing_probability(n, band.g_steps, band.h_steps);
        EXPECT_LT(relative_error(crossing, static_cast<long double>(truth)), 1e-13) << n << " " << c;
        // And p + (1 - p) = 1 where both are well conditioned.
        if (crossing > 0.01) {
            EXPECT_NEAR(ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, true) + crossing, 1.0, 1e-14);
        }
    }
    // A band with jumps: many bounds at one location.
    const KSBand jumps = jumpy_band(200, 1.5 / std::sqrt(200.0), {0, 0.125, 0.5, 0.875, 1});
    const quad truth = 1 - ecdf_noncrossing_quad(200, jumps.g_steps, jumps.h_steps);
    EXPECT_LT(
        relative_error(ecdf_crossing_probability(200, jumps.g_steps, jumps.h_steps), static_cast<long double>(truth)),
        1e-13);
}

TEST(CrossingProbability, PoissonProcess) {
    const KSBand band = ks_band(150, 2.0 / std::sqrt(150.0));
    for (double intensity : {100.0, 150.0}) {
        const std::vector<quad> joint = poisson_noncrossing_quad(intensity, band.g_steps, band.h_steps);
        quad staying = 0;
        for (quad p : joint) staying += p;
        const double crossing = poisson_process_crossing_probability(intensity, band.g_steps, band.h_steps);
        EXPECT_LT(relative_error(crossing, static_cast<long double>(1 - staying)), 1e-13) << intensity;
    }
    // No boundary steps: an empty upper list admits no point, so P(cross) = 1 - e^-intensity.
    EXPECT_LT(relative_error(poisson_process_crossing_probability(2.0, {}, {}), 1 - std::exp(-2.0L)), 1e-14);
}

TEST(CrossingProbability, CrossingBoundariesAndErrors) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ecdf_crossing_probability(1, {0.3}, {0.5}), 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The lower and upper boundaries cross! i=0.\n");
    EXPECT_THROW(ecdf_crossing_probability(1, {0.1, 0.2}, {}), std::runtime_error);
    EXPECT_THROW(ecdf_crossing_probability(3, {}, {0.1, 0.2}), std::runtime_error);
    EXPECT_EQ(ecdf_crossing_probability(0, {}, {}), 0.0);
    EXPECT_EQ(ecdf_crossing_probability(5, {}, {}), 0.0);
    // Touching steps: the path cannot pass, it crosses for certain.
    EXPECT_NEAR(ecdf_crossing_probability(2, {0.4, 0.9}, {0.4, 0.5}), 1.0, 1e-15);
}

TEST(CrossingProbability, BothFromOneRun) {
    for (auto [n, c] : {std::pair{50, 0.7}, {400, 2.5}, {1000, 4.0}}) {
        const KSBand band = ks_band(n, c / std::sqrt(n));
        const EcdfProbabilities both = ecdf_noncrossing_and_crossing_probability(n, band.g_steps, band.h_steps);
        const double p = ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, false);
        const double crossing = ecdf_crossing_probability(n, band.g_steps, band.h_steps);
        EXPECT_NEAR(both.noncrossing, p, 1e-15 * p) << n;
        EXPECT_NEAR(both.crossing, crossing, 1e-15 * crossing) << n;
    }
    testing::internal::CaptureStdout();
    const EcdfProbabilities crossing_bands = ecdf_noncrossing_and_crossing_probability(1, {0.3}, {0.5});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(crossing_bands.noncrossing, 0.0);
    EXPECT_EQ(crossing_bands.crossing, 1.0);
}
