// Maximum-likelihood fits by the root of a profile score equation (see likelihood_fits.hpp).

#include "distributions/likelihood_fits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include <bandcore/errors.hpp>

namespace bandcore::detail {
namespace {
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

double mean_of(const std::vector<double>& x) {
    double total = 0;
    for (double v : x) total += v;
    return total / static_cast<double>(x.size());
}

void require_positive(const std::vector<double>& x, const std::string& family) {
    if (*std::min_element(x.begin(), x.end()) <= 0) invalid(family + ": the values must be > 0");
}

// The root of a score that is positive below it and negative above it on (0, infinity), from a
// guess: the bracket widens by factors of 2 until the sign changes (at most `reach` steps each
// way, past which the root is outside the doubles), then TOMS 748 narrows it.
template <typename Score>
double root_of_decreasing(Score score, double guess, const std::string& family, double highest = HUGE_VAL) {
    constexpr int reach = 2100;
    const auto no_maximum = [&] { invalid(family + ": the likelihood has no maximum for this sample"); };
    double lo = std::min(guess, highest), hi = lo;
    double score_lo = score(lo), score_hi = score_lo;
    for (int i = 0; score_lo <= 0; ++i) {  // the root lies below lo
        if (i == reach || !(lo > 0)) no_maximum();
        hi = lo;
        score_hi = score_lo;
        lo /= 2;
        score_lo = score(lo);
    }
    for (int i = 0; score_hi > 0; ++i) {  // the root lies above hi
        if (hi >= highest) return highest;
        if (i == reach) no_maximum();
        lo = hi;
        score_lo = score_hi;
        hi = std::min(2 * hi, highest);
        score_hi = score(hi);
    }
    if (score_hi == 0) return hi;
    std::uintmax_t iterations = 500;
    const auto bracket = boost::math::tools::toms748_solve(score, lo, hi, score_lo, score_hi,
                                                           boost::math::tools::eps_tolerance<double>(47), iterations);
    return bracket.first + (bracket.second - bracket.first) / 2;
}

// log k - psi(k), by its asymptotic series where the difference would cancel (Abramowitz and
// Stegun 6.3.18; the first omitted term, 1/(240 k^8), is below 1e-26 from k = 1000 on).
double log_minus_digamma(double k) {
    if (k < 1000) return std::log(k) - boost::math::digamma(k);
    const double k2 = k * k;
    return 1 / (2 * k) + 1 / (12 * k2) - 1 / (120 * k2 * k2) + 1 / (252 * k2 * k2 * k2);
}
}  // namespace

std::vector<double> fit_negative_binomial(const std::vector<double>& x) {
    const std::string family = "negative-binomial";
    for (double v : x) {
        if (v < 0 || std::floor(v) != v) invalid(family + ": the values must be whole numbers >= 0");
    }
    const double n = static_cast<double>(x.size());
    const double mean = mean_of(x);
    if (!(mean > 0)) invalid(family + ": the mean is 0");
    double squares = 0;
    for (double v : x) squares += (v - mean) * (v - mean);
    const double variance = squares / n;
    if (!(variance > mean))
        return {max_negative_binomial_r, max_negative_binomial_r / (max_negative_binomial_r + mean)};
    // psi(v + r) - psi(r) = sum_{j < v} 1 / (r + j), where the difference of digammas would
    // cancel at large r: for the values up to small_value, as sum_j #{x_i > j} / (r + j).
    constexpr double small_value = 10000;
    std::vector<double> above;  // above[j] = #{small x_i > j}
    std::vector<double> large;  // the values above small_value
    for (double v : x) {
        if (v > small_value) {
            large.push_back(v);
        } else if (v > 0) {
            // A count of the value v at above[v - 1]; the sums from the top make it #{x_i > j}.
            if (above.size() < static_cast<std::size_t>(v)) above.resize(static_cast<std::size_t>(v), 0);
            above[static_cast<std::size_t>(v) - 1] += 1;
        }
    }
    for (std::size_t j = above.size(); j-- > 1;) above[j - 1] += above[j];
    const auto score = [&](double r) {
        double total = 0;
        for (std::size_t j = 0; j < above.size(); ++j) total += above[j] / (r + static_cast<double>(j));
        for (double v : large) total += boost::math::digamma(v + r) - boost::math::digamma(r);
        return total - n * std::log1p(mean / r);
    };
    const double r = root_of_decreasing(score, mean * mean / (variance - mean), family, max_negative_binomial_r);
    return {r, r / (r + mean)};
}

std::vector<double> fit_gamma(const std::vector<double>& x) {
    require_positive(x, "gamma");
    const double mean = mean_of(x);
    // log(mean) - mean(log x) as -mean(log1p((x - mean) / mean)): no cancellation of two logs.
    double s = 0;
    for (double v : x) s -= std::log1p((v - mean) / mean);
    s /= static_cast<double>(x.size());
    if (!(s > 0)) invalid("gamma: all values are equal");
    // Minka's (2002) approximation of the root as the starting point.
    const double guess = (3 - s + std::sqrt((s - 3) * (s - 3) + 24 * s)) / (12 * s);
    const double k = root_of_decreasing([s](double shape) { return log_minus_digamma(shape) - s; }, guess, "gamma");
    return {k, mean / k};
}

std::vector<double> fit_lognormal(const std::vector<double>& x) {
    require_positive(x, "lognormal");
    std::vector<double> logs(x.size());
    std::transform(x.begin(), x.end(), logs.begin(), [](double v) { return std::log(v); });
    const double mu = mean_of(logs);
    double squares = 0;
    for (double l : logs) squares += (l - mu) * (l - mu);
    const double sigma = std::sqrt(squares / static_cast<double>(x.size()));
    if (!(sigma > 0)) invalid("lognormal: all values are equal, sigma would be 0");
    return {mu, sigma};
}

std::vector<double> fit_weibull(const std::vector<double>& x) {
    require_positive(x, "weibull");
    // In units of the largest value, so that y^k neither overflows nor underflows at its maximum.
    const double largest = *std::max_element(x.begin(), x.end());
    std::vector<double> logs(x.size());
    std::transform(x.begin(), x.end(), logs.begin(), [largest](double v) { return std::log(v / largest); });
    const double mean_log = mean_of(logs);
    double squares = 0;
    for (double l : logs) squares += (l - mean_log) * (l - mean_log);
    const double deviation = std::sqrt(squares / static_cast<double>(x.size()));
    if (!(deviation > 0)) invalid("weibull: all values are equal");
    const auto power_mean = [&](double k) {
        double total = 0;
        for (double l : logs) total += std::exp(k * l);
        return total / static_cast<double>(logs.size());
    };
    // The score in k (with lambda profiled out) rises from -infinity to -mean(log y) > 0; the
    // function handed to the root finder is its negative, which decreases.
    const auto negative_score = [&](double k) {
        double weights = 0, weighted = 0;
        for (double l : logs) {
            const double w = std::exp(k * l);
            weights += w;
            weighted += w * l;
        }
        return -(weighted / weights - 1 / k - mean_log);
    };
    // log X has deviation pi / (k sqrt 6) for a Weibull X: the moment guess of k.
    const double guess = 1.2825498301618641 / deviation;
    const double k = root_of_decreasing(negative_score, guess, "weibull");
    return {k, largest * std::pow(power_mean(k), 1 / k)};
}

std::vector<double> simplex_maximum(const std::function<double(const std::vector<double>&)>& f,
                                    std::vector<double> start, const std::vector<double>& steps) {
    const std::size_t d = start.size();
    constexpr double tolerance = 1e-14;
    double best_value = f(start);
    for (int restart = 0; restart < 20; ++restart) {
        // The search minimises g = -f.
        std::vector<std::vector<double>> points(d + 1, start);
        for (std::size_t i = 0; i < d; ++i) points[i + 1][i] += steps[i];
        std::vector<double> g(d + 1);
        for (std::size_t i = 0; i <= d; ++i) g[i] = -f(points[i]);
        std::vector<std::size_t> order(d + 1);
        for (int iteration = 0; iteration < 5000; ++iteration) {
            for (std::size_t i = 0; i <= d; ++i) order[i] = i;
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return g[a] < g[b]; });
            const std::size_t best = order[0], worst = order[d], second = order[d - 1];
            if (g[worst] - g[best] <= tolerance * std::fabs(g[best])) break;
            std::vector<double> centre(d, 0);
            for (std::size_t i = 0; i <= d; ++i) {
                if (i == worst) continue;
                for (std::size_t j = 0; j < d; ++j) centre[j] += points[i][j] / static_cast<double>(d);
            }
            const auto along = [&](double t) {
                std::vector<double> q(d);
                for (std::size_t j = 0; j < d; ++j) q[j] = centre[j] + t * (points[worst][j] - centre[j]);
                return q;
            };
            const auto replace_worst = [&](std::vector<double> q, double value) {
                points[worst] = std::move(q);
                g[worst] = value;
            };
            std::vector<double> reflected = along(-1);
            const double g_reflected = -f(reflected);
            if (g_reflected < g[best]) {
                std::vector<double> expanded = along(-2);
                const double g_expanded = -f(expanded);
                if (g_expanded < g_reflected) {
                    replace_worst(std::move(expanded), g_expanded);
                } else {
                    replace_worst(std::move(reflected), g_reflected);
                }
            } else if (g_reflected < g[second]) {
                replace_worst(std::move(reflected), g_reflected);
            } else {
                std::vector<double> contracted = along(0.5);
                const double g_contracted = -f(contracted);
                if (g_contracted < g[worst]) {
                    replace_worst(std::move(contracted), g_contracted);
                } else {  // shrink toward the best point
                    for (std::size_t i = 0; i <= d; ++i) {
                        if (i == best) continue;
                        for (std::size_t j = 0; j < d; ++j) points[i][j] = (points[i][j] + points[best][j]) / 2;
                        g[i] = -f(points[i]);
                    }
                }
            }
        }
        const std::size_t best = static_cast<std::size_t>(std::min_element(g.begin(), g.end()) - g.begin());
        const bool moved = -g[best] > best_value + tolerance * std::fabs(best_value);
        if (-g[best] >= best_value) {
            start = points[best];
            best_value = -g[best];
        }
        if (!moved && restart > 0) break;
    }
    return start;
}

}  // namespace bandcore::detail
