// The windowed engine against the block engine (the reference) and, for small n, against the
// multinomial chain in long double, on the KS bands of discrete F: both tails, p near 1 and
// down to 1e-291, both sides, direct sums and tilted FFTs.

#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>

#include <cmath>
#include <string>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

#include "numerics/poisson_window_convolution.hpp"
#include "statistics/ks_windowed.hpp"
#include "two_sided/windowed_chain.hpp"

namespace {
struct Case {
    const char* dist;
    int n;
    double d;
    bandcore::Alternative alternative;
};

double relative(double a, double b) { return b == 0 ? std::fabs(a) : std::fabs(a / b - 1); }

// A second method without Poissonization, tilts or FFTs: given n points, the count at the next
// place is the count c here plus Binomial(n - c, gap / (1 - place)), summed directly in long
// double (the multinomial law of the counts at the places). The crossing probability as the
// sum of the mass that leaves the window at each place.
struct ChainTruth {
    long double crossing = 0, noncrossing = 0;
};
ChainTruth multinomial_chain(long n, const std::vector<bandcore::detail::ChainPlace>& places) {
    std::vector<long double> x{1.0L};  // counts a .. a + size - 1
    long a = 0;
    long double at = 0;
    ChainTruth truth;
    const auto log_choose = [](long m, long k) {
        int s = 0;
        return lgammal_r(m + 1.0L, &s) - lgammal_r(k + 1.0L, &s) - lgammal_r(m - k + 1.0L, &s);
    };
    for (const auto& place : places) {
        const long double to = static_cast<long double>(place.location) + place.low;
        const long double r = at < 1 ? (to - at) / (1 - at) : 0;
        std::vector<long double> y(static_cast<std::size_t>(n - a + 1), 0.0L);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const long c = a + static_cast<long>(i), m = n - c;
            if (x[i] == 0) continue;
            if (r <= 0 || r >= 1) {
                y[static_cast<std::size_t>(c + (r <= 0 ? 0 : m) - a)] += x[i];
                continue;
            }
            // Binomial(m, r) from its mode outwards by the ratios of neighbours.
            const long mode = std::min(m, static_cast<long>(floorl((m + 1) * r)));
            const long double top = expl(log_choose(m, mode) + mode * logl(r) + (m - mode) * log1pl(-r));
            const long double odds = r / (1 - r);
            long double p = top;
            for (long k = mode; k <= m; ++k) {
                y[static_cast<std::size_t>(c + k - a)] += x[i] * p;
                p *= (m - k) * odds / (k + 1);
            }
            p = top;
            for (long k = mode - 1; k >= 0; --k) {
                p *= (k + 1) / ((m - k) * odds);
                y[static_cast<std::size_t>(c + k - a)] += x[i] * p;
            }
        }
        const long lo = std::max(place.lowest, a), hi = std::min(place.highest, n);
        std::vector<long double> kept;
        for (long c = a; c <= n; ++c) {
            const long double v = y[static_cast<std::size_t>(c - a)];
            if (c < lo || c > hi) {
                truth.crossing += v;
            }
        }
        if (lo > hi) return truth;
        kept.assign(y.begin() + (lo - a), y.begin() + (hi - a) + 1);
        x = kept;
        a = lo;
        at = to;
    }
    for (const long double v : x) truth.noncrossing += v;
    return truth;
}
}  // namespace

TEST(WindowedChain, AgreesWithTheBlockEngine) {
    using A = bandcore::Alternative;
    const std::vector<Case> cases = {
        {"poisson:3", 50, 0.1, A::two_sided},
        {"poisson:3", 200, 0.02, A::two_sided},
        {"binomial:20,0.3", 1000, 0.03, A::two_sided},
        {"binomial:20,0.3", 1000, 0.2, A::two_sided},
        {"poisson:3", 2000, 0.25, A::greater},
        {"poisson:3", 2000, 0.25, A::less},
        {"poisson:3", 20000, 0.0123, A::two_sided},
        {"poisson:3", 20000, 0.0032, A::two_sided},
        {"binomial:20,0.3", 100000, 0.004, A::two_sided},
        {"poisson:3", 100000, 0.0001, A::two_sided},
        {"poisson:3", 2000, 0.4, A::two_sided},
        {"poisson:3", 1000000, 0.0013, A::two_sided},
        {"binomial:20,0.3", 1000000, 0.0004, A::two_sided},
        {"poisson:3", 1000000, 0.0013, A::less},
        {"poisson:3", 300000, 0.025, A::two_sided},
        {"poisson:3", 300000, 0.025, A::greater},
    };
    for (const Case& c : cases) {
        const auto F = bandcore::Distribution::parse(c.dist);
        const bandcore::BoundarySteps band = bandcore::ks_band(c.n, c.d, F, c.alternative);
        const bandcore::BandProbability reference = bandcore::ecdf_band_probability(c.n, band);
        const bandcore::BandProbability windowed =
            bandcore::detail::windowed_chain_probability(c.n, bandcore::detail::chain_places_of_steps(c.n, band));
        const std::string what = std::string(c.dist) + " n=" + std::to_string(c.n) + " d=" + std::to_string(c.d) + " " +
                                 bandcore::to_string(c.alternative);
        // The block engine keeps about 1e-13 of a tail of 1e-100 and below (the multinomial
        // chain shows the windowed engine's digits there to be the exact ones).
        const double tolerance = reference.crossing < 1e-100 ? 1e-12 : 1e-13;
        EXPECT_LT(relative(windowed.crossing, reference.crossing), tolerance) << what;
        EXPECT_LT(relative(windowed.noncrossing, reference.noncrossing), 1e-13) << what;
        if (c.n <= 2000) {
            const ChainTruth truth = multinomial_chain(c.n, bandcore::detail::chain_places_of_steps(c.n, band));
            EXPECT_LT(relative(windowed.crossing, static_cast<double>(truth.crossing)), 1e-14) << what;
            EXPECT_LT(relative(windowed.noncrossing, static_cast<double>(truth.noncrossing)), 1e-14) << what;
        }
    }
}

// The places built from the band's rule alone are those of the listed band.
TEST(WindowedChain, PlacesWithoutListingTheSteps) {
    using A = bandcore::Alternative;
    for (const char* dist : {"poisson:3", "binomial:20,0.3", "bernoulli:0.3", "geometric:0.1"}) {
        for (const A alternative : {A::two_sided, A::greater, A::less}) {
            for (const int n : {1, 7, 1000, 54321}) {
                for (const double d : {0.001, 0.0123, 0.3, 0.9}) {
                    const auto F = bandcore::Distribution::parse(dist);
                    const auto listed =
                        bandcore::detail::chain_places_of_steps(n, bandcore::ks_band(n, d, F, alternative));
                    const auto built = bandcore::detail::ks_chain_places(n, d, F, alternative);
                    ASSERT_TRUE(built.has_value());
                    ASSERT_EQ(built->size(), listed.size()) << dist << " " << n << " " << d;
                    for (std::size_t i = 0; i < listed.size(); ++i) {
                        EXPECT_EQ((*built)[i].location, listed[i].location);
                        EXPECT_EQ((*built)[i].low, listed[i].low);
                        EXPECT_EQ((*built)[i].lowest, listed[i].lowest);
                        EXPECT_EQ((*built)[i].highest, listed[i].highest);
                    }
                }
            }
        }
    }
}

// At n = 10^9 the KS law of a two-atom F is a binomial tail: D_n is |N/n - F(0)| for the
// count N ~ Binomial(n, F(0)) at the first atom (F(0) = 0.75 exactly), and a distance within
// the band's 1e-10 of d (0.1 of a count here) reaches d.
TEST(WindowedChain, BinomialTailAtABillion) {
    const int n = 1000000000;
    const auto F = bandcore::Distribution::parse("bernoulli:0.25");
    const boost::math::binomial_distribution<double> N(n, 0.75);
    struct Tail {
        long reach;  // n d, a whole number of counts
        double lower, upper;
    };
    for (const long reach : {30500L, 250000L}) {
        const double d = static_cast<double>(reach) / n;
        const double less = boost::math::cdf(N, 750000000.0 - reach);
        const double greater = boost::math::cdf(boost::math::complement(N, 750000000.0 + reach - 1));
        const double two = less + greater;
        EXPECT_LT(relative(bandcore::ks_sf(n, d, F, bandcore::Alternative::two_sided), two), 1e-12) << reach;
        EXPECT_LT(relative(bandcore::ks_sf(n, d, F, bandcore::Alternative::less), less), 1e-12) << reach;
        EXPECT_LT(relative(bandcore::ks_sf(n, d, F, bandcore::Alternative::greater), greater), 1e-12) << reach;
        EXPECT_LT(relative(bandcore::ks_cdf(n, d, F, bandcore::Alternative::two_sided), 1 - two), 1e-14) << reach;
    }
}
