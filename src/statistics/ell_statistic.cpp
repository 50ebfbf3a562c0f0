// The equal-local-levels statistic: binomial tails to full relative precision, and its band
// inverted count by count from the inverse of the incomplete beta function.

#include "statistics/ell_statistic.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// The last double in [lo, hi] at which the non-increasing predicate holds, given that it holds
// at lo and not at hi: from the guess outwards in steps growing fourfold over the ordered
// doubles until the switch is bracketed, then bisection down to adjacent doubles.
template <typename Holds>
double last_holding_near(double lo, double hi, double guess, const Holds& holds) {
    std::uint64_t a = ordered(lo), b = ordered(hi);
    if (!std::isnan(guess)) {
        const std::uint64_t g = std::clamp(ordered(guess), a, b);
        if (g != a && g != b) {
            const bool at_guess = holds(from_ordered(g));
            (at_guess ? a : b) = g;
            for (std::uint64_t step = 1; b - a > step; step *= 4) {
                const std::uint64_t next = at_guess ? a + step : b - step;
                if (holds(from_ordered(next)) == at_guess) {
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
        (holds(from_ordered(mid)) ? a : b) = mid;
    }
    return from_ordered(a);
}

// Where the tail of a side equals its level: the upper side's P(B >= k) = I_u(k, n - k + 1)
// rises with u, the lower side's P(B <= k) = 1 - I_u(k + 1, n - k) falls; the inverse of the
// tail that is below 1/2, so that the level keeps its digits.
double tail_root(int n, int k, double log_level, bool upper) {
    if (upper ? k <= 0 : k >= n) return nan;  // the tail is 1 for every u
    if (log_level >= 0) return upper ? 1.0 : 0.0;
    const double level = std::exp(log_level);
    if (level == 0) return nan;
    const double a = upper ? k : k + 1.0, b = upper ? n - k + 1.0 : static_cast<double>(n - k);
    const GuessPolicy policy;
    if (level <= 0.5) {
        return upper ? boost::math::ibeta_inv(a, b, level, policy) : boost::math::ibetac_inv(a, b, level, policy);
    }
    const double rest = -std::expm1(log_level);
    return upper ? boost::math::ibetac_inv(a, b, rest, policy) : boost::math::ibeta_inv(a, b, rest, policy);
}

// The largest value u in [lo, hi] that F takes with psi(u) >= c, psi non-increasing and
// psi(lo) >= reach: the switch found from the guess, and the jumps and ties as the other sup
// statistics take them (sup_statistics.cpp, upper_end).
template <typename Psi>
double ell_upper_end(const Psi& psi, double c, double reach, double lo, double hi, double guess,
                     const Distribution& F) {
    const auto holds = [&](double u) { return psi(u) >= c; };
    while (true) {
        double end = lo;
        if (psi(hi) >= reach) {
            end = hi;
        } else if (holds(lo)) {
            end = last_holding_near(lo, hi, guess, holds);
        }
        const Distribution::Jump* jump = sup_gap_holding(F, end);
        if (jump == nullptr) return end;
        if (psi(jump->top) >= reach) {
            lo = jump->top;
        } else if (jump->bottom <= lo || psi(jump->bottom) >= reach) {
            return jump->bottom;
        } else {
            hi = jump->bottom;
        }
    }
}

// The smallest such u for psi non-decreasing and psi(hi) >= reach.
template <typename Psi>
double ell_lower_end(const Psi& psi, double c, double reach, double lo, double hi, double guess,
                     const Distribution& F) {
    const auto fails = [&](double u) { return !(psi(u) >= c); };
    while (true) {
        double end = hi;
        if (psi(lo) >= reach) {
            end = lo;
        } else if (!fails(hi)) {
            end = from_ordered(ordered(last_holding_near(lo, hi, guess, fails)) + 1);
        }
        const Distribution::Jump* jump = sup_gap_holding(F, end);
        if (jump == nullptr) return end;
        if (psi(jump->bottom) >= reach) {
            hi = jump->bottom;
        } else if (jump->top >= hi || psi(jump->top) >= reach) {
            return jump->top;
        } else {
            lo = jump->top;
        }
    }
}

// -log of a binomial tail too small for a double (below about 1e-308): the log of its first
// term (in long double, where lgamma of n keeps about 1e-19 of its size) and of the sum of the
// terms after it relative to it, each the last times the ratio of neighbouring terms, which is
// below 1 this far in a tail.
double minus_log_far_tail(int n, int k, double u, bool upper) {
    const long double p = u, q = 1 - static_cast<long double>(u);
    const long double log_first = std::lgamma(n + 1.0L) - std::lgamma(k + 1.0L) - std::lgamma(n - k + 1.0L) +
                                  k * std::log(p) + (n - k) * std::log1p(-p);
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

BinomialTail binomial_at_least(int n, int k, double u) {
    if (k <= 0 || u >= 1) return {1, 0};
    if (k > n || u <= 0) return {0, 1};
    const double a = k, b = n - k + 1.0;
    const double value = boost::math::ibeta(a, b, u);
    return {value, value > 0.5 ? boost::math::ibetac(a, b, u) : 1 - value};
}

BinomialTail binomial_at_most(int n, int k, double u) {
    if (k >= n || u <= 0) return {1, 0};
    if (k < 0 || u >= 1) return {0, 1};
    const double a = k + 1.0, b = n - k;
    const double value = boost::math::ibetac(a, b, u);
    return {value, value > 0.5 ? boost::math::ibeta(a, b, u) : 1 - value};
}

double ell_local_value(int n, double v, double u, bool upper, bool two_sided) {
    const int k = static_cast<int>(std::lround(v * n));
    const BinomialTail tail = upper ? binomial_at_least(n, k, u) : binomial_at_most(n, k, u);
    const bool far = tail.value == 0 && u > 0 && u < 1 && k >= 0 && k <= n;  // below the doubles, not 0
    const double minus_log = far                ? minus_log_far_tail(n, k, u, upper)
                             : tail.value > 0.5 ? -std::log1p(-tail.complement)
                                                : -std::log(tail.value);
    return two_sided ? minus_log - log_two : minus_log;
}

SupBandEnds ell_band_ends(const SupBandStatistic& statistic, int n, double t, const Distribution& F) {
    check_ks_n_and_d(n, t);
    // Ties as sup_band_ends takes them: within a relative sup_tie_tolerance of t at the values
    // a sample is measured at, t itself in F's continuous part.
    const double c = t, reach = std::isfinite(t) ? t - sup_tie_tolerance * std::fabs(t) : t;
    const std::pair<double, double> attained = sup_attained_range(statistic.range(n), F);
    const double lower = attained.first, upper = attained.second;
    const bool two_sided = statistic.alternative() == Alternative::two_sided;
    const double log_level = std::isfinite(c) ? -c - (two_sided ? log_two : 0.0) : -c;
    SupBandEnds ends;
    for (const bool upper_side : {true, false}) {
        std::vector<double>& out = upper_side ? ends.upper : ends.lower;
        if (!sup_side_active(statistic.alternative(), upper_side)) continue;
        out.assign(static_cast<std::size_t>(n) + 1, nan);
        const std::size_t block_count = static_cast<std::size_t>(n / ell_band_block) + 1;
        const int threads = n >= ell_band_parallel_n ? threads_for_one_call() : 1;
        parallel_for(block_count, threads, [&](std::size_t block) {
            const CancelPoll poll;
            const int first = static_cast<int>(block) * ell_band_block;
            const int last = std::min(n, first + ell_band_block - 1);
            for (int k = first; k <= last; ++k) {
                poll();
                const double v = static_cast<double>(k) / n;
                const auto psi = [&](double u) { return statistic.local_value(n, v, u, upper_side); };
                const double guess = std::isfinite(log_level) ? tail_root(n, k, log_level, upper_side) : nan;
                double& end = out[static_cast<std::size_t>(k)];
                if (upper_side) {
                    if (psi(lower) >= reach) end = ell_upper_end(psi, c, reach, lower, upper, guess, F);
                } else {
                    if (psi(upper) >= reach) end = ell_lower_end(psi, c, reach, lower, upper, guess, F);
                }
            }
        });
    }
    return ends;
}

}  // namespace bandcore::detail
