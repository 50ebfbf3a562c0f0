// The one law type over any band statistic: a statistic known by its band alone gets the law
// that the KS and sup laws get from their own paths.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <bandcore/band_statistic.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/statistic_distribution.hpp>
#include <bandcore/sup_statistics.hpp>

namespace {
using bandcore::Alternative;
using bandcore::Distribution;

// Berk-Jones through the law of its band alone (quantiles by bisection, without the list of
// the values T takes) against the sup law (that list) for a discrete F: the same tails, and
// critical values found the two ways that agree: the bisection ends on the first double whose
// tail is the attained value's, the tail just below it above the level.
TEST(StatisticDistribution, ABandAloneGivesTheLawOfItsStatistic) {
    const Distribution poisson = Distribution::parse("poisson:3");
    for (const Alternative side : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
        const bandcore::SupBandStatistic bj(bandcore::SupStatistic::berk_jones, side);
        const bandcore::StatisticDistribution generic(12, std::make_shared<bandcore::SupBandStatistic>(bj), poisson);
        const bandcore::SupDistribution listed(12, bj, poisson);
        for (const double t : {0.05, 0.2, 0.45}) {
            EXPECT_EQ(sf(generic, t), sf(listed, t));
            EXPECT_EQ(cdf(generic, t), cdf(listed, t));
        }
        for (const double q : {0.3, 0.05, 1e-4}) {
            const double attained = isf(listed, q);
            const double bisected = isf(generic, q, bandcore::QuantileRule::infimum);
            EXPECT_LE(bisected, attained) << q;
            EXPECT_LE(sf(listed, attained), q) << q;
            EXPECT_EQ(sf(listed, bisected), sf(listed, attained)) << q;
            EXPECT_GT(sf(listed, std::nextafter(bisected, -1.0)), q) << q;
        }
    }
}

// D_n by its band alone, off the values it takes: known without a band (P(D_n >= d) = 1 for
// d <= 0, 0 above 1), where a band's steps would leave [0, 1].
TEST(StatisticDistribution, KsByItsBandAloneKnowsItsSupport) {
    const Distribution poisson = Distribution::parse("poisson:3");
    const bandcore::StatisticDistribution generic(12, std::make_shared<bandcore::KsBandStatistic>(), poisson);
    const bandcore::KsDistribution ks(12, poisson);
    for (const double d : {-0.5, 0.0, 0.3, 1.0, 1.5}) {
        EXPECT_NEAR(sf(generic, d), sf(ks, d), 1e-13 * sf(ks, d)) << d;
        EXPECT_NEAR(cdf(generic, d), cdf(ks, d), 1e-13) << d;
    }
    EXPECT_EQ(sf(generic, -0.5), 1.0);
    EXPECT_EQ(sf(generic, 1.5), 0.0);
}

// The sup law now has quantile, log_sf, complement and arrays: for a continuous F its quantile
// is where the tail equals the level, to the engine's precision.
TEST(StatisticDistribution, SupLawHasEveryFunctionOfTheLawType) {
    const bandcore::SupDistribution law(30, bandcore::SupBandStatistic(bandcore::SupStatistic::berk_jones));
    for (const double p : {0.5, 0.9, 0.999}) {
        const double t = quantile(law, p);
        EXPECT_NEAR(cdf(law, t), p, 1e-9 * (1 - p)) << p;
        EXPECT_EQ(quantile(complement(law, 1 - p)), isf(law, 1 - p));
        EXPECT_NEAR(std::exp(log_sf(law, t)), 1 - p, 1e-9 * (1 - p));
    }
    const std::vector<double> t = {0.05, 0.1, 0.2};
    const std::vector<double> tails = sf(law, t, 2);
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(tails[i], sf(law, t[i]));
    EXPECT_TRUE(std::isnan(quantile(law, 0.0)));
    EXPECT_TRUE(std::isnan(isf(law, 1.0)));
}
}  // namespace
