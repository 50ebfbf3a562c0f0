// The equal-local-levels statistic: binomial tails to full relative precision, and its band
// inverted count by count from the inverse of the incomplete beta function.

#include "statistics/ell_statistic.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include <boost/math/special_functions/beta.hpp>

#include "runtime/cancel_poll.hpp"
#include "runtime/parallel_for.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/ordered_doubles.hpp"

namespace bandcore::detail {
namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double log_two = 0.69314718055994530942;

// The inverse only places the search; its errors become a NaN guess, never an exception.
using GuessPolicy =
    boost::math::policies::policy<boost::math::policies::domain_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::promote_double<false>>;

// The last key in [a, b] at which the non-increasing predicate holds, given that it holds at a
// and not at b: from the guess outwards in steps growing fourfold until the switch is
// bracketed, then bisection down to adjacent keys.
template <typename Holds>
std::uint64_t last_holding_near(std::uint64_t a, std::uint64_t b, std::optional<std::uint64_t> guess,
                                const Holds& holds) {
    if (guess) {
        const std::uint64_t g = std::clamp(*guess, a, b);
        if (g != a && g != b) {
            const bool at_guess = holds(g);
            (at_guess ? a : b) = g;
            for (std::uint64_t step = 1; b - a > step; step *= 4) {
                const std::uint64_t next = at_guess ? a + step : b - step;
                if (holds(next) == at_guess) {
                    (at_guess ? a : b) = next;
                } else {
                    (at_guess ? b : a) = next;
                    break;
                }
            }
        }
    }
    while (b - a > 1) {
        const std::uint64_t mid = a + (b - a) / 2;
        (holds(mid) ? a : b) = mid;
    }
    return a;
}

// A first place of a root: u and its complement 1 - u, both to a double's relative precision.
struct Guess {
    double u = nan;
    double w = nan;
};

// x with I_x(a, b) = p (lower) or 1 - I_x(a, b) = p, with 1 - x: Boost's inverse (DiDonato
// and Morris 1992) from p = 1e-80 on; below it, where Boost's start by Temme's method fails an
// assertion (p near 1e-108 and below, a and b from 2 to 400), from the tail's first term,
// I_x(a, b) ~ x^a / (a B(a, b)) as x -> 0 (and the same in 1 - x with a and b swapped).
Guess beta_inverse(double a, double b, double p, bool lower) {
    const GuessPolicy policy;
    Guess guess;
    if (p >= 1e-80) {
        guess.u = lower ? boost::math::ibeta_inv(a, b, p, &guess.w, policy)
                        : boost::math::ibetac_inv(a, b, p, &guess.w, policy);
        return guess;
    }
    const double log_beta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
    const double power = lower ? a : b;
    const double small = std::min(0.5, std::exp((std::log(p) + std::log(power) + log_beta) / power));
    return lower ? Guess{small, 1 - small} : Guess{1 - small, small};
}

// Where the tail of a side equals its level: the upper side's P(B >= k) = I_u(k, n - k + 1)
// rises with u, the lower side's P(B <= k) = 1 - I_u(k + 1, n - k) falls; the inverse of the
// tail that is below 1/2, so that the level keeps its digits, with the root's complement.
Guess tail_root(int n, int k, double log_level, bool upper) {
    if (upper ? k <= 0 : k >= n) return {};  // the tail is 1 for every u
    if (log_level >= 0) return upper ? Guess{1.0, 0.0} : Guess{0.0, 1.0};
    const double level = std::exp(log_level);
    if (level == 0) return {};
    const double a = upper ? k : k + 1.0, b = upper ? n - k + 1.0 : static_cast<double>(n - k);
    if (level <= 0.5) return beta_inverse(a, b, level, upper);
    return beta_inverse(a, b, -std::expm1(log_level), !upper);
}

// The guess moved by one Newton step on log(tail) - log(level) in the coordinate that keeps
// its digits (u below 1/2, 1 - u above): the inverse in double places the root some tens of
// doubles off, and each double of distance costs the search an evaluation of the tail in long
// double. d tail / du is the Beta(a, b) density (Boost's ibeta_derivative, of 1 - u with a and
// b swapped above 1/2); a step that leaves (0, 1) keeps the guess.
Guess newton_step(int n, int k, double log_level, bool upper, const Guess& guess) {
    if (std::isnan(guess.u) || !(guess.u > 0 && guess.w > 0)) return guess;
    const BinomialTail tail =
        upper ? binomial_at_least(n, k, guess.u, guess.w) : binomial_at_most(n, k, guess.u, guess.w);
    if (!(tail.value > 0)) return guess;
    const double log_tail = tail.value > 0.5 ? std::log1p(-tail.complement) : std::log(tail.value);
    const double a = upper ? k : k + 1.0, b = upper ? n - k + 1.0 : static_cast<double>(n - k);
    const double density =
        guess.u <= 0.5 ? boost::math::ibeta_derivative(a, b, guess.u) : boost::math::ibeta_derivative(b, a, guess.w);
    const double slope = (upper ? density : -density) / tail.value;  // d log(tail) / du
    if (!(std::isfinite(slope) && slope != 0)) return guess;
    const double du = -(log_tail - log_level) / slope;
    Guess moved = guess;
    if (guess.u <= 0.5) {
        moved.u = guess.u + du;
        moved.w = 1 - moved.u;
    } else {
        moved.w = guess.w - du;
        moved.u = 1 - moved.w;
    }
    return moved.u > 0 && moved.w > 0 ? moved : guess;
}

// The level at a coordinate: u itself below 1/2, the complement s = 1 - u above it.
SupLevel level_of_complement(double s) { return {1 - static_cast<long double>(s), s}; }

// The levels of F in order as whole numbers: the doubles u from 0 to 1/2, then the doubles
// s = 1 - u from 1/2 down to 0, so that one search runs across 1/2 and an end near F = 1
// keeps the digits of its complement. Each key names a level exactly (a level whose double
// in its coordinate is exact: a value F takes, a range's end, 1/2).
const std::uint64_t key_of_zero = ordered(0.0), key_of_half = ordered(0.5) - key_of_zero;
std::uint64_t key_of(double u, double w) {
    return u <= 0.5 ? ordered(u) - key_of_zero : 2 * key_of_half - (ordered(w) - key_of_zero);
}
std::uint64_t key_of(const SupLevel& level) {
    return key_of(static_cast<double>(level.u), static_cast<double>(level.w));
}
SupLevel level_of_key(std::uint64_t key) {
    if (key <= key_of_half) return level_of(from_ordered(key + key_of_zero));
    return level_of_complement(from_ordered(2 * key_of_half - key + key_of_zero));
}

// The level where a predicate monotone in F switches, between lo and hi (ascending levels of F,
// values F takes): the last level at which it holds for a predicate holding at lo and not at
// hi (falling), the first for one failing at lo and holding at hi (rising). The ends
// themselves come back as the levels given.
template <typename Holds>
SupLevel switch_level(const SupLevel& lo, const SupLevel& hi, bool falling, const Guess& guess, const Holds& holds) {
    const std::uint64_t a = key_of(lo), b = key_of(hi);
    std::optional<std::uint64_t> start;
    if (!std::isnan(guess.u) && !std::isnan(guess.w)) start = key_of(guess.u, guess.w);
    const auto in_key = [&](std::uint64_t key) { return holds(level_of_key(key)) == falling; };  // falls
    const std::uint64_t last = last_holding_near(a, b, start, in_key);
    const std::uint64_t key = falling ? last : last + 1;
    return key == a ? lo : key == b ? hi : level_of_key(key);
}

// The largest level in [lo, hi] that F takes with psi >= c, psi non-increasing and
// psi(lo) >= reach: the switch found from the guess, and the jumps and ties as the other sup
// statistics take them (sup_statistics.cpp, upper_end).
template <typename Psi>
SupLevel ell_upper_end(const Psi& psi, double c, double reach, SupLevel lo, SupLevel hi, const Guess& guess,
                       const SupJumpLevels& jumps) {
    const auto holds = [&](const SupLevel& level) { return psi(level) >= c; };
    while (true) {
        SupLevel end = lo;
        if (psi(hi) >= reach) {
            end = hi;
        } else if (holds(lo)) {
            end = switch_level(lo, hi, true, guess, holds);
        }
        const SupJumpLevels::Jump* jump = jumps.gap_holding(end);
        if (jump == nullptr) return end;
        if (psi(jump->top) >= reach) {
            lo = jump->top;
        } else if (!level_less(lo, jump->bottom) || psi(jump->bottom) >= reach) {
            return jump->bottom;
        } else {
            hi = jump->bottom;
        }
    }
}

// The smallest such level for psi non-decreasing and psi(hi) >= reach.
template <typename Psi>
SupLevel ell_lower_end(const Psi& psi, double c, double reach, SupLevel lo, SupLevel hi, const Guess& guess,
                       const SupJumpLevels& jumps) {
    const auto holds = [&](const SupLevel& level) { return psi(level) >= c; };
    while (true) {
        SupLevel end = hi;
        if (psi(lo) >= reach) {
            end = lo;
        } else if (holds(hi)) {
            end = switch_level(lo, hi, false, guess, holds);
        }
        const SupJumpLevels::Jump* jump = jumps.gap_holding(end);
        if (jump == nullptr) return end;
        if (psi(jump->bottom) >= reach) {
            hi = jump->bottom;
        } else if (!level_less(jump->top, hi) || psi(jump->top) >= reach) {
            return jump->top;
        } else {
            lo = jump->top;
        }
    }
}

// -log of a binomial tail too small for a normal double (below about 2.2e-308): the log of its
// first term (in long double, where lgamma of n keeps about 1e-19 of its size) and of the sum
// of the terms after it relative to it, each the last times the ratio of neighbouring terms,
// which is below 1 this far in a tail.
double minus_log_far_tail(int n, int k, const SupLevel& level, bool upper) {
    const long double p = level.u, q = level.w;
    const long double log_p = p <= 0.5L ? std::log(p) : std::log1p(-q);
    const long double log_q = p <= 0.5L ? std::log1p(-p) : std::log(q);
    const long double log_first =
        std::lgamma(n + 1.0L) - std::lgamma(k + 1.0L) - std::lgamma(n - k + 1.0L) + k * log_p + (n - k) * log_q;
    long double sum = 1, term = 1;
    for (int j = k; upper ? j < n : j > 0; j += upper ? 1 : -1) {
        term *= upper ? (n - j) * p / ((j + 1) * q) : j * q / ((n - j + 1) * p);
        sum += term;
        if (term < 1e-21L * sum) break;
    }
    return static_cast<double>(-(log_first + std::log(sum)));
}

// As for the other sup statistics: blocks of counts, on the call's threads from this n.
constexpr int ell_band_block = 4096;
constexpr int ell_band_parallel_n = 50000;
}  // namespace

BinomialTail binomial_at_least(int n, int k, double u, double w) {
    if (k <= 0 || w <= 0) return {1, 0};
    if (k > n || u <= 0) return {0, 1};
    const double a = k, b = n - k + 1.0;
    if (u > 0.5) {
        // I_u(a, b) = 1 - I_w(b, a): the small 1 - u as the argument.
        const double value = boost::math::ibetac(b, a, w);
        return {value, value > 0.5 ? boost::math::ibeta(b, a, w) : 1 - value};
    }
    const double value = boost::math::ibeta(a, b, u);
    return {value, value > 0.5 ? boost::math::ibetac(a, b, u) : 1 - value};
}

BinomialTail binomial_at_most(int n, int k, double u, double w) {
    if (k >= n || u <= 0) return {1, 0};
    if (k < 0 || w <= 0) return {0, 1};
    const double a = k + 1.0, b = n - k;
    if (u > 0.5) {
        const double value = boost::math::ibeta(b, a, w);
        return {value, value > 0.5 ? boost::math::ibetac(b, a, w) : 1 - value};
    }
    const double value = boost::math::ibetac(a, b, u);
    return {value, value > 0.5 ? boost::math::ibeta(a, b, u) : 1 - value};
}

BinomialTail binomial_at_least(int n, int k, double u) { return binomial_at_least(n, k, u, 1 - u); }
BinomialTail binomial_at_most(int n, int k, double u) { return binomial_at_most(n, k, u, 1 - u); }

double ell_local_value(int n, int k, const SupLevel& level, bool upper, bool two_sided) {
    // The small one of u and 1 - u is a double to its relative precision (a level's
    // complement is the model's upper tail, or a root's).
    const double u = static_cast<double>(level.u), w = static_cast<double>(level.w);
    const BinomialTail tail = upper ? binomial_at_least(n, k, u, w) : binomial_at_most(n, k, u, w);
    // Below the normal doubles (a subnormal tail has lost digits), but not 0.
    const bool far = tail.value < std::numeric_limits<double>::min() && u > 0 && w > 0 && k >= 0 && k <= n;
    const double minus_log = far                ? minus_log_far_tail(n, k, level, upper)
                             : tail.value > 0.5 ? -std::log1p(-tail.complement)
                                                : -std::log(tail.value);
    return two_sided ? minus_log - log_two : minus_log;
}

double ell_local_value(int n, double v, double u, bool upper, bool two_sided) {
    return ell_local_value(n, static_cast<int>(std::lround(v * n)), level_of(u), upper, two_sided);
}

SupBandEnds ell_band_ends(const SupBandStatistic& statistic, int n, double t, const Distribution& F) {
    check_ks_n_and_d(n, t);
    // Ties as sup_band_ends takes them: within a relative sup_tie_tolerance of t at the values
    // a sample is measured at, t itself in F's continuous part.
    const double c = t, reach = std::isfinite(t) ? t - sup_tie_tolerance * std::fabs(t) : t;
    const std::pair<double, double> attained = sup_attained_range(statistic.range(n), F);
    const SupLevel lower = sup_level_at(F, attained.first, false).first,
                   upper = sup_level_at(F, attained.second, true).first;
    const SupJumpLevels jumps(F);
    const bool two_sided = statistic.alternative() == Alternative::two_sided;
    const double log_level = std::isfinite(c) ? -c - (two_sided ? log_two : 0.0) : -c;
    const std::vector<SupLevel> tiling = jumps.ends_tiling(lower, upper);
    SupBandEnds ends;
    for (const bool upper_side : {true, false}) {
        std::vector<double>& out = upper_side ? ends.upper : ends.lower;
        std::vector<double>& out_low = upper_side ? ends.upper_low : ends.lower_low;
        if (!sup_side_active(statistic.alternative(), upper_side)) continue;
        out.assign(static_cast<std::size_t>(n) + 1, nan);
        out_low.assign(static_cast<std::size_t>(n) + 1, 0.0);
        // A purely discrete F: the ends among its values by bisection on the counts, every
        // value (the range's ends among them) reaching c within the tie tolerance, each end the
        // level of its jump's end (with its complement near 1).
        if (!tiling.empty()) {
            const CancelPoll poll;
            const auto reaches = [&](int k, std::size_t j) {
                poll();
                return ell_local_value(n, k, tiling[j], upper_side, two_sided) >= reach;
            };
            const std::vector<int> level = discrete_end_levels(tiling.size(), n, upper_side, reaches);
            for (std::size_t k = 0; k < level.size(); ++k) {
                if (level[k] < 0) continue;
                const std::pair<double, double> step = step_of_level(tiling[static_cast<std::size_t>(level[k])]);
                out[k] = step.first;
                out_low[k] = step.second;
            }
            continue;
        }
        const std::size_t block_count = static_cast<std::size_t>(n / ell_band_block) + 1;
        const int threads = n >= ell_band_parallel_n ? threads_for_one_call() : 1;
        parallel_for(block_count, threads, [&](std::size_t block) {
            const CancelPoll poll;
            const int first = static_cast<int>(block) * ell_band_block;
            const int last = std::min(n, first + ell_band_block - 1);
            for (int k = first; k <= last; ++k) {
                poll();
                const auto psi = [&](const SupLevel& level) {
                    return ell_local_value(n, k, level, upper_side, two_sided);
                };
                const Guess guess = std::isfinite(log_level) ? newton_step(n, k, log_level, upper_side,
                                                                           tail_root(n, k, log_level, upper_side))
                                                             : Guess{};
                SupLevel end;
                if (upper_side) {
                    if (!(psi(lower) >= reach)) continue;
                    end = ell_upper_end(psi, c, reach, lower, upper, guess, jumps);
                } else {
                    if (!(psi(upper) >= reach)) continue;
                    end = ell_lower_end(psi, c, reach, lower, upper, guess, jumps);
                }
                std::tie(out[static_cast<std::size_t>(k)], out_low[static_cast<std::size_t>(k)]) = step_of_level(end);
            }
        });
    }
    return ends;
}

}  // namespace bandcore::detail
