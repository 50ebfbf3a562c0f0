// Critical values of the KS statistics: against scipy for a continuous F, against the exact
// distribution of the statistic (enumeration of the multinomial counts) for a discrete F.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/sup_statistics.hpp>

#include "discrete_ks_truth.hpp"

using bandcore::Alternative;
using bandcore::Distribution;

TEST(KsCriticalValue, ContinuousAgainstScipy) {
    // scipy 1.10.1 (Debian python3-scipy): kstwo.isf(alpha, n) for D_n and ksone.isf(alpha, n)
    // for D_n+, exact distributions for n <= 140; printed with repr().
    struct Case {
        int n;
        double alpha, two_sided, one_sided;
    };
    const Case cases[] = {
        {1, 0.05, 0.975, 0.95},
        {2, 0.1, 0.7763932022500211, 0.683772233983162},
        {2, 0.01, 0.9292893218813453, 0.9},
        {5, 0.05, 0.5632751983660635, 0.5094493282201105},
        {5, 0.001, 0.781368776856381, 0.75},
        {10, 0.1, 0.36866167417172396, 0.3226015596262795},
        {10, 0.01, 0.48893165941109124, 0.4566237844043383},
        {20, 0.05, 0.2940753144343289, 0.2647335873372445},
        {50, 0.01, 0.22603706070636317, 0.21067654326668972},
        {100, 0.05, 0.13402791648569537, 0.12066568772965514},
        {100, 0.001, 0.1926841642763391, 0.18368314617769535},
        {140, 0.1, 0.10221040123564612, 0.08949046789869704},
        {140, 0.01, 0.13619539078406404, 0.12692974743615545},
    };
    const Distribution F = Distribution::parse("normal:0,1");
    for (const Case& c : cases) {
        const bandcore::KsCriticalValue two = bandcore::ks_critical_value(c.n, c.alpha, F);
        EXPECT_NEAR(two.value, c.two_sided, 1e-11) << c.n << " " << c.alpha;
        EXPECT_NEAR(two.probability / c.alpha, 1, 1e-12) << c.n << " " << c.alpha;
        EXPECT_FALSE(two.discrete);
        // The smallest such double: the one below it has a tail above alpha.
        EXPECT_GT(bandcore::ks_sf(c.n, std::nextafter(two.value, 0.0), F), c.alpha) << c.n << " " << c.alpha;
        for (Alternative side : {Alternative::greater, Alternative::less}) {
            const bandcore::KsCriticalValue one = bandcore::ks_critical_value(c.n, c.alpha, F, side);
            EXPECT_NEAR(one.value, c.one_sided, 1e-11) << c.n << " " << c.alpha;
        }
    }
}

TEST(KsCriticalValue, DiscreteAgainstTheExactDistribution) {
    struct Case {
        const char* spec;
        std::vector<int> weights;
        int n;
    };
    const Case cases[] = {
        {"binomial:3,0.5", {1, 3, 3, 1}, 12},
        {"discrete-uniform:1,3", {1, 1, 1}, 10},
        {"binomial:2,0.25", {9, 6, 1}, 8},
    };
    for (const Case& c : cases) {
        const Distribution F = Distribution::parse(c.spec);
        int W = 0;
        for (int w : c.weights) W += w;
        for (auto [side, sign] :
             {std::pair{Alternative::two_sided, 0}, {Alternative::greater, 1}, {Alternative::less, -1}}) {
            const std::map<int, long double> law = discrete_ks_distribution(c.n, c.weights, sign);
            for (double alpha : {0.2, 0.05, 0.01, 1e-4}) {
                // The truth: the smallest value m (with positive probability) with P(D >= m) <= alpha.
                long double above = 0;  // P(D >= m) while going down from the largest value
                int truth = -1;
                long double truth_probability = 0;
                for (auto it = law.rbegin(); it != law.rend(); ++it) {
                    above += it->second;
                    if (above > alpha) break;
                    truth = it->first;
                    truth_probability = above;
                }
                const bandcore::KsCriticalValue result = bandcore::ks_critical_value(c.n, alpha, F, side);
                EXPECT_TRUE(result.discrete);
                if (truth < 0) {
                    EXPECT_FALSE(result.attainable) << c.spec << " " << alpha << " " << sign;
                    EXPECT_EQ(result.value, std::numeric_limits<double>::infinity());
                    continue;
                }
                EXPECT_TRUE(result.attainable);
                EXPECT_NEAR(result.value, static_cast<double>(truth) / (W * c.n), 1e-15)
                    << c.spec << " " << alpha << " " << sign;
                EXPECT_NEAR(result.probability, static_cast<double>(truth_probability), 1e-15)
                    << c.spec << " " << alpha << " " << sign;
            }
        }
    }
}

TEST(KsCriticalValue, Mixed) {
    // A mixed F: the critical value's tail is at most alpha and any smaller d is too likely.
    const Distribution F = Distribution::piecewise_linear({{0.5, 0.3, 0.6}}, {{0, 0}, {1, 1}});
    for (double alpha : {0.1, 0.01}) {
        const bandcore::KsCriticalValue result = bandcore::ks_critical_value(30, alpha, F);
        EXPECT_FALSE(result.discrete);
        EXPECT_LE(result.probability, alpha);
        EXPECT_GT(bandcore::ks_sf(30, result.value - 1e-9, F), alpha);
    }
}

TEST(KsCriticalValue, BadInput) {
    const Distribution F = Distribution::parse("uniform:0,1");
    EXPECT_THROW(bandcore::ks_critical_value(0, 0.05, F), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_critical_value(10, 0, F), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_critical_value(10, 1, F), std::invalid_argument);
    EXPECT_THROW(bandcore::ks_critical_value(10, std::nan(""), F), std::invalid_argument);
}

// One rule for every law at the edges: with no sample every statistic is 0, so P(T_0 >= t) is 1
// for t <= 0 and 0 above, for the KS law and each sup law; and a critical value refuses a
// level outside (0, 1) and n = 0 with the same message for all of them.
TEST(KsCriticalValue, EveryLawHasTheSameEdges) {
    const Distribution F = Distribution::parse("uniform:0,1");
    const Distribution poisson = Distribution::parse("poisson:3");
    struct Law {
        std::string name;
        std::function<bandcore::KsProbabilities(int, double, const Distribution&)> tails;
        std::function<bandcore::KsCriticalValue(int, double)> critical;
    };
    std::vector<Law> laws = {
        {"D_n", [](int n, double t, const Distribution& G) { return sf_cdf(bandcore::KsDistribution(n, G), t); },
         [&](int n, double alpha) { return bandcore::ks_critical_value(n, alpha, F); }}};
    for (const char* name : {"hc", "bj", "rbj", "renyi", "renyi-upper"}) {
        const bandcore::SupBandStatistic statistic(bandcore::parse_sup_statistic(name));
        laws.push_back(
            {name,
             [statistic](int n, double t, const Distribution& G) {
                 return sf_cdf(bandcore::SupDistribution(n, statistic, G), t);
             },
             [statistic, &F](int n, double alpha) { return bandcore::sup_critical_value(n, alpha, statistic, F); }});
    }
    const auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    for (const Law& law : laws) {
        SCOPED_TRACE(law.name);
        for (const Distribution* G : {&F, &poisson}) {
            for (double t : {-1.0, 0.0}) {
                EXPECT_EQ(law.tails(0, t, *G).sf, 1) << t;
                EXPECT_EQ(law.tails(0, t, *G).cdf, 0) << t;
            }
            for (double t : {1e-300, 0.5, 2.0}) {
                EXPECT_EQ(law.tails(0, t, *G).sf, 0) << t;
                EXPECT_EQ(law.tails(0, t, *G).cdf, 1) << t;
            }
        }
        for (double alpha : {0.0, 1.0, -0.5, 1.5, std::nan("")}) {
            EXPECT_EQ(message([&] { law.critical(10, alpha); }), "the level alpha must lie in (0, 1)") << alpha;
        }
        EXPECT_EQ(message([&] { law.critical(0, 0.05); }), "the critical value needs a sample size n >= 1");
        EXPECT_EQ(message([&] { law.critical(10, 0.05); }), "accepted");
    }
}
