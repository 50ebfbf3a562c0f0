// The band of pointwise binomial levels with its exact simultaneous level: the counts at a
// level from the binomial tails, the coverage from the two-sided engine, and the search for
// the level over the values at which the coverage steps.

#include <bandcore/ell_band.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <boost/math/special_functions/erf.hpp>

#include <bandcore/band_statistic.hpp>
#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

#include "runtime/cancel_poll.hpp"
#include "runtime/parallel_for.hpp"
#include "statistics/ell_statistic.hpp"
#include "statistics/power_steps.hpp"
#include "statistics/sup_band_ends.hpp"

namespace bandcore {
namespace {

// The counts' band at the points strictly inside (0, 1).
struct Counts {
    std::vector<int> lower, upper;
    bool operator==(const Counts& other) const { return lower == other.lower && upper == other.upper; }
};

// The smallest k in [lo, hi] at which the non-decreasing predicate holds, given that it holds
// at hi: from start outwards in doubling steps, then bisection.
template <typename Predicate>
int first_true(int lo, int hi, int start, const Predicate& holds) {
    start = std::clamp(start, lo, hi);
    long a = 0, b = 0;  // holds(b); a < lo or not holds(a)
    if (holds(start)) {
        b = start;
        long step = 1;
        a = b - 1;
        while (a >= lo && holds(static_cast<int>(a))) {
            b = a;
            step *= 2;
            a = b - step;
        }
        a = std::max<long>(a, lo - 1L);
    } else {
        a = start;
        long step = 1;
        b = a + 1;
        while (b < hi && !holds(static_cast<int>(b))) {
            a = b;
            step *= 2;
            b = a + step;
        }
        b = std::min<long>(b, hi);
    }
    while (b - a > 1) {
        const long mid = a + (b - a) / 2;
        (holds(static_cast<int>(mid)) ? b : a) = mid;
    }
    return static_cast<int>(b);
}

// The points' blocks for the threads, and the number of points from which a band is computed
// on more than one.
constexpr std::size_t point_block = 512;
constexpr std::size_t parallel_points = 2048;

// Twice a tail within this relative distance below gamma counts as reaching it: the values at
// which the coverage steps are ties in exact arithmetic at symmetric points (2 P(B <= k) at u
// and 2 P(B >= n - k) at 1 - u) but round apart, and count alike so.
constexpr double level_tie = sup_tie_tolerance;

// A difference of at most this many counts between the bracket's two bands ends the search by
// regula falsi; the bisection over the values between them takes over.
constexpr long bisection_values = 256;

class LevelSearch {
public:
    LevelSearch(int n, std::vector<double> inside)
        : n_(n), u_(std::move(inside)), at_most_cache_(u_.size()), at_least_cache_(u_.size()) {}

    // The tails at point j and count k, each kept for the next bands (a point's search at a
    // nearby level asks for the same few counts again; the incomplete beta function is most of
    // the time). A point is searched by one thread at a time.
    double at_most(std::size_t j, int k) const {
        return at_most_cache_[j].get(k, [&] { return detail::binomial_at_most(n_, k, u_[j]).value; });
    }
    double at_least(std::size_t j, int k) const {
        return at_least_cache_[j].get(k, [&] { return detail::binomial_at_least(n_, k, u_[j]).value; });
    }

    // The band at gamma; each point's search starts at the normal approximation's counts, or
    // at `from`'s (the band at from_gamma) moved by the approximation's change.
    Counts counts(double gamma, const Counts* from = nullptr, double from_gamma = 1) const {
        const double half = gamma / 2 * (1 - level_tie);
        const double z = normal_quantile(half);
        const double z_from = from ? normal_quantile(from_gamma / 2) : 0.0;
        Counts band;
        band.lower.resize(u_.size());
        band.upper.resize(u_.size());
        const std::size_t blocks = (u_.size() + point_block - 1) / point_block;
        const int threads = u_.size() >= parallel_points ? detail::threads_for_one_call() : 1;
        detail::parallel_for(blocks, threads, [&](std::size_t block) {
            const detail::CancelPoll poll;
            const std::size_t end = std::min(u_.size(), (block + 1) * point_block);
            for (std::size_t j = block * point_block; j < end; ++j) {
                poll();
                const double mean = n_ * u_[j], sd = std::sqrt(n_ * u_[j] * (1 - u_[j]));
                const double shift = (z - z_from) * sd;
                const int lower_start = from ? from->lower[j] - static_cast<int>(std::lround(shift))
                                             : static_cast<int>(std::floor(mean - z * sd));
                const int upper_start = from ? from->upper[j] + static_cast<int>(std::lround(shift))
                                             : static_cast<int>(std::ceil(mean + z * sd));
                band.lower[j] = first_true(0, n_, lower_start, [&](int k) { return at_most(j, k) >= half; });
                band.upper[j] =
                    first_true(1, n_ + 1, upper_start + 1, [&](int k) { return k > n_ || at_least(j, k) < half; }) - 1;
            }
        });
        return band;
    }

    // P(some count leaves the band): count i + 1 is too many up to the last point whose upper
    // count is at most i, count i too few from the first point whose lower count exceeds i.
    double crossing(const Counts& band) const {
        const auto N = static_cast<std::size_t>(n_);
        std::vector<double> h(N, 0.0), g(N, 1.0);
        for (std::size_t j = 0; j < u_.size(); ++j) {
            const auto up = static_cast<std::size_t>(band.upper[j]), low = static_cast<std::size_t>(band.lower[j]);
            if (up < N) h[up] = std::max(h[up], u_[j]);
            if (low >= 1) g[low - 1] = std::min(g[low - 1], u_[j]);
        }
        for (std::size_t i = 1; i < N; ++i) h[i] = std::max(h[i], h[i - 1]);
        for (std::size_t i = N - 1; i-- > 0;) g[i] = std::min(g[i], g[i + 1]);
        return std::clamp(ecdf_band_crossing(n_, g, h), 0.0, 1.0);
    }

    std::size_t size() const { return u_.size(); }

private:
    // z with P(Z > z) = p for the standard normal Z (0 from p = 1/2 on).
    // (Only a start: p is kept at or above the smallest normal double.)
    static double normal_quantile(double p) {
        return p < 0.5 ? std::sqrt(2.0) * boost::math::erfc_inv(2 * std::max(p, std::numeric_limits<double>::min()))
                       : 0.0;
    }

    // The last tails of four neighbouring counts (count k in slot k mod 4).
    struct TailCache {
        std::array<int, 4> counts{-1, -1, -1, -1};
        std::array<double, 4> values{};
        template <typename Tail>
        double get(int k, const Tail& tail) {
            const auto slot = static_cast<std::size_t>(k & 3);
            if (counts[slot] != k) {
                values[slot] = tail();
                counts[slot] = k;
            }
            return values[slot];
        }
    };

    int n_;
    std::vector<double> u_;
    mutable std::vector<TailCache> at_most_cache_, at_least_cache_;
};

long count_difference(const Counts& a, const Counts& b) {
    long total = 0;
    for (std::size_t j = 0; j < a.lower.size(); ++j) {
        total += std::labs(static_cast<long>(b.lower[j]) - a.lower[j]) +
                 std::labs(static_cast<long>(a.upper[j]) - b.upper[j]);
    }
    return total;
}

// The values at which the coverage steps between two bands (the lower level's band `low`,
// the higher level's `high`), each point's in order, and the band at any level between.
class StepValues {
public:
    StepValues(const LevelSearch& search, const Counts& low, const Counts& high) : low_(low) {
        for (std::size_t j = 0; j < search.size(); ++j) {
            lower_start_.push_back(lower_values_.size());
            // Count k leaves the band from below once gamma > 2 P(B <= k): rising in k.
            for (int k = low.lower[j]; k < high.lower[j]; ++k) lower_values_.push_back(2 * search.at_most(j, k));
            upper_start_.push_back(upper_values_.size());
            // Count k leaves from above once gamma > 2 P(B >= k): falling in k, so from the top.
            for (int k = low.upper[j]; k > high.upper[j]; --k) upper_values_.push_back(2 * search.at_least(j, k));
        }
        lower_start_.push_back(lower_values_.size());
        upper_start_.push_back(upper_values_.size());
        values_ = lower_values_;
        values_.insert(values_.end(), upper_values_.begin(), upper_values_.end());
        std::sort(values_.begin(), values_.end());
        // Values within the tie tolerance are one step (the smallest kept).
        std::vector<double> merged;
        for (double v : values_) {
            if (merged.empty() || v - merged.back() > 2 * level_tie * merged.back()) merged.push_back(v);
        }
        values_ = merged;
    }
    const std::vector<double>& values() const { return values_; }

    Counts at(double gamma) const {
        gamma *= 1 - level_tie;
        Counts band = low_;
        for (std::size_t j = 0; j < band.lower.size(); ++j) {
            for (std::size_t i = lower_start_[j]; i < lower_start_[j + 1] && lower_values_[i] < gamma; ++i) {
                ++band.lower[j];
            }
            for (std::size_t i = upper_start_[j]; i < upper_start_[j + 1] && upper_values_[i] < gamma; ++i) {
                --band.upper[j];
            }
        }
        return band;
    }

private:
    Counts low_;
    std::vector<std::size_t> lower_start_, upper_start_;
    std::vector<double> lower_values_, upper_values_, values_;
};

struct Level {
    double gamma;
    Counts band;
    double crossing;
};

// The largest gamma in (0, 1] whose band crosses with probability <= alpha, with the band and
// the crossing probability just above.
std::pair<Level, double> exact_level(const LevelSearch& search, double alpha) {
    // Bonferroni: the band at alpha / K crosses with probability <= alpha (each point's two
    // tails below gamma / 2 have probability <= gamma together).
    // (Not below the smallest normal double, where log gamma would be -infinity.)
    Level low{std::max(alpha / static_cast<double>(search.size()), std::numeric_limits<double>::min()), {}, 0};
    low.band = search.counts(low.gamma);
    low.crossing = search.crossing(low.band);
    // The bound holds in exact arithmetic; a crossing probability computed above it (far in the
    // tails, where it is below what the engine resolves) gets 64 halvings, then a refusal.
    for (int halving = 0; low.crossing > alpha && halving < 64 && low.gamma / 2 >= std::numeric_limits<double>::min();
         ++halving) {
        const double previous = low.gamma;
        low.gamma /= 2;
        low.band = search.counts(low.gamma, &low.band, previous);
        low.crossing = search.crossing(low.band);
    }
    if (low.crossing > alpha) {
        throw input_error(
            "no pointwise level found with coverage 1 - alpha: alpha is below the crossing "
            "probabilities the engine resolves here");
    }
    // The other end: from the level at which a crossing probability proportional to gamma
    // would reach alpha, doubling up to 1 until the band crosses more often than alpha. The
    // ratio alpha / crossing (at least 1) first: gamma * alpha underflows to 0 for a gamma and
    // an alpha below 1e-154, and 0 would double for ever.
    Level high{1.0, {}, 0};
    double next = std::min(1.0, low.crossing > 0 ? low.gamma * (alpha / low.crossing) : 1.0);
    if (!(next > low.gamma)) next = std::min(1.0, 2 * low.gamma);
    while (true) {
        Level level{next, search.counts(next, &low.band, low.gamma), 0};
        level.crossing = search.crossing(level.band);
        if (level.crossing > alpha) {
            high = std::move(level);
            break;
        }
        if (next >= 1) return {level, level.crossing};  // the widest level already covers
        low = std::move(level);
        next = std::min(1.0, 2 * next);
    }
    // Regula falsi with the Illinois modification (Dowell and Jarratt 1971) on
    // log(crossing) - log(alpha) against log(gamma), a bisection step where it stalls.
    const double log_alpha = std::log(alpha);
    const auto distance = [&](const Level& level) { return std::log(level.crossing) - log_alpha; };
    double x_low = std::log(low.gamma), x_high = std::log(high.gamma);
    double f_low = distance(low), f_high = distance(high);
    int side = 0;
    for (int step = 0; step < 200 && count_difference(low.band, high.band) > bisection_values; ++step) {
        const double mid = x_low + (x_high - x_low) / 2;
        if (!(x_low < mid && mid < x_high)) break;
        double x = mid;
        if (std::isfinite(f_low) && std::isfinite(f_high) && f_low != f_high && step % 4 != 3) {
            x = x_high - f_high * (x_high - x_low) / (f_high - f_low);
            if (!(x_low < x && x < x_high)) x = mid;
        }
        Level level{std::exp(x), {}, 0};
        if (!(low.gamma < level.gamma && level.gamma < high.gamma)) break;
        level.band = search.counts(level.gamma, &low.band, low.gamma);
        level.crossing = search.crossing(level.band);
        const double f = distance(level);
        if (level.crossing <= alpha) {
            low = std::move(level);
            x_low = x;
            f_low = f;
            if (side == -1) f_high /= 2;
            side = -1;
        } else {
            high = std::move(level);
            x_high = x;
            f_high = f;
            if (side == 1) f_low /= 2;
            side = 1;
        }
    }
    // The coverage is constant between the values it steps at and takes the lower one at
    // each: bisection over them for the last whose band still crosses with probability <= alpha.
    const StepValues steps(search, low.band, high.band);
    const std::vector<double>& values = steps.values();
    std::size_t good = 0, bad = values.size();  // values[good] holds (the first: low's band)
    Level best{values.empty() ? low.gamma : values.front(), low.band, low.crossing};
    double above = high.crossing;
    while (bad - good > 1) {
        const std::size_t mid = good + (bad - good) / 2;
        Level level{values[mid], steps.at(values[mid]), 0};
        level.crossing = search.crossing(level.band);
        if (level.crossing <= alpha) {
            good = mid;
            best = std::move(level);
        } else {
            bad = mid;
            above = level.crossing;
        }
    }
    return {best, above};
}

void check_band_arguments(int n, double alpha) {
    if (!(n >= 1 && n <= max_ks_n)) {
        throw input_error("the sample size n must lie in 1 .. " + std::to_string(max_ks_n) + ", not " +
                          std::to_string(n));
    }
    if (!(alpha > 0 && alpha < 1)) throw input_error("alpha must lie in (0, 1)");
    if (alpha < min_ell_band_alpha) {
        throw input_error(
            "alpha must be at least 2.2250738585072014e-308 (the smallest normal double) for the ell band");
    }
}
}  // namespace

std::vector<double> equally_spaced_points(int K) {
    if (K < 1 || K > max_ks_n) throw input_error("the number of points K must lie in 1 .. " + std::to_string(max_ks_n));
    std::vector<double> points(static_cast<std::size_t>(K));
    for (int j = 1; j <= K; ++j) points[static_cast<std::size_t>(j - 1)] = j / (K + 1.0);
    return points;
}

EllBand ell_band(int n, double alpha, std::vector<double> points) {
    check_band_arguments(n, alpha);
    if (points.empty()) throw input_error("the band needs at least one point");
    for (double u : points) {
        if (!(u >= 0 && u <= 1)) throw input_error("the points must be values of F in [0, 1]");
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<double> inside;
    for (double u : points) {
        if (u > 0 && u < 1) inside.push_back(u);
    }
    EllBand band;
    band.n = n;
    band.alpha = alpha;
    Counts counts;
    if (!inside.empty()) {
        const LevelSearch search(n, inside);
        const auto [level, above] = exact_level(search, alpha);
        band.gamma = level.gamma;
        band.coverage = 1 - level.crossing;
        band.coverage_above = 1 - above;
        counts = level.band;
    }
    std::size_t i = 0;
    for (double u : points) {
        const bool interior = u > 0 && u < 1;
        const int low = interior ? counts.lower[i] : (u >= 1 ? n : 0);
        const int high = interior ? counts.upper[i] : (u >= 1 ? n : 0);
        if (interior) ++i;
        band.points.push_back(u);
        band.lower.push_back(low);
        band.upper.push_back(high);
        band.lower_ecdf.push_back(static_cast<double>(low) / n);
        band.upper_ecdf.push_back(static_cast<double>(high) / n);
        band.lower_difference.push_back(static_cast<double>(low) / n - u);
        band.upper_difference.push_back(static_cast<double>(high) / n - u);
    }
    return band;
}

EllBand ell_band(int n, double alpha, int K) { return ell_band(n, alpha, equally_spaced_points(K)); }

EllBand ell_band(int n, double alpha, const Distribution& F) {
    if (!F.is_discrete()) throw input_error("the band at F's atoms needs a discrete F");
    std::vector<double> points;
    for (const Distribution::Jump& jump : F.jumps()) points.push_back(jump.top);
    return ell_band(n, alpha, points);
}

namespace {
// The critical value c of the two-sided ell statistic of a continuous F at alpha (its law is
// free of F: the uniform's): regula falsi with the Illinois modification (Dowell and Jarratt
// 1971) on log P(T >= c) - log alpha, from the bracket [-log alpha, log(n / alpha)] (the first
// order statistic alone leaves its interval with probability alpha at the first, and the union
// of the n is at most alpha at the second), keeping the end where P(T >= c) <= alpha, until
// that tail is alpha to a relative 1e-12 or the bracket is a few doubles wide. Once the tail at
// the lower end is within 1e-12 of alpha (but above it), the next step aims at twice the
// distance the secant's slope gives, so that it lands just past the root.
double continuous_ell_critical_value(int n, double alpha) {
    const SupBandStatistic statistic(SupStatistic::equal_local_levels, Alternative::two_sided);
    const Distribution uniform = Distribution::parse("uniform:0,1");
    const double log_alpha = std::log(alpha);
    const auto distance = [&](double c) { return std::log(band_statistic_sf(statistic, n, c, uniform)) - log_alpha; };
    constexpr double close = 1e-12;
    double a = -log_alpha, b = std::log(static_cast<double>(n)) - log_alpha;
    double fa = distance(a);
    if (fa <= 0 || a == b) return a;
    double fb = distance(b);
    double weight_a = fa, weight_b = fb;  // the Illinois secant's values (halved where one end stays)
    int side = 0;
    for (int step = 0; step < 100 && fb < -close && b - a > 4 * std::numeric_limits<double>::epsilon() * b; ++step) {
        double x = a + (b - a) / 2;
        const double secant =
            fa < close ? a - 2 * fa * (b - a) / (fb - fa) : b - weight_b * (b - a) / (weight_b - weight_a);
        if (std::isfinite(secant) && a < secant && secant < b) x = secant;
        const double fx = distance(x);
        if (fx <= 0) {
            b = x;
            fb = weight_b = fx;
            if (side == -1) weight_a /= 2;
            side = -1;
        } else {
            a = x;
            fa = weight_a = fx;
            if (side == 1) weight_b /= 2;
            side = 1;
        }
    }
    return b;
}
}  // namespace

EllQqBand ell_qq_band(int n, double alpha, const Distribution& F) {
    check_band_arguments(n, alpha);
    if (!F.is_continuous()) throw input_error("the Q-Q band needs a continuous F");
    EllQqBand band;
    band.n = n;
    band.alpha = alpha;
    band.critical = continuous_ell_critical_value(n, alpha);
    band.gamma = std::exp(-band.critical);
    const SupBandStatistic statistic(SupStatistic::equal_local_levels, Alternative::two_sided);
    const Distribution uniform = Distribution::parse("uniform:0,1");
    band.coverage = band_statistic_cdf(statistic, n, band.critical, uniform);
    // U_(i) <= upper[i] reaches c from above the uniform's diagonal, U_(i) >= lower[i - 1]
    // from below it: the interval of U_(i) lies between them (NaN: no bound on that side).
    const detail::SupBandEnds ends = detail::sup_band_ends(statistic, n, band.critical, uniform);
    const auto N = static_cast<std::size_t>(n);
    for (auto* list : {&band.lower_probability, &band.upper_probability, &band.lower, &band.upper, &band.theoretical}) {
        list->resize(N);
    }
    const auto at = [](const std::vector<double>& list, std::size_t k) { return list.empty() ? 0.0 : list[k]; };
    const std::size_t blocks = (N + point_block - 1) / point_block;
    const int threads = N >= parallel_points ? detail::threads_for_one_call() : 1;
    detail::parallel_for(blocks, threads, [&](std::size_t block) {
        const detail::CancelPoll poll;
        for (std::size_t i = block * point_block; i < std::min(N, (block + 1) * point_block); ++i) {
            poll();
            double low = ends.upper[i + 1], low_rest = at(ends.upper_low, i + 1);
            if (std::isnan(low)) low = low_rest = 0;
            double high = ends.lower[i], high_rest = at(ends.lower_low, i);
            if (std::isnan(high)) high = 1, high_rest = 0;
            band.lower_probability[i] = low + low_rest;
            band.upper_probability[i] = high + high_rest;
            band.lower[i] = detail::smallest_x_at_least(F, low, low_rest);
            band.upper[i] = detail::smallest_x_at_least(F, high, high_rest);
            band.theoretical[i] = detail::smallest_x_at_least(F, (static_cast<double>(i) + 0.5) / n, 0);
        }
    });
    return band;
}

}  // namespace bandcore
