// The law of D_n as a distribution: probabilities, log tails and the one quantile algorithm.

#include <bandcore/ks_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>

#include "ks/ks_checks.hpp"
#include "ks/smirnov_tail.hpp"
#include "numerics/parallel_for.hpp"

namespace bandcore {
namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Below this the engine's crossing probability is left for the log-space tail: a normal
// double well above DBL_MIN = 2.2e-308 still carries the engine's full relative precision.
constexpr double log_tail_switch = 1e-280;

// A purely discrete F's statistic takes at most this many candidate values before its
// quantiles are found by bisection instead (their list costs 8 bytes and a sort each).
constexpr std::size_t max_candidate_values = 4000000;

// Candidate values closer than this are one value of the statistic: the band counts a
// distance within 1e-10 of d as reaching d.
constexpr double candidate_merge_distance = 1e-12;

// Two tails at candidate values differ (a value of the statistic lies between them) when
// they differ by more than this relative amount; equal tails are computed from one band.
constexpr double plateau_tolerance = 1e-11;

// The smallest double in (lo, hi] at which the non-decreasing predicate turns true, given
// that it is false at lo and true at hi: bisection down to adjacent doubles.
template <typename Predicate>
double first_true(double lo, double hi, Predicate&& holds) {
    for (int step = 0; step < 200; ++step) {
        const double mid = lo + (hi - lo) / 2;
        if (!(lo < mid && mid < hi)) break;
        (holds(mid) ? hi : lo) = mid;
    }
    return hi;
}

// The first index in [lo, hi) at which the non-decreasing predicate holds (hi if none).
template <typename Predicate>
std::size_t first_index(std::size_t lo, std::size_t hi, Predicate&& holds) {
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (holds(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The values a one-point distance |i/n - f| takes, f the ends of F's jumps (and 0, 1), i = 0
// .. n, ascending, those closer than candidate_merge_distance merged: for a purely discrete F
// every value of the statistic is one of them. Empty when there would be more than max_count.
std::vector<double> distance_values(int n, const Distribution& F, std::size_t max_count) {
    const std::size_t ends_count = 2 * F.jumps().size() + 2;
    if (ends_count * (static_cast<std::size_t>(n) + 1) > max_count) return {};
    std::vector<double> ends = {0.0, 1.0};
    for (const Distribution::Jump& jump : F.jumps()) {
        ends.push_back(jump.bottom);
        ends.push_back(jump.top);
    }
    std::vector<double> values;
    values.reserve(ends_count * (static_cast<std::size_t>(n) + 1));
    for (double f : ends) {
        for (int i = 0; i <= n; ++i) values.push_back(std::fabs(static_cast<double>(i) / n - f));
    }
    std::sort(values.begin(), values.end());
    std::vector<double> merged;
    for (double v : values) {
        if (merged.empty() || v - merged.back() > candidate_merge_distance) merged.push_back(v);
    }
    return merged;
}

// What a quantile asks for, on the tail that keeps its digits: the smallest d with
// P(D_n >= d) <= level (upper), or with P(D_n < d) >= level (lower; level 0 asks for
// P(D_n < d) > 0, the bottom of the support). Both are non-decreasing in d.
struct Target {
    bool upper;
    double level;
};

class TargetSearch {
public:
    TargetSearch(const KsDistribution& law, Target target) : law_(law), target_(target) {}

    KsProbabilities both(double d) const { return ks_sf_cdf(law_.n(), d, law_.distribution(), law_.alternative()); }
    // The tail the target is on, at d.
    double tail(double d) const {
        const KsProbabilities p = both(d);
        return target_.upper ? p.sf : p.cdf;
    }
    bool reached(double d) const {
        const double t = tail(d);
        if (target_.upper) return t <= target_.level;
        return target_.level == 0 ? t > 0 : t >= target_.level;
    }
    const Target& target() const { return target_; }
    const KsDistribution& law() const { return law_; }

private:
    const KsDistribution& law_;
    Target target_;
};

// Whether the law at a larger candidate has moved off the plateau: a value of the statistic
// lies between. A jump moves both tails by the same amount; it shows in the smaller one.
bool moved(const KsProbabilities& at, const KsProbabilities& plateau) {
    return std::fabs(at.sf - plateau.sf) > plateau_tolerance * plateau.sf ||
           std::fabs(at.cdf - plateau.cdf) > plateau_tolerance * plateau.cdf;
}

// For a continuous F the tail is continuous and strictly monotone where it lies in (0, 1),
// and its log is smooth: the root of log tail(d) = log level by regula falsi with the Illinois
// modification (Dowell and Jarratt 1971, "A modified regula falsi method for computing the
// root of an equation"), bracketed from the start and kept bracketed, with a bisection step
// whenever the secant leaves the bracket or fails to halve it. It ends, as bisection would,
// on the smallest double where the target is reached: 10 to 15 evaluations of the tail at
// n = 140 .. 10^4 instead of bisection's 55, and never many more than bisection (56 at n = 5).
double continuous_root(const TargetSearch& search) {
    const Target& target = search.target();
    const int n = search.law().n();
    const double log_level = std::log(target.level);
    // Decreasing in d, > 0 before the root and <= 0 from it on (-inf or +inf at the ends).
    const auto f = [&](double d) {
        const double log_tail = std::log(search.tail(d));
        return target.upper ? log_tail - log_level : log_level - log_tail;
    };
    // The asymptotic value (Kolmogorov; Smirnov for one side) as the first guess.
    const double sides = search.law().alternative() == Alternative::two_sided ? 2 : 1;
    const double q = target.upper ? target.level : 1 - target.level;
    double guess = std::clamp(std::sqrt(-std::log(std::max(q, 1e-300) / sides) / (2.0 * n)), 0.5 / n, 1.0);
    if (!(guess > 0 && guess < 1.5)) guess = 0.75;
    // f(0): P(D_n >= 0) = 1 and P(D_n < 0) = 0.
    double lo = 0, hi = 1.5, f_lo = target.upper ? -log_level : std::numeric_limits<double>::infinity(),
           f_hi = -std::numeric_limits<double>::infinity();
    const double f_guess = f(guess);
    if (f_guess > 0) {
        lo = guess;
        f_lo = f_guess;
    } else {
        hi = guess;
        f_hi = f_guess;
    }
    int side = 0;  // which end the last two steps moved (for the Illinois halving)
    for (int step = 0; step < 200; ++step) {
        const double mid = lo + (hi - lo) / 2;
        if (!(lo < mid && mid < hi)) break;
        double x = mid;
        if (std::isfinite(f_lo) && std::isfinite(f_hi) && f_lo != f_hi) {
            x = hi - f_hi * (hi - lo) / (f_hi - f_lo);
            if (!(lo < x && x < hi)) x = mid;
        }
        const double width = hi - lo;
        const double fx = f(x);
        if (fx > 0) {
            lo = x;
            f_lo = fx;
            if (side == -1) f_hi /= 2;
            side = -1;
        } else {
            hi = x;
            f_hi = fx;
            if (side == 1) f_lo /= 2;
            side = 1;
        }
        if (hi - lo > width / 2) {
            // Too slow: a bisection step as well.
            const double m = lo + (hi - lo) / 2;
            if (!(lo < m && m < hi)) break;
            const double fm = f(m);
            (fm > 0 ? lo : hi) = m;
            (fm > 0 ? f_lo : f_hi) = fm;
            side = 0;
        }
    }
    return hi;
}

// The quantile for the target, with P(D_n >= value) and what the value means.
KsCriticalValue solve(const KsDistribution& law, Target target, QuantileRule rule) {
    const Distribution& F = law.distribution();
    const TargetSearch search(law, target);
    const auto upper_tail = [&](double d) { return ks_sf(law.n(), d, F, law.alternative()); };
    KsCriticalValue result;
    result.discrete = F.is_discrete();
    if (law.n() == 0) {  // D_0 = 0
        result.value = 0;
        result.probability = 1;
        result.description = "n = 0: the statistic is 0";
        return result;
    }
    const std::vector<double> values =
        result.discrete ? distance_values(law.n(), F, max_candidate_values) : std::vector<double>{};
    if (!values.empty()) {
        // The tail is then a step function of d, constant between the values the statistic
        // takes (on (v_k, v_{k+1}] for P(D_n >= d) and P(D_n < d) alike), and is evaluated only
        // at candidate values, each far (1e-12 and more) from the tie tolerance's shifts of
        // the band's steps. First the smallest candidate that reaches the target; the value
        // the statistic takes there is the last candidate with the same tail, the one below
        // it is the infimum.
        const std::size_t count = values.size();
        const std::size_t first = first_index(0, count, [&](std::size_t j) { return search.reached(values[j]); });
        if (target.level == 0) {
            // The bottom of the support (P(D_n < d) > 0 from the candidate after it on) or its
            // top (P(D_n >= d) = 0 from the candidate after it on), for either rule.
            result.value = first == 0 ? 0 : values[first - 1];
            result.probability = upper_tail(result.value);
            result.description = target.upper ? "F is discrete: value is the largest value of the statistic"
                                              : "F is discrete: value is the smallest value of the statistic";
            return result;
        }
        if (rule == QuantileRule::infimum) {
            result.value = first == 0 ? 0 : values[first - 1];
            result.probability = upper_tail(result.value);
            result.description =
                "F is discrete: value is the infimum of the d with P(D_n >= d) <= alpha, the value of the statistic "
                "just below the smallest one with P(D_n >= value) <= alpha";
            return result;
        }
        const KsProbabilities plateau = first < count ? search.both(values[first]) : KsProbabilities{0, 1, false};
        if (plateau.sf == 0) {
            result.value = std::numeric_limits<double>::infinity();
            result.probability = 0;
            result.attainable = false;
            result.description = "F is discrete and no value of the statistic is this rare: the test cannot reject";
            return result;
        }
        const std::size_t after =
            first_index(first + 1, count, [&](std::size_t j) { return moved(search.both(values[j]), plateau); });
        result.value = values[after - 1];
        result.probability = upper_tail(result.value);
        result.description =
            "F is discrete: value is the smallest value of the statistic with P(D_n >= value) <= alpha";
        return result;
    }
    const bool root_finding = F.is_continuous() && target.level > 0 && !(target.upper && target.level >= 1);
    if (F.is_continuous() && target.level == 0) {
        // The ends of the support, where the tail would underflow long before: D_n >= 1/(2n)
        // always (a sample at the midpoints (2i - 1)/(2n) reaches it), D_n+ and D_n- come
        // arbitrarily close to 0, and P(D_n >= d) > 0 for every d < 1.
        const bool two = law.alternative() == Alternative::two_sided;
        result.value = target.upper ? 1 : (two ? 0.5 / law.n() : 0);
    } else if (root_finding) {
        result.value = continuous_root(search);
    } else {
        // Not reached at 0 (P(D_n >= 0) = 1, P(D_n < 0) = 0) but for an upper level of 1;
        // beyond 1 + the tie tolerance no sample reaches d.
        result.value = search.reached(0) ? 0 : first_true(0.0, 1.5, [&](double d) { return search.reached(d); });
    }
    result.probability = upper_tail(result.value);
    if (F.is_continuous()) {
        result.description = "F is continuous: P(D_n >= value) = alpha";
    } else if (result.discrete) {
        result.description =
            "F is discrete with too many candidate values: value is the infimum of the d with P(D_n >= d) <= alpha";
    } else {
        result.description = "F is mixed: value is the infimum of the d with P(D_n >= d) <= alpha (within 1e-10)";
    }
    return result;
}

// pmf: a value of the statistic and the next one count as distinct when they lie more than
// this apart, beyond twice the band's 1e-10 by which a distance near d counts as reaching d.
constexpr double pmf_separation = 2.5e-10;
// ... and a d within the band's tolerance of a value is that value.
constexpr double jump_distance = 1e-10;

// P(D_n = d) for a purely discrete F, given the candidate values of the statistic: the tail at
// the candidate at d less the tail at the next candidate, on the smaller tail (sf or cdf) so
// that the difference keeps its digits; 0 where d is no candidate or the law has no atom there.
double pmf_from_values(const KsDistribution& law, const std::vector<double>& values, double d) {
    if (std::isnan(d)) return nan;
    const auto at = std::lower_bound(values.begin(), values.end(), d - jump_distance);
    if (at == values.end() || *at > d + jump_distance) return 0;
    const auto next = std::upper_bound(at, values.end(), *at + pmf_separation);
    const KsProbabilities here = sf_cdf(law, *at);
    if (next == values.end()) return here.sf;
    const KsProbabilities beyond = sf_cdf(law, *next);
    const double mass = here.sf < 0.5 ? here.sf - beyond.sf : beyond.cdf - here.cdf;
    const double scale = here.sf < 0.5 ? here.sf : beyond.cdf;
    return mass > plateau_tolerance * scale ? mass : 0;
}

std::vector<double> pmf_values(const KsDistribution& law) {
    if (!law.distribution().is_discrete()) {
        throw input_error(law.distribution().is_continuous()
                              ? "D_n of a continuous F has a density (pdf), not a pmf"
                              : "D_n of a mixed F has neither a pmf nor a density: use cdf and sf");
    }
    std::vector<double> values = distance_values(law.n(), law.distribution(), max_candidate_values);
    if (values.empty()) {
        throw input_error("the statistic takes more than " + std::to_string(max_candidate_values) +
                          " values here: its pmf is not listed; use cdf and sf");
    }
    return values;
}

// The density of D_n for a continuous F: its cdf is a polynomial in d between the multiples
// of 1/(2n) (Durbin 1973, "Distribution theory for tests based on the sample distribution
// function", the matrix form of the law), so the derivative is taken inside the piece that
// holds d (the right one at a multiple): a central difference, or a one-sided one of second
// order near an end, each improved by one Richardson step from h and h/2. The differences are
// taken on the smaller tail, which keeps its relative precision.
double density(const KsDistribution& law, double d) {
    const int n = law.n();
    if (n == 0 || d <= 0 || d >= 1) return 0;
    const double width = 1.0 / (2.0 * n);
    const double left = std::floor(d / width) * width, right = left + width;
    const double h = std::min(width / 8, 1e-3 / (1 + 4.0 * n * d));
    const bool upper = sf(law, d) < 0.5;
    const auto g = [&](double x) {
        const KsProbabilities p = sf_cdf(law, x);
        return upper ? -p.sf : p.cdf;
    };
    double estimate = 0;
    if (d - left >= h && right - d >= h) {
        const auto central = [&](double step) { return (g(d + step) - g(d - step)) / (2 * step); };
        estimate = (4 * central(h / 2) - central(h)) / 3;
    } else {
        const double direction = d - left < h ? 1 : -1;  // into the piece
        const double g0 = g(d);
        const auto one_sided = [&](double step) {
            const double s = direction * step;
            return (-3 * g0 + 4 * g(d + s) - g(d + 2 * s)) / (2 * s);
        };
        estimate = (4 * one_sided(h / 2) - one_sided(h)) / 3;
    }
    return std::max(estimate, 0.0);
}

void require_continuous(const KsDistribution& law) {
    if (!law.distribution().is_continuous()) {
        throw input_error(law.distribution().is_discrete()
                              ? "D_n of a discrete F takes finitely many values: it has a pmf, not a density"
                              : "D_n of a mixed F has neither a pmf nor a density: use cdf and sf");
    }
}

template <typename Scalar>
std::vector<double> each(const std::vector<double>& x, int workers, Scalar&& scalar) {
    std::vector<double> out(x.size());
    detail::parallel_for(x.size(), workers, [&](std::size_t i) { out[i] = scalar(x[i]); });
    return out;
}
}  // namespace

KsDistribution::KsDistribution(int n, Distribution F, Alternative alternative)
    : n_(n), F_(std::move(F)), alternative_(alternative) {
    detail::check_ks_sample_size(n);
}

KsProbabilities sf_cdf(const KsDistribution& law, double d) {
    if (std::isnan(d)) return {nan, nan, false};
    return ks_sf_cdf(law.n(), d, law.distribution(), law.alternative());
}

double sf(const KsDistribution& law, double d) {
    return std::isnan(d) ? nan : ks_sf(law.n(), d, law.distribution(), law.alternative());
}

double cdf(const KsDistribution& law, double d) {
    return std::isnan(d) ? nan : ks_cdf(law.n(), d, law.distribution(), law.alternative());
}

double log_sf(const KsDistribution& law, double d) {
    if (std::isnan(d)) return nan;
    const double tail = sf(law, d);
    if (tail >= log_tail_switch || !law.distribution().is_continuous() || law.n() == 0) return std::log(tail);
    const double one_side = detail::log_smirnov_upper_tail(law.n(), d);
    return law.alternative() == Alternative::two_sided ? std::log(2.0) + one_side : one_side;
}

double log_cdf(const KsDistribution& law, double d) {
    if (std::isnan(d)) return nan;
    const KsProbabilities both = sf_cdf(law, d);
    return both.sf < 0.5 ? std::log1p(-both.sf) : std::log(both.cdf);
}

KsCriticalValue isf_details(const KsDistribution& law, double q, QuantileRule rule) {
    if (!(q >= 0 && q <= 1)) {
        KsCriticalValue none;
        none.value = none.probability = nan;
        none.description = "the level is not a probability";
        return none;
    }
    // 1 - q is exact for q >= 1/2.
    return solve(law, q >= 0.5 ? Target{false, 1 - q} : Target{true, q}, rule);
}

double isf(const KsDistribution& law, double q, QuantileRule rule) { return isf_details(law, q, rule).value; }

double quantile(const KsDistribution& law, double p, QuantileRule rule) {
    if (!(p >= 0 && p <= 1)) return nan;
    return solve(law, p <= 0.5 ? Target{false, p} : Target{true, 1 - p}, rule).value;
}

double pdf(const KsDistribution& law, double d) {
    require_continuous(law);
    return std::isnan(d) ? nan : density(law, d);
}

double pmf(const KsDistribution& law, double d) { return pmf_from_values(law, pmf_values(law), d); }

std::vector<double> pdf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    require_continuous(law);
    return each(d, workers, [&](double x) { return std::isnan(x) ? nan : density(law, x); });
}

std::vector<double> pmf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    const std::vector<double> values = pmf_values(law);
    return each(d, workers, [&](double x) { return pmf_from_values(law, values, x); });
}

double cdf(const KsComplement& c) { return sf(c.law, c.x); }
double quantile(const KsComplement& c) { return isf(c.law, c.x); }

std::vector<double> cdf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    return each(d, workers, [&](double x) { return cdf(law, x); });
}
std::vector<double> sf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    return each(d, workers, [&](double x) { return sf(law, x); });
}
std::vector<KsProbabilities> sf_cdf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    std::vector<KsProbabilities> out(d.size());
    detail::parallel_for(d.size(), workers, [&](std::size_t i) { out[i] = sf_cdf(law, d[i]); });
    return out;
}
std::vector<double> log_sf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    return each(d, workers, [&](double x) { return log_sf(law, x); });
}
std::vector<double> log_cdf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    return each(d, workers, [&](double x) { return log_cdf(law, x); });
}
std::vector<double> quantile(const KsDistribution& law, const std::vector<double>& p, int workers, QuantileRule rule) {
    return each(p, workers, [&](double x) { return quantile(law, x, rule); });
}
std::vector<double> isf(const KsDistribution& law, const std::vector<double>& q, int workers, QuantileRule rule) {
    return each(q, workers, [&](double x) { return isf(law, x, rule); });
}

QuantileRule parse_quantile_rule(const std::string& text) {
    if (text == "attained") return QuantileRule::attained;
    if (text == "infimum") return QuantileRule::infimum;
    throw input_error("unknown quantile rule '" + text + "' (expected attained or infimum)");
}

const char* to_string(QuantileRule rule) { return rule == QuantileRule::infimum ? "infimum" : "attained"; }

}  // namespace bandcore
