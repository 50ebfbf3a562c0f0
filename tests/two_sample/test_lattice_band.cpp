// The two ways through a block of ties agree: value by value, and one hypergeometric step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "two_sample/lattice_band.hpp"

using bandcore::detail::LatticeBand;
using bandcore::detail::LatticeInterval;

// Computes each random band twice, changing only the block limit between the calls, so a
// difference can come only from the way ties are processed.
TEST(LatticeBand, HypergeometricBlocksAgreeWithSteps) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 12; ++trial) {
        const std::int64_t m = 50 + static_cast<std::int64_t>(rng() % 400),
                           n = 50 + static_cast<std::int64_t>(rng() % 400);
        LatticeBand band;
        band.m = m;
        band.n = n;
        std::int64_t N = 0;
        while (N < m + n) {
            // Block ends rise by 1 to 60 and the last is capped at m + n, so they are strictly
            // increasing and cover the whole pooled sample.
            N = std::min(m + n, N + 1 + static_cast<std::int64_t>(rng() % 60));
            band.ends.push_back(N);
        }
        // The divisor runs from 4 to 15, which varies the band from wide to narrow.
        const std::int64_t c = (m * n) / (4 + static_cast<std::int64_t>(rng() % 12));  // D < c / (m n)
        band.interval = [=](std::int64_t at) {
            return LatticeInterval{std::max<std::int64_t>(0, (at * m - c) / (m + n) + 1),
                                   std::min(at, (at * m + c) / (m + n))};
        };
        band.stepwise_block_limit = m + n;  // every block value by value
        const auto steps = bandcore::detail::lattice_band_probability(band);
        band.stepwise_block_limit = 0;  // every block in one step
        const auto blocks = bandcore::detail::lattice_band_probability(band);
        // A ratio tests relative accuracy, so a small outside probability is held to as many
        // digits as a large one.
        EXPECT_NEAR(blocks.outside / steps.outside, 1, 1e-13) << trial << " m " << m << " n " << n;
        EXPECT_NEAR(blocks.inside / steps.inside, 1, 1e-13) << trial;
        EXPECT_NEAR(blocks.inside + blocks.outside, 1, 1e-14) << trial;
    }
}
