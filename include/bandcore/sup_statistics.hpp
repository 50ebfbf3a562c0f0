#ifndef BANDCORE_SUP_STATISTICS_HPP
#define BANDCORE_SUP_STATISTICS_HPP

#include <optional>
#include <string>
#include <vector>

#include <bandcore/band_statistic.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/statistic_distribution.hpp>
#include <bandcore/test_result.hpp>

// Exact laws of the sup-type goodness-of-fit statistics beyond Kolmogorov-Smirnov, for any F
// (continuous, purely discrete or mixed). Each is a supremum, over the points t where
// a <= F(t) <= b (and over the left limits, F(t-) in [a, b] paired with F_n(t-)), of a local
// value psi(F_n(t), F(t)) of one side:
//
//   statistic  upper side psi+ (F_n above F)          lower side psi- (F_n below F)
//   hc         sqrt(n) (F_n - F) / sqrt(F (1 - F))     sqrt(n) (F - F_n) / sqrt(F (1 - F))
//   bj         K(F_n, F) where F_n > F, else 0         K(F_n, F) where F_n < F, else 0
//   rbj        K(F, F_n) where F_n > F, else 0         K(F, F_n) where F_n < F, else 0
//   renyi      (F_n - F) / F                           (F - F_n) / F
//   renyi-upper (F_n - F) / (1 - F)                    (F - F_n) / (1 - F)
//   ell        -log P(B >= n F_n)                      -log P(B <= n F_n)
//
// with K(x, y) = x log(x / y) + (1 - x) log((1 - x) / (1 - y)). The alternative picks the
// side as for KS: greater the upper side (HC+, M+), less the lower (M-), two-sided the larger
// of the two (|F_n - F| for hc and renyi, M = max(M+, M-) for bj). hc is higher criticism
// (Donoho and Jin 2004; its two-sided form the sup-weighted Anderson-Darling statistic of
// Eicker 1979), bj Berk and Jones (1979), rbj the reversed Berk-Jones statistic of Jager and
// Wellner (2007), with F_n clamped to [1/n, 1 - 1/n] (at F_n = 0 or 1 it is infinite; for a
// continuous F this is their sup over X_(1) <= x < X_(n); for a discrete F with ties at the
// sample's smallest or largest value the clamp also measures F_n = 0 as 1/n and F_n = 1 as
// 1 - 1/n, which keeps the law a band-crossing probability), renyi the Renyi ratio statistic
// with its upper-tail form, ell the equal-local-levels (tail-sensitive) statistic of
// Aldor-Noiman, Brown, Buja, Rolke and Stine (2013), with B ~ Binomial(n, F): its one-sided
// forms are the single tails of the table, its two-sided form -log(2 min(P(B <= n F_n),
// P(B >= n F_n))), each side's tail doubled (so that it is >= -log 2; for a continuous F the
// Beta tails at the order statistics). Its band at c is where a binomial tail equals e^-c
// (e^-c / 2 two-sided): the inverse of the incomplete beta function at each count, moved to
// the double where psi >= c switches. hc, renyi and two-sided ell are signed (they may be
// negative where F_n stays on the other side, or near F); bj and rbj are >= 0.
//
// The order-statistic form that observed() evaluates: with the distinct sample values
// x_1 < ... < x_m and c_k = #{x_i <= x_k} (c_0 = 0), F_n is c_k / n on the stretch
// [x_k, x_{k+1}), where F takes the values of [F(x_k), F(x_{k+1}-)] that F takes or reaches
// (F(x_0) = 0, F(x_{m+1}-) = 1). psi+ falls and psi- rises with F, so on a stretch the sup is
// at its two ends clipped to the range:
//   T = max over k = 0 .. m of psi(c_k / n, max(F(x_k), a*)) and psi(c_k / n, min(F(x_{k+1}-), b*)),
// a* the smallest value >= a that F takes or reaches, b* the largest <= b (a stretch that
// does not meet [a*, b*] adds nothing). For a continuous F and the full range this is
// max_i psi+(i/n, u_(i)) and max_i psi-((i-1)/n, u_(i)), u_(i) = F(x_(i)).
//
// The band: psi+ rises and psi- falls with F_n, so T >= c exactly when, for some count i,
// n F_n is at least i (upper side) or at most i (lower side) at a value u of F with
// psi(i/n, u) >= c. At each count the set of such u is an interval of [a*, b*] cut to the
// values F takes; its end is the root of a monotone function of u, found by Boost.Math's
// TOMS 748 in long double, on u below 1/2 and on 1 - u above it, so that an end near F = 1
// keeps the digits of its complement (1 - F from F's upper tail, as the KS band's jump ends);
// an end inside a jump of F moves to the jump's end, as ks_band does. psi is evaluated in long
// double from forms without cancellation: n (F_n - F) from F or from 1 - F, and K(x, y) as
// y phi((x - y)/y) + (1 - y) phi((y - x)/(1 - y)), phi(z) = (1 + z) log(1 + z) - z, two terms
// >= 0. The steps carry low parts (BoundarySteps): each end is a double and the rest of its
// long double root. The ends of F's jumps, where a sample is measured, are tested directly, and
// there a value within a relative 1e-12 of c counts as reaching c (as a distance within 1e-10
// of d does for D_n), so that statistics equal in exact arithmetic but rounded apart by F's
// model (K(x, y) = K(1 - x, 1 - y) at the mirrored atoms of a symmetric F) count alike; the
// range's ends inside F's continuous part are closed forms, compared with c exactly. The
// observed value is the long double statistic rounded down to a double, so that P(T >= T_obs)
// always holds the sample's own atom (docs/accuracy.md). From n = 50000 the counts are inverted
// in blocks on the call's threads (set_single_call_workers, or its share of a batch), the same
// steps on any number of them.

namespace bandcore {

// At the ends of F's jumps, statistics within this relative distance of t count as reaching t.
constexpr double sup_tie_tolerance = 1e-12;

enum class SupStatistic { higher_criticism, berk_jones, reversed_berk_jones, renyi, renyi_upper, equal_local_levels };

// "hc", "bj", "rbj", "renyi", "renyi-upper", "ell", and back; anything else is an input error.
SupStatistic parse_sup_statistic(const std::string& text);
const char* to_string(SupStatistic statistic);

// SupRange, the range a <= F <= b over which the supremum runs: <bandcore/test_result.hpp>.

// The default range for n samples: hc 1/n .. 1/2 for one side (greater or less), 1/n .. 1 - 1/n
// two-sided; bj, rbj and ell 0 .. 1; renyi 1/n .. 1; renyi-upper 0 .. 1 - 1/n.
SupRange default_sup_range(SupStatistic statistic, Alternative alternative, int n);

// A range given as a list of numbers, as the bindings receive it: exactly two, a and b, or an
// input error. Their values are checked where the range is used (SupBandStatistic).
SupRange sup_range_of(const std::vector<double>& ends);

// Where the statistic of a sample is attained.
struct SupObserved {
    double value = 0;  // T
    // The sample value on whose step of F_n it is attained: the upper side at or after it, the
    // lower side just left of it (after the largest value: that value; before the smallest on
    // the upper side: the smallest).
    double location = 0;
    double level = 0;  // the value of F there (a range end where the sup sits on one)
    int sign = 0;      // +1 on the upper side (F_n above F), -1 on the lower
};

// One of the statistics with its alternative and range (the default for the sample size when
// not given) as a band statistic: its exact law from band_statistic_sf and friends. A range
// outside what the statistic allows (hc: 0 < a <= b < 1; renyi: a > 0; renyi-upper: b < 1;
// otherwise 0 <= a <= b <= 1) is an input error, here or, for a default, at the n that makes it.
class SupBandStatistic final : public BandStatistic {
public:
    explicit SupBandStatistic(SupStatistic statistic, Alternative alternative = Alternative::two_sided,
                              std::optional<SupRange> range = std::nullopt);
    std::string name() const override;
    BoundarySteps band(int n, double t, const Distribution& F) const override;
    double observed(const std::vector<double>& sample, const Distribution& F) const override;
    SupObserved evaluate(const std::vector<double>& sample, const Distribution& F) const;

    SupStatistic statistic() const { return statistic_; }
    Alternative alternative() const { return alternative_; }
    // The range used for n samples (checked).
    SupRange range(int n) const;

    // The local value psi(v, u) of one side (upper: F_n above F), as the table above: its long
    // double value rounded down (v a count over n is taken as that count).
    double local_value(int n, double v, double u, bool upper) const;

private:
    SupStatistic statistic_;
    Alternative alternative_;
    std::optional<SupRange> range_;
};

// The test's result: the one result type of every one-sample test (test_result.hpp), with
// the statistic it names. statistic is T, level the value of F where it is attained, range the
// range used, cdf NaN (the p-value alone is computed).
struct SupTestResult : TestResult {
    SupStatistic sup_statistic = SupStatistic::berk_jones;
    // The observed value under its former name, kept for one release: use statistic.
    [[deprecated("use the field statistic")]] double value() const { return statistic; }
};

// The exact test of a (non-empty) sample against F, beside ks_test (the same checks of the
// sample, near-atom values moved onto their atoms).
SupTestResult sup_test(const std::vector<double>& sample, const Distribution& F, SupStatistic statistic,
                       Alternative alternative = Alternative::two_sided, std::optional<SupRange> range = std::nullopt);

// The law of T for n samples from F, as KsDistribution is the law of D_n: the one law type of
// the band statistics (statistic_distribution.hpp: sf(t) = P(T >= t), cdf(t) = P(T < t),
// sf_cdf, log_sf, log_cdf, quantile, isf, isf_details, complement and the array overloads),
// with the quantile algorithm's rules for a discrete F (the values T takes, listed from the
// ends of F's jumps). Quantiles ask for a level in (0, 1) (NaN, and the description "the level
// must lie in (0, 1)", otherwise). A NaN argument gives NaN.
class SupDistribution final : public StatisticDistribution {
public:
    SupDistribution(int n, SupBandStatistic statistic, Distribution F = Distribution::parse("uniform:0,1"));
    const SupBandStatistic& statistic() const noexcept { return statistic_; }

private:
    SupBandStatistic statistic_;
};

// The critical value of the sup test of n samples at level alpha, as ks_critical_value is the
// KS test's: isf_details of the law, with the same refusals (input_error for n < 1 or an alpha
// outside (0, 1)).
KsCriticalValue sup_critical_value(int n, double alpha, const SupBandStatistic& statistic, const Distribution& F,
                                   QuantileRule rule = QuantileRule::attained);

// The exact power: P(T(F) >= t) when the n samples come from G instead of F, the crossing of
// the band carried to the values G takes as ks_power carries the KS band. For G = F it is sf.
double sup_power(int n, double t, const SupBandStatistic& statistic, const Distribution& F, const Distribution& G);

}  // namespace bandcore

#endif
