// The law of a sup statistic as a distribution: its tails from the band, its critical value
// from the quantile algorithm of the KS law.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/statistic_registry.hpp>
#include <bandcore/sup_statistics.hpp>

#include "statistics/ell_statistic.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/law_hooks.hpp"
#include "statistics/law_quantile.hpp"
#include "statistics/sup_band_ends.hpp"
#include "statistics/sup_levels.hpp"

namespace bandcore {
namespace {
// The sup law's hooks: the band's, with the values T takes for a purely discrete F and the
// statistic's typical value where the search starts.
class SupLawHooks final : public detail::BandLawHooks {
public:
    SupLawHooks(int n, const SupBandStatistic& statistic, Distribution F)
        : BandLawHooks(n, std::make_shared<const SupBandStatistic>(statistic), std::move(F)), statistic_(statistic) {}

    // Every value of T for a purely discrete F: psi at a count and a value of F that the
    // order-statistic form evaluates (the ends of the jumps, 0, 1 and the range's ends).
    std::vector<double> candidate_values(std::size_t max_count) const override {
        const int n = this->n();
        const SupRange range = statistic_.range(n);
        // The levels as the band and the statistic take them: a jump's end near 1 with its
        // complement from F's upper tail.
        const Distribution& F = distribution();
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
                        statistic_.statistic() == SupStatistic::equal_local_levels
                            ? detail::ell_local_value(n, k, level, upper,
                                                      statistic_.alternative() == Alternative::two_sided)
                            : detail::double_at_or_below(
                                  detail::sup_local_value(statistic_.statistic(), n, k, level, upper));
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

protected:
    double typical_value() const override {
        return find_statistic(to_string(statistic_.statistic()))->typical_value(n());
    }

private:
    SupBandStatistic statistic_;
};
}  // namespace

namespace {
// The hooks of the sup law, after its rule on n: 0 .. max_ks_n, and a default range that is not
// empty for it (range(n) checks it).
std::shared_ptr<const detail::LawHooks> sup_hooks(int n, const SupBandStatistic& statistic, Distribution F) {
    detail::check_ks_sample_size(n);
    if (n > 0) statistic.range(n);
    return std::make_shared<const SupLawHooks>(n, statistic, std::move(F));
}
}  // namespace

SupDistribution::SupDistribution(int n, SupBandStatistic statistic, Distribution F)
    : StatisticDistribution(sup_hooks(n, statistic, std::move(F))), statistic_(std::move(statistic)) {}

KsCriticalValue sup_critical_value(int n, double alpha, const SupBandStatistic& statistic, const Distribution& F,
                                   QuantileRule rule) {
    detail::check_critical_value_request(n, alpha);
    return isf_details(SupDistribution(n, statistic, F), alpha, rule);
}

}  // namespace bandcore
