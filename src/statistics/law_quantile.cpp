// The one quantile algorithm of the band statistics' laws (the KS law's and the sup
// statistics'): candidate values for a discrete F, regula falsi on the log tail for a
// continuous one, bisection otherwise.

#include "statistics/law_quantile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace bandcore::detail {
namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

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

class TargetSearch {
public:
    TargetSearch(const QuantileLaw& law, Target target) : law_(law), target_(target) {}

    KsProbabilities both(double t) const { return law_.both(t); }
    // The tail the target is on, at t.
    double tail(double t) const {
        const KsProbabilities p = both(t);
        return target_.upper ? p.sf : p.cdf;
    }
    bool reached(double t) const {
        const double value = tail(t);
        if (target_.upper) return value <= target_.level;
        return target_.level == 0 ? value > 0 : value >= target_.level;
    }
    const Target& target() const { return target_; }
    const QuantileLaw& law() const { return law_; }

private:
    const QuantileLaw& law_;
    Target target_;
};

// Whether the law at a larger candidate has moved off the plateau: a value of the statistic
// lies between. A jump moves both tails by the same amount; it shows in the smaller one.
bool moved(const KsProbabilities& at, const KsProbabilities& plateau) {
    return std::fabs(at.sf - plateau.sf) > plateau_tolerance * plateau.sf ||
           std::fabs(at.cdf - plateau.cdf) > plateau_tolerance * plateau.cdf;
}

// For a continuous F the tail is continuous and strictly monotone where it lies in (0, 1),
// and its log is smooth: the root of log tail(t) = log level by regula falsi with the Illinois
// modification (Dowell and Jarratt 1971, "A modified regula falsi method for computing the
// root of an equation"), bracketed from the start and kept bracketed, with a bisection step
// whenever the secant leaves the bracket or fails to halve it. It ends, as bisection would,
// on the smallest double where the target is reached: for D_n 10 to 15 evaluations of the
// tail at n = 140 .. 10^4 instead of bisection's 55, and never many more than bisection.
double continuous_root(const TargetSearch& search) {
    const Target& target = search.target();
    const auto f = [&](double t) { return root_distance(search.law(), target, t); };
    const RootBracket bracket = search.law().root_bracket(target);
    double lo = bracket.lo, hi = bracket.hi, f_lo = bracket.f_lo, f_hi = bracket.f_hi;
    if (!std::isnan(bracket.guess)) {
        const double f_guess = f(bracket.guess);
        if (f_guess > 0) {
            lo = bracket.guess;
            f_lo = f_guess;
        } else {
            hi = bracket.guess;
            f_hi = f_guess;
        }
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
}  // namespace

double root_distance(const QuantileLaw& law, const Target& target, double t) {
    const KsProbabilities p = law.both(t);
    const double log_tail = std::log(target.upper ? p.sf : p.cdf);
    const double log_level = std::log(target.level);
    return target.upper ? log_tail - log_level : log_level - log_tail;
}

KsCriticalValue solve_quantile(const QuantileLaw& law, Target target, QuantileRule rule) {
    const Distribution& F = law.distribution();
    const TargetSearch search(law, target);
    const std::string T = law.name();
    const auto upper_tail = [&](double t) { return law.upper_tail(t); };
    KsCriticalValue result;
    result.discrete = F.is_discrete();
    if (law.n() == 0) {  // T_0 = 0
        result.value = 0;
        result.probability = 1;
        result.description = "n = 0: the statistic is 0";
        return result;
    }
    const std::vector<double> values =
        result.discrete ? law.candidate_values(max_candidate_values) : std::vector<double>{};
    if (!values.empty()) {
        // The tail is then a step function of t, constant between the values the statistic
        // takes (on (v_k, v_{k+1}] for P(T >= t) and P(T < t) alike), and is evaluated only
        // at candidate values. First the smallest candidate that reaches the target; the value
        // the statistic takes there is the last candidate with the same tail, the one below
        // it is the infimum.
        const std::size_t count = values.size();
        const std::size_t first = first_index(0, count, [&](std::size_t j) { return search.reached(values[j]); });
        if (target.level == 0) {
            // The bottom of the support (P(T < t) > 0 from the candidate after it on) or its
            // top (P(T >= t) = 0 from the candidate after it on), for either rule.
            result.value = first == 0 ? values.front() : values[first - 1];
            result.probability = upper_tail(result.value);
            result.description = target.upper ? "F is discrete: value is the largest value of the statistic"
                                              : "F is discrete: value is the smallest value of the statistic";
            return result;
        }
        if (rule == QuantileRule::infimum) {
            result.value = first == 0 ? values.front() : values[first - 1];
            result.probability = upper_tail(result.value);
            result.description = "F is discrete: value is the infimum of the d with P(" + T +
                                 " >= d) <= alpha, the value of the statistic just below the smallest one with P(" + T +
                                 " >= value) <= alpha";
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
            "F is discrete: value is the smallest value of the statistic with P(" + T + " >= value) <= alpha";
        return result;
    }
    const bool root_finding = F.is_continuous() && target.level > 0 && !(target.upper && target.level >= 1);
    if (F.is_continuous() && target.level == 0) {
        result.value = law.support_end(target.upper);
    } else if (root_finding) {
        result.value = continuous_root(search);
    } else {
        // Not reached at the lowest value but for an upper level of 1; beyond the highest no
        // sample reaches t.
        const auto [lowest, highest] = law.search_interval(target);
        result.value =
            search.reached(lowest) ? lowest : first_true(lowest, highest, [&](double t) { return search.reached(t); });
    }
    result.probability = upper_tail(result.value);
    if (F.is_continuous() && law.continuous_for_continuous_F()) {
        result.description = "F is continuous: P(" + T + " >= value) = alpha";
    } else if (F.is_continuous()) {
        result.description = "F is continuous: value is the smallest d with P(" + T +
                             " >= d) <= alpha (the statistic has atoms at the range's ends)";
    } else if (result.discrete) {
        result.description = "F is discrete with too many candidate values: value is the infimum of the d with P(" + T +
                             " >= d) <= alpha";
    } else {
        result.description = "F is mixed: value is the infimum of the d with P(" + T + " >= d) <= alpha (within 1e-10)";
    }
    return result;
}

KsCriticalValue law_isf(const QuantileLaw& law, double q, QuantileRule rule) {
    if (!(q >= 0 && q <= 1)) {
        KsCriticalValue none;
        none.value = none.probability = nan;
        none.description = "the level is not a probability";
        return none;
    }
    // 1 - q is exact for q >= 1/2.
    return solve_quantile(law, q >= 0.5 ? Target{false, 1 - q} : Target{true, q}, rule);
}

double law_quantile(const QuantileLaw& law, double p, QuantileRule rule) {
    if (!(p >= 0 && p <= 1)) return nan;
    return solve_quantile(law, p <= 0.5 ? Target{false, p} : Target{true, 1 - p}, rule).value;
}

std::int64_t whole_number_critical_value(const WholeNumberLaw& law, double q) {
    using Int = std::int64_t;
    const Int top = law.top;
    const double log_q = std::log(q);
    // The log-distance of the tail from the level: > 0 where the level is not reached.
    const auto distance = [&](Int c) { return std::log(law.upper_tail(c)) - log_q; };
    // Not reached at lo (P(T >= 0) = 1 > q), reached at hi (nothing is >= top + 1).
    Int lo = 0, hi = top + 1;
    double f_lo = -log_q, f_hi = -std::numeric_limits<double>::infinity();
    // Where the level is not reached at c, it is not reached up to the next value T may take;
    // where it is reached, it is from just after the value before c on.
    const auto not_reached_at = [&](Int c, double f) {
        lo = std::min(law.next_value(c), hi - 1);
        f_lo = f;
    };
    const auto reached_at = [&](Int c, double f) {
        hi = std::max(lo + 1, law.previous_value(c - 1) + 1);
        f_hi = f;
    };
    Int x = std::clamp<Int>(law.guess, 1, std::max<Int>(top, 1));
    double fx = distance(x);
    if (fx > 0) {
        while (fx > 0) {
            not_reached_at(x, fx);
            x = lo + std::max<Int>(1, lo / 4);
            if (x > top) break;
            fx = distance(x);
        }
        if (x <= top) reached_at(x, fx);
    } else {
        while (!(fx > 0)) {
            reached_at(x, fx);
            x = hi - std::max<Int>(1, hi / 5);
            if (x <= 0) break;
            fx = distance(x);
        }
        if (x > 0) not_reached_at(x, fx);
    }
    // Regula falsi with the Illinois modification (as continuous_root) on whole numbers.
    int side = 0;
    while (hi - lo > 1) {
        const Int width = hi - lo;
        Int c = lo + width / 2;
        if (std::isfinite(f_lo) && std::isfinite(f_hi) && f_lo != f_hi) {
            const double secant = static_cast<double>(hi) - f_hi * static_cast<double>(width) / (f_hi - f_lo);
            if (secant > static_cast<double>(lo) && secant < static_cast<double>(hi)) {
                c = std::clamp<Int>(static_cast<Int>(std::llround(secant)), lo + 1, hi - 1);
            }
        }
        const double fc = distance(c);
        if (fc > 0) {
            not_reached_at(c, fc);
            if (side == -1) f_hi /= 2;
            side = -1;
        } else {
            reached_at(c, fc);
            if (side == 1) f_lo /= 2;
            side = 1;
        }
        if (hi - lo > width / 2 && hi - lo > 1) {  // too slow: a bisection step as well
            const Int mid = lo + (hi - lo) / 2;
            const double fm = distance(mid);
            if (fm > 0) {
                not_reached_at(mid, fm);
            } else {
                reached_at(mid, fm);
            }
            side = 0;
        }
    }
    if (hi > top) return -1;
    const double plateau = law.upper_tail(hi);
    if (plateau == 0) return -1;
    // The last c with the plateau's tail: galloping from the value T may take at hi, then
    // bisection.
    const auto same = [&](Int c) { return c <= top && law.upper_tail(c) >= plateau * (1 - plateau_tolerance); };
    Int last = law.next_value(hi);
    Int step = 1;
    Int beyond = last + step;
    while (same(beyond)) {
        last = law.next_value(beyond);
        step *= 2;
        beyond = last + step;
    }
    while (beyond - last > 1) {
        const Int mid = last + (beyond - last) / 2;
        if (same(mid)) {
            last = std::min(law.next_value(mid), beyond - 1);
        } else {
            beyond = mid;
        }
    }
    return last;
}

}  // namespace bandcore::detail
