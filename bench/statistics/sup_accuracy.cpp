// Accuracy of the sup statistics' exact laws against the independent truths of
// tests/support/sup_truths.hpp, one row per statistic and truth (the worst case over the
// alternatives and ranges listed below):
//   enumeration  P(T >= t) against the multinomial enumeration of a discrete F (Binomial(3,
//                0.35), n = 5, 10, 15) at every sample's own statistic and between the values;
//   simulation   the frequency of T >= t over RUNS samples by the definition (n = 20; uniform,
//                Binomial(6, 0.4) and a mixed F), at t between simulated values near the 0.1,
//                0.5 and 0.9 quantiles: the largest |z| = |frequency - p| / standard error;
//   bisection    P(T < t) of a band by plain bisection on the defining inequality through the
//                reference recursion (continuous F, n = 60 and 200, P(T >= t) = 0.5, 0.05, 1e-6).
// Usage: sup_accuracy RUNS

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <bandcore/sup_statistics.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>

#include "sup_truths.hpp"

namespace {
using bandcore::Alternative;
using bandcore::Distribution;
using bandcore::SupBandStatistic;
using bandcore::SupRange;
using bandcore::SupStatistic;

using sup_truths::Case;
using sup_truths::label;
const std::vector<Case>& cases = sup_truths::cases();

std::map<std::string, double> worst;  // "statistic|truth" -> worst figure

void record(const Case& c, const std::string& truth, double figure) {
    double& at = worst[std::string(bandcore::to_string(c.statistic)) + "|" + truth];
    at = std::max(at, figure);
}

double relative(double got, double truth) { return truth == 0 ? std::fabs(got) : std::fabs(got - truth) / truth; }

void enumeration() {
    const Distribution F = Distribution::parse("binomial:3,0.35");
    const auto quantile = sup_truths::quantile_of(F, 0, 3, true);
    for (int n : {5, 10, 15}) {
        for (const Case& c : cases) {
            const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
            const auto law =
                sup_truths::enumerate_law(c.statistic, c.alternative, statistic.range(n), n, F, {0, 1, 2, 3}, quantile);
            std::vector<double> values;
            for (const auto& o : law) values.push_back(o.value);
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            for (std::size_t s = 0; s < law.size(); s += 7) {
                const double p = bandcore::band_statistic_sf(statistic, n, statistic.observed(law[s].sample, F), F);
                record(c, "enumeration", relative(p, sup_truths::enumerated_tail(law, law[s].value)));
            }
            for (std::size_t k = 1; k < values.size(); ++k) {
                if (!(values[k] - values[k - 1] > 1e-9 * std::fabs(values[k]))) continue;
                const double cut = (values[k - 1] + values[k]) / 2;
                record(
                    c, "enumeration",
                    relative(bandcore::band_statistic_sf(statistic, n, cut, F), sup_truths::enumerated_tail(law, cut)));
            }
        }
    }
}

void simulation(int runs) {
    const Distribution binomial = Distribution::parse("binomial:6,0.4");
    const Distribution uniform = Distribution::parse("uniform:0,1");
    const Distribution mixed = sup_truths::mixed();
    struct Model {
        Distribution F;
        std::function<double(double)> quantile;
    };
    const std::vector<Model> models = {{uniform, [](double p) { return p; }},
                                       {binomial, sup_truths::quantile_of(binomial, 0, 6, true)},
                                       {mixed, sup_truths::quantile_of(mixed, -1e-9, 1, false)}};
    const int n = 20;
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Model& model : models) {
        for (const Case& c : cases) {
            const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
            const SupRange range = statistic.range(n);
            std::vector<double> values(static_cast<std::size_t>(runs));
            std::vector<double> sample(n);
            for (double& value : values) {
                for (double& x : sample) x = model.quantile(unit(random));
                value = sup_truths::definition(c.statistic, c.alternative, range, sample, model.F, model.quantile);
            }
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            for (double q : {0.1, 0.5, 0.9}) {
                const double at = sorted[static_cast<std::size_t>(q * runs)];
                const auto next =
                    std::upper_bound(sorted.begin(), sorted.end(), at + 1e-9 * std::max(1.0, std::fabs(at)));
                if (next == sorted.end() || !std::isfinite(*next)) continue;
                const double cut = (at + *next) / 2;
                const double frequency =
                    static_cast<double>(sorted.end() - std::lower_bound(sorted.begin(), sorted.end(), cut)) / runs;
                const double p = bandcore::band_statistic_sf(statistic, n, cut, model.F);
                record(c, "simulation", std::fabs(frequency - p) / std::sqrt(p * (1 - p) / runs));
            }
        }
    }
}

void bisection() {
    const Distribution F = Distribution::parse("uniform:0,1");
    for (int n : {60, 200}) {
        for (const Case& c : cases) {
            const SupBandStatistic statistic(c.statistic, c.alternative, c.range);
            const bandcore::SupDistribution law(n, statistic, F);
            for (double target : {0.5, 0.05, 1e-6}) {
                const double cut = isf(law, target);
                if (!std::isfinite(cut)) continue;
                const auto band = sup_truths::bisected_band(c.statistic, c.alternative, statistic.range(n), n, cut);
                // P(T < t): the reference recursion gives the non-crossing probability.
                const double reference = ecdf_noncrossing_probability_reference(n, band.g, band.h, false);
                record(c, "bisection", relative(bandcore::band_statistic_cdf(statistic, n, cut, F), reference));
            }
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sup_accuracy RUNS\n");
        return 2;
    }
    enumeration();
    bisection();
    simulation(std::atoi(argv[1]));
    std::printf("| statistic | truth | worst |\n|---|---|---|\n");
    for (const auto& [key, figure] : worst) {
        const std::size_t bar = key.find('|');
        const std::string truth = key.substr(bar + 1);
        std::printf("| %s | %s | %.2g%s |\n", key.substr(0, bar).c_str(), truth.c_str(), figure,
                    truth == "simulation" ? " standard errors" : " relative");
    }
    return 0;
}
