#ifndef BANDCORE_TWO_SIDED_CROSSING_ESTIMATE_HPP
#define BANDCORE_TWO_SIDED_CROSSING_ESTIMATE_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bandcore::detail {

// A cheap estimate from below of the ECDF's crossing probability, for choosing the first
// run's tail bound when the crossing probability is wanted to its own precision: a small one
// (p near 1) would otherwise be certified only by a second, longer run. At a time t the count
// n F_n(t) is Binomial(n, t), and a path outside the window at t has crossed, so the chance of
// being below the lower edge or above the upper one at one t is at most the crossing
// probability. It is taken at up to `samples` lower and upper steps (both lists sorted), each
// tail by its first
// term over one minus the ratio of the next (the terms fall faster from there on: about the
// tail itself, a little above it). An estimate only: the run's certification still checks the
// value it gives.
inline double pointwise_crossing_estimate(int n, const std::vector<double>& g_steps, const std::vector<double>& h_n,
                                          int samples = 128) {
    const double size = n;
    const double log_n_factorial = std::lgamma(size + 1);
    // P(Binomial(n, t) = k).
    const auto pmf = [&](double k, double t) {
        return std::exp(log_n_factorial - std::lgamma(k + 1) - std::lgamma(size - k + 1) + k * std::log(t) +
                        (size - k) * std::log1p(-t));
    };
    // P(count <= k) at t, for the lower edge, by its term k and the ratio of term k - 1 to it.
    const auto lower_tail = [&](double k, double t) {
        if (k >= size * t) return 0.5;  // at or above the mean: a large probability
        return pmf(k, t) / (1 - k * (1 - t) / ((size - k + 1) * t));
    };
    // P(count >= k) at t, for the upper edge, by term k and the ratio of term k + 1 to it.
    const auto upper_tail = [&](double k, double t) {
        if (k <= size * t) return 0.5;
        return pmf(k, t) / (1 - (size - k) * t / ((k + 1) * (1 - t)));
    };
    // The lower edge at t: the count must be at least the number of lower steps up to t
    // (std::upper_bound); the upper edge: at most the number of upper steps before t.
    const auto outside_at = [&](double t) {
        if (!(t > 0 && t < 1)) return 0.0;
        const auto below = std::upper_bound(g_steps.begin(), g_steps.end(), t) - g_steps.begin();
        const auto allowed = std::lower_bound(h_n.begin(), h_n.end(), t) - h_n.begin();
        double outside = 0;  // the two events are disjoint
        if (below > 0) outside += lower_tail(static_cast<double>(below - 1), t);
        if (static_cast<double>(allowed) < size) outside += upper_tail(static_cast<double>(allowed) + 1, t);
        return outside;
    };
    double estimate = 0;
    const std::size_t g_stride = std::max<std::size_t>(1, g_steps.size() / static_cast<std::size_t>(samples));
    for (std::size_t i = 0; i < g_steps.size(); i += g_stride) estimate = std::max(estimate, outside_at(g_steps[i]));
    const std::size_t h_stride = std::max<std::size_t>(1, h_n.size() / static_cast<std::size_t>(samples));
    for (std::size_t i = 0; i < h_n.size(); i += h_stride) estimate = std::max(estimate, outside_at(h_n[i]));
    return std::min(estimate, 0.5);
}

}  // namespace bandcore::detail

#endif
