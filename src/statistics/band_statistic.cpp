// The exact law of any band statistic from its band, and the KS statistics as the first.

#include <bandcore/band_statistic.hpp>

#include <cmath>
#include <optional>
#include <string>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>

#include "numerics/clamped_probability.hpp"
#include "statistics/ks_checks.hpp"
#include "two_sided/engine_memory.hpp"

namespace bandcore {
namespace {
enum class Wanted { sf, cdf, both };

// A probability of a large n holds its estimate of the process's memory budget from before
// the band is built until the engine is done (the engine's own hold is then inside it); n is
// checked first, so that an n out of range is reported as such.
KsProbabilities probabilities(const BandStatistic& statistic, int n, double t, const Distribution& F, Wanted wanted) {
    detail::check_ks_n_and_d(n, t);
    const detail::EngineMemoryHold memory(detail::ks_engine_bytes(n, F.jumps().size()),
                                          [n] { return "n = " + std::to_string(n); });
    if (n == 0) return detail::no_sample_probabilities(t);
    if (const auto known = statistic.known_probabilities(n, t)) return *known;
    const BoundarySteps band = statistic.band(n, t, F);
    KsProbabilities result;
    if (wanted == Wanted::sf) {
        result.sf = detail::clamped_probability(ecdf_band_crossing(n, band));
    } else if (wanted == Wanted::cdf) {
        result.cdf = detail::clamped_probability(ecdf_band_noncrossing(n, band));
    } else {
        const BandProbability both = ecdf_band_probability(n, band);
        result.sf = detail::clamped_probability(both.crossing);
        result.cdf = detail::clamped_probability(both.noncrossing);
        result.underflow = both.underflow;
    }
    return result;
}
}  // namespace

double band_statistic_sf(const BandStatistic& statistic, int n, double t, const Distribution& F) {
    return probabilities(statistic, n, t, F, Wanted::sf).sf;
}

double band_statistic_cdf(const BandStatistic& statistic, int n, double t, const Distribution& F) {
    return probabilities(statistic, n, t, F, Wanted::cdf).cdf;
}

KsProbabilities band_statistic_probabilities(const BandStatistic& statistic, int n, double t, const Distribution& F) {
    return probabilities(statistic, n, t, F, Wanted::both);
}

std::string KsBandStatistic::name() const {
    switch (alternative_) {
        case Alternative::greater:
            return "D_n+";
        case Alternative::less:
            return "D_n-";
        case Alternative::two_sided:
            break;
    }
    return "D_n";
}

BoundarySteps KsBandStatistic::band(int n, double t, const Distribution& F) const {
    return ks_band(n, t, F, alternative_);
}

std::optional<KsProbabilities> KsBandStatistic::known_probabilities(int n, double t) const {
    return detail::ks_probabilities_outside_range(n, t);
}

double KsBandStatistic::observed(const std::vector<double>& sample, const Distribution& F) const {
    return ks_statistic(sample, F, alternative_).value;
}

}  // namespace bandcore
