// The law of a sup statistic as a distribution: its tails from the band, its critical value
// from the quantile algorithm of the KS law.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/sup_statistics.hpp>

#include "statistics/ell_statistic.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/law_quantile.hpp"
#include "statistics/sup_band_ends.hpp"
#include "statistics/sup_levels.hpp"

namespace bandcore {
namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The scale of the statistic under the null hypothesis, where the search for a critical value
// starts: higher criticism is of order sqrt(2 log log n), n times Berk-Jones of order log log n,
// the ratio statistics of order 1/sqrt(n).
double typical_value(SupStatistic statistic, int n) {
    switch (statistic) {
        case SupStatistic::higher_criticism:
        case SupStatistic::equal_local_levels:
            return 3;
        case SupStatistic::berk_jones:
        case SupStatistic::reversed_berk_jones:
            return 3.0 / n;
        case SupStatistic::renyi:
        case SupStatistic::renyi_upper:
            break;
    }
    return 3 / std::sqrt(static_cast<double>(n));
}

class SupQuantileLaw final : public detail::QuantileLaw {
public:
    explicit SupQuantileLaw(const SupDistribution& law) : law_(law) {}
    int n() const override { return law_.n(); }
    const Distribution& distribution() const override { return law_.distribution(); }
    KsProbabilities both(double t) const override { return sf_cdf(law_, t); }
    double upper_tail(double t) const override { return sf(law_, t); }

    // Every value of T for a purely discrete F: psi at a count and a value of F that the
    // order-statistic form evaluates (the ends of the jumps, 0, 1 and the range's ends).
    std::vector<double> candidate_values(std::size_t max_count) const override {
        const SupBandStatistic& statistic = law_.statistic();
        const int n = law_.n();
        const SupRange range = statistic.range(n);
        // The levels as the band and the statistic take them: a jump's end near 1 with its
        // complement from F's upper tail.
        const Distribution& F = law_.distribution();
        std::vector<detail::SupLevel> ends = {detail::level_of(0), detail::level_of(1), detail::level_of(range.lower),
                                              detail::level_of(range.upper)};
        for (const Distribution::Jump& jump : F.jumps()) {
            ends.push_back(detail::level_with_tail(jump.bottom, F.upper_tail_from(jump.location)));
            ends.push_back(detail::level_with_tail(jump.top, F.upper_tail(jump.location)));
        }
        if (2 * ends.size() * (static_cast<std::size_t>(n) + 1) > max_count) return {};
        std::vector<double> values;
        for (const detail::SupLevel& level : ends) {
            for (int k = 0; k <= n; ++k) {
                for (const bool upper : {true, false}) {
                    const double value =
                        statistic.statistic() == SupStatistic::equal_local_levels
                            ? detail::ell_local_value(n, k, level, upper,
                                                      statistic.alternative() == Alternative::two_sided)
                            : detail::double_at_or_below(
                                  detail::sup_local_value(statistic.statistic(), n, k, level, upper));
                    if (std::isfinite(value)) values.push_back(value);
                }
            }
        }
        // Values within the tie tolerance are one value of the statistic (the first kept).
        std::sort(values.begin(), values.end());
        std::vector<double> merged;
        for (double v : values) {
            if (merged.empty() || v - merged.back() > 2 * sup_tie_tolerance * std::fabs(v)) merged.push_back(v);
        }
        return merged;
    }

    // From the statistic's typical value, doubling away until the target changes between the
    // two ends (each a run of the engine).
    detail::RootBracket root_bracket(const detail::Target& target) const override {
        const auto f = [&](double t) { return detail::root_distance(*this, target, t); };
        double hi = typical_value(law_.statistic().statistic(), law_.n());
        double f_hi = f(hi);
        double lo = hi, f_lo = f_hi;
        const double scale = hi;
        for (int step = 0; f_hi > 0; ++step) {
            if (step == 80) return {lo, f_lo, infinity, -infinity, nan};
            lo = hi;
            f_lo = f_hi;
            hi = 2 * hi + scale;
            f_hi = f(hi);
        }
        for (int step = 0; !(f_lo > 0); ++step) {
            if (step == 80) return {lo, f_lo, lo, f_lo, nan};
            hi = lo;
            f_hi = f_lo;
            lo = lo > 0 ? lo / 2 - scale : 2 * lo - scale;
            f_lo = f(lo);
        }
        return {lo, f_lo, hi, f_hi, nan};
    }
    double support_end(bool /*upper*/) const override { return nan; }  // levels 0 and 1 are not asked for
    std::pair<double, double> search_interval(const detail::Target& target) const override {
        const detail::RootBracket bracket = root_bracket(target);
        return {bracket.lo, bracket.hi};
    }
    bool continuous_for_continuous_F() const override { return false; }
    std::string name() const override { return law_.statistic().name(); }

private:
    const SupDistribution& law_;
};
}  // namespace

SupDistribution::SupDistribution(int n, SupBandStatistic statistic, Distribution F)
    : n_(n), statistic_(std::move(statistic)), F_(std::move(F)) {
    detail::check_ks_sample_size(n);
    if (n > 0) statistic_.range(n);  // a default range empty for this n is an input error here
}

double sf(const SupDistribution& law, double t) {
    return std::isnan(t) ? nan : band_statistic_sf(law.statistic(), law.n(), t, law.distribution());
}

double cdf(const SupDistribution& law, double t) {
    return std::isnan(t) ? nan : band_statistic_cdf(law.statistic(), law.n(), t, law.distribution());
}

KsProbabilities sf_cdf(const SupDistribution& law, double t) {
    if (std::isnan(t)) return {nan, nan, false};
    return band_statistic_probabilities(law.statistic(), law.n(), t, law.distribution());
}

KsCriticalValue isf_details(const SupDistribution& law, double q, QuantileRule rule) {
    if (!(q > 0 && q < 1)) {
        KsCriticalValue none;
        none.value = none.probability = nan;
        none.description = "the level must lie in (0, 1)";
        return none;
    }
    return detail::law_isf(SupQuantileLaw(law), q, rule);
}

double isf(const SupDistribution& law, double q, QuantileRule rule) { return isf_details(law, q, rule).value; }

KsCriticalValue sup_critical_value(int n, double alpha, const SupBandStatistic& statistic, const Distribution& F,
                                   QuantileRule rule) {
    detail::check_critical_value_request(n, alpha);
    return isf_details(SupDistribution(n, statistic, F), alpha, rule);
}

}  // namespace bandcore
