// The sup statistics (higher criticism, Berk-Jones, reversed Berk-Jones, Renyi) against
// independent truths: exact multinomial enumeration for a discrete F, the definition evaluated
// on simulated samples for continuous, discrete and mixed F, a band built by plain bisection
// on the defining inequality through the reference recursion, and KS where a statistic is a
// function of D_n.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>

namespace {
using bandcore::Alternative;
using bandcore::Distribution;
using bandcore::SupBandStatistic;
using bandcore::SupRange;
using bandcore::SupStatistic;

// The local values written out from the papers' formulas (Donoho and Jin 2004; Berk and Jones
// 1979; Jager and Wellner 2007; Renyi 1953), on the upper side (F_n = v above F = u) or the
// lower one.
double divergence(double x, double y) {
    double total = 0;
    if (x > 0) total += x * std::log(x / y);
    if (x < 1) total += (1 - x) * std::log((1 - x) / (1 - y));
    return total;
}
double psi(SupStatistic statistic, int n, double v, double u, bool upper) {
    const double over = upper ? v - u : u - v;  // the deviation on this side
    switch (statistic) {
        case SupStatistic::higher_criticism:
            return std::sqrt(n) * over / std::sqrt(u * (1 - u));
        case SupStatistic::berk_jones:
            return over > 0 ? divergence(v, u) : 0;
        case SupStatistic::reversed_berk_jones: {
            // F_n within [1/n, 1 - 1/n], where K(F, F_n) is finite.
            const double w = upper ? std::min(v, 1 - 1.0 / n) : std::max(v, 1.0 / n);
            return (upper ? w > u : w < u) ? divergence(u, w) : 0;
        }
        case SupStatistic::renyi:
            return over / u;
        case SupStatistic::renyi_upper:
            return over / (1 - u);
    }
    return 0;
}

// T by its definition: the sup over the points t with a <= F(t) <= b (and left limits) of the
// local value of each side the alternative takes; the points that can hold the sup are the
// sample values, the range's ends F^-1(a), F^-1(b) and +-infinity, each at t and just left of t.
double definition(SupStatistic statistic, Alternative alternative, SupRange range, std::vector<double> x,
                  const Distribution& F, const std::function<double(double)>& quantile) {
    std::sort(x.begin(), x.end());
    const int n = static_cast<int>(x.size());
    double best = -INFINITY;
    const auto at = [&](double v, double u) {
        if (u < range.lower || u > range.upper) return;
        if (alternative != Alternative::less) best = std::max(best, psi(statistic, n, v, u, true));
        if (alternative != Alternative::greater) best = std::max(best, psi(statistic, n, v, u, false));
    };
    const auto both = [&](double t) {
        const double up_to = static_cast<double>(std::upper_bound(x.begin(), x.end(), t) - x.begin());
        const double below = static_cast<double>(std::lower_bound(x.begin(), x.end(), t) - x.begin());
        at(up_to / n, F.cdf(t));
        at(below / n, F.left_limit(t));
    };
    for (double t : x) both(t);
    both(quantile(range.lower));
    both(quantile(range.upper));
    at(0, 0);
    at(1, 1);
    return best;
}

// The smallest x with F(x) >= p, by bisection on F (for the tests' F on [lo, hi]).
std::function<double(double)> quantile_of(const Distribution& F, double lo, double hi, bool whole_numbers) {
    return [=](double p) {
        if (whole_numbers) {
            double k = lo;
            while (k < hi && F.cdf(k) < p) ++k;
            return k;
        }
        double a = lo, b = hi;
        for (int i = 0; i < 200; ++i) {
            const double m = (a + b) / 2;
            (F.cdf(m) >= p ? b : a) = m;
        }
        return b;
    };
}

// A mixed F on [0, 1]: slope 0.6 up to 0.5, a jump from 0.3 to 0.6 there, slope 0.8 after.
Distribution mixed() {
    return Distribution::from_function(
        [](double x) {
            if (x < 0) return 0.0;
            if (x < 0.5) return 0.6 * x;
            return std::min(1.0, 0.6 + 0.8 * (x - 0.5));
        },
        {{0.5, 0.3, 0.6}}, "mixed");
}

struct Case {
    SupStatistic statistic;
    Alternative alternative;
    std::optional<SupRange> range;
};

const std::vector<Case> cases = {
    {SupStatistic::higher_criticism, Alternative::greater, std::nullopt},
    {SupStatistic::higher_criticism, Alternative::two_sided, std::nullopt},
    {SupStatistic::higher_criticism, Alternative::less, SupRange{0.05, 0.7}},
    {SupStatistic::berk_jones, Alternative::two_sided, std::nullopt},
    {SupStatistic::berk_jones, Alternative::greater, std::nullopt},
    {SupStatistic::berk_jones, Alternative::less, SupRange{0.1, 0.9}},
    {SupStatistic::reversed_berk_jones, Alternative::two_sided, std::nullopt},
    {SupStatistic::renyi, Alternative::greater, SupRange{0.2, 1}},
    {SupStatistic::renyi, Alternative::two_sided, std::nullopt},
    {SupStatistic::renyi_upper, Alternative::less, std::nullopt},
};

std::string label(const Case& c) {
    return std::string(bandcore::to_string(c.statistic)) + " " + bandcore::to_string(c.alternative);
}

// Thresholds between the distinct values of a list (each far from a tie).
std::vector<double> between_values(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end(),
                             [](double p, double q) { return std::fabs(p - q) <= 1e-9 * std::fabs(q); }),
                 values.end());
    std::vector<double> cuts;
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (std::isfinite(values[i - 1]) && std::isfinite(values[i])) cuts.push_back((values[i - 1] + values[i]) / 2);
    }
    return cuts;
}
}  // namespace

// Every sample of n from a four-point F, with its multinomial probability.
TEST(SupStatistics, MatchesExactEnumerationForADiscreteF) {
    const Distribution F = Distribution::parse("binomial:3,0.35");
    const std::vector<double> atoms = {0, 1, 2, 3};
    std::vector<double> mass;
    for (double k : atoms) mass.push_back(F.cdf(k) - F.left_limit(k));
    const auto quantile = quantile_of(F, 0, 3, true);
    for (int n : {4, 7}) {
        for (const Case& c : cases) {
            const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
            const SupRange range = statistic.range(n);
            std::vector<double> values, observed_values, probabilities;
            std::vector<int> counts(4, 0);
            // All compositions of n into four counts.
            for (counts[0] = 0; counts[0] <= n; ++counts[0]) {
                for (counts[1] = 0; counts[0] + counts[1] <= n; ++counts[1]) {
                    for (counts[2] = 0; counts[0] + counts[1] + counts[2] <= n; ++counts[2]) {
                        counts[3] = n - counts[0] - counts[1] - counts[2];
                        std::vector<double> sample;
                        double log_p = std::lgamma(n + 1.0);
                        for (int j = 0; j < 4; ++j) {
                            sample.insert(sample.end(), static_cast<std::size_t>(counts[j]), atoms[j]);
                            log_p += counts[j] * std::log(mass[j]) - std::lgamma(counts[j] + 1.0);
                        }
                        const double value = definition(c.statistic, c.alternative, range, sample, F, quantile);
                        // The library's order-statistic form gives the same value.
                        const double observed = statistic.observed(sample, F);
                        EXPECT_NEAR(observed, value, 1e-12 * std::max(1.0, std::fabs(value))) << label(c) << " n " << n;
                        values.push_back(value);
                        observed_values.push_back(observed);
                        probabilities.push_back(std::exp(log_p));
                    }
                }
            }
            // The p-value of a sample's own statistic: every sample whose statistic equals it
            // counts (ties at the jumps' ends, where F_n is measured).
            const auto tail_from = [&](double value) {
                double total = 0;
                for (std::size_t s = 0; s < values.size(); ++s) {
                    total += values[s] >= value - 1e-12 * std::max(1.0, std::fabs(value)) ? probabilities[s] : 0;
                }
                return total;
            };
            for (std::size_t s = 0; s < values.size(); s += 3) {
                const double truth = tail_from(values[s]);
                EXPECT_NEAR(bandcore::band_statistic_sf(statistic, n, observed_values[s], F), truth,
                            1e-13 + 1e-11 * truth)
                    << label(c) << " n " << n << " sample " << s;
            }
            for (double cut : between_values(values)) {
                double truth = 0;
                for (std::size_t s = 0; s < values.size(); ++s) truth += values[s] >= cut ? probabilities[s] : 0;
                const bandcore::KsProbabilities p = bandcore::band_statistic_probabilities(statistic, n, cut, F);
                EXPECT_NEAR(p.sf, truth, 1e-13 + 1e-11 * truth) << label(c) << " n " << n << " c " << cut;
                EXPECT_NEAR(p.cdf, 1 - truth, 1e-13) << label(c) << " n " << n << " c " << cut;
            }
        }
    }
}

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
            std::vector<double> g(n, 1.0), h(n, 0.0);
            // Upper side: count i + 1 crosses up to the largest u with psi+ >= c.
            if (c.alternative != Alternative::less) {
                for (int i = 0; i < n; ++i) {
                    const double v = (i + 1.0) / n;
                    h[i] = i > 0 ? h[i - 1] : 0.0;
                    if (psi(c.statistic, n, v, range.lower, true) < cut) continue;
                    double a = range.lower, b = range.upper;
                    if (psi(c.statistic, n, v, b, true) >= cut) {
                        a = b;
                    } else {
                        for (int k = 0; k < 200; ++k) {
                            const double m = (a + b) / 2;
                            (psi(c.statistic, n, v, m, true) >= cut ? a : b) = m;
                        }
                    }
                    h[i] = std::max(a, i > 0 ? h[i - 1] : 0.0);
                }
            }
            if (c.alternative != Alternative::greater) {
                for (int i = n - 1; i >= 0; --i) {
                    const double v = static_cast<double>(i) / n;
                    const double above = i + 1 < n ? g[i + 1] : 1.0;
                    g[i] = above;
                    if (psi(c.statistic, n, v, range.upper, false) < cut) continue;
                    double a = range.lower, b = range.upper;
                    if (psi(c.statistic, n, v, a, false) >= cut) {
                        b = a;
                    } else {
                        for (int k = 0; k < 200; ++k) {
                            const double m = (a + b) / 2;
                            (psi(c.statistic, n, v, m, false) >= cut ? b : a) = m;
                        }
                    }
                    g[i] = std::min(b, above);
                }
            }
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

TEST(SupStatistics, TestLawCriticalValueAndPowerAgree) {
    const Distribution F = Distribution::parse("poisson:3");
    std::vector<double> sample = {0, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 8, 9, 9, 10};
    for (const Case& c : cases) {
        const bandcore::SupTestResult test = bandcore::sup_test(sample, F, c.statistic, c.alternative, c.range);
        const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
        EXPECT_EQ(test.value, statistic.observed(sample, F));
        EXPECT_DOUBLE_EQ(test.pvalue, bandcore::band_statistic_sf(statistic, test.n, test.value, F));
        // Against G = F the power is the tail.
        EXPECT_NEAR(bandcore::sup_power(test.n, test.value, statistic, F, F), test.pvalue, 1e-13 + 1e-12 * test.pvalue)
            << label(c);
        const bandcore::SupDistribution law(test.n, statistic, F);
        const bandcore::KsCriticalValue critical = isf_details(law, 0.05);
        // The attained critical value: rare enough, a value the statistic takes (an atom of
        // its law); the value it takes just below (the infimum rule) is not rare enough.
        ASSERT_TRUE(critical.attainable) << label(c);
        EXPECT_LE(critical.probability, 0.05) << label(c);
        EXPECT_LT(sf(law, std::nextafter(critical.value, INFINITY)), critical.probability) << label(c);
        const double infimum = isf(law, 0.05, bandcore::QuantileRule::infimum);
        EXPECT_LT(infimum, critical.value) << label(c);
        EXPECT_GT(sf(law, infimum), 0.05) << label(c);
    }
}

// The power against G by the definition on samples from G.
TEST(SupStatistics, PowerMatchesSimulationUnderTheAlternative) {
    const Distribution F = Distribution::parse("poisson:3");
    const Distribution G = Distribution::parse("poisson:4");
    const auto G_quantile = quantile_of(G, 0, 60, true);
    const auto F_quantile = quantile_of(F, 0, 60, true);
    const int n = 30, runs = 6000;
    std::mt19937_64 random(2027);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Case& c : {cases[1], cases[3], cases[6]}) {
        const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
        const double cut = isf(bandcore::SupDistribution(n, statistic, F), 0.1);
        int rejected = 0;
        for (int r = 0; r < runs; ++r) {
            std::vector<double> sample(n);
            for (double& x : sample) x = G_quantile(unit(random));
            rejected += definition(c.statistic, c.alternative, statistic.range(n), sample, F, F_quantile) >= cut;
        }
        const double power = bandcore::sup_power(n, cut, statistic, F, G);
        EXPECT_NEAR(static_cast<double>(rejected) / runs, power, 4.5 * std::sqrt(power * (1 - power) / runs))
            << label(c);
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
}
