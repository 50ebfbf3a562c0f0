#ifndef BANDCORE_STATISTIC_DISTRIBUTION_HPP
#define BANDCORE_STATISTIC_DISTRIBUTION_HPP

#include <memory>
#include <string>
#include <vector>

#include <bandcore/band_statistic.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

// The law of a band statistic T for n samples from F as a distribution, in the manner of
// Boost.Math's distributions (a type with non-member cdf, quantile and complement) and of
// scipy.stats' (sf, isf, logsf, logcdf): one type for every statistic, KsDistribution
// (ks_distribution.hpp) and SupDistribution (sup_statistics.hpp) being its names for KS and
// for the sup family. A statistic brings its band (BandStatistic) and, where it has them,
// its own paths: the KS law keeps its tails without the engine and its log tail beyond
// underflow; the sup laws list the values T takes for a discrete F.
//
// Conventions, those of the p-value: sf(t) = P(T >= t) and cdf(t) = P(T < t) = 1 - sf(t).
// For a discrete or mixed F the statistic has atoms, cdf is left-continuous and sf(t) is the
// exact p-value of an observed t. A NaN argument, or a probability outside [0, 1], gives NaN.

namespace bandcore {

// What the quantiles return where the law has atoms (a purely discrete F):
//   attained  the smallest value v that T takes with P(T >= v) <= q (isf) or P(T < v) >= p
//             (quantile): rejecting when T >= isf(q) is the test of exact level
//             P(T >= v) <= q, the critical value of ks_critical_value and sup_critical_value;
//   infimum   the infimum of the t with P(T >= t) <= q, or P(T < t) >= p: the value of T just
//             below the attained one (R's quantile convention, inf{t : P(T <= t) >= p}).
// Rejecting when T > infimum is the same test as rejecting when T >= attained. For a
// continuous F both are the t with P(T >= t) = q; for a mixed F, and a discrete one whose
// statistic takes more than 4 * 10^6 values, both are the infimum, within about 1e-10.
enum class QuantileRule { attained, infimum };

// "attained", "infimum", and back; anything else throws input_error.
QuantileRule parse_quantile_rule(const std::string& text);
const char* to_string(QuantileRule rule);

namespace detail {
class LawHooks;
}

class StatisticDistribution {
public:
    // The law of any band statistic, from its band alone: tails by the engine, quantiles by
    // bisection (no list of the values T takes). 0 <= n <= max_ks_n.
    StatisticDistribution(int n, std::shared_ptr<const BandStatistic> statistic, Distribution F);

    int n() const noexcept { return n_; }
    const Distribution& distribution() const noexcept { return F_; }
    // The statistic's own paths (internal).
    const detail::LawHooks& hooks() const noexcept { return *hooks_; }

protected:
    // n and F are the hooks' own.
    explicit StatisticDistribution(std::shared_ptr<const detail::LawHooks> hooks);

private:
    int n_;
    Distribution F_;
    std::shared_ptr<const detail::LawHooks> hooks_;
};

double cdf(const StatisticDistribution& law, double t);  // P(T < t)
double sf(const StatisticDistribution& law, double t);   // P(T >= t), full relative precision
// Both from one run of the engine, with the underflow flag.
KsProbabilities sf_cdf(const StatisticDistribution& law, double t);

// log P(T >= t): the log of sf, and beyond its underflow the statistic's own log tail where
// it has one (KsDistribution); -inf where sf underflows otherwise.
double log_sf(const StatisticDistribution& law, double t);
// log P(T < t), as log1p(-sf) where the cdf is near 1.
double log_cdf(const StatisticDistribution& law, double t);

// The p-quantile and the inverse of sf; isf(q) = quantile(1 - q), computed on the tail that
// keeps its digits. Levels 0 and 1 give the ends of the support where the statistic knows
// them (KS: 0 <= p <= 1), NaN otherwise (the sup statistics: 0 < p < 1).
double quantile(const StatisticDistribution& law, double p, QuantileRule rule = QuantileRule::attained);
double isf(const StatisticDistribution& law, double q, QuantileRule rule = QuantileRule::attained);

// The critical value with its level and what it means for this F: isf(q, rule) with
// P(T >= value) and a description. For an attained rule where no value of the statistic is
// rare enough, value is +infinity (attainable false).
KsCriticalValue isf_details(const StatisticDistribution& law, double q, QuantileRule rule = QuantileRule::attained);

// Boost.Math's complement: cdf(complement(law, t)) = sf(law, t) and
// quantile(complement(law, q)) = isf(law, q).
struct LawComplement {
    const StatisticDistribution& law;
    double x;
};
inline LawComplement complement(const StatisticDistribution& law, double x) { return {law, x}; }
double cdf(const LawComplement& c);
double quantile(const LawComplement& c);

// The same for every entry of an array, on `workers` threads (<bandcore/workers.hpp>: 0 or
// negative for every CPU); each entry is computed as the single call computes it.
std::vector<double> cdf(const StatisticDistribution& law, const std::vector<double>& t, int workers);
std::vector<double> sf(const StatisticDistribution& law, const std::vector<double>& t, int workers);
std::vector<KsProbabilities> sf_cdf(const StatisticDistribution& law, const std::vector<double>& t, int workers);
std::vector<double> log_sf(const StatisticDistribution& law, const std::vector<double>& t, int workers);
std::vector<double> log_cdf(const StatisticDistribution& law, const std::vector<double>& t, int workers);
std::vector<double> quantile(const StatisticDistribution& law, const std::vector<double>& p, int workers,
                             QuantileRule rule = QuantileRule::attained);
std::vector<double> isf(const StatisticDistribution& law, const std::vector<double>& q, int workers,
                        QuantileRule rule = QuantileRule::attained);

}  // namespace bandcore

#endif
