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
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/math/tools/toms748_solve.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>

#include "numerics/clamped_probability.hpp"
#include "runtime/cancel_poll.hpp"
#include "runtime/parallel_for.hpp"
#include "statistics/ell_statistic.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/ordered_doubles.hpp"
#include "statistics/power_steps.hpp"
#include "statistics/sup_band_ends.hpp"
#include "statistics/sup_test_parts.hpp"
#include "statistics/test_parts.hpp"
#include "two_sided/engine_memory.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace bandcore {
namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();

using detail::SupLevel;

// The switch of psi - c near a predicted root s (a hint: the neighbouring counts' ends move
// smoothly with the count) on the coordinate interval (a, b), f and g psi - c there in long
// double and in double: a double bracket from s, widened from the prediction's expected error
// (spread) eight times at a step until the sign changes; the double secant root x of that
// bracket; one Newton step in long double from x with a slope in double, which lands within
// a few long double ulps of the root (x is within double rounding of it, the slope good to
// about 1e-10); the step kept where the sign 2^-62 of it beyond confirms it (the end where
// the inequality holds), in three long double evaluations where the search on the whole
// interval takes about eight. NaN where any of it fails.
struct RootHint {
    bool upper_half = false;  // s is 1 - F (else F)
    long double s = 0;
    long double spread = 0;  // the prediction's expected error in s
};

template <typename F, typename G>
long double hinted_switch(long double a, long double b, bool holds_at_a, const RootHint& hint, const F& f, const G& g) {
    constexpr long double none = std::numeric_limits<long double>::quiet_NaN();
    const auto holds_as_at_a = [holds_at_a](auto value) { return (value > 0) == holds_at_a; };
    double x = static_cast<double>(hint.s);
    if (!(a < x && x < b)) return none;
    double gx = g(x);
    double step = std::max(static_cast<double>(hint.spread), 4 * std::numeric_limits<double>::epsilon() * x) +
                  std::numeric_limits<double>::denorm_min();
    double y = 0, gy = 0;
    if (gx == 0) {
        // The prediction is a double root itself (the Renyi ends are linear in the count),
        // perhaps one of several doubles where psi rounds to c: the bracket around them.
        const double middle = x;
        for (int widening = 0;; ++widening, step *= 8) {
            if (widening == 12) return none;
            x = middle - step;
            y = middle + step;
            if (!(a < x && y < b)) return none;
            gx = g(x);
            gy = g(y);
            if (gx != 0 && gy != 0) break;
        }
    } else {
        const bool root_above = holds_as_at_a(gx);
        for (int widening = 0;; ++widening, step *= 8) {
            if (widening == 12) return none;
            y = root_above ? x + step : x - step;
            if (!(a < y && y < b)) return none;
            gy = g(y);
            if (gy == 0) continue;  // psi rounds to c here: further on
            if (holds_as_at_a(gy) != root_above) break;
            x = y;
            gx = gy;
        }
        if (!root_above) {
            std::swap(x, y);
            std::swap(gx, gy);
        }
    }
    if (gx == 0 || gy == 0 || !holds_as_at_a(gx) || holds_as_at_a(gy)) return none;
    long double slope = (static_cast<long double>(gy) - gx) / (static_cast<long double>(y) - x);
    // Over a bracket of a few doubles the slope is mostly the rounding of g: then a central
    // difference over 2^-20 of x (rounding and curvature each about 1e-10 of it).
    const double width = 0x1p-20 * std::fabs(x);
    if (y - x < width && a < x - width && y + width < b) {
        slope = (static_cast<long double>(g(y + width)) - g(x - width)) / (static_cast<long double>(y - x) + 2 * width);
    }
    if (!(slope != 0) || !std::isfinite(slope)) return none;
    const long double secant = std::clamp(x - gx / slope, static_cast<long double>(x), static_cast<long double>(y));
    const long double f_secant = f(secant);
    if (f_secant == 0) return secant;
    const long double root = std::clamp(secant - f_secant / slope, a, b);
    const long double f_root = f(root);
    if (f_root == 0) return root;
    const bool beyond = holds_as_at_a(f_root);  // the switch lies toward b
    const long double delta = std::fabs(root) * 0x1p-62L + std::numeric_limits<long double>::denorm_min();
    const long double other = std::clamp(beyond ? root + delta : root - delta, a, b);
    if (other == root) return none;
    const long double f_other = f(other);
    if (f_other != 0 && (f_other > 0) == (f_root > 0)) return none;
    return f_root >= 0 ? root : other;
}

// The level where psi(level) >= c switches, between lo and hi (ascending levels of F) with the
// inequality holding at lo and not at hi (falling: psi non-increasing in F) or the reverse
// (rising), to the precision of a long double: TOMS 748 (Alefeld, Potra and Shi 1995) on
// psi - c over F below 1/2 and over 1 - F above it, so that an end near 1 keeps the digits of
// its complement. The end returned is the one of the final bracket where the inequality holds.
// `coarse` (psi - c in double, of u and 1 - u) finds the root to a double first, so that the
// long double search starts from a bracket of a few doubles (a fourth of the long double
// evaluations); where it does not bracket the root the search runs on the whole interval. With
// a hint, hinted_switch is tried first.
template <typename Psi, typename Coarse>
SupLevel switch_level(SupLevel lo, SupLevel hi, long double c, bool falling, const Psi& psi, const Coarse& coarse,
                      const RootHint* hint = nullptr) {
    if (hint != nullptr) {
        // The hint's half of F (1/2 splits the search), without the look at 1/2 that the
        // search below takes: a switch confirmed inside it is the switch.
        const bool upper_half = hint->upper_half;
        SupLevel half_lo = lo, half_hi = hi;
        if (lo.u < 0.5L && hi.u > 0.5L) (upper_half ? half_lo : half_hi) = SupLevel{0.5L, 0.5L};
        if (upper_half ? half_lo.u >= 0.5L : half_hi.u <= 0.5L) {
            const auto level = [upper_half](long double s) {
                return upper_half ? SupLevel{1 - s, s} : SupLevel{s, 1 - s};
            };
            const auto f = [&](long double s) {
                const long double value = psi(level(s)) - c;
                return std::isnan(value) ? 0.0L : std::clamp(value, -1e300L, 1e300L);
            };
            const auto g = [&](double s) {
                const double value = upper_half ? coarse(1 - s, s) : coarse(s, 1 - s);
                return std::isnan(value) ? 0.0 : std::clamp(value, -1e300, 1e300);
            };
            const long double a = upper_half ? half_hi.w : half_lo.u, b = upper_half ? half_lo.w : half_hi.u;
            const long double s = hinted_switch(a, b, falling != upper_half, *hint, f, g);
            if (!std::isnan(s)) return level(s);
        }
    }
    bool upper_half = lo.u >= 0.5L;
    if (lo.u < 0.5L && hi.u > 0.5L) {
        const SupLevel middle{0.5L, 0.5L};
        upper_half = (psi(middle) >= c) == falling;
        (upper_half ? lo : hi) = middle;
    }
    const auto level = [upper_half](long double s) { return upper_half ? SupLevel{1 - s, s} : SupLevel{s, 1 - s}; };
    const auto f = [&](long double s) {
        const long double value = psi(level(s)) - c;
        return std::isnan(value) ? 0.0L : std::clamp(value, -1e300L, 1e300L);
    };
    long double a = upper_half ? hi.w : lo.u, b = upper_half ? lo.w : hi.u;
    // In the coordinate the inequality holds at a when it holds at small F (falling) on the
    // lower half, or at small 1 - F (rising) on the upper one.
    const bool holds_at_a = falling != upper_half;
    long double fa = 0, fb = 0;
    bool bracketed = false;
    // Bisection over the doubles' order until the bracket lies within about one binade, where
    // TOMS 748 converges in a few steps (across many, as toward a root of 1e-22 from 1/2, it
    // crawls).
    using detail::from_ordered;
    using detail::ordered;
    constexpr std::uint64_t one_binade = std::uint64_t{1} << 52;
    const auto narrow = [&](auto& x, auto& y, auto& fx, auto& fy, const auto& g) {
        using Real = std::decay_t<decltype(x)>;
        while (ordered(static_cast<double>(y)) - ordered(static_cast<double>(x)) > one_binade) {
            const std::uint64_t kx = ordered(static_cast<double>(x)), ky = ordered(static_cast<double>(y));
            const Real middle = from_ordered(kx + (ky - kx) / 2);
            const Real f_middle = g(middle);
            if (f_middle == 0) return middle;
            ((f_middle < 0) == (fx < 0) ? x : y) = middle;
            ((f_middle < 0) == (fx < 0) ? fx : fy) = f_middle;
        }
        return std::numeric_limits<Real>::quiet_NaN();
    };
    {
        const auto g = [&](double s) {
            const double value = upper_half ? coarse(1 - s, s) : coarse(s, 1 - s);
            return std::isnan(value) ? 0.0 : std::clamp(value, -1e300, 1e300);
        };
        double x = static_cast<double>(a), y = static_cast<double>(b);
        double gx = g(x), gy = g(y);
        if (x < y && gx != 0 && gy != 0 && (gx > 0) == holds_at_a && (gy > 0) != holds_at_a &&
            std::isnan(narrow(x, y, gx, gy, g))) {
            std::uintmax_t iterations = 100;
            const auto bracket = boost::math::tools::toms748_solve(
                g, x, y, gx, gy, boost::math::tools::eps_tolerance<double>(50), iterations);
            const double pad = 4 * (bracket.second - bracket.first) +
                               8 * std::numeric_limits<double>::epsilon() * std::fabs(bracket.first) +
                               std::numeric_limits<double>::denorm_min();
            const long double x1 = std::max<long double>(a, bracket.first - pad);
            const long double x2 = std::min<long double>(b, bracket.second + pad);
            const long double f1 = f(x1), f2 = f(x2);
            if (x1 < x2 && f1 != 0 && f2 != 0 && (f1 > 0) == holds_at_a && (f2 > 0) != holds_at_a) {
                a = x1;
                fa = f1;
                b = x2;
                fb = f2;
                bracketed = true;
            }
        }
    }
    if (!bracketed) {
        fa = f(a);
        fb = f(b);
        if (fa == 0 || !((fa < 0) != (fb < 0))) return level(fa >= 0 ? a : b);
        if (fb == 0) return level(b);
    }
    if (const long double hit = narrow(a, b, fa, fb, f); !std::isnan(hit)) return level(hit);
    std::uintmax_t iterations = 200;
    const auto bracket = boost::math::tools::toms748_solve(
        f, a, b, fa, fb, boost::math::tools::eps_tolerance<long double>(62), iterations);
    return level(f(bracket.first) >= 0 ? bracket.first : bracket.second);
}
}  // namespace

// parse_sup_statistic, to_string(SupStatistic) and default_sup_range read the registry
// (statistic_registry.cpp).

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
    const double count = static_cast<double>(n) * v;
    const double whole = std::nearbyint(count);
    const long double k = std::fabs(count - whole) <= 1e-9 * std::max(1.0, whole) ? whole : count;
    if (statistic_ == SupStatistic::equal_local_levels) {
        return detail::ell_local_value(n, v, u, upper, alternative_ == Alternative::two_sided);
    }
    return detail::double_at_or_below(detail::sup_local_value(statistic_, n, k, detail::level_of(u), upper));
}

namespace detail {
namespace {
// The local value in Real (long double for the band's ends and the statistic; double for a
// first look at a root), F as u with its complement w.
template <typename Real>
Real local_value_in(SupStatistic statistic, int n, Real k, Real u, Real w, bool upper) {
    const Real N = n;
    // K(F, F_n) is infinite where F_n is 0 or 1: rbj takes F_n within [1/n, 1 - 1/n] (for a
    // continuous F the sup of Jager and Wellner over X_(1) <= x < X_(n), and monotone in F_n).
    if (statistic == SupStatistic::reversed_berk_jones) k = upper ? std::min(k, N - 1) : std::max(k, Real(1));
    // n (F_n - F), from F below 1/2 and from 1 - F above it: no digits lost to 1 - F.
    const Real excess = u <= Real(0.5) ? k - N * u : N * w - (N - k);
    const Real difference = (upper ? excess : -excess) / N;  // the deviation on this side
    switch (statistic) {
        case SupStatistic::higher_criticism:
            return std::sqrt(N) * difference / std::sqrt(u * w);
        case SupStatistic::renyi:
            return difference / u;
        case SupStatistic::renyi_upper:
            return difference / w;
        case SupStatistic::reversed_berk_jones: {
            // K(F, F_n) = F_n phi(-d / F_n) + (1 - F_n) phi(d / (1 - F_n)), d = F_n - F.
            if (!(difference > 0)) return 0;
            const Real v = k / N, v_complement = (N - k) / N, d = excess / N;
            return v * bernoulli_phi(-d / v) + v_complement * bernoulli_phi(d / v_complement);
        }
        case SupStatistic::equal_local_levels:
            // Its two-sided tails are doubled: the callers, which know the side, take ell_local_value.
            throw std::logic_error("the equal-local-levels statistic's local value is ell_local_value's");
        case SupStatistic::berk_jones:
            break;
    }
    // K(F_n, F) = F phi(d / F) + (1 - F) phi(-d / (1 - F)); infinite where F puts 0 on F_n's support.
    if (!(difference > 0)) return 0;
    if (u == 0 || w == 0) return std::numeric_limits<Real>::infinity();
    const Real d = excess / N;
    return u * bernoulli_phi(d / u) + w * bernoulli_phi(-d / w);
}
}  // namespace

long double sup_local_value(SupStatistic statistic, int n, long double k, const SupLevel& level, bool upper) {
    return local_value_in<long double>(statistic, n, k, level.u, level.w, upper);
}

double sup_local_value_in_double(SupStatistic statistic, int n, int k, double u, double w, bool upper) {
    return local_value_in<double>(statistic, n, k, u, w, upper);
}
}  // namespace detail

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

// The largest level in [lo, hi] that F takes with psi >= c, for psi non-increasing in F and
// psi(lo) reaching c (lo and hi values F takes). In F's continuous part the end is where
// psi >= c switches; the ends of F's jumps, values computed by F's model, reach c when within
// the tie tolerance of it (`reaches`), so that statistics equal in exact arithmetic but rounded
// apart count alike; the range's ends in F's continuous part are tested exactly.
template <typename Psi, typename Coarse, typename Reaches>
SupLevel upper_end(const Psi& psi, const Coarse& coarse, const Reaches& reaches, long double c, SupLevel lo,
                   SupLevel hi, bool hi_is_jump_end, const SupJumpLevels& jumps, const RootHint* hint = nullptr) {
    while (true) {
        SupLevel end;
        if (reaches(hi, hi_is_jump_end)) {
            end = hi;
        } else if (!(psi(lo) >= c)) {
            end = lo;  // lo reaches c by the tie rule alone
        } else {
            end = switch_level(lo, hi, c, true, psi, coarse, hint);
        }
        const SupJumpLevels::Jump* jump = jumps.gap_holding(end);
        if (jump == nullptr) return end;
        if (reaches(jump->top, true)) {
            lo = jump->top;  // above the bottom's gap: search on from its top
        } else if (!level_less(lo, jump->bottom) || reaches(jump->bottom, true)) {
            return jump->bottom;
        } else {
            hi = jump->bottom;  // the bottom fails too: search below it
            hi_is_jump_end = true;
        }
    }
}

// The smallest such level for psi non-decreasing in F and psi(hi) reaching c.
template <typename Psi, typename Coarse, typename Reaches>
SupLevel lower_end(const Psi& psi, const Coarse& coarse, const Reaches& reaches, long double c, SupLevel lo,
                   SupLevel hi, bool lo_is_jump_end, const SupJumpLevels& jumps, const RootHint* hint = nullptr) {
    while (true) {
        SupLevel end;
        if (reaches(lo, lo_is_jump_end)) {
            end = lo;
        } else if (!(psi(hi) >= c)) {
            end = hi;
        } else {
            end = switch_level(lo, hi, c, false, psi, coarse, hint);
        }
        const SupJumpLevels::Jump* jump = jumps.gap_holding(end);
        if (jump == nullptr) return end;
        if (reaches(jump->bottom, true)) {
            hi = jump->bottom;
        } else if (!level_less(jump->top, hi) || reaches(jump->top, true)) {
            return jump->top;
        } else {
            lo = jump->top;
            lo_is_jump_end = true;
        }
    }
}

// Reversed Berk-Jones near its largest value: at count k (its F_n within [1/n, 1 - 1/n]) K(F, F_n)
// tends to log(1 / q) where the small quantity t (1 - F on the lower side, F on the upper)
// tends to 0, q = F_n (lower) or 1 - F_n (upper), and K = log(1 / q) - G(t) with
// G(t) = t log((1 - q) / (q t)) - (1 - t) log(1 - t) >= 0. For c within 1% of log(1 / q) the
// band's end solves G(t) = log(1 / q) - c: that difference taken in 113-bit arithmetic
// (Boost.Multiprecision), so that the end keeps its relative precision, which K - c in long
// double (1e-19 of log n) would leave at 1e-19 / (t |G'(t)|).
class RbjNearItsLargest {
public:
    RbjNearItsLargest(SupStatistic statistic, int n, int k, bool upper, long double c) : upper_(upper) {
        if (statistic != SupStatistic::reversed_berk_jones || n < 2 || !std::isfinite(c)) return;
        // The count as local_value_in takes it: at most n - 1 on the upper side, at least 1 on
        // the lower; count 0 above F and count n below it have no such side.
        const int clamped = upper ? std::min(k, n - 1) : std::max(k, 1);
        if (clamped == 0 || clamped == n) return;
        const int numerator = upper ? n - clamped : clamped;  // q = numerator / n
        q_ = static_cast<long double>(numerator) / n;
        // A long double look first: the 113-bit logarithm only for the few counts near c.
        if (std::fabs(std::log(static_cast<long double>(n) / numerator) - c) > 0.01L * std::fabs(c)) return;
        using quad = boost::multiprecision::cpp_bin_float_quad;
        const quad largest = log(quad(n) / quad(numerator));
        active_ = true;
        gap_ = static_cast<long double>(largest - quad(c));
    }
    // On the side of 1/2 where t is small, and where F_n lies on this side of F.
    bool holds(const SupLevel& level) const {
        if (!active_) return false;
        return upper_ ? level.u < 0.5L && level.u < 1 - q_ : level.u > 0.5L && level.u > q_;
    }
    long double excess(const SupLevel& level) const {
        const long double t = upper_ ? level.u : level.w;
        if (t == 0) return gap_;
        const long double G = t * std::log((1 - q_) / (q_ * t)) - (1 - t) * std::log1p(-t);
        return gap_ - G;
    }

private:
    bool upper_;
    bool active_ = false;
    long double q_ = 0;
    long double gap_ = 0;
};

// The counts of one block of the band's ends, and the n from which a single call builds its
// band on more than one thread (below it starting threads costs more than it saves).
constexpr int sup_band_block = 4096;
constexpr int sup_band_parallel_n = 50000;

bool side_active(Alternative alternative, bool upper) {
    return alternative == Alternative::two_sided ||
           (upper ? alternative == Alternative::greater : alternative == Alternative::less);
}

// What every count's search needs: the statistic, n, the level c in long double and t in
// double, and the excess over c within which a jump's end reaches it (the tie rule).
struct LocalValues {
    SupStatistic statistic;
    int n;
    long double c;
    double t;
    long double reach_excess;
};

// psi - c at one count and side (its excess over c), in long double and in double (a first
// look at a root); near rbj's largest value taken from that value's own distance to c.
class CountValues {
public:
    CountValues(const LocalValues& values, int k, bool upper)
        : values_(values), k_(k), upper_(upper), near_largest_(values.statistic, values.n, k, upper, values.c) {}
    // The search asks twice for the range's ends (whether a count has an end at all, and
    // where the switch starts): the last two values are remembered.
    long double excess(const SupLevel& level) const {
        for (const Remembered& r : remembered_) {
            if (r.known && r.u == level.u && r.w == level.w) return r.excess;
        }
        const long double value = computed_excess(level);
        remembered_[next_] = {true, level.u, level.w, value};
        next_ = 1 - next_;
        return value;
    }
    double coarse_excess(double u, double w) const {
        if (near_largest_.holds(SupLevel{u, w})) return static_cast<double>(excess(SupLevel{u, w}));
        const double value = sup_local_value_in_double(values_.statistic, values_.n, k_, u, w, upper_);
        return value == values_.t ? 0.0 : value - values_.t;
    }
    // psi reaches c at the level: a jump's end within the tie tolerance.
    bool reaches(const SupLevel& level, bool jump_end) const {
        return excess(level) >= (jump_end ? values_.reach_excess : 0.0L);
    }

private:
    long double computed_excess(const SupLevel& level) const {
        if (near_largest_.holds(level)) return near_largest_.excess(level);
        const long double value = sup_local_value(values_.statistic, values_.n, k_, level, upper_);
        return value == values_.c ? 0.0L : value - values_.c;
    }
    struct Remembered {
        bool known = false;
        long double u = 0, w = 0, excess = 0;
    };
    const LocalValues& values_;
    int k_;
    bool upper_;
    RbjNearItsLargest near_largest_;
    mutable Remembered remembered_[2];
    mutable int next_ = 0;
};

// The next count's root from the last three counts' ends, which move smoothly with the count
// (in F below 1/2, in 1 - F above): their quadratic extrapolation, with its distance from the
// linear one as the expected error.
class RootPredictor {
public:
    void add(const SupLevel& end) {
        const bool upper_half = end.u > 0.5L;
        if (count_ > 0 && upper_half != upper_half_) count_ = 0;
        upper_half_ = upper_half;
        s_[2] = s_[1];
        s_[1] = s_[0];
        s_[0] = upper_half ? end.w : end.u;
        count_ = std::min(count_ + 1, 3);
    }
    void clear() { count_ = 0; }
    bool ready() const { return count_ == 3; }
    RootHint hint() const {
        RootHint hint;
        hint.upper_half = upper_half_;
        hint.s = 3 * s_[0] - 3 * s_[1] + s_[2];
        hint.spread = std::fabs(s_[0] - 2 * s_[1] + s_[2]);
        return hint;
    }

private:
    long double s_[3] = {0, 0, 0};
    int count_ = 0;
    bool upper_half_ = false;
};

// The ends of one side where every value F takes in the range is a jump's end, ascending in
// `levels` (the range's ends first and last, with whether they are jumps' ends), by bisection
// on the counts (discrete_end_levels).
void discrete_ends(const LocalValues& values, const std::vector<SupLevel>& levels, bool upper_side,
                   bool lower_is_jump_end, bool upper_is_jump_end, int n, std::vector<double>& out,
                   std::vector<double>& out_low) {
    const CancelPoll poll;
    const std::size_t m = levels.size();
    const auto reaches = [&](int k, std::size_t j) {
        poll();
        const bool jump_end = j == 0 ? lower_is_jump_end : j + 1 == m ? upper_is_jump_end : true;
        return CountValues(values, k, upper_side).reaches(levels[j], jump_end);
    };
    const std::vector<int> level = discrete_end_levels(m, n, upper_side, reaches);
    std::vector<std::pair<double, double>> steps(m);
    for (std::size_t j = 0; j < m; ++j) steps[j] = step_of_level(levels[j]);
    for (int k = 0; k <= n; ++k) {
        const int at = level[static_cast<std::size_t>(k)];
        if (at < 0) continue;
        out[static_cast<std::size_t>(k)] = steps[static_cast<std::size_t>(at)].first;
        out_low[static_cast<std::size_t>(k)] = steps[static_cast<std::size_t>(at)].second;
    }
}
}  // namespace

SupBandEnds sup_band_ends(const SupBandStatistic& statistic, int n, double t, const Distribution& F) {
    check_ks_n_and_d(n, t);
    if (statistic.statistic() == SupStatistic::equal_local_levels) return ell_band_ends(statistic, n, t, F);
    // Ties: at the ends of F's jumps, values that F's model computes, a local value within a
    // relative sup_tie_tolerance of t counts as reaching t, so that two samples whose
    // statistics are equal in exact arithmetic but round apart (K(x, y) = K(1 - x, 1 - y) at
    // the mirrored atoms of a symmetric F) count alike. Elsewhere (F's continuous part, the
    // range's ends there, whose local values are closed forms evaluated to 1e-19) the band
    // keeps t itself: two atoms of the law 1e-17 apart stay apart.
    const long double c = t;
    const long double reach = std::isfinite(t) ? t - sup_tie_tolerance * std::fabs(t) : t;
    const long double reach_excess = std::isfinite(t) ? reach - c : 0.0L;
    const SupJumpLevels jumps(F);
    // Plain variables, not a structured binding: the blocks' lambda captures them.
    const std::pair<double, double> attained = attained_range(statistic.range(n), F);
    const std::pair<SupLevel, bool> lower_at = sup_level_at(F, attained.first, false);
    const std::pair<SupLevel, bool> upper_at = sup_level_at(F, attained.second, true);
    const SupLevel lower = lower_at.first, upper = upper_at.first;
    const bool lower_is_jump_end = lower_at.second, upper_is_jump_end = upper_at.second;
    const LocalValues values{statistic.statistic(), n, c, t, reach_excess};
    const std::vector<SupLevel> tiling = jumps.ends_tiling(lower, upper);
    SupBandEnds ends;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool upper_side : {true, false}) {
        std::vector<double>& out = upper_side ? ends.upper : ends.lower;
        std::vector<double>& out_low = upper_side ? ends.upper_low : ends.lower_low;
        if (!side_active(statistic.alternative(), upper_side)) continue;
        out.assign(static_cast<std::size_t>(n) + 1, nan);
        out_low.assign(static_cast<std::size_t>(n) + 1, 0.0);
        // Where F is purely discrete over the range, the band's ends are among the levels of
        // `tiling`: each level's first (upper side) or last (lower side) count found by
        // bisection on the counts, the ends of the counts between them filled in.
        if (!tiling.empty()) {
            discrete_ends(values, tiling, upper_side, lower_is_jump_end, upper_is_jump_end, n, out, out_low);
            continue;
        }
        // Every count's end is its own root: blocks of counts on the call's threads, each end
        // the same whatever thread finds it (its hint comes from its own block's counts).
        const std::size_t block_count = static_cast<std::size_t>(n / sup_band_block) + 1;
        const int threads = n >= sup_band_parallel_n ? threads_for_one_call() : 1;
        parallel_for(block_count, threads, [&](std::size_t block) {
            const CancelPoll poll;
            const int first = static_cast<int>(block) * sup_band_block;
            const int last = std::min(n, first + sup_band_block - 1);
            RootPredictor predictor;
            for (int k = first; k <= last; ++k) {
                poll();
                const CountValues at(values, k, upper_side);
                const auto excess = [&](const SupLevel& level) { return at.excess(level); };
                const auto coarse_excess = [&](double u, double w) { return at.coarse_excess(u, w); };
                const auto reaches = [&](const SupLevel& level, bool jump_end) { return at.reaches(level, jump_end); };
                const RootHint hint = predictor.hint();
                const RootHint* use_hint = predictor.ready() ? &hint : nullptr;
                SupLevel end;
                if (upper_side) {
                    // psi+ falls with F: the set is [a*, end] cut to the values F takes.
                    if (!reaches(lower, lower_is_jump_end)) {
                        predictor.clear();
                        continue;
                    }
                    end = upper_end(excess, coarse_excess, reaches, 0.0L, lower, upper, upper_is_jump_end, jumps,
                                    use_hint);
                } else {
                    // psi- rises with F: the set is [end, b*].
                    if (!reaches(upper, upper_is_jump_end)) {
                        predictor.clear();
                        continue;
                    }
                    end = lower_end(excess, coarse_excess, reaches, 0.0L, lower, upper, lower_is_jump_end, jumps,
                                    use_hint);
                }
                predictor.add(end);
                const std::pair<double, double> step = step_of_level(end);
                out[static_cast<std::size_t>(k)] = step.first;
                out_low[static_cast<std::size_t>(k)] = step.second;
            }
        });
    }
    return ends;
}

std::pair<double, double> sup_attained_range(SupRange range, const Distribution& F) { return attained_range(range, F); }

// The jump of F whose open gap (bottom, top) holds u, or nullptr.
const Distribution::Jump* sup_gap_holding(const Distribution& F, double u) {
    const auto& jumps = F.jumps();
    const auto at = std::upper_bound(jumps.begin(), jumps.end(), u,
                                     [](double v, const Distribution::Jump& jump) { return v < jump.top; });
    return at != jumps.end() && at->bottom < u && u < at->top ? &*at : nullptr;
}

SupJumpLevels::SupJumpLevels(const Distribution& F) {
    jumps_.reserve(F.jumps().size());
    for (const Distribution::Jump& jump : F.jumps()) {
        jumps_.push_back({level_with_tail(jump.bottom, F.upper_tail_from(jump.location)),
                          level_with_tail(jump.top, F.upper_tail(jump.location))});
    }
}

// The values F takes in [lo, hi] (lo and hi values it takes) when they are all ends of
// jumps, each jump's top the next one's bottom (F purely discrete there), ascending, each
// once; empty where F has a continuous stretch in between.
std::vector<SupLevel> SupJumpLevels::ends_tiling(const SupLevel& lo, const SupLevel& hi) const {
    const auto same = [](const SupLevel& a, const SupLevel& b) {
        return a.u == b.u && a.w == b.w && (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
    };
    std::vector<SupLevel> levels{lo};
    for (const Jump& jump : jumps_) {
        if (!level_less(lo, jump.top) || !level_less(jump.bottom, hi)) continue;  // its gap misses (lo, hi)
        if (!same(jump.bottom, levels.back())) return {};                         // a continuous stretch before it
        if (same(jump.top, hi)) {
            levels.push_back(hi);
            return levels;
        }
        if (!level_less(jump.top, hi)) return {};
        levels.push_back(jump.top);
    }
    if (!same(levels.back(), hi)) return {};  // a continuous stretch up to hi (or lo above hi)
    return levels;
}

const SupJumpLevels::Jump* SupJumpLevels::gap_holding(const SupLevel& level) const {
    const auto at = std::upper_bound(jumps_.begin(), jumps_.end(), level,
                                     [](const SupLevel& l, const Jump& jump) { return level_less(l, jump.top); });
    return at != jumps_.end() && level_less(at->bottom, level) ? &*at : nullptr;
}

std::pair<SupLevel, bool> sup_level_at(const Distribution& F, double value, bool upper_end) {
    const auto& jumps = F.jumps();
    auto it = std::lower_bound(jumps.begin(), jumps.end(), value,
                               [](const Distribution::Jump& jump, double v) { return jump.top < v; });
    if (it != jumps.begin()) --it;
    std::pair<SupLevel, bool> found{level_of(value), false};
    for (; it != jumps.end() && it->bottom <= value; ++it) {
        for (const bool top : {false, true}) {
            if ((top ? it->top : it->bottom) != value) continue;
            const SupLevel level =
                level_with_tail(value, top ? F.upper_tail(it->location) : F.upper_tail_from(it->location));
            if (!found.second || (upper_end ? level_less(found.first, level) : level_less(level, found.first))) {
                found = {level, true};
            }
        }
    }
    return found;
}

bool sup_side_active(Alternative alternative, bool upper) { return side_active(alternative, upper); }

namespace {
// A step (double and low part) clamped to [0, 1] as a normalised pair (exact_step's rule).
std::pair<double, double> clamped_step(double step, double low) {
    const double sum = step + low;
    const double v = sum - step;
    std::pair<double, double> exact(sum, (step - (sum - v)) + (low - v));
    if (exact.first < 0 || (exact.first == 0 && exact.second < 0)) return {0.0, 0.0};
    if (exact.first > 1 || (exact.first == 1 && exact.second > 0)) return {1.0, 0.0};
    return exact;
}
}  // namespace

BoundarySteps steps_of_ends(const SupBandEnds& ends, int n) {
    BoundarySteps steps;
    if (n == 0) return steps;
    const auto N = static_cast<std::size_t>(n);
    const auto low_of = [](const std::vector<double>& lows, std::size_t k) { return lows.empty() ? 0.0 : lows[k]; };
    const bool with_lows = !ends.upper_low.empty() || !ends.lower_low.empty();
    if (ends.upper.empty()) {
        steps.h_steps.assign(N, 0.0);
    } else if (!std::isnan(ends.upper[0])) {
        steps.h_steps.assign(N, 1.0);  // count 0 already reaches c: every sample crosses
    } else {
        // Count i + 1 reaching c up to end: the count there may be at most i. A running
        // maximum keeps the list ascending without changing the event (a later count's
        // crossing below an earlier end is the earlier count's crossing).
        std::pair<double, double> running(0.0, 0.0);
        for (std::size_t i = 0; i < N; ++i) {
            const double end = ends.upper[i + 1];
            if (!std::isnan(end)) running = std::max(running, clamped_step(end, low_of(ends.upper_low, i + 1)));
            steps.h_steps.push_back(running.first);
            steps.h_low.push_back(running.second);
        }
    }
    if (!ends.lower.empty()) {
        steps.g_steps.assign(N, 1.0);
        steps.g_low.assign(N, 0.0);
        if (!std::isnan(ends.lower[N])) {
            steps.g_steps.assign(N, 0.0);  // count n stays below: every sample crosses
        } else {
            // Count i staying from end on: the count there must be at least i + 1; a running
            // minimum from the top, for the same reason.
            std::pair<double, double> running(1.0, 0.0);
            for (std::size_t i = N; i-- > 0;) {
                const double end = ends.lower[i];
                if (!std::isnan(end)) running = std::min(running, clamped_step(end, low_of(ends.lower_low, i)));
                steps.g_steps[i] = running.first;
                steps.g_low[i] = running.second;
            }
        }
    }
    if (!with_lows) {
        steps.g_low.clear();
        steps.h_low.clear();
    } else if (steps.h_low.empty() && !steps.h_steps.empty()) {
        steps.h_low.assign(steps.h_steps.size(), 0.0);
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

SupObserved SupBandStatistic::evaluate(const std::vector<double>& sample, const Distribution& F) const {
    detail::check_test_sample(sample);
    return detail::sup_evaluate_checked(*this, sample, F);
}

SupObserved detail::sup_evaluate_checked(const SupBandStatistic& statistic, const std::vector<double>& sample_in,
                                         const Distribution& F) {
    const SupStatistic which = statistic.statistic();
    const Alternative alternative = statistic.alternative();
    std::vector<double> sample = sample_in;
    std::sort(sample.begin(), sample.end());
    const int n = static_cast<int>(sample.size());
    const auto [lower_value, upper_value] = detail::attained_range(statistic.range(n), F);
    const detail::SupLevel lower = detail::sup_level_at(F, lower_value, false).first;
    const detail::SupLevel upper = detail::sup_level_at(F, upper_value, true).first;
    SupObserved best;
    best.value = -infinity;
    long double best_value = -infinity;
    const auto consider = [&](std::size_t count, const detail::SupLevel& level, bool upper_side, double x) {
        if (!detail::side_active(alternative, upper_side)) return;
        const long double value =
            which == SupStatistic::equal_local_levels
                ? detail::ell_local_value(n, static_cast<int>(count), level, upper_side,
                                          alternative == Alternative::two_sided)
                : detail::sup_local_value(which, n, static_cast<long double>(count), level, upper_side);
        if (value > best_value) {
            best_value = value;
            best = {detail::double_at_or_below(value), x, detail::step_of_level(level).first, upper_side ? 1 : -1};
        }
    };
    // The stretch [x_k, x_{k+1}) with F_n = count / n, F from `from` (F(x_k)) to `to` (F(x_{k+1}-)),
    // each with its complement from F's upper tail.
    std::size_t below = 0;
    detail::SupLevel from = detail::level_of(0);
    double previous = sample.front();
    while (true) {
        const bool last = below == sample.size();
        const double next = last ? sample.back() : sample[below];
        const detail::SupLevel to =
            last ? detail::level_of(1) : detail::level_with_tail(F.left_limit(next), F.upper_tail_from(next));
        const detail::SupLevel start = detail::level_less(from, lower) ? lower : from;
        const detail::SupLevel end = detail::level_less(upper, to) ? upper : to;
        if (!detail::level_less(end, start)) {
            consider(below, start, true, below == 0 ? next : previous);
            consider(below, end, false, next);
        }
        if (last) break;
        std::size_t upto = below;
        while (upto < sample.size() && sample[upto] == next) ++upto;
        below = upto;
        previous = next;
        from = detail::level_with_tail(F.cdf(next), F.upper_tail(next));
    }
    return best;
}

double SupBandStatistic::observed(const std::vector<double>& sample, const Distribution& F) const {
    return evaluate(sample, F).value;
}

namespace detail {
SupTestResult sup_test_observed(const std::vector<double>& checked_sample, const Distribution& F,
                                const SupBandStatistic& statistic) {
    const CheckedSample measured = measure_sample(checked_sample, F);
    const SupObserved observed = sup_evaluate_checked(statistic, measured.values, F);
    SupTestResult result;
    static_cast<TestResult&>(result) = result_before_statistic(measured, F, statistic.alternative());
    result.sup_statistic = statistic.statistic();
    result.range = statistic.range(result.n);
    result.statistic = observed.value;
    result.location = observed.location;
    result.level = observed.level;
    result.sign = observed.sign;
    return result;
}

void set_sup_pvalue(SupTestResult& result, double pvalue, const std::vector<double>& checked_sample,
                    const Distribution& F) {
    set_test_pvalue(result, pvalue,
                    [&] { return values_on_unresolved_atoms(measure_sample(checked_sample, F).values, F); });
}
}  // namespace detail

SupTestResult sup_test(const std::vector<double>& sample, const Distribution& F, SupStatistic statistic,
                       Alternative alternative, std::optional<SupRange> range) {
    detail::check_test_sample(sample);
    const SupBandStatistic band_statistic(statistic, alternative, range);
    SupTestResult result = detail::sup_test_observed(sample, F, band_statistic);
    detail::set_sup_pvalue(result, band_statistic_sf(band_statistic, result.n, result.statistic, F), sample, F);
    return result;
}

double sup_power(int n, double t, const SupBandStatistic& statistic, const Distribution& F, const Distribution& G) {
    detail::check_ks_n_and_d(n, t);
    const detail::EngineMemoryHold memory(detail::ks_engine_bytes(n, F.jumps().size()),
                                          [n] { return "n = " + std::to_string(n); });
    detail::SupBandEnds ends = detail::sup_band_ends(statistic, n, t, F);
    if (n == 0) return 0;
    // Each end, a value F takes as an exact step (its double and low part), carried to the
    // values of G: the count of samples from G where F <= end (upper side) is largest, and
    // where F >= end (lower side) smallest, at the G value of the bisected x (ks_power's
    // carriage of the KS band). F is compared with the end as an exact step, so that an end
    // named by another double than F's own (a root landing on a jump's end) finds that jump's
    // end, and an end that G takes as F does (G = F) keeps its low part: the power against F
    // is the law's tail.
    const detail::CancelPoll poll;
    const auto carry = [&](std::vector<double>& side, std::vector<double>& low, bool upper) {
        low.resize(side.size(), 0.0);
        for (std::size_t i = 0; i < side.size(); ++i) {
            poll();
            if (std::isnan(side[i])) continue;
            std::tie(side[i], low[i]) = upper ? detail::g_where_f_at_most(F, G, side[i], low[i])
                                              : detail::g_where_f_at_least(F, G, side[i], low[i]);
        }
    };
    carry(ends.upper, ends.upper_low, true);
    carry(ends.lower, ends.lower_low, false);
    const BoundarySteps band = detail::steps_of_ends(ends, n);
    return detail::clamped_probability(
        detail::ecdf_band_probabilities(n, band, detail::EcdfWanted::crossing, detail::PmfTerms::recurrence).crossing);
}

}  // namespace bandcore
