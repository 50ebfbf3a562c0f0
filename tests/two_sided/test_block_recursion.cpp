// The block engine, the step-by-step engine and the reference path against the quad-precision
// recursion (every PMF term, 113-bit arithmetic) and closed forms, on bands wide enough for the
// block engine to take blocks (each case checks that it did), with the automatic block rate and
// with forced small and large ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <bandcore/two_sided_noncrossing_probability.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include "ks_truths.hpp"
#include "numerics/poisson_pmf.hpp"
#include "quad_recursion.hpp"
#include "two_sided/crossing_estimate.hpp"
#include "two_sided/two_sided_engine.hpp"

using bandcore::detail::poisson_pmf;
using bandcore::detail::two_sided_poisson_recursion;
using bandcore::detail::TwoSidedEngineOptions;
using bandcore::detail::TwoSidedMethod;
using bandcore::detail::TwoSidedResult;

namespace {
using Steps = std::vector<double>;

double relative_difference(double a, long double b) {
    return static_cast<double>(std::fabs(a - b) / std::max(std::fabs(b), 1e-300L));
}

// Lower and upper steps pulled onto a few levels, as a distribution with jumps does.
KSBand jumpy_band(int n, double d, const std::vector<double>& levels) {
    KSBand band = ks_band(n, d);
    for (double& g : band.g_steps) g = *std::lower_bound(levels.begin(), levels.end(), g);
    for (double& h : band.h_steps) h = *(std::upper_bound(levels.begin(), levels.end(), h) - 1);
    return band;
}

TwoSidedEngineOptions engine(TwoSidedMethod method, double block_rate = 0) {
    TwoSidedEngineOptions options;
    options.method = method;
    options.block_rate = block_rate;
    options.print_crossing_notice = false;
    return options;
}

struct Case {
    const char* name;
    int n;
    Steps g, h;
    // Wide enough for blocks at one of the rates tried (the jumps' long gaps are not).
    bool takes_blocks;
};

std::vector<Case> wide_cases() {
    std::vector<Case> cases;
    // The quad-precision truth costs n times the window squared: the widest cases at n = 400.
    for (double c : {1.0, 1.8}) {
        const KSBand band = ks_band(1000, c / std::sqrt(1000.0));
        cases.push_back({"ks", 1000, band.g_steps, band.h_steps, c > 1.5});
    }
    for (int n : {400}) {
        // c = 1.8 (72 counts) is too narrow for blocks: the interior must hold two thirds of the
        // window.
        for (double c : {1.0, 1.8, 3.0}) {
            const KSBand band = ks_band(n, c / std::sqrt(n));
            cases.push_back({"ks", n, band.g_steps, band.h_steps, c > 2});
        }
        const KSBand band = ks_band(n, 2.0 / std::sqrt(n));
        cases.push_back({"lower only", n, band.g_steps, Steps(static_cast<std::size_t>(n), 0.0), true});
        Steps h = band.h_steps;
        h.resize(static_cast<std::size_t>(n));
        cases.push_back({"upper only", n, {}, h, true});
        // Steps that share locations, with long gaps between the levels.
        const KSBand jumps = jumpy_band(n, 2.5 / std::sqrt(n), {0, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9, 1});
        cases.push_back({"jumps", n, jumps.g_steps, jumps.h_steps, false});
    }
    return cases;
}
}  // namespace

TEST(BlockEngine, NoncrossingAndCrossingAgreeWithTheQuadTruth) {
    for (const Case& c : wide_cases()) {
        Steps h_n = c.h;
        h_n.resize(static_cast<std::size_t>(c.n));
        const quad p_truth = ecdf_noncrossing_quad(c.n, c.g, h_n);
        const long double crossing_truth = static_cast<long double>(1 - p_truth);
        const double normaliser = poisson_pmf(c.n, c.n);
        int blocks = 0;
        for (double rate : {0.0, 2.0, 8.0}) {
            for (TwoSidedMethod method : {TwoSidedMethod::block, TwoSidedMethod::stepwise}) {
                TwoSidedEngineOptions options = engine(method, rate);
                options.accumulate_crossing = true;
                options.crossing_target = c.n;
                const TwoSidedResult r = two_sided_poisson_recursion(c.n, c.g, h_n, options);
                const char* which = method == TwoSidedMethod::block ? "block" : "stepwise";
                if (method == TwoSidedMethod::block) {
                    blocks += r.blocks;
                } else {
                    EXPECT_EQ(r.blocks, 0);
                }
                const double p = r.probs[static_cast<std::size_t>(c.n)] / normaliser;
                EXPECT_LT(relative_difference(p, static_cast<long double>(p_truth)), 2e-14)
                    << which << " " << c.name << " n=" << c.n << " rate=" << rate;
                EXPECT_LT(relative_difference(r.crossing / normaliser, crossing_truth), 1e-13)
                    << which << " " << c.name << " n=" << c.n << " rate=" << rate;
                EXPECT_GE(r.discarded, 0.0);
                EXPECT_LT(r.discarded, 1e-20);
            }
        }
        if (c.takes_blocks) {
            EXPECT_GT(blocks, 0) << c.name << " n=" << c.n;
        }
        // The public entry points (block engine, certified) and the reference path.
        const double p = ecdf_noncrossing_probability(c.n, c.g, c.h, true);
        EXPECT_LT(relative_difference(p, static_cast<long double>(p_truth)), 2e-14) << c.name << " n=" << c.n;
        const EcdfProbabilities both = ecdf_noncrossing_and_crossing_probability(c.n, c.g, c.h);
        EXPECT_LT(relative_difference(both.noncrossing, static_cast<long double>(p_truth)), 2e-14) << c.name;
        EXPECT_LT(relative_difference(both.crossing, crossing_truth), 1e-13) << c.name << " n=" << c.n;
        const double reference = ecdf_noncrossing_probability_reference(c.n, c.g, c.h, true);
        EXPECT_LT(relative_difference(reference, static_cast<long double>(p_truth)), 10 * log_space_accuracy(c.n))
            << c.name << " n=" << c.n;
    }
}

TEST(BlockEngine, PoissonVectorAndPlainCrossingAgreeWithTheQuadTruth) {
    // 190 counts wide: blocks at every rate tried.
    const KSBand band = ks_band(1000, 3.0 / std::sqrt(1000.0));
    for (double intensity : {700.0, 1000.0, 1300.0}) {
        const std::vector<quad> truth = poisson_noncrossing_quad(intensity, band.g_steps, band.h_steps);
        quad staying = 0;
        for (quad p : truth) staying += p;
        for (double rate : {0.0, 3.0, 6.0}) {
            const TwoSidedResult r =
                two_sided_poisson_recursion(intensity, band.g_steps, band.h_steps, engine(TwoSidedMethod::block, rate));
            EXPECT_GT(r.blocks, 0) << intensity << " " << rate;
            ASSERT_EQ(r.probs.size(), truth.size());
            for (std::size_t k = 0; k < truth.size(); ++k) {
                if (truth[k] < 1e-200) continue;
                EXPECT_LT(relative_difference(r.probs[k], static_cast<long double>(truth[k])), 2e-14)
                    << intensity << " " << rate << " k=" << k;
            }
            TwoSidedEngineOptions plain = engine(TwoSidedMethod::block, rate);
            plain.accumulate_crossing = true;
            plain.crossing_target = -1;
            const TwoSidedResult c = two_sided_poisson_recursion(intensity, band.g_steps, band.h_steps, plain);
            EXPECT_GT(c.blocks, 0);
            EXPECT_LT(relative_difference(c.crossing, static_cast<long double>(1 - staying)), 1e-13)
                << intensity << " " << rate;
        }
        const double crossing = poisson_process_crossing_probability(intensity, band.g_steps, band.h_steps);
        EXPECT_LT(relative_difference(crossing, static_cast<long double>(1 - staying)), 1e-13) << intensity;
    }
}

TEST(BlockEngine, SmallCrossingProbabilitiesKeepTheirDigits) {
    // For d > 1/2 the two one-sided crossings are disjoint: P(D_n >= d) = 2 SBT(n, d), here
    // down to about 1e-150; the windows are wide (about 2 (1 - d) n counts).
    for (auto [n, d] : {std::pair{1000, 0.52}, {2000, 0.51}}) {
        const KSBand band = ks_band(n, d);
        const long double truth = 2 * smirnov_birnbaum_tingey(n, d);
        TwoSidedEngineOptions options = engine(TwoSidedMethod::block);
        options.accumulate_crossing = true;
        options.crossing_target = n;
        const TwoSidedResult r = two_sided_poisson_recursion(n, band.g_steps, band.h_steps, options);
        EXPECT_GT(r.blocks, 0) << n;
        EXPECT_LT(relative_difference(ecdf_crossing_probability(n, band.g_steps, band.h_steps), truth), 1e-13)
            << n << " " << d;
    }
    // One-sided: the upper boundary alone crosses with probability SBT(n, d).
    for (auto [n, d] : {std::pair{2000, 0.05}, {3000, 0.1}}) {
        const KSBand band = ks_band(n, d);
        const long double truth = smirnov_birnbaum_tingey(n, d);
        EXPECT_LT(relative_difference(ecdf_crossing_probability(n, {}, band.h_steps), truth), 1e-13) << n << " " << d;
        EXPECT_LT(relative_difference(ecdf_crossing_probability(n, band.g_steps, {}), truth), 1e-13) << n << " " << d;
    }
}

// The tables' entry point runs the block engine (its records are the block engine's), and the
// step-by-step engine, which made the earlier records, agrees with it to a few ulps of p.
TEST(BlockEngine, TheTablesEntryPointIsTheBlockEngine) {
    const int n = 3000;
    const KSBand band = ks_band(n, 1.8 / std::sqrt(n));
    const std::vector<double> h_n(band.h_steps.begin(), band.h_steps.begin() + n);
    const auto p_of = [&](TwoSidedMethod method) {
        TwoSidedEngineOptions options = engine(method);
        const TwoSidedResult r = two_sided_poisson_recursion(n, band.g_steps, h_n, options);
        EXPECT_EQ(r.blocks > 0, method == TwoSidedMethod::block);
        return r.probs[static_cast<std::size_t>(n)] / poisson_pmf(n, n);
    };
    const double tables = ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, false);
    EXPECT_EQ(tables,
              bandcore::detail::ecdf_probabilities(n, band.g_steps, h_n, bandcore::detail::EcdfWanted::noncrossing)
                  .noncrossing);
    EXPECT_NEAR(tables, p_of(TwoSidedMethod::block), 1e-15);
    EXPECT_NEAR(tables, p_of(TwoSidedMethod::stepwise), 1e-14);
}

// The blocks' banded sums split among threads (the strips beside the interior's chunks) give
// the single thread's result to the last bit: every output is summed as in one call, and the
// strips' terms go into the run's sums in the serial order. The truth here is the one-thread
// run, checked against the quad truth above; the bands are wide enough for the split (windows
// of 1200 to 4000 counts), the crossing both weighted and plain, on a band with jumps too, and
// with a tail bound for a crossing probability of 1e-16, where most strips take p's bands;
// with the PMF bands of the recurrence, whose strip bands are built ahead by any thread.
TEST(BlockEngine, ThreadsGiveTheSingleThreadResultToTheLastBit) {
    struct ThreadCase {
        int n;
        KSBand band;
        int target;  // crossing target: -1 the plain crossing probability
        // A tail bound for a small crossing probability, with the strips far from the paths on
        // p's bands (relaxed_strip_tail_bound); 0: the engine's default, no relaxed strips.
        double small_tail_bound = 0;
        // The PMF bands by the recurrence: the strips' bands then built ahead on the threads.
        bandcore::detail::PmfTerms pmf_terms = bandcore::detail::PmfTerms::each_term;
    };
    std::vector<double> fine_levels;  // jumps of 1/2000: short gaps, a few bounds at each
    for (int i = 0; i <= 2000; ++i) fine_levels.push_back(i / 2000.0);
    const std::vector<ThreadCase> cases = {
        {20000, ks_band(20000, 0.1), 20000},
        {200000, ks_band(200000, std::sqrt(3.0 / 200000)), 200000},
        {20000, jumpy_band(20000, 0.1, fine_levels), 20000},
        {30000, ks_band(30000, 0.05), -1},
        {20000, ks_band(20000, 0.03), 20000, 1e-36},
        {20000, jumpy_band(20000, 0.1, fine_levels), 20000, 0, bandcore::detail::PmfTerms::recurrence},
        {30000, ks_band(30000, 0.05), -1, 0, bandcore::detail::PmfTerms::recurrence},
        {20000, ks_band(20000, 0.03), 20000, 1e-36, bandcore::detail::PmfTerms::recurrence},
    };
    for (const ThreadCase& c : cases) {
        const std::vector<double> h_n(c.band.h_steps.begin(), c.band.h_steps.begin() + c.n);
        const auto run = [&](int threads) {
            TwoSidedEngineOptions options = engine(TwoSidedMethod::block);
            options.accumulate_crossing = true;
            options.crossing_target = c.target;
            options.threads = threads;
            options.pmf_terms = c.pmf_terms;
            if (c.small_tail_bound > 0) {
                options.tail_bound = c.small_tail_bound;
                options.relaxed_strip_tail_bound = 0x1p-88;
            }
            return two_sided_poisson_recursion(c.n, c.band.g_steps, h_n, options);
        };
        const TwoSidedResult one = run(1);
        EXPECT_GT(one.blocks, 0) << c.n;
        for (int threads : {2, 3, 5}) {
            const TwoSidedResult split = run(threads);
            EXPECT_EQ(split.blocks, one.blocks) << c.n << " " << threads;
            EXPECT_EQ(split.crossing, one.crossing) << c.n << " " << threads;
            EXPECT_EQ(split.discarded, one.discarded) << c.n << " " << threads;
            ASSERT_EQ(split.probs.size(), one.probs.size());
            EXPECT_TRUE(split.probs == one.probs) << c.n << " " << threads;
        }
    }
}

// The estimate behind the first tail bound of a small crossing probability: from below (else
// the first run would not certify and a second would follow) and not far below (else the
// bands would be longer than needed), against the Smirnov-Birnbaum-Tingey closed forms: the
// upper or the lower edge alone crosses with probability SBT(n, d), both with 2 SBT(n, d) for
// d > 1/2. The estimate is the largest chance of being outside the window at one time.
TEST(CrossingEstimate, IsBelowTheCrossingProbabilityAndNotFarBelow) {
    using bandcore::detail::pointwise_crossing_estimate;
    struct EstimateCase {
        int n;
        double d;
        int edges;  // 1: the upper edge alone, -1: the lower edge alone, 2: both
    };
    for (const EstimateCase c : {EstimateCase{1000, 0.03, 1},
                                 {1000, 0.08, -1},
                                 {3000, 0.05, 1},
                                 {10000, 0.03, -1},
                                 {300, 0.55, 2},
                                 {500, 0.6, 2}}) {
        const KSBand band = ks_band(c.n, c.d);
        // No lower edge: no lower steps; no upper edge: n upper steps at 0 (ecdf_upper_steps_for).
        const std::vector<double> no_g, no_h(static_cast<std::size_t>(c.n), 0.0);
        const std::vector<double> h_n(band.h_steps.begin(), band.h_steps.begin() + c.n);
        const long double truth = (c.edges == 2 ? 2 : 1) * smirnov_birnbaum_tingey(c.n, c.d);
        const double estimate =
            pointwise_crossing_estimate(c.n, c.edges == 1 ? no_g : band.g_steps, c.edges == -1 ? no_h : h_n);
        EXPECT_LE(estimate, truth) << c.n << " " << c.d;
        EXPECT_GE(estimate, truth / 1000) << c.n << " " << c.d;
    }
}
