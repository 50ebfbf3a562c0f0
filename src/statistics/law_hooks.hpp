#ifndef BANDCORE_STATISTICS_LAW_HOOKS_HPP
#define BANDCORE_STATISTICS_LAW_HOOKS_HPP

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <bandcore/band_statistic.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/statistic_distribution.hpp>

#include "statistics/law_quantile.hpp"

namespace bandcore::detail {

// What a statistic's law needs beyond the quantile algorithm's hooks (QuantileLaw): its lower
// tail, its log tail and whether levels 0 and 1 have quantiles. StatisticDistribution's
// functions call these alone, so that a statistic's own paths (the KS law's tails) are its
// hooks and everything else is said once.
class LawHooks : public QuantileLaw {
public:
    virtual double lower_tail(double t) const = 0;  // P(T < t)
    // log P(T >= t); the log of upper_tail unless the statistic knows better.
    virtual double log_upper_tail(double t) const { return std::log(upper_tail(t)); }
    // Whether quantile(0), quantile(1), isf(0) and isf(1) are the ends of the support (else NaN).
    virtual bool quantiles_at_levels_0_and_1() const = 0;
};

// The hooks of any band statistic from its band alone: the engine's tails, no list of the
// values T takes (bisection for a discrete F), a root bracket found by doubling from the
// statistic's typical value.
class BandLawHooks : public LawHooks {
public:
    BandLawHooks(int n, std::shared_ptr<const BandStatistic> statistic, Distribution F)
        : n_(n), statistic_(std::move(statistic)), F_(std::move(F)) {}
    int n() const override { return n_; }
    const Distribution& distribution() const override { return F_; }
    KsProbabilities both(double t) const override { return band_statistic_probabilities(*statistic_, n_, t, F_); }
    double upper_tail(double t) const override { return band_statistic_sf(*statistic_, n_, t, F_); }
    double lower_tail(double t) const override { return band_statistic_cdf(*statistic_, n_, t, F_); }
    std::vector<double> candidate_values(std::size_t /*max_count*/) const override { return {}; }
    RootBracket root_bracket(const Target& target) const override;
    double support_end(bool /*upper*/) const override;  // not asked for: levels 0 and 1 give NaN
    std::pair<double, double> search_interval(const Target& target) const override;
    bool continuous_for_continuous_F() const override { return false; }
    bool quantiles_at_levels_0_and_1() const override { return false; }
    std::string name() const override { return statistic_->name(); }

protected:
    // Where the search for a quantile starts, the scale of T under the null hypothesis.
    virtual double typical_value() const { return 1; }

private:
    int n_;
    std::shared_ptr<const BandStatistic> statistic_;
    Distribution F_;
};

}  // namespace bandcore::detail

#endif
