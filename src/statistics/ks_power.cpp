// The exact power of the KS test against a given alternative G, and the exact confidence band
// of a continuous F.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>

#include "numerics/clamped_probability.hpp"
#include "runtime/cancel_poll.hpp"
#include "statistics/ks_band_steps.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/ordered_doubles.hpp"
#include "statistics/power_steps.hpp"
#include "statistics/test_parts.hpp"
#include "two_sided/engine_memory.hpp"

namespace bandcore {
namespace {
// As in the band of ks_band: a distance equal to d counts as reaching d, tested this far inside
// the probability scale at the jumps of F.
constexpr double jump_test_tolerance = 1e-10;
constexpr double infinity = std::numeric_limits<double>::infinity();

using detail::from_ordered;
using detail::ordered;

// The largest double x (-infinity .. +infinity) with F(x) <= y, for 0 <= y; F(-inf) = 0.
double largest_at_most(const Distribution& F, double y) {
    std::uint64_t lo = ordered(-infinity), hi = ordered(infinity);  // F(lo) <= y
    if (F.cdf(infinity) <= y) return infinity;
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        (F.cdf(from_ordered(mid)) <= y ? lo : hi) = mid;
    }
    return from_ordered(lo);
}

// The smallest double x with F(x) >= y, for y <= 1; F(+inf) = 1.
double smallest_at_least(const Distribution& F, double y) {
    std::uint64_t lo = ordered(-infinity), hi = ordered(infinity);  // F(hi) >= y
    if (F.cdf(-infinity) >= y) return -infinity;
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        (F.cdf(from_ordered(mid)) >= y ? hi : lo) = mid;
    }
    return from_ordered(hi);
}

// A value of G, G(x) or G(x-), with its upper tail 1 - value (Distribution::upper_tail), from
// which a step near 1 takes its low part.
struct GValue {
    double value;
    double tail;
};
GValue at(const Distribution& G, double x) { return {G.cdf(x), G.upper_tail(x)}; }
GValue left_of(const Distribution& G, double x) { return {G.left_limit(x), G.upper_tail_from(x)}; }
// The larger or smaller of two values (by their value, then by their tail).
GValue larger(const GValue& a, const GValue& b) {
    return a.value > b.value || (a.value == b.value && a.tail <= b.tail) ? a : b;
}
GValue smaller(const GValue& a, const GValue& b) {
    return a.value < b.value || (a.value == b.value && a.tail >= b.tail) ? a : b;
}

// The jump of F whose probabilities [bottom, top) hold p (lower = true), or (bottom, top]
// (lower = false); nullptr if none.
const Distribution::Jump* jump_holding(const Distribution& F, double p, bool lower) {
    const auto& jumps = F.jumps();
    const auto at = std::lower_bound(jumps.begin(), jumps.end(), p, [lower](const Distribution::Jump& jump, double v) {
        return lower ? jump.top <= v : jump.top < v;
    });
    if (at == jumps.end()) return nullptr;
    return (lower ? at->bottom <= p && p < at->top : at->bottom < p && p <= at->top) ? &*at : nullptr;
}

// sup{G(x), G(x-)} and inf{G(x), G(x-)} of g_where_f_at_most and g_where_f_at_least, with
// their upper tails.
GValue g_at_most(const Distribution& F, const Distribution& G, double y) {
    const double x = largest_at_most(F, y);
    GValue t = x == infinity ? GValue{1, 0} : at(G, x);
    if (x < infinity) {
        const double next = std::nextafter(x, infinity);
        if (F.left_limit(next) <= y) t = larger(t, left_of(G, next));
    }
    return t;
}

GValue g_at_least(const Distribution& F, const Distribution& G, double y) {
    const double x = smallest_at_least(F, y);
    GValue t = x == -infinity ? GValue{0, 1} : at(G, x);
    if (x > -infinity && F.left_limit(x) >= y) t = smaller(t, left_of(G, x));
    return t;
}
}  // namespace

namespace {
// A value of F (its double and upper tail) against an exact step y + y_low: the sign of
// F - y, F with the low part its tail gives it near 1. Where the doubles differ by more than
// the low parts can make up, they decide; otherwise the difference of the pairs, exact where
// the doubles are close (Sterbenz), so that a jump's end and a root landing on it, named by
// different doubles (2/3 as 0.66666666666666663 + 5.6e-17 and as 0.66666666666666674 - 5.6e-17),
// compare equal.
int compare_with_step(double value, double tail, double y, double y_low) {
    if (std::fabs(value - y) > 1e-15) return value < y ? -1 : 1;
    const double difference = (value - y) + (detail::low_from_upper_tail(value, tail) - y_low);
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// The largest double x with F(x) <= y + y_low, and the smallest with F(x) >= y + y_low, as
// largest_at_most and smallest_at_least do for a double y.
double largest_at_most_step(const Distribution& F, double y, double y_low) {
    const auto at_most = [&](double x) { return compare_with_step(F.cdf(x), F.upper_tail(x), y, y_low) <= 0; };
    std::uint64_t lo = ordered(-infinity), hi = ordered(infinity);
    if (at_most(infinity)) return infinity;
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        (at_most(from_ordered(mid)) ? lo : hi) = mid;
    }
    return from_ordered(lo);
}

double smallest_at_least_step(const Distribution& F, double y, double y_low) {
    const auto at_least = [&](double x) { return compare_with_step(F.cdf(x), F.upper_tail(x), y, y_low) >= 0; };
    std::uint64_t lo = ordered(-infinity), hi = ordered(infinity);
    if (at_least(-infinity)) return -infinity;
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        (at_least(from_ordered(mid)) ? hi : lo) = mid;
    }
    return from_ordered(hi);
}

// G's value as an exact step; the step y + y_low itself where G's value is it (a jump's end of
// G = F, named by another double).
std::pair<double, double> step_of_g(const GValue& t, double y, double y_low) {
    const double value = std::clamp(t.value, 0.0, 1.0);
    if (value == t.value && compare_with_step(t.value, t.tail, y, y_low) == 0) return {y, y_low};
    return {value, detail::low_from_upper_tail(value, t.tail)};
}

// Whether F and G both take the step's double at x (the x found or its neighbour beyond the
// step): the step, a root of F's continuous part between the values at two doubles x, which
// no x names closer, has G = F there, and the carried end is the step itself.
bool both_take(const Distribution& F, const Distribution& G, double x, double y) {
    return std::isfinite(x) && F.cdf(x) == y && G.cdf(x) == y;
}
}  // namespace

std::pair<double, double> detail::g_where_f_at_most(const Distribution& F, const Distribution& G, double y,
                                                    double y_low) {
    const double x = largest_at_most_step(F, y, y_low);
    if (both_take(F, G, x, y) || (x < infinity && both_take(F, G, std::nextafter(x, infinity), y))) return {y, y_low};
    GValue t = x == infinity ? GValue{1, 0} : at(G, x);
    if (x < infinity) {
        const double next = std::nextafter(x, infinity);
        if (compare_with_step(F.left_limit(next), F.upper_tail_from(next), y, y_low) <= 0) {
            t = larger(t, left_of(G, next));
        }
    }
    return step_of_g(t, y, y_low);
}

std::pair<double, double> detail::g_where_f_at_least(const Distribution& F, const Distribution& G, double y,
                                                     double y_low) {
    const double x = smallest_at_least_step(F, y, y_low);
    if (both_take(F, G, x, y) || (x > -infinity && both_take(F, G, std::nextafter(x, -infinity), y))) {
        return {y, y_low};
    }
    GValue t = x == -infinity ? GValue{0, 1} : at(G, x);
    if (x > -infinity && compare_with_step(F.left_limit(x), F.upper_tail_from(x), y, y_low) >= 0) {
        t = smaller(t, left_of(G, x));
    }
    return step_of_g(t, y, y_low);
}

double detail::smallest_x_at_least(const Distribution& F, double y, double y_low) {
    return smallest_at_least_step(F, y, y_low);
}

BoundarySteps ks_power_band(int n, double d, const Distribution& F, const Distribution& G, Alternative alternative) {
    detail::check_ks_n_and_d(n, d);
    BoundarySteps steps;
    if (n == 0) return steps;
    const double N = n;
    // Each step bisects over the doubles: some 64 evaluations of F, n of them per side.
    const detail::CancelPoll poll;
    // With X = G^-1(U): X <= x iff U <= G(x), and X < x iff U < G(x-) (almost surely), so the
    // count of samples at or below x (below x) is the count of uniforms at or below G(x)
    // (below G(x-)).
    if (alternative != Alternative::less) {
        // D+ >= d: for some x, F_n(x) >= F(x) + d (or the same of the left limits). The count
        // reaches i + 1 at U_(i+1); that crosses when U_(i+1) <= sup{G(x) : F(x) <= y},
        // y = (i + 1)/n - d (with the left-limit version, G(x-) where F(x-) <= y). So up to
        // that sup the count may be at most i.
        for (int i = 0; i < n; ++i) {
            poll();
            const double y = (i + 1) / N - d;
            GValue t{0, 1};
            if (y + jump_test_tolerance <= 0) {
                t = {0, 1};  // no x has F(x) <= y: no constraint
            } else if (const Distribution::Jump* jump = jump_holding(F, y + jump_test_tolerance, false)) {
                // y inside a jump (bottom, top] at s (a tie at the bottom counts): every x < s
                // has F(x) <= F(s-) <= y, none from s on; the sup is G(s-).
                t = left_of(G, jump->location);
            } else if (y >= 1) {
                t = {1, 0};
            } else {
                t = g_at_most(F, G, y);
            }
            const double value = std::clamp(t.value, 0.0, 1.0);
            steps.h_steps.push_back(value);
            steps.h_low.push_back(detail::low_from_upper_tail(value, t.tail));
        }
        detail::keep_exact_steps_ascending(steps.h_steps, steps.h_low);
    } else {
        steps.h_steps.assign(static_cast<std::size_t>(n), 0.0);
    }
    if (alternative != Alternative::greater) {
        // D- >= d: for some x, F_n(x) <= F(x) - d. The count at G(x) is at most i exactly when
        // U_(i+1) > G(x); that crosses when F(x) >= y = i/n + d. So from inf{G(x) : F(x) >= y}
        // on (and G(x-) where F(x-) >= y) the count must be at least i + 1.
        for (int i = 0; i < n; ++i) {
            poll();
            const double y = i / N + d;
            GValue t{1, 0};
            if (y - jump_test_tolerance < 0) {
                t = {0, 1};
            } else if (const Distribution::Jump* jump = jump_holding(F, y - jump_test_tolerance, true)) {
                // y inside a jump [bottom, top) at s (a tie at the top counts): the first x
                // with F(x) >= y is s.
                t = at(G, jump->location);
            } else if (y > 1) {
                t = {1, 0};
            } else {
                t = g_at_least(F, G, y);
            }
            const double value = std::clamp(t.value, 0.0, 1.0);
            steps.g_steps.push_back(value);
            steps.g_low.push_back(detail::low_from_upper_tail(value, t.tail));
        }
        detail::keep_exact_steps_ascending(steps.g_steps, steps.g_low);
    }
    return steps;
}

double ks_power(int n, double d, const Distribution& F, const Distribution& G, Alternative alternative) {
    // Held from before the band is built (ks_power_band checks n; an estimate out of range is
    // not taken).
    const detail::EngineMemoryHold memory(n >= 0 && n <= max_ks_n ? detail::ks_engine_bytes(n, F.jumps().size()) : 0,
                                          [n] { return "n = " + std::to_string(n); });
    const BoundarySteps band = ks_power_band(n, d, F, G, alternative);
    if (n == 0) return 0;
    // A sum of positive terms may round one ulp above 1.
    return detail::clamped_probability(ecdf_band_crossing(n, band));
}

KsConfidenceBand ks_confidence_band(const std::vector<double>& sample_in, double alpha) {
    detail::check_test_sample(sample_in);
    std::vector<double> sample = sample_in;
    std::sort(sample.begin(), sample.end());
    const int n = static_cast<int>(sample.size());
    KsConfidenceBand band;
    band.alpha = alpha;
    // The band holds F exactly when D_n(F) < d; for a continuous F the law of D_n is free of
    // F, so any continuous distribution gives the critical value.
    band.d = ks_critical_value(n, alpha, Distribution::from_function([](double x) { return std::clamp(x, 0.0, 1.0); }))
                 .value;
    band.upper_below_first = std::min(band.d, 1.0);
    for (std::size_t i = 0; i < sample.size(); ++i) {
        if (i + 1 < sample.size() && sample[i + 1] == sample[i]) continue;
        const double level = static_cast<double>(i + 1) / n;
        band.x.push_back(sample[i]);
        band.ecdf.push_back(level);
        band.lower.push_back(std::max(level - band.d, 0.0));
        band.upper.push_back(std::min(level + band.d, 1.0));
    }
    return band;
}

KsAcceptanceBand ks_acceptance_band(int n, double alpha, const Distribution& F, const std::vector<double>& points) {
    for (const double x : points) {
        if (!std::isfinite(x)) throw input_error("the points of an acceptance band must be finite numbers");
    }
    KsAcceptanceBand band;
    band.alpha = alpha;
    const KsCriticalValue critical = ks_critical_value(n, alpha, F);
    band.d = critical.value;
    band.probability = critical.probability;
    band.attainable = critical.attainable;
    band.x = points;
    for (const double x : points) {
        const double at = F.cdf(x);
        band.cdf.push_back(at);
        band.lower.push_back(std::max(at - band.d, 0.0));
        band.upper.push_back(std::min(at + band.d, 1.0));
    }
    return band;
}

bool KsConfidenceBand::contains(const std::vector<double>& cdf_at_x, const std::vector<double>& left_limit_at_x) const {
    if (cdf_at_x.size() != x.size() || left_limit_at_x.size() != x.size()) {
        throw input_error("the band has " + std::to_string(x.size()) + " steps, F is given at " +
                          std::to_string(cdf_at_x.size()) + " points and F(x-) at " +
                          std::to_string(left_limit_at_x.size()));
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double upper_before = i == 0 ? upper_below_first : upper[i - 1];
        if (!(cdf_at_x[i] > lower[i] && cdf_at_x[i] < upper[i] && left_limit_at_x[i] < upper_before)) return false;
    }
    return true;
}

}  // namespace bandcore
