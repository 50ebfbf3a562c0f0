// The sup statistics (higher criticism, Berk-Jones, reversed Berk-Jones, Renyi) against
// independent truths: exact multinomial enumeration for a discrete F, the definition evaluated
// on simulated samples for continuous, discrete and mixed F, a band built by plain bisection
// on the defining inequality through the reference recursion, and KS where a statistic is a
// function of D_n.

#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include <bandcore/workers.hpp>

#include "sup_truths.hpp"

namespace {
using bandcore::Alternative;
using bandcore::Distribution;
using bandcore::SupBandStatistic;
using bandcore::SupRange;
using bandcore::SupStatistic;
using sup_truths::definition;
using sup_truths::divergence;
using sup_truths::mixed;
using sup_truths::psi;
using sup_truths::quantile_of;

using sup_truths::Case;
using sup_truths::label;
const std::vector<Case>& cases = sup_truths::cases();

// Thresholds between the distinct values of a list (each far from a tie).
std::vector<double> between_values(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end(),
                             [](double p, double q) { return std::fabs(p - q) <= 1e-9 * std::fabs(q) + 1e-15; }),
                 values.end());
    std::vector<double> cuts;
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (std::isfinite(values[i - 1]) && std::isfinite(values[i])) cuts.push_back((values[i - 1] + values[i]) / 2);
    }
    return cuts;
}
}  // namespace

// Every sample of n from a four-point F, with its multinomial probability.
// Binomial(3, 1/2) is symmetric: K(x, y) = K(1 - x, 1 - y) makes ties in exact arithmetic
// that double rounds apart.
class SupEnumeration : public testing::TestWithParam<std::string> {};

TEST_P(SupEnumeration, MatchesExactEnumerationForADiscreteF) {
    const Distribution F = Distribution::parse(GetParam());
    const auto quantile = quantile_of(F, 0, 3, true);
    for (int n : {4, 7, 9, 10}) {
        for (const Case& c : cases) {
            const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
            const std::vector<sup_truths::Outcome> law =
                sup_truths::enumerate_law(c.statistic, c.alternative, statistic.range(n), n, F, {0, 1, 2, 3}, quantile);
            std::vector<double> values;
            for (std::size_t s = 0; s < law.size(); ++s) {
                const double value = law[s].value;
                values.push_back(value);
                // The library's order-statistic form gives the same value, and the p-value of
                // a sample's own statistic counts every sample whose statistic equals it (ties
                // at the jumps' ends, where F_n is measured).
                const double observed = statistic.observed(law[s].sample, F);
                EXPECT_NEAR(observed, value, 1e-12 * std::max(1.0, std::fabs(value))) << label(c) << " n " << n;
                if (s % 3 == 0) {
                    const double truth = sup_truths::enumerated_tail(law, value);
                    EXPECT_NEAR(bandcore::band_statistic_sf(statistic, n, observed, F), truth, 1e-13 + 1e-11 * truth)
                        << label(c) << " n " << n << " sample " << s;
                }
            }
            for (double cut : between_values(values)) {
                const double truth = sup_truths::enumerated_tail(law, cut);
                const bandcore::KsProbabilities p = bandcore::band_statistic_probabilities(statistic, n, cut, F);
                EXPECT_NEAR(p.sf, truth, 1e-13 + 1e-11 * truth) << label(c) << " n " << n << " c " << cut;
                EXPECT_NEAR(p.cdf, 1 - truth, 1e-13) << label(c) << " n " << n << " c " << cut;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SupStatistics, SupEnumeration, testing::Values("binomial:3,0.35", "binomial:3,0.5"));

// The definition on simulated samples: P(T >= c) within 4.5 standard errors of the frequency,
// at thresholds between the simulated values near the 0.3 and 0.8 quantiles.
TEST(SupStatistics, MatchesSimulatedDefinitionForContinuousDiscreteAndMixedF) {
    struct Model {
        std::string name;
        Distribution F;
        std::function<double(double)> quantile;
    };
    const Distribution binomial = Distribution::parse("binomial:6,0.4");
    const Distribution uniform = Distribution::parse("uniform:0,1");
    const Distribution F_mixed = mixed();
    const std::vector<Model> models = {
        {"continuous", uniform, [](double p) { return p; }},
        {"discrete", binomial, quantile_of(binomial, 0, 6, true)},
        {"mixed", F_mixed, quantile_of(F_mixed, -1e-9, 1, false)},
    };
    const int n = 25, runs = 6000;
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Model& model : models) {
        for (const Case& c : cases) {
            const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
            const SupRange range = statistic.range(n);
            std::vector<double> values(runs);
            for (double& value : values) {
                std::vector<double> sample(n);
                for (double& x : sample) x = model.quantile(unit(random));
                value = definition(c.statistic, c.alternative, range, sample, model.F, model.quantile);
            }
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            for (double q : {0.3, 0.8}) {
                // A threshold between two distinct simulated values near the quantile q.
                const auto at = static_cast<std::size_t>(q * runs);
                const auto next = std::upper_bound(sorted.begin(), sorted.end(), sorted[at] * (1 + 1e-9) + 1e-12);
                if (next == sorted.end() || !std::isfinite(*next)) continue;
                const double cut = (sorted[at] + *next) / 2;
                const double frequency = static_cast<double>(std::count_if(values.begin(), values.end(),
                                                                           [&](double v) { return v >= cut; })) /
                                         runs;
                const double p = bandcore::band_statistic_sf(statistic, n, cut, model.F);
                EXPECT_NEAR(frequency, p, 4.5 * std::sqrt(p * (1 - p) / runs) + 1e-9)
                    << model.name << " " << label(c) << " c " << cut;
            }
        }
    }
}

// The band's ends by plain bisection (200 halvings) on the defining inequality at every
// count, for a continuous F, through the reference recursion.
TEST(SupStatistics, MatchesABandBuiltByBisectionThroughTheReferenceRecursion) {
    const Distribution F = Distribution::parse("uniform:0,1");
    const int n = 60;
    for (const Case& c : cases) {
        const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
        const SupRange range = statistic.range(n);
        for (double p_target : {0.5, 0.05}) {
            const double cut = isf(bandcore::SupDistribution(n, statistic, F), p_target);
            const sup_truths::BisectedBand bisected =
                sup_truths::bisected_band(c.statistic, c.alternative, range, n, cut);
            const std::vector<double>&g = bisected.g, &h = bisected.h;
            const double reference = 1 - ecdf_noncrossing_probability_reference(n, g, h, false);
            const double sf = bandcore::band_statistic_sf(statistic, n, cut, F);
            EXPECT_NEAR(sf, reference, 1e-12) << label(c) << " " << p_target;
            // The smallest t with P(T >= t) <= p: P(T >= t) = p but where the law has an atom
            // (at a range's end the statistic takes a value of its own with positive probability).
            const bandcore::SupDistribution law(n, statistic, F);
            EXPECT_LE(sf, p_target * (1 + 1e-11)) << label(c) << " " << p_target;
            EXPECT_GE(bandcore::sf(law, std::nextafter(cut, -INFINITY)), p_target * (1 - 1e-11)) << label(c);
            const bandcore::BoundarySteps band = statistic.band(n, cut, F);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(band.h_steps[i], h[i], 1e-14) << label(c) << " h " << i;
                if (!band.g_steps.empty()) {
                    EXPECT_NEAR(band.g_steps[i], g[i], 1e-14) << label(c) << " g " << i;
                }
            }
        }
    }
}

// A large band is built in blocks of counts, on several threads from n = 50000, each count's
// root from its neighbours' in the block: every count of a band over several blocks is its
// bisected end, for every statistic, and the band on four threads is the band on one, to the
// last bit.
TEST(SupStatistics, BandsOverBlocksAndThreadsAreTheBisectedBand) {
    const Distribution F = Distribution::parse("uniform:0,1");
    const int n = 9001;  // blocks of 4096 counts: two full ones and a short one
    for (const SupStatistic statistic :
         {SupStatistic::higher_criticism, SupStatistic::berk_jones, SupStatistic::reversed_berk_jones,
          SupStatistic::renyi, SupStatistic::renyi_upper}) {
        const SupBandStatistic band_statistic(statistic);
        const double cut = statistic == SupStatistic::higher_criticism ? 3.5
                           : statistic == SupStatistic::renyi || statistic == SupStatistic::renyi_upper
                               ? 3 / std::sqrt(static_cast<double>(n))
                               : 4.0 / n;
        const sup_truths::BisectedBand bisected =
            sup_truths::bisected_band(statistic, Alternative::two_sided, band_statistic.range(n), n, cut);
        const bandcore::BoundarySteps band = band_statistic.band(n, cut, F);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(band.h_steps[i], bisected.h[i], 1e-14) << to_string(statistic) << " h " << i;
            ASSERT_NEAR(band.g_steps[i], bisected.g[i], 1e-14) << to_string(statistic) << " g " << i;
        }
    }
    const SupBandStatistic bj(SupStatistic::berk_jones);
    const int large = 60000;
    bandcore::set_single_call_workers(1);
    const bandcore::BoundarySteps one = bj.band(large, 3.0 / large, F);
    bandcore::set_single_call_workers(4);
    const bandcore::BoundarySteps four = bj.band(large, 3.0 / large, F);
    bandcore::set_single_call_workers(0);
    EXPECT_EQ(one.h_steps, four.h_steps);
    EXPECT_EQ(one.g_steps, four.g_steps);
}

// For a purely discrete F the band's ends are found among F's values by bisection on the
// counts: at n = 3000 every step is, by the definition at its own count, the largest value F
// takes in the range with psi+ >= t (upper steps; 0 where none) or the smallest with psi- >= t
// (lower steps; 1 where none), for every statistic and side (to 1e-13: a step is the value
// with its low part from F's upper tail, which F's neighbouring values are far from). The
// thresholds lie away from the statistic's values (a value within 1e-9 of t would be a tie,
// decided by the tie rule).
TEST(SupStatistics, DiscreteBandIsTheExtremeReachingValueAtEveryCount) {
    const Distribution F = Distribution::parse("binomial:12,0.4");
    std::vector<double> values{0.0};
    for (const Distribution::Jump& jump : F.jumps()) values.push_back(jump.top);
    const int n = 3000;
    struct Cut {
        SupStatistic statistic;
        double t;
    };
    const Cut cuts[] = {{SupStatistic::higher_criticism, 2.7},
                        {SupStatistic::berk_jones, 2.2 / n},
                        {SupStatistic::reversed_berk_jones, 2.5 / n},
                        {SupStatistic::renyi, 0.05},
                        {SupStatistic::renyi_upper, 0.05},
                        {SupStatistic::equal_local_levels, 3.1}};
    int compared = 0, ties = 0;
    for (const Cut& cut : cuts) {
        for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
            const SupBandStatistic statistic(cut.statistic, alternative);
            const SupRange range = statistic.range(n);
            std::vector<double> in_range;
            for (const double v : values) {
                if (v >= range.lower && v <= range.upper) in_range.push_back(v);
            }
            const bandcore::BoundarySteps band = statistic.band(n, cut.t, F);
            const std::string where = statistic.name() + " ";
            const auto reaching = [&](int k, bool upper, bool& tie) {
                std::vector<double> reached;
                for (const double v : in_range) {
                    const double value = statistic.local_value(n, static_cast<double>(k) / n, v, upper);
                    if (std::fabs(value - cut.t) <= 1e-9 * cut.t) tie = true;
                    if (value >= cut.t) reached.push_back(v);
                }
                return reached;
            };
            for (int i = 0; i < n; ++i) {
                bool tie = false;
                if (alternative != Alternative::less) {
                    const std::vector<double> reached = reaching(i + 1, true, tie);
                    const double expected = reached.empty() ? 0.0 : reached.back();
                    if (!tie) {
                        ASSERT_NEAR(band.h_steps[i], expected, 1e-13) << where << "h " << i;
                    }
                }
                if (alternative != Alternative::greater) {
                    const std::vector<double> reached = reaching(i, false, tie);
                    const double expected = reached.empty() ? 1.0 : reached.front();
                    if (!tie) {
                        ASSERT_NEAR(band.g_steps[i], expected, 1e-13) << where << "g " << i;
                    }
                }
                ++(tie ? ties : compared);
            }
        }
    }
    EXPECT_LT(ties, compared / 1000);
}

// For an F with one value strictly inside (0, 1) (Bernoulli), F_n - F is seen at that value
// alone: higher criticism is sqrt(n / (p (1 - p))) D_n, the Renyi ratio D_n / p, and M+ an
// increasing function of D_n+ (K(p + d, p) grows with d), so their laws are KS laws.
TEST(SupStatistics, RecoverKolmogorovSmirnovWhereAStatisticIsAFunctionOfDn) {
    const Distribution F = Distribution::parse("bernoulli:0.7");
    const double p = F.cdf(0);  // 0.3
    for (int n : {5, 40, 400}) {
        const SupRange whole{p, p};
        for (double d : {0.0131, 0.0712, 0.1613}) {
            const SupBandStatistic hc(SupStatistic::higher_criticism, Alternative::two_sided, whole);
            const double scale = std::sqrt(n / (p * (1 - p)));
            EXPECT_NEAR(bandcore::band_statistic_sf(hc, n, scale * d, F), bandcore::ks_sf(n, d, F), 1e-13) << n << d;
            const SupBandStatistic renyi(SupStatistic::renyi, Alternative::two_sided, whole);
            EXPECT_NEAR(bandcore::band_statistic_sf(renyi, n, d / p, F), bandcore::ks_sf(n, d, F), 1e-13) << n << d;
            const SupBandStatistic bj(SupStatistic::berk_jones, Alternative::greater);
            EXPECT_NEAR(bandcore::band_statistic_sf(bj, n, divergence(p + d, p), F),
                        bandcore::ks_sf(n, d, F, Alternative::greater), 1e-13)
                << n << d;
        }
    }
}

// The power against G = F is the law's tail where the band's ends come close to F = 1 (a
// geometric F, whose values 1 - 0.4^j near 1 the ends carry with their complements): the
// truth is the chain of the counts over the atoms in 60 digits (mpmath), with K compared
// exactly at each atom; the ends carried without their low parts gave 4.2511e-11.
TEST(SupStatistics, PowerAgainstTheSameFKeepsTheEndsNearOne) {
    const Distribution F = Distribution::parse("geometric:0.6");
    const SupBandStatistic statistic(SupStatistic::berk_jones, Alternative::two_sided, std::nullopt);
    const int n = 48;
    const double t = 0.51082562376599061;  // log(1 / 0.6), the value at F_n = 1 on the first atom
    const double truth = 4.2509023328850592e-11;
    EXPECT_NEAR(bandcore::band_statistic_sf(statistic, n, t, F), truth, 1e-13 * truth);
    EXPECT_NEAR(bandcore::sup_power(n, t, statistic, F, F), truth, 1e-13 * truth);
}

namespace {
// A discrete F from atoms and weights normalised as given.
Distribution listed(const std::vector<double>& atoms, std::vector<double> weights) {
    double total = 0;
    for (double w : weights) total += w;
    for (double& w : weights) w /= total;
    return Distribution::discrete(atoms, weights);
}

// Every sample of n from a discrete F with few atoms as counts per atom, with its multinomial
// probability and the statistic's value (observed()), and P(T >= t) summed over them with the
// sup statistics' tie rule (within a relative 1e-12 of t).
struct EnumeratedLaw {
    std::vector<double> values, probabilities;
    double tail(double t) const {
        double total = 0;
        for (std::size_t s = 0; s < values.size(); ++s) {
            if (values[s] >= t - 1e-12 * std::fabs(t)) total += probabilities[s];
        }
        return total;
    }
};
EnumeratedLaw enumerate(int n, const Distribution& F, const std::function<double(const std::vector<double>&)>& value) {
    std::vector<double> atoms, mass;
    for (const Distribution::Jump& jump : F.jumps()) {
        atoms.push_back(jump.location);
        mass.push_back(F.cdf(jump.location) - F.left_limit(jump.location));
    }
    EnumeratedLaw law;
    std::vector<int> counts(atoms.size(), 0);
    const std::function<void(std::size_t, int)> place = [&](std::size_t j, int left) {
        if (j + 1 == atoms.size()) {
            counts[j] = left;
            std::vector<double> sample;
            long double log_p = std::lgamma(n + 1.0L);
            for (std::size_t k = 0; k < atoms.size(); ++k) {
                sample.insert(sample.end(), static_cast<std::size_t>(counts[k]), atoms[k]);
                if (counts[k] > 0)
                    log_p += counts[k] * std::log(static_cast<long double>(mass[k])) - std::lgamma(counts[k] + 1.0L);
            }
            law.values.push_back(value(sample));
            law.probabilities.push_back(static_cast<double>(std::exp(log_p)));
            return;
        }
        for (counts[j] = 0; counts[j] <= left; ++counts[j]) place(j + 1, left - counts[j]);
    };
    place(0, n);
    return law;
}
}  // namespace

// The power against G = F is the law's tail for a discrete F, and both are the enumerated law:
// at the statistic of a given sample and at every threshold between the law's values. The
// samples are those where the band's ends were roots landing on a jump's end, named by another
// double than F's own (2/3 as 0.66666666666666674 - 5.6e-17 against F's 0.66666666666666663 +
// 5.6e-17), which the power once moved to the jump's bottom (renyi, n = 4: 1.2e-10 for 1), and
// ranges cut inside jumps; KS's power against G = F is checked the same way.
TEST(SupStatistics, PowerAgainstTheSameDiscreteFIsTheLawsTail) {
    struct Fixture {
        std::string name;
        Distribution F;
        SupStatistic statistic;
        Alternative alternative;
        std::optional<SupRange> range;
        std::vector<double> sample;
    };
    const Distribution thirds = listed({-1, 0.25}, {2, 1});
    // Atoms of 1e-6 and 3e-11 around a large one: the range 0.25 .. 1 cut inside the large jump.
    const Distribution far_atoms =
        listed({-1.75, -1.25, 0.5}, {std::ldexp(16.0, -27), std::ldexp(1.0, -4), std::ldexp(2.0, -40)});
    const Distribution five =
        listed({-0.5, 1.25, 3.25, 4.75, 6}, {4.196147380447002e-06, 7.4505457749436628e-10, 4.7683492959625042e-07,
                                             0.79999626101810828, 0.19999906525452715});
    const Distribution binomial = Distribution::parse("binomial:4,0.3");
    const std::vector<Fixture> fixtures = {
        {"renyi far atoms",
         far_atoms,
         SupStatistic::renyi,
         Alternative::two_sided,
         std::nullopt,
         {-1.25, -1.25, -1.25, -1.25}},
        {"rbj- thirds", thirds, SupStatistic::reversed_berk_jones, Alternative::less, std::nullopt, {-1, -1, 0.25}},
        {"rbj two-sided thirds",
         thirds,
         SupStatistic::reversed_berk_jones,
         Alternative::two_sided,
         std::nullopt,
         {0.25, 0.25, 0.25, 0.25, -1}},
        {"rbj- five",
         five,
         SupStatistic::reversed_berk_jones,
         Alternative::less,
         std::nullopt,
         {4.75, 3.25, -0.5, 6, 1.25}},
        {"bj- thirds", thirds, SupStatistic::berk_jones, Alternative::less, std::nullopt, {1, 1, -1, -1, -1, -1}},
        {"renyi-upper thirds",
         thirds,
         SupStatistic::renyi_upper,
         Alternative::two_sided,
         SupRange{0, 0.8},
         {-1, -1, -1, 0.25, 0.25}},
        {"renyi-upper+ binomial",
         binomial,
         SupStatistic::renyi_upper,
         Alternative::greater,
         SupRange{0.25, 0.9},
         {4, 0, 1, 4, 0, 0}},
        {"hc five", five, SupStatistic::higher_criticism, Alternative::two_sided, SupRange{1e-300, 0.99}, {4.75, 6, 6}},
        {"ell bernoulli",
         Distribution::parse("bernoulli:0.3"),
         SupStatistic::equal_local_levels,
         Alternative::two_sided,
         std::nullopt,
         {0}},
        {"ell- far atoms",
         far_atoms,
         SupStatistic::equal_local_levels,
         Alternative::less,
         SupRange{0.25, 1},
         {-1.25, -1.25, 0.5}},
        {"ell+ binomial", binomial, SupStatistic::equal_local_levels, Alternative::greater, std::nullopt, {4, 3, 1, 0}},
    };
    for (const Fixture& f : fixtures) {
        const int n = static_cast<int>(f.sample.size());
        const SupBandStatistic statistic(f.statistic, f.alternative, f.range);
        const EnumeratedLaw law =
            enumerate(n, f.F, [&](const std::vector<double>& sample) { return statistic.observed(sample, f.F); });
        std::vector<double> thresholds = between_values(law.values);
        thresholds.push_back(statistic.observed(f.sample, f.F));
        for (const double t : thresholds) {
            const double sf = bandcore::band_statistic_sf(statistic, n, t, f.F);
            EXPECT_NEAR(sf, law.tail(t), 1e-14 + 1e-12 * sf) << f.name << " t " << t;
            EXPECT_NEAR(bandcore::sup_power(n, t, statistic, f.F, f.F), sf, 1e-15 + 1e-13 * sf) << f.name << " t " << t;
        }
        for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
            const EnumeratedLaw ks = enumerate(n, f.F, [&](const std::vector<double>& sample) {
                return bandcore::ks_statistic(sample, f.F, alternative).value;
            });
            for (const double d : between_values(ks.values)) {
                if (d < 1e-9) continue;  // KS counts distances within 1e-10 of d as reaching it
                const double sf = bandcore::ks_sf(n, d, f.F, alternative);
                EXPECT_NEAR(sf, ks.tail(d), 1e-14 + 1e-12 * sf) << f.name << " KS d " << d;
                EXPECT_NEAR(bandcore::ks_power(n, d, f.F, f.F, alternative), sf, 1e-15 + 1e-13 * sf)
                    << f.name << " KS d " << d;
            }
        }
    }
}

// For a continuous F each end is a root between the values at two doubles x, carried with its
// low part where G = F takes that double: the power against F is the law's tail. Carried to
// the neighbouring double instead, Berk-Jones at n = 16, t = log 4 (tail 2.1e-9) moved by 6.6e-7
// of itself.
TEST(SupStatistics, PowerAgainstTheSameContinuousFKeepsTheRootsLowParts) {
    const Distribution F = Distribution::parse("uniform:0,1");
    for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
        for (const SupStatistic which : {SupStatistic::berk_jones, SupStatistic::equal_local_levels}) {
            const SupBandStatistic statistic(which, alternative, std::nullopt);
            for (const double t : {std::log(4.0), 5.0}) {
                const double sf = bandcore::band_statistic_sf(statistic, 16, t, F);
                EXPECT_NEAR(bandcore::sup_power(16, t, statistic, F, F), sf, 1e-14 * sf)
                    << statistic.name() << " t " << t;
            }
        }
    }
}

TEST(SupStatistics, TestLawCriticalValueAndPowerAgree) {
    const Distribution F = Distribution::parse("poisson:3");
    std::vector<double> sample = {0, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 8, 9, 9, 10};
    for (const Case& c : cases) {
        const bandcore::SupTestResult test = bandcore::sup_test(sample, F, c.statistic, c.alternative, c.range);
        const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
        EXPECT_EQ(test.statistic, statistic.observed(sample, F));
        EXPECT_DOUBLE_EQ(test.pvalue, bandcore::band_statistic_sf(statistic, test.n, test.statistic, F));
        // Against G = F the power is the tail.
        EXPECT_NEAR(bandcore::sup_power(test.n, test.statistic, statistic, F, F), test.pvalue,
                    1e-13 + 1e-12 * test.pvalue)
            << label(c);
        const bandcore::SupDistribution law(test.n, statistic, F);
        const bandcore::KsCriticalValue critical = isf_details(law, 0.05);
        // The attained critical value: rare enough, a value the statistic takes (an atom of
        // its law); the value it takes just below (the infimum rule) is not rare enough.
        ASSERT_TRUE(critical.attainable) << label(c);
        EXPECT_LE(critical.probability, 0.05) << label(c);
        // (Just above it, beyond the tie tolerance, the tail is smaller.)
        EXPECT_LT(sf(law, critical.value + 1e-10 * std::fabs(critical.value)), critical.probability) << label(c);
        const double infimum = isf(law, 0.05, bandcore::QuantileRule::infimum);
        EXPECT_LT(infimum, critical.value) << label(c);
        EXPECT_GT(sf(law, infimum), 0.05) << label(c);
    }
}

// The power against G by the definition on samples from G.
TEST(SupStatistics, PowerMatchesSimulationUnderTheAlternative) {
    struct Pair {
        Distribution F, G;
        std::function<double(double)> F_quantile, G_quantile;
    };
    const Distribution poisson3 = Distribution::parse("poisson:3"), poisson4 = Distribution::parse("poisson:4");
    const boost::math::normal null(0, 1), shifted(0.4, 1);
    const std::vector<Pair> pairs = {
        {poisson3, poisson4, quantile_of(poisson3, 0, 60, true), quantile_of(poisson4, 0, 60, true)},
        {Distribution::parse("normal:0,1"), Distribution::parse("normal:0.4,1"),
         [&](double p) { return p <= 0   ? -INFINITY
                                : p >= 1 ? INFINITY
                                         : boost::math::quantile(null, p); },
         [&](double p) { return p <= 0 ? -INFINITY : boost::math::quantile(shifted, p); }},
    };
    const int n = 30, runs = 6000;
    std::mt19937_64 random(2027);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Pair& pair : pairs) {
        for (const Case& c : {cases[1], cases[3], cases[6]}) {
            const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
            const double cut = isf(bandcore::SupDistribution(n, statistic, pair.F), 0.1);
            int rejected = 0;
            for (int r = 0; r < runs; ++r) {
                std::vector<double> sample(n);
                for (double& x : sample) x = pair.G_quantile(unit(random));
                // Ties at the critical value (a value the statistic takes) count, as in the library.
                rejected += definition(c.statistic, c.alternative, statistic.range(n), sample, pair.F,
                                       pair.F_quantile) >= cut - 1e-12 * std::fabs(cut);
            }
            const double power = bandcore::sup_power(n, cut, statistic, pair.F, pair.G);
            EXPECT_NEAR(static_cast<double>(rejected) / runs, power, 4.5 * std::sqrt(power * (1 - power) / runs))
                << label(c);
        }
    }
}

TEST(SupStatistics, RefusesBadInput) {
    const Distribution F = Distribution::parse("normal:0,1");
    EXPECT_THROW(bandcore::parse_sup_statistic("hcc"), bandcore::input_error);
    EXPECT_EQ(bandcore::parse_sup_statistic("renyi-upper"), SupStatistic::renyi_upper);
    EXPECT_THROW(SupBandStatistic(SupStatistic::higher_criticism, Alternative::greater, SupRange{0, 0.5}),
                 bandcore::input_error);
    EXPECT_THROW(SupBandStatistic(SupStatistic::berk_jones, Alternative::greater, SupRange{0.6, 0.5}),
                 bandcore::input_error);
    EXPECT_THROW(SupBandStatistic(SupStatistic::renyi_upper, Alternative::greater, SupRange{0.1, 1}),
                 bandcore::input_error);
    // A range from a list of numbers (the bindings' form) holds exactly two.
    for (const std::vector<double>& ends : std::vector<std::vector<double>>{{}, {0.5}, {0.1, 0.5, 0.9}}) {
        EXPECT_THROW(bandcore::sup_range_of(ends), bandcore::input_error) << ends.size();
    }
    EXPECT_EQ(bandcore::sup_range_of({0.1, 0.5}).upper, 0.5);
    // The default range of HC+ is empty for n = 1.
    EXPECT_THROW(bandcore::sup_test({0.3}, F, SupStatistic::higher_criticism, Alternative::greater),
                 bandcore::input_error);
    EXPECT_THROW(bandcore::sup_test({}, F, SupStatistic::berk_jones), bandcore::input_error);
    EXPECT_THROW(bandcore::sup_test({0.1, NAN}, F, SupStatistic::berk_jones), bandcore::input_error);
    const SupBandStatistic bj(SupStatistic::berk_jones);
    EXPECT_THROW(bandcore::band_statistic_sf(bj, 10, NAN, F), bandcore::input_error);
    // A range inside a jump holds no value that F takes.
    EXPECT_THROW(
        bandcore::band_statistic_sf(
            SupBandStatistic(SupStatistic::berk_jones, Alternative::two_sided, SupRange{0.4, 0.5}), 10, 0.1, mixed()),
        bandcore::input_error);
    EXPECT_TRUE(std::isnan(isf(bandcore::SupDistribution(10, bj, F), 0)));
    // No sample: the statistic is not exceeded; infinite thresholds are the ends.
    const SupBandStatistic hc(SupStatistic::higher_criticism, Alternative::greater);
    EXPECT_EQ(bandcore::band_statistic_sf(hc, 0, 1.0, F), 0);
    EXPECT_EQ(bandcore::band_statistic_sf(hc, 10, INFINITY, F), 0);
    EXPECT_EQ(bandcore::band_statistic_sf(hc, 10, -INFINITY, F), 1);
}

// Far tails in closed form. Daniels (1945): for a continuous F, P(sup F_n / F >= x) = 1/x
// for x >= 1, at every n; the Renyi ratio over F >= 1e-300 differs from it only where a
// sample falls below 1e-300 x. And for n = 1, M+ = K(1, U) = -log U, so P(M+ >= c) = e^-c.
// (The side near F = 1, -log(1 - U) >= c, has its step at 1 - e^-c, which double holds only
// to 1e-16 absolute: its tail is as precise as that.)
TEST(SupStatistics, FarTailsKeepTheirRelativePrecision) {
    const Distribution F = Distribution::parse("uniform:0,1");
    const SupBandStatistic renyi(SupStatistic::renyi, Alternative::greater, SupRange{1e-300, 1});
    for (int n : {1, 10, 200}) {
        for (double x : {2.0, 10.0, 1e10, 1e100, 1e250}) {
            EXPECT_NEAR(bandcore::band_statistic_sf(renyi, n, x - 1, F) * x, 1, 1e-13) << n << " " << x;
        }
    }
    const SupBandStatistic bj(SupStatistic::berk_jones, Alternative::greater);
    for (double c : {1.0, 30.0, 230.0, 700.0}) {
        EXPECT_NEAR(bandcore::band_statistic_sf(bj, 1, c, F) / std::exp(-c), 1, 1e-13) << c;
    }
}

// A discrete F whose atoms go on past F = 1 in double, or below the 1e-18 of F near 0: one far
// observation makes a side large, and the law needs every atom down to that tail. On the lower
// side psi-(k / n, F) is largest at the stretch's end F(x_(k+1)-) = 1 - W(x_(k+1)), W(x) =
// P(X >= x), so T >= t exactly when for some k the (k+1)-th smallest value is at least y_k, the
// first atom with psi-(k / n, 1 - W(y_k)) >= t: a multinomial over the cells the y_k cut, with
// W summed from the Poisson terms in long double (nothing of F's model). The upper side is the
// lower side of M - X, K(v, u) = K(1 - v, 1 - u): Poisson(50), whose F(0) = 2e-22.
TEST(SupStatistics, FarAtomsOfAnInfiniteSupportHoldTheirTails) {
    const int n = 5, atoms = 400;
    const auto bj_lower = [](long double v, long double w) {  // K(v, 1 - w) where v < 1 - w
        const long double u = 1 - w;
        if (!(v < u)) return 0.0L;
        return (v > 0 ? v * (std::log(v) - std::log1p(-w)) : 0.0L) + (1 - v) * std::log((1 - v) / w);
    };
    const auto ell_lower = [n](long double v, long double w) {  // -log P(B <= n v), B ~ Bin(n, 1 - w)
        const int k = static_cast<int>(std::lround(v * n));
        long double tail = 0;  // P(B > k), for its complement near 1
        long double at_most = 0;
        for (int j = 0; j <= n; ++j) {
            const long double term = std::exp(std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) -
                                              std::lgamma(n - j + 1.0L) + j * std::log1p(-w) + (n - j) * std::log(w));
            (j <= k ? at_most : tail) += term;
        }
        return at_most < 0.5L ? -std::log(at_most) : -std::log1p(-tail);
    };
    const auto poisson_term = [](long double lambda, int x) {
        return std::exp(-lambda + x * std::log(lambda) - std::lgamma(x + 1.0L));
    };
    struct Row {
        std::string F;
        Alternative side;
        long double lambda;
        std::vector<double> sample;  // with one far value
        int far;                     // its index on the lower side's scale
    };
    // On the lower side's scale j: X itself (less), or M - X with M = atoms - 1 (greater).
    for (const Row& row : {Row{"poisson:2", Alternative::less, 2, {0, 1, 2, 2, 30}, 30},
                           Row{"poisson:50", Alternative::greater, 50, {0, 48, 50, 51, 55}, atoms - 1}}) {
        const bool mirrored = row.side == Alternative::greater;
        std::vector<long double> W(atoms + 1, 0);  // W[j] = P(J >= j)
        for (int j = atoms - 1; j >= 0; --j) W[j] = W[j + 1] + poisson_term(row.lambda, mirrored ? atoms - 1 - j : j);
        const Distribution F = Distribution::parse(row.F);
        for (const auto& [name, psi] : {std::pair<SupStatistic, std::function<long double(long double, long double)>>{
                                            SupStatistic::berk_jones, bj_lower},
                                        {SupStatistic::equal_local_levels, ell_lower}}) {
            const SupBandStatistic statistic(name, row.side);
            for (const double t : {3.0, 10.0, 20.0, 30.0, 60.0}) {
                std::vector<int> y(n, atoms);  // y[k] = atoms: never
                for (int k = 0; k < n; ++k) {
                    for (int j = 1; j < atoms && y[k] == atoms; ++j) {
                        if (psi(static_cast<long double>(k) / n, W[j]) >= t) y[k] = j;
                    }
                }
                // Cells between the sorted thresholds; T < t when, for every k, fewer than n - k
                // values lie at or above y[k].
                std::vector<int> cuts(y.begin(), y.end());
                cuts.push_back(0);
                std::sort(cuts.begin(), cuts.end());
                cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
                std::vector<long double> mass;
                for (std::size_t c = 0; c < cuts.size(); ++c) {
                    mass.push_back(W[cuts[c]] - (c + 1 < cuts.size() ? W[cuts[c + 1]] : 0));
                }
                std::vector<int> counts(cuts.size(), 0);
                long double reached = 0, inside = 0;  // P(T >= t) and P(T < t), each summed
                const std::function<void(std::size_t, int, long double)> place = [&](std::size_t c, int left,
                                                                                     long double p) {
                    counts[c] = left;
                    if (c + 1 < cuts.size()) {
                        for (counts[c] = 0; counts[c] <= left; ++counts[c]) {
                            place(c + 1, left - counts[c],
                                  p * std::pow(mass[c], counts[c]) / std::tgamma(counts[c] + 1.0L));
                        }
                        return;
                    }
                    p *= std::pow(mass[c], left) / std::tgamma(left + 1.0L) * std::tgamma(n + 1.0L);
                    bool reaches = false;
                    for (int k = 0; k < n; ++k) {
                        int at_or_above = 0;
                        for (std::size_t d = 0; d < cuts.size(); ++d) at_or_above += cuts[d] >= y[k] ? counts[d] : 0;
                        reaches = reaches || (y[k] < atoms && at_or_above >= n - k);
                    }
                    (reaches ? reached : inside) += p;
                };
                place(0, n, 1);
                EXPECT_NEAR(static_cast<double>(reached + inside), 1, 1e-15);
                const double law = bandcore::band_statistic_sf(statistic, n, t, F);
                if (reached == 0) {  // beyond what any sample reaches
                    EXPECT_EQ(law, 0) << row.F << " " << bandcore::to_string(name) << " t " << t;
                } else {
                    EXPECT_NEAR(law / static_cast<double>(reached), 1, 1e-11)
                        << row.F << " " << bandcore::to_string(name) << " t " << t;
                }
            }
            // The statistic of a sample with one far value is that value's, not capped where F
            // rounds to 1 or where the listing once stopped: psi(4 / 5, 1 - W(far)) on that side.
            const bandcore::SupTestResult test = bandcore::sup_test(row.sample, F, name, row.side);
            EXPECT_NEAR(test.statistic, static_cast<double>(psi(0.8L, W[row.far])), 1e-13 * test.statistic)
                << row.F << " " << bandcore::to_string(name);
        }
    }
}

// The law of a continuous F's statistic from its definitions alone, in 80 digits: every count's
// band end bisected on psi(k / n, u) >= c, the tail as 1 minus the probability that the count
// of n uniforms stays inside, carried from end to end (python3 tests/data/sup_law.py prints
// these; as 1 minus a sum in 80 digits they hold tails down to about 1e-60). Both sides, bands
// whose ends come within 1e-16 of F = 1 (bj's and rbj's lower side), range ends that are atoms
// of the law.
TEST(SupStatistics, MatchTheLawOfTheDefinitionsIn80Digits) {
    struct LawCase {
        SupStatistic statistic;
        int n;
        double c;
        Alternative alternative;
        std::optional<SupRange> range;
        double truth;
        double tolerance;
    };
    const auto bj = SupStatistic::berk_jones, rbj = SupStatistic::reversed_berk_jones;
    const auto hc = SupStatistic::higher_criticism, renyi = SupStatistic::renyi;
    const auto greater = Alternative::greater, less = Alternative::less, both = Alternative::two_sided;
    const std::vector<LawCase> law_cases = {
        {bj, 100, 0.3, greater, std::nullopt, 8.655928119060279e-13, 1e-13},
        {bj, 100, 0.3, less, std::nullopt, 8.655928119060279e-13, 1e-13},
        {bj, 5, 13.9543359015, less, std::nullopt, 1.2539709069053375e-30, 1e-13},
        {bj, 30, 0.980825906762, less, std::nullopt, 1.0022790143437626e-12, 1e-13},
        {bj, 30, 0.980825906762, both, std::nullopt, 2.0045580286874308e-12, 1e-13},
        // 4.2e-7 below its largest value log 5, where the band's ends are ill-conditioned in K.
        {rbj, 5, 1.60943748826, less, std::nullopt, 9.999816777620382e-31, 1e-13},
        {rbj, 5, 1.60943748826, greater, std::nullopt, 9.999816777620382e-31, 1e-13},
        {rbj, 10, 2.3021, less, std::nullopt, 1.049606484534609e-39, 1e-13},
        {rbj, 10, 2.3021, greater, std::nullopt, 1.049606484534609e-39, 1e-13},
        // (2/30 - a) / a is 1 - 1.7e-16 at the range's end a = fl(1/30): below c = 1, an atom
        // apart from the count 3's.
        {renyi, 30, 1.0, both, SupRange{1.0 / 30, 1}, 0.6876860956964622, 1e-13},
        {hc, 40, 5.5, less, SupRange{0.025, 0.5}, 2.756742302937983e-09, 1e-13},
        {hc, 40, 5.5, greater, SupRange{0.5, 0.975}, 2.756742302937983e-09, 1e-13},
        {renyi, 20, 40, greater, SupRange{1e-3, 1}, 0.024390243902439025, 1e-13},
        {SupStatistic::renyi_upper, 20, 40, less, SupRange{0, 1 - 1e-3}, 0.024390243902439025, 1e-13},
    };
    const Distribution F = Distribution::parse("uniform:0,1");
    for (const LawCase& c : law_cases) {
        const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
        EXPECT_NEAR(bandcore::band_statistic_sf(statistic, c.n, c.c, F), c.truth, c.tolerance * c.truth)
            << statistic.name() << " n " << c.n << " c " << c.c;
    }
}

// For a continuous F the law is symmetric under u -> 1 - u: bj+ and bj- alike, rbj+ and rbj-,
// hc+ on [a, b] and hc- on [1 - b, 1 - a], renyi+ on [a, 1] and renyi-upper- on [0, 1 - a]
// (ranges whose ends mirror exactly in double). One side's band lies near F = 0 and the
// other's near F = 1, down to p = 1e-300; with n = 1, bj-: P(-log(1 - U) >= c) = e^-c.
TEST(SupStatistics, BothSidesAgreeByTheSymmetryOfAContinuousF) {
    struct Mirror {
        SupStatistic upper_statistic, lower_statistic;
        std::optional<SupRange> upper_range, lower_range;
        int n;
        std::vector<double> cuts;
    };
    const auto bj = SupStatistic::berk_jones, rbj = SupStatistic::reversed_berk_jones;
    const auto hc = SupStatistic::higher_criticism;
    const std::vector<Mirror> mirrors = {
        {bj, bj, std::nullopt, std::nullopt, 1, {1, 50, 230, 690}},
        {bj, bj, std::nullopt, std::nullopt, 10, {0.5, 8, 30, 68}},
        {bj, bj, std::nullopt, std::nullopt, 200, {0.05, 0.5, 2, 3.4}},
        {rbj, rbj, std::nullopt, std::nullopt, 200, {0.05, 0.5, 2, 3.4}},
        {hc, hc, SupRange{0.25, 0.5}, SupRange{0.5, 0.75}, 200, {3, 10, 20, 24}},
        {hc, hc, SupRange{0x1p-14, 0.5}, SupRange{0.5, 1 - 0x1p-14}, 200, {30, 100, 300}},
        {SupStatistic::renyi, SupStatistic::renyi_upper, SupRange{0.125, 1}, SupRange{0, 0.875}, 200, {0.5, 2, 5, 6.9}},
    };
    const Distribution F = Distribution::parse("uniform:0,1");
    for (const Mirror& m : mirrors) {
        const SupBandStatistic upper(m.upper_statistic, Alternative::greater, m.upper_range);
        const SupBandStatistic lower(m.lower_statistic, Alternative::less, m.lower_range);
        for (double c : m.cuts) {
            const double p_upper = bandcore::band_statistic_sf(upper, m.n, c, F);
            const double p_lower = bandcore::band_statistic_sf(lower, m.n, c, F);
            EXPECT_GT(p_upper, 1e-305) << upper.name() << " n " << m.n << " c " << c;
            EXPECT_NEAR(p_lower, p_upper, (p_upper < 1e-250 ? 1e-12 : 1e-13) * p_upper)
                << upper.name() << " n " << m.n << " c " << c;
            if (m.n == 1 && m.upper_statistic == bj) {
                EXPECT_NEAR(p_lower, std::exp(-c), 1e-13 * std::exp(-c)) << c;
            }
        }
    }
}

// Every sample's p-value is the law's tail at its own statistic, and that is the exact law's
// tail at the statistic by its definition (long double), for random samples of a discrete F
// whose smallest attained values come from F_n within 1e-3 of F (where K's two logarithms
// cancel); and higher criticism at n = 10^5 on Bernoulli(3/4), where F_n - F = 1e-5 at
// F = 1/4, against Boost's binomial law on both sides.
TEST(SupStatistics, ThePValueIsTheLawAtTheSamplesOwnStatistic) {
    const Distribution F = Distribution::parse("binomial:3,0.35");
    const auto quantile = quantile_of(F, 0, 3, true);
    const int n = 25;
    std::mt19937_64 random(35);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Case& c : cases) {
        const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
        const std::vector<sup_truths::Outcome> law =
            sup_truths::enumerate_law(c.statistic, c.alternative, statistic.range(n), n, F, {0, 1, 2, 3}, quantile);
        // The samples of the smallest positive statistics, and random ones.
        std::vector<std::size_t> picks;
        for (std::size_t s = 0; s < law.size(); ++s) {
            if (law[s].value > 0 && law[s].value < 1e-4) picks.push_back(s);
        }
        for (int r = 0; r < 12; ++r) picks.push_back(static_cast<std::size_t>(unit(random) * law.size()));
        for (std::size_t s : picks) {
            const bandcore::SupTestResult test =
                bandcore::sup_test(law[s].sample, F, c.statistic, c.alternative, c.range);
            EXPECT_EQ(bandcore::band_statistic_sf(statistic, n, test.statistic, F), test.pvalue) << label(c);
            const double truth = sup_truths::enumerated_tail(law, law[s].value);
            EXPECT_NEAR(test.pvalue, truth, 1e-13 * truth) << label(c) << " sample " << s << " T " << law[s].value;
            // The law at the statistic by its definition counts the sample's own atom too.
            EXPECT_NEAR(bandcore::band_statistic_sf(statistic, n, law[s].value, F), truth, 1e-13 * truth)
                << label(c) << " sample " << s << " T " << law[s].value;
        }
    }
    const Distribution bernoulli = Distribution::parse("bernoulli:0.75");
    const boost::math::binomial_distribution<double> zeros(100000, 0.25);
    const double c = 0.007302967433402215;  // sqrt(10^5) 10^-5 / sqrt(3/16), rounded to nearest
    for (const Alternative side : {Alternative::greater, Alternative::less}) {
        const SupBandStatistic statistic(SupStatistic::higher_criticism, side, SupRange{0.05, 0.95});
        const double truth = side == Alternative::greater ? cdf(complement(zeros, 25000.0)) : cdf(zeros, 24999.0);
        EXPECT_NEAR(bandcore::band_statistic_sf(statistic, 100000, c, bernoulli), truth, 1e-13 * truth)
            << statistic.name();
    }
}
