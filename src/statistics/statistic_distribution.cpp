// The one law type of the band statistics: its functions ask the statistic's hooks, and the
// hooks of a statistic known by its band alone.

#include <bandcore/statistic_distribution.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/errors.hpp>

#include "runtime/parallel_for.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/law_hooks.hpp"
#include "statistics/law_quantile.hpp"

namespace bandcore {
namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The output has its full size before the workers start and each index writes its own element
// alone, so the results keep the order of x without a lock.
template <typename Scalar>
std::vector<double> each(const std::vector<double>& x, int workers, Scalar&& scalar) {
    std::vector<double> out(x.size());
    detail::parallel_for(x.size(), workers, [&](std::size_t i) { out[i] = scalar(x[i]); });
    return out;
}

// A level in (0, 1), or the ends 0 and 1 for a law that knows its support's ends.
bool level_asked(const StatisticDistribution& law, double level) {
    // Where the hooks answer at 0 and 1, any level passes here, even NaN or 2; law_isf and
    // law_quantile then give NaN for what is not a probability.
    return law.hooks().quantiles_at_levels_0_and_1() || (level > 0 && level < 1);
}
}  // namespace

namespace detail {
// From the statistic's typical value, doubling away until the target changes between the two
// ends (each a run of the engine).
RootBracket BandLawHooks::root_bracket(const Target& target) const {
    // f falls as t grows: positive while the target is not reached, zero or less from the root on.
    // Both loops below read only its sign.
    const auto f = [&](double t) { return root_distance(*this, target, t); };
    double hi = typical_value();
    double f_hi = f(hi);
    double lo = hi, f_lo = f_hi;
    const double scale = hi;
    // Going up, lo trails one step behind hi, so the bracket is the last pair tried and not the
    // whole way from the start. From a typical value of 3 the points are 3, 9, 21, 45.
    for (int step = 0; f_hi > 0; ++step) {
        // A target still not reached after 80 steps gets an infinite upper end, counted as reached
        // there.
        if (step == 80) return {lo, f_lo, infinity, -infinity, nan};
        lo = hi;
        f_lo = f_hi;
        hi = 2 * hi + scale;
        f_hi = f(hi);
    }
    // This loop runs only if the starting point already reached the target; after a climb lo has a
    // positive f. Now hi trails behind lo.
    for (int step = 0; !(f_lo > 0); ++step) {
        // The target was reached at each point tried, so both ends are the lowest of them, and lo
        // does not lie before a root.
        if (step == 80) return {lo, f_lo, lo, f_lo, nan};
        hi = lo;
        f_hi = f_lo;
        // Halving alone would never pass zero, so the scale is subtracted as well: from 3 the
        // points are -1.5, -6, -15.
        lo = lo > 0 ? lo / 2 - scale : 2 * lo - scale;
        f_lo = f(lo);
    }
    return {lo, f_lo, hi, f_hi, nan};
}

// A statistic known by its band alone does not tell where its support ends, hence NaN for either
// end.
double BandLawHooks::support_end(bool /*upper*/) const { return nan; }

// This costs as many engine runs as root_bracket, whose log-distances are dropped; the upper end
// can be infinite.
std::pair<double, double> BandLawHooks::search_interval(const Target& target) const {
    const RootBracket bracket = root_bracket(target);
    return {bracket.lo, bracket.hi};
}
}  // namespace detail

// Members are initialised in the order the class declares them, so hooks_ must stay declared after
// n_ and F_, which read the pointer before it is moved from.
StatisticDistribution::StatisticDistribution(std::shared_ptr<const detail::LawHooks> hooks)
    : n_(hooks->n()), F_(hooks->distribution()), hooks_(std::move(hooks)) {}

namespace {
std::shared_ptr<const detail::LawHooks> band_hooks(int n, std::shared_ptr<const BandStatistic> statistic,
                                                   Distribution F) {
    // Both checks run while the delegating constructor's argument is built, so bad input throws
    // before the hooks exist.
    detail::check_ks_sample_size(n);
    if (!statistic) throw input_error("the law needs a statistic");
    return std::make_shared<const detail::BandLawHooks>(n, std::move(statistic), std::move(F));
}
}  // namespace

StatisticDistribution::StatisticDistribution(int n, std::shared_ptr<const BandStatistic> statistic, Distribution F)
    : StatisticDistribution(band_hooks(n, std::move(statistic), std::move(F))) {}

double sf(const StatisticDistribution& law, double t) { return std::isnan(t) ? nan : law.hooks().upper_tail(t); }

double cdf(const StatisticDistribution& law, double t) { return std::isnan(t) ? nan : law.hooks().lower_tail(t); }

KsProbabilities sf_cdf(const StatisticDistribution& law, double t) {
    if (std::isnan(t)) return {nan, nan, false};
    return law.hooks().both(t);
}

double log_sf(const StatisticDistribution& law, double t) {
    return std::isnan(t) ? nan : law.hooks().log_upper_tail(t);
}

// The log is taken from the smaller tail. With sf = 1e-20 the cdf rounds to 1 and its log to 0,
// while log1p(-sf) gives -1e-20. Both tails come from one call, so choosing between them costs no
// second one.
double log_cdf(const StatisticDistribution& law, double t) {
    if (std::isnan(t)) return nan;
    const KsProbabilities both = sf_cdf(law, t);
    return both.sf < 0.5 ? std::log1p(-both.sf) : std::log(both.cdf);
}

// A refused level is not an error: the caller gets NaN with the reason in the description, and isf
// passes on that NaN.
KsCriticalValue isf_details(const StatisticDistribution& law, double q, QuantileRule rule) {
    if (!level_asked(law, q)) {
        KsCriticalValue none;
        none.value = none.probability = nan;
        none.description = "the level must lie in (0, 1)";
        return none;
    }
    return detail::law_isf(law.hooks(), q, rule);
}

double isf(const StatisticDistribution& law, double q, QuantileRule rule) { return isf_details(law, q, rule).value; }

double quantile(const StatisticDistribution& law, double p, QuantileRule rule) {
    if (!level_asked(law, p)) return nan;
    return detail::law_quantile(law.hooks(), p, rule);
}

// The complement swaps the tails instead of subtracting from 1, which would lose a small tail's
// digits. Here c.x is a point t; in the quantile below it is an upper-tail level.
double cdf(const LawComplement& c) { return sf(c.law, c.x); }
double quantile(const LawComplement& c) { return isf(c.law, c.x); }

std::vector<double> cdf(const StatisticDistribution& law, const std::vector<double>& t, int workers) {
    return each(t, workers, [&](double x) { return cdf(law, x); });
}
std::vector<double> sf(const StatisticDistribution& law, const std::vector<double>& t, int workers) {
    return each(t, workers, [&](double x) { return sf(law, x); });
}
std::vector<KsProbabilities> sf_cdf(const StatisticDistribution& law, const std::vector<double>& t, int workers) {
    // The results are pairs of tails, not doubles, so this overload has its own loop in place of
    // each().
    std::vector<KsProbabilities> out(t.size());
    detail::parallel_for(t.size(), workers, [&](std::size_t i) { out[i] = sf_cdf(law, t[i]); });
    return out;
}
std::vector<double> log_sf(const StatisticDistribution& law, const std::vector<double>& t, int workers) {
    return each(t, workers, [&](double x) { return log_sf(law, x); });
}
std::vector<double> log_cdf(const StatisticDistribution& law, const std::vector<double>& t, int workers) {
    return each(t, workers, [&](double x) { return log_cdf(law, x); });
}
std::vector<double> quantile(const StatisticDistribution& law, const std::vector<double>& p, int workers,
                             QuantileRule rule) {
    return each(p, workers, [&](double x) { return quantile(law, x, rule); });
}
std::vector<double> isf(const StatisticDistribution& law, const std::vector<double>& q, int workers,
                        QuantileRule rule) {
    return each(q, workers, [&](double x) { return isf(law, x, rule); });
}

// The match is exact and case-sensitive, and takes the names that to_string gives, so a rule
// survives the round trip through text.
QuantileRule parse_quantile_rule(const std::string& text) {
    if (text == "attained") return QuantileRule::attained;
    if (text == "infimum") return QuantileRule::infimum;
    throw input_error("unknown quantile rule '" + text + "' (expected attained or infimum)");
}

const char* to_string(QuantileRule rule) { return rule == QuantileRule::infimum ? "infimum" : "attained"; }

}  // namespace bandcore
