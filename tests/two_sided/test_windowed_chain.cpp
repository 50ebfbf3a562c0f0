// The windowed engine against the block engine (the reference) on the KS bands of discrete F,
// both tails, p near 1 and down to 1e-300, both sides.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

#include "numerics/poisson_window_convolution.hpp"
#include "two_sided/windowed_chain.hpp"

namespace {
struct Case {
    const char* dist;
    int n;
    double d;
    bandcore::Alternative alternative;
};

double relative(double a, double b) { return b == 0 ? std::fabs(a) : std::fabs(a / b - 1); }
}  // namespace

TEST(WindowedChain, AgreesWithTheBlockEngine) {
    using A = bandcore::Alternative;
    const std::vector<Case> cases = {
        {"poisson:3", 50, 0.1, A::two_sided},      {"poisson:3", 200, 0.02, A::two_sided},
        {"binomial:20,0.3", 1000, 0.03, A::two_sided}, {"binomial:20,0.3", 1000, 0.2, A::two_sided},
        {"poisson:3", 2000, 0.25, A::greater},     {"poisson:3", 2000, 0.25, A::less},
        {"poisson:3", 20000, 0.0123, A::two_sided}, {"poisson:3", 20000, 0.0032, A::two_sided},
        {"binomial:20,0.3", 100000, 0.004, A::two_sided}, {"poisson:3", 100000, 0.0001, A::two_sided},
        {"poisson:3", 2000, 0.4, A::two_sided},
        {"poisson:3", 1000000, 0.0013, A::two_sided}, {"binomial:20,0.3", 1000000, 0.0004, A::two_sided},
        {"poisson:3", 1000000, 0.0013, A::less}, {"poisson:3", 300000, 0.025, A::two_sided},
        {"poisson:3", 300000, 0.025, A::greater},
    };
    for (const Case& c : cases) {
        const auto F = bandcore::Distribution::parse(c.dist);
        const bandcore::BoundarySteps band = bandcore::ks_band(c.n, c.d, F, c.alternative);
        const bandcore::BandProbability reference = bandcore::ecdf_band_probability(c.n, band);
        const bandcore::BandProbability windowed =
            bandcore::detail::windowed_chain_probability(c.n, bandcore::detail::chain_places_of_steps(c.n, band));
        const std::string what = std::string(c.dist) + " n=" + std::to_string(c.n) + " d=" + std::to_string(c.d) +
                                 " " + bandcore::to_string(c.alternative);
        std::printf("%s: %.17g %.17g | %.17g %.17g\n", what.c_str(), reference.crossing, windowed.crossing,
                    reference.noncrossing, windowed.noncrossing);
        EXPECT_LT(relative(windowed.crossing, reference.crossing), 1e-13) << what;
        EXPECT_LT(relative(windowed.noncrossing, reference.noncrossing), 1e-13) << what;
    }
}
