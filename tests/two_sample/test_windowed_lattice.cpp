// The windowed two-sample chain against the block-by-block engine (lattice_band_probability)
// on KS bands with few blocks of ties, both sides and both tails.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "two_sample/lattice_band.hpp"
#include "two_sample/windowed_lattice.hpp"

namespace {
using Int = std::int64_t;
Int floor_div(Int a, Int b) { return a / b - ((a % b != 0) && (a < 0)); }
Int ceil_div(Int a, Int b) { return a / b + ((a % b != 0) && (a > 0)); }

// The KS band of threshold c (D m n >= c leaves it): at N pooled values the x count a keeps
// |a (m + n) - N m| < c (one side for greater and less).
bandcore::detail::LatticeBand ks_band(Int m, Int n, std::vector<Int> ends, Int c, int side) {
    bandcore::detail::LatticeBand band;
    band.m = m;
    band.n = n;
    band.ends = std::move(ends);
    const Int M = m + n;
    band.interval = [=](Int N) {
        bandcore::detail::LatticeInterval allowed{std::max<Int>(0, N - n), std::min(N, m)};
        if (side >= 0) allowed.hi = std::min(allowed.hi, ceil_div(N * m + c, M) - 1);
        if (side <= 0) allowed.lo = std::max(allowed.lo, floor_div(N * m - c, M) + 1);
        return allowed;
    };
    return band;
}

double relative(double a, double b) { return b == 0 ? std::fabs(a) : std::fabs(a / b - 1); }
}  // namespace

TEST(WindowedLattice, AgreesWithTheBlockEngine) {
    struct Case {
        Int m, n;
        std::vector<double> shares;  // the blocks' shares of the pooled sample
        double d;
        int side;
    };
    const std::vector<Case> cases = {
        {300, 200, {0.1, 0.2, 0.3, 0.4}, 0.12, 0},
        {300, 200, {0.1, 0.2, 0.3, 0.4}, 0.5, 0},
        {20000, 30000, {0.05, 0.15, 0.3, 0.3, 0.2}, 0.012, 0},
        {20000, 30000, {0.05, 0.15, 0.3, 0.3, 0.2}, 0.05, 1},
        {20000, 30000, {0.05, 0.15, 0.3, 0.3, 0.2}, 0.05, -1},
        {100000, 100000, {0.2, 0.3, 0.5}, 0.003, 0},
        {100000, 100000, {0.2, 0.3, 0.5}, 0.02, 0},
        // Wide blocks: tilted FFTs of the window (the paths that leave by hypergeometric tails).
        {150000, 100000, {0.2, 0.3, 0.1, 0.4}, 0.007, 0},
        {150000, 100000, {0.2, 0.3, 0.1, 0.4}, 0.024, 1},
    };
    for (const Case& c : cases) {
        const Int M = c.m + c.n;
        std::vector<Int> ends;
        double cumulative = 0;
        for (std::size_t k = 0; k + 1 < c.shares.size(); ++k) {
            cumulative += c.shares[k];
            ends.push_back(static_cast<Int>(std::llround(cumulative * static_cast<double>(M))));
        }
        ends.push_back(M);
        const Int threshold = static_cast<Int>(std::ceil(c.d * static_cast<double>(c.m) * static_cast<double>(c.n)));
        const auto band = ks_band(c.m, c.n, ends, threshold, c.side);
        const auto reference = bandcore::detail::lattice_band_probability(band);
        const auto windowed = bandcore::detail::windowed_lattice_probability(band);
        const std::string what = std::to_string(c.m) + " " + std::to_string(c.n) + " d=" + std::to_string(c.d) +
                                 " side " + std::to_string(c.side);
        EXPECT_LT(relative(windowed.outside, reference.outside), 1e-13) << what;
        EXPECT_LT(relative(windowed.inside, reference.inside), 1e-13) << what;
    }
}
