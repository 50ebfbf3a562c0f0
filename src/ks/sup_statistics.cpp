// Higher criticism, Berk-Jones, reversed Berk-Jones and Renyi statistics as bands: the local
// value of each side, the band's end at every count (a root in u moved to where the inequality
// switches in double), the order-statistic form of the observed value, the test and the power.

#include <bandcore/sup_statistics.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/tools/toms748_solve.hpp>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>

#include "ks/ell_statistic.hpp"
#include "ks/ks_checks.hpp"
#include "ks/ordered_doubles.hpp"
#include "ks/power_steps.hpp"
#include "ks/sup_band_ends.hpp"
#include "ks/sup_test_parts.hpp"
#include "numerics/cancel_poll.hpp"
#include "numerics/clamped_probability.hpp"
#include "numerics/parallel_for.hpp"
#include "two_sided/engine_memory.hpp"

namespace bandcore {
namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();

// K(x, y) = x log(x / y) + (1 - x) log((1 - x) / (1 - y)), with 0 log 0 = 0: the Kullback-
// Leibler divergence of Bernoulli(x) from Bernoulli(y) (infinite where y puts 0 on x's support).
double bernoulli_divergence(double x, double y) {
    const auto term = [](double p, double q) {
        if (p == 0) return 0.0;
        if (q == 0) return infinity;
        return p * std::log(p / q);
    };
    return term(x, y) + term(1 - x, 1 - y);
}

using detail::from_ordered;
using detail::ordered;

// The last double in [lo, hi] at which a non-increasing predicate holds, given that it holds
// at lo and not at hi.
template <typename Predicate>
double last_true(double lo, double hi, const Predicate& holds) {
    std::uint64_t a = ordered(lo), b = ordered(hi);
    while (b - a > 1) {
        const std::uint64_t mid = a + (b - a) / 2;
        (holds(from_ordered(mid)) ? a : b) = mid;
    }
    return from_ordered(a);
}

// The last double in [lo, hi] where psi(u) >= c holds, for psi non-increasing in u, given
// that it holds at lo and not at hi: TOMS 748 (Alefeld, Potra and Shi 1995) on psi - c to a
// few units in the last place, then bisection over the doubles of its bracket, so that the
// end is exactly where the inequality switches as evaluated in double.
template <typename Psi>
double switch_point(double lo, double hi, double c, const Psi& psi) {
    const auto holds = [&](double u) { return psi(u) >= c; };
    const auto f = [&](double u) {
        const double value = psi(u) - c;
        return std::isnan(value) ? 0.0 : std::clamp(value, -1e300, 1e300);
    };
    double a = lo, b = hi;
    const double fa = f(lo), fb = f(hi);
    if (fa > 0 && fb < 0) {
        std::uintmax_t iterations = 100;
        const auto bracket = boost::math::tools::toms748_solve(
            f, lo, hi, fa, fb, boost::math::tools::eps_tolerance<double>(50), iterations);
        // The bracket holds the sign change of f; the switch of the predicate lies within a
        // few doubles of it, widened until the predicate holds at one end and fails at the other.
        a = bracket.first;
        b = bracket.second;
        for (int widen = 0; widen < 8 && a > lo && !holds(a); ++widen) a = std::max(lo, a - 4 * (b - a) - 1e-300);
        if (!holds(a)) a = lo;
        for (int widen = 0; widen < 8 && b < hi && holds(b); ++widen) b = std::min(hi, b + 4 * (b - a) + 1e-300);
        if (holds(b)) b = hi;
    }
    return last_true(a, b, holds);
}
}  // namespace

SupStatistic parse_sup_statistic(const std::string& text) {
    if (text == "hc") return SupStatistic::higher_criticism;
    if (text == "bj") return SupStatistic::berk_jones;
    if (text == "rbj") return SupStatistic::reversed_berk_jones;
    if (text == "renyi") return SupStatistic::renyi;
    if (text == "renyi-upper") return SupStatistic::renyi_upper;
    if (text == "ell") return SupStatistic::equal_local_levels;
    throw input_error("unknown statistic '" + text + "' (expected hc, bj, rbj, renyi, renyi-upper or ell)");
}

const char* to_string(SupStatistic statistic) {
    switch (statistic) {
        case SupStatistic::higher_criticism:
            return "hc";
        case SupStatistic::reversed_berk_jones:
            return "rbj";
        case SupStatistic::renyi:
            return "renyi";
        case SupStatistic::renyi_upper:
            return "renyi-upper";
        case SupStatistic::equal_local_levels:
            return "ell";
        case SupStatistic::berk_jones:
            break;
    }
    return "bj";
}

SupRange default_sup_range(SupStatistic statistic, Alternative alternative, int n) {
    detail::check_ks_sample_size(n);
    const double step = n > 0 ? 1.0 / n : 1.0;
    switch (statistic) {
        case SupStatistic::higher_criticism:
            return alternative == Alternative::two_sided ? SupRange{step, 1 - step} : SupRange{step, 0.5};
        case SupStatistic::renyi:
            return {step, 1};
        case SupStatistic::renyi_upper:
            return {0, 1 - step};
        case SupStatistic::berk_jones:
        case SupStatistic::reversed_berk_jones:
        case SupStatistic::equal_local_levels:
            break;
    }
    return {0, 1};
}

SupRange sup_range_of(const std::vector<double>& ends) {
    if (ends.size() != 2) {
        throw input_error("the range must be two numbers, a and b (a <= F <= b); " + std::to_string(ends.size()) +
                          (ends.size() == 1 ? " was given" : " were given"));
    }
    return {ends[0], ends[1]};
}

namespace {
// A number for a message, to the digits that tell it apart (%.17g would show 0.1 as 0.10000000000000001).
std::string number(double x) {
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, x);
        if (std::strtod(text, nullptr) == x) break;
    }
    return text;
}

std::string range_text(SupRange range) {
    return "the range " + number(range.lower) + " <= F <= " + number(range.upper);
}

void check_range(SupStatistic statistic, SupRange range) {
    const std::string text = range_text(range);
    if (!(range.lower >= 0 && range.lower <= range.upper && range.upper <= 1)) {
        throw input_error(text + " is not an interval of [0, 1]");
    }
    const bool bad_lower =
        range.lower == 0 && (statistic == SupStatistic::higher_criticism || statistic == SupStatistic::renyi);
    const bool bad_upper =
        range.upper == 1 && (statistic == SupStatistic::higher_criticism || statistic == SupStatistic::renyi_upper);
    if (bad_lower) throw input_error(text + " reaches F = 0, where " + to_string(statistic) + " is infinite");
    if (bad_upper) throw input_error(text + " reaches F = 1, where " + to_string(statistic) + " is infinite");
}
}  // namespace

SupBandStatistic::SupBandStatistic(SupStatistic statistic, Alternative alternative, std::optional<SupRange> range)
    : statistic_(statistic), alternative_(alternative), range_(range) {
    if (range_) check_range(statistic_, *range_);
}

std::string SupBandStatistic::name() const {
    std::string text = to_string(statistic_);
    if (alternative_ == Alternative::greater) text += "+";
    if (alternative_ == Alternative::less) text += "-";
    return text;
}

SupRange SupBandStatistic::range(int n) const {
    if (range_) return *range_;
    const SupRange range = default_sup_range(statistic_, alternative_, n);
    if (range.lower > range.upper) {
        throw input_error(std::string("the default range of ") + to_string(statistic_) +
                          " is empty for n = " + std::to_string(n) + ": give a range");
    }
    check_range(statistic_, range);
    return range;
}

double SupBandStatistic::local_value(int n, double v, double u, bool upper) const {
    // K(F, F_n) is infinite where F_n is 0 or 1: rbj takes F_n within [1/n, 1 - 1/n] (for a
    // continuous F the sup of Jager and Wellner over X_(1) <= x < X_(n), and monotone in F_n).
    if (statistic_ == SupStatistic::reversed_berk_jones) {
        v = upper ? std::min(v, (n - 1.0) / n) : std::max(v, 1.0 / n);
    }
    const double difference = upper ? v - u : u - v;
    switch (statistic_) {
        case SupStatistic::higher_criticism:
            return std::sqrt(static_cast<double>(n)) * difference / std::sqrt(u * (1 - u));
        case SupStatistic::renyi:
            return difference / u;
        case SupStatistic::renyi_upper:
            return difference / (1 - u);
        case SupStatistic::reversed_berk_jones:
            return difference > 0 ? bernoulli_divergence(u, v) : 0.0;
        case SupStatistic::equal_local_levels:
            return detail::ell_local_value(n, v, u, upper, alternative_ == Alternative::two_sided);
        case SupStatistic::berk_jones:
            break;
    }
    return difference > 0 ? bernoulli_divergence(v, u) : 0.0;
}

namespace detail {
namespace {
// The values of the range ends that F takes or reaches: a* the smallest >= a, b* the largest
// <= b (an end inside a jump moves to the jump's top, or bottom).
std::pair<double, double> attained_range(SupRange range, const Distribution& F) {
    double lower = range.lower, upper = range.upper;
    for (const Distribution::Jump& jump : F.jumps()) {
        if (jump.bottom < lower && lower < jump.top) lower = jump.top;
        if (jump.bottom < upper && upper < jump.top) upper = jump.bottom;
    }
    if (lower > upper) {
        throw input_error(range_text(range) + " holds no value that F takes");
    }
    return {lower, upper};
}

// The jump of F whose open gap (bottom, top) holds u, or nullptr.
const Distribution::Jump* gap_holding(const Distribution& F, double u) {
    const auto& jumps = F.jumps();
    const auto at = std::upper_bound(jumps.begin(), jumps.end(), u,
                                     [](double v, const Distribution::Jump& jump) { return v < jump.top; });
    return at != jumps.end() && at->bottom < u && u < at->top ? &*at : nullptr;
}

// The largest value u in [lo, hi] that F takes with psi(u) >= c, for psi non-increasing in u
// and psi(lo) >= reach (lo and hi values F takes). In F's continuous part the end is where
// psi >= c switches; the ends of F's jumps and of the range, the values a sample is measured
// at, are tested against reach (c less the tie tolerance), so that ties there count. Near the
// switch psi may fall and rise again within a few units in the last place, so that the switch
// found may lie a little below a jump's top that still qualifies, or a little above a bottom
// that no longer does: both are tested directly.
template <typename Psi>
double upper_end(const Psi& psi, double c, double reach, double lo, double hi, const Distribution& F) {
    while (true) {
        const double end = psi(hi) >= reach ? hi : switch_point(lo, hi, c, psi);
        const Distribution::Jump* jump = gap_holding(F, end);
        if (jump == nullptr) return end;
        if (psi(jump->top) >= reach) {
            lo = jump->top;  // above the bottom's gap: search on from its top
        } else if (jump->bottom <= lo || psi(jump->bottom) >= reach) {
            return jump->bottom;
        } else {
            hi = jump->bottom;  // the bottom fails too: search below it
        }
    }
}

// The smallest such u for psi non-decreasing in u and psi(hi) >= reach.
template <typename Psi>
double lower_end(const Psi& psi, double c, double reach, double lo, double hi, const Distribution& F) {
    const auto mirrored = [&](double w) { return psi(-w); };
    while (true) {
        const double end = psi(lo) >= reach ? lo : -switch_point(-hi, -lo, c, mirrored);
        const Distribution::Jump* jump = gap_holding(F, end);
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

// The counts of one block of the band's ends, and the n from which a single call builds its
// band on more than one thread (below it starting threads costs more than it saves).
constexpr int sup_band_block = 4096;
constexpr int sup_band_parallel_n = 50000;

bool side_active(Alternative alternative, bool upper) {
    return alternative == Alternative::two_sided ||
           (upper ? alternative == Alternative::greater : alternative == Alternative::less);
}
}  // namespace

SupBandEnds sup_band_ends(const SupBandStatistic& statistic, int n, double t, const Distribution& F) {
    check_ks_n_and_d(n, t);
    if (statistic.statistic() == SupStatistic::equal_local_levels) return ell_band_ends(statistic, n, t, F);
    // Ties: at the values a sample is measured at (the ends of F's jumps and of the range), a
    // value within a relative sup_tie_tolerance of t counts as reaching t, so that two samples
    // whose statistics are equal in exact arithmetic but round apart (K(x, y) = K(1 - x, 1 - y)
    // at the mirrored atoms of a symmetric F) count alike; in F's continuous part, where a tie
    // has probability 0, the band keeps t itself.
    const double c = t, reach = std::isfinite(t) ? t - sup_tie_tolerance * std::fabs(t) : t;
    // Plain variables, not a structured binding: the blocks' lambda captures them.
    const std::pair<double, double> attained = attained_range(statistic.range(n), F);
    const double lower = attained.first, upper = attained.second;
    SupBandEnds ends;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool upper_side : {true, false}) {
        std::vector<double>& out = upper_side ? ends.upper : ends.lower;
        if (!side_active(statistic.alternative(), upper_side)) continue;
        out.assign(static_cast<std::size_t>(n) + 1, nan);
        // Every count's end is its own root: blocks of counts on the call's threads, each end
        // the same whatever thread finds it.
        const std::size_t block_count = static_cast<std::size_t>(n / sup_band_block) + 1;
        const int threads = n >= sup_band_parallel_n ? threads_for_one_call() : 1;
        parallel_for(block_count, threads, [&](std::size_t block) {
            const CancelPoll poll;
            const int first = static_cast<int>(block) * sup_band_block;
            const int last = std::min(n, first + sup_band_block - 1);
            for (int k = first; k <= last; ++k) {
                poll();
                const double v = static_cast<double>(k) / n;
                const auto psi = [&](double u) { return statistic.local_value(n, v, u, upper_side); };
                if (upper_side) {
                    // psi+ falls with u: the set is [a*, end] cut to the values F takes.
                    if (!(psi(lower) >= reach)) continue;
                    out[static_cast<std::size_t>(k)] = upper_end(psi, c, reach, lower, upper, F);
                } else {
                    // psi- rises with u: the set is [end, b*]; on -u it falls.
                    if (!(psi(upper) >= reach)) continue;
                    out[static_cast<std::size_t>(k)] = lower_end(psi, c, reach, lower, upper, F);
                }
            }
        });
    }
    return ends;
}

std::pair<double, double> sup_attained_range(SupRange range, const Distribution& F) { return attained_range(range, F); }
const Distribution::Jump* sup_gap_holding(const Distribution& F, double u) { return gap_holding(F, u); }
bool sup_side_active(Alternative alternative, bool upper) { return side_active(alternative, upper); }

BoundarySteps steps_of_ends(const SupBandEnds& ends, int n) {
    BoundarySteps steps;
    if (n == 0) return steps;
    const auto N = static_cast<std::size_t>(n);
    if (ends.upper.empty()) {
        steps.h_steps.assign(N, 0.0);
    } else if (!std::isnan(ends.upper[0])) {
        steps.h_steps.assign(N, 1.0);  // count 0 already reaches c: every sample crosses
    } else {
        // Count i + 1 reaching c up to end: the count there may be at most i. A running
        // maximum keeps the list ascending without changing the event (a later count's
        // crossing below an earlier end is the earlier count's crossing).
        double running = 0;
        for (std::size_t i = 0; i < N; ++i) {
            const double end = ends.upper[i + 1];
            if (!std::isnan(end)) running = std::max(running, end);
            steps.h_steps.push_back(std::clamp(running, 0.0, 1.0));
        }
    }
    if (!ends.lower.empty()) {
        steps.g_steps.assign(N, 1.0);
        if (!std::isnan(ends.lower[N])) {
            steps.g_steps.assign(N, 0.0);  // count n stays below: every sample crosses
        } else {
            // Count i staying from end on: the count there must be at least i + 1; a running
            // minimum from the top, for the same reason.
            double running = 1;
            for (std::size_t i = N; i-- > 0;) {
                const double end = ends.lower[i];
                if (!std::isnan(end)) running = std::min(running, end);
                steps.g_steps[i] = std::clamp(running, 0.0, 1.0);
            }
        }
    }
    return steps;
}
}  // namespace detail

BoundarySteps SupBandStatistic::band(int n, double t, const Distribution& F) const {
    detail::check_ks_n_and_d(n, t);
    if (n == 0) return {};  // no sample: no steps (and no range to take for it)
    // The ends of both sides and the steps made of them (inside a law's call, its hold covers it).
    const detail::EngineMemoryHold memory(32 * (static_cast<std::uint64_t>(n) + 1),
                                          [n] { return "n = " + std::to_string(n); });
    return detail::steps_of_ends(detail::sup_band_ends(*this, n, t, F), n);
}

SupObserved SupBandStatistic::evaluate(const std::vector<double>& sample_in, const Distribution& F) const {
    require_finite_sample(sample_in);
    if (sample_in.empty()) throw input_error("the sample is empty");
    if (sample_in.size() > static_cast<std::size_t>(max_ks_n)) {
        throw input_error("the sample holds more than " + std::to_string(max_ks_n) + " values");
    }
    std::vector<double> sample = sample_in;
    std::sort(sample.begin(), sample.end());
    const int n = static_cast<int>(sample.size());
    const auto [lower, upper] = detail::attained_range(range(n), F);
    SupObserved best;
    best.value = -infinity;
    const auto consider = [&](double v, double u, bool upper_side, double x) {
        if (!detail::side_active(alternative_, upper_side)) return;
        const double value = local_value(n, v, u, upper_side);
        if (value > best.value) best = {value, x, u, upper_side ? 1 : -1};
    };
    // The stretch [x_k, x_{k+1}) with F_n = count / n, F from `from` (F(x_k)) to `to` (F(x_{k+1}-)).
    std::size_t below = 0;
    double from = 0, previous = sample.front();
    while (true) {
        const bool last = below == sample.size();
        const double next = last ? sample.back() : sample[below];
        const double to = last ? 1.0 : F.left_limit(next);
        const double v = static_cast<double>(below) / n;
        const double start = std::max(from, lower), end = std::min(to, upper);
        if (start <= end) {
            consider(v, start, true, below == 0 ? next : previous);
            consider(v, end, false, next);
        }
        if (last) break;
        std::size_t upto = below;
        while (upto < sample.size() && sample[upto] == next) ++upto;
        below = upto;
        previous = next;
        from = F.cdf(next);
    }
    return best;
}

double SupBandStatistic::observed(const std::vector<double>& sample, const Distribution& F) const {
    return evaluate(sample, F).value;
}

namespace detail {
SupTestResult sup_test_observed(const std::vector<double>& sample, const Distribution& F,
                                const SupBandStatistic& statistic) {
    if (sample.empty()) throw input_error("the sample is empty");
    if (sample.size() > static_cast<std::size_t>(max_ks_n)) {
        throw input_error("the sample holds more than " + std::to_string(max_ks_n) + " values");
    }
    const CheckedSample checked = check_sample_against(sample, F);
    const SupObserved observed = statistic.evaluate(checked.values, F);
    SupTestResult result;
    result.statistic = statistic.statistic();
    result.alternative = statistic.alternative();
    result.n = static_cast<int>(sample.size());
    result.range = statistic.range(result.n);
    result.diagnostics = checked.diagnostics;
    result.warnings = checked.diagnostics.warnings();
    result.warnings.insert(result.warnings.end(), F.notes().begin(), F.notes().end());
    result.value = observed.value;
    result.location = observed.location;
    result.level = observed.level;
    result.sign = observed.sign;
    return result;
}

void set_sup_pvalue(SupTestResult& result, double pvalue) {
    result.pvalue = pvalue;
    // The sample attains its statistic: a p-value of 0 is below the smallest normal double,
    // unless the sample is impossible under F (an infinite statistic).
    result.underflow = pvalue == 0 && std::isfinite(result.value);
}
}  // namespace detail

SupTestResult sup_test(const std::vector<double>& sample, const Distribution& F, SupStatistic statistic,
                       Alternative alternative, std::optional<SupRange> range) {
    if (sample.empty()) throw input_error("the sample is empty");
    if (sample.size() > static_cast<std::size_t>(max_ks_n)) {
        throw input_error("the sample holds more than " + std::to_string(max_ks_n) + " values");
    }
    const SupBandStatistic band_statistic(statistic, alternative, range);
    SupTestResult result = detail::sup_test_observed(sample, F, band_statistic);
    detail::set_sup_pvalue(result, band_statistic_sf(band_statistic, result.n, result.value, F));
    return result;
}

double sup_power(int n, double t, const SupBandStatistic& statistic, const Distribution& F, const Distribution& G) {
    detail::check_ks_n_and_d(n, t);
    const detail::EngineMemoryHold memory(detail::ks_engine_bytes(n, F.jumps().size()),
                                          [n] { return "n = " + std::to_string(n); });
    detail::SupBandEnds ends = detail::sup_band_ends(statistic, n, t, F);
    if (n == 0) return 0;
    // Each end, a value F takes, carried to the values of G: the count of samples from G where
    // F <= end (upper side) is largest, and where F >= end (lower side) smallest, at the G
    // value of the bisected x (ks_power's carriage of the KS band).
    const detail::CancelPoll poll;
    for (double& end : ends.upper) {
        poll();
        if (!std::isnan(end)) end = std::clamp(detail::g_where_f_at_most(F, G, end), 0.0, 1.0);
    }
    for (double& end : ends.lower) {
        poll();
        if (!std::isnan(end)) end = std::clamp(detail::g_where_f_at_least(F, G, end), 0.0, 1.0);
    }
    const BoundarySteps band = detail::steps_of_ends(ends, n);
    return detail::clamped_probability(ecdf_band_crossing(n, band.g_steps, band.h_steps));
}

}  // namespace bandcore
