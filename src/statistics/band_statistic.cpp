// The exact law of any band statistic from its band, and the KS statistics as the first.

#include <bandcore/band_statistic.hpp>

#include <cmath>
#include <optional>
#include <string>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/sup_statistics.hpp>

#include "numerics/clamped_probability.hpp"
#include "statistics/ks_checks.hpp"
#include "two_sided/engine_memory.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace bandcore {
namespace {
enum class Wanted { sf, cdf, both };

// A sup statistic's band ends are roots, with a gap of their own at nearly every step on a
// continuous F: its PMF bands come from the recurrence (one long double evaluation a band in
// place of one a term). The KS bands' few gaps recur, and their terms (and results) stay as
// they were.
detail::PmfTerms pmf_terms_for(const BandStatistic& statistic) {
    return dynamic_cast<const SupBandStatistic*>(&statistic) != nullptr ? detail::PmfTerms::recurrence
                                                                        : detail::PmfTerms::each_term;
}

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
    const detail::PmfTerms terms = pmf_terms_for(statistic);
    if (wanted == Wanted::sf) {
        result.sf = detail::clamped_probability(
            detail::ecdf_band_probabilities(n, band, detail::EcdfWanted::crossing, terms).crossing);
    } else if (wanted == Wanted::cdf) {
        result.cdf = detail::clamped_probability(
            detail::ecdf_band_probabilities(n, band, detail::EcdfWanted::noncrossing, terms).noncrossing);
    } else {
        const BandProbability both = detail::ecdf_band_probabilities(n, band, detail::EcdfWanted::both, terms);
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
