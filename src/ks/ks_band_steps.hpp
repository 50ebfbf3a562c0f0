#ifndef BANDCORE_KS_KS_BAND_STEPS_HPP
#define BANDCORE_KS_KS_BAND_STEPS_HPP

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace bandcore::detail {

// The steps of the Kolmogorov-Smirnov band of half-width q for n samples from an F with jumps
// j = 0 .. k-1 covering the probabilities [bottom[j], top[j]] (bottom = F(s_j-), top = F(s_j),
// both ascending, the jumps disjoint). Each step starts from the continuous band, i/N + q
// (lower) and (i+1)/N - q (upper); a lower step inside a jump [bottom, top) is raised to the
// top, an upper step inside (bottom, top] is lowered to the bottom. The lower test is made
// epsilon below the step and the upper test epsilon above it, so that a step exactly on a jump
// end keeps its continuous value, and a sample whose distance from F equals q counts as
// reaching q. Values are clamped to [0, 1] and handed to the sinks in order, n of each, each
// with its low part: the rest of the exact step beside the double, i/N + q - fl(fl(i/N) + q)
// for a continuous step (the remainder of i/N by an FMA, the sum's rounding by Knuth's two-sum),
// top_low[j] or bottom_low[j] for a jump's end (empty lists: 0), 0 for a clamped step.
// For a discontinuous F the band is that of W. J. Conover (1972), "A Kolmogorov goodness-of-fit
// test for discontinuous distributions", JASA 67, 591-596; the tables it serves are those of
// D. Dimitrova, V. Kaishev and S. Tan (2020), "Computing the Kolmogorov-Smirnov distribution
// when the underlying CDF is purely discrete, mixed or continuous", J. Statistical Software 95.
template <typename LowerSink, typename UpperSink>
void ks_band_steps(int n, double q, double epsilon, const std::vector<double>& bottom, const std::vector<double>& top,
                   int k, LowerSink&& lower, UpperSink&& upper, const std::vector<double>& bottom_low = {},
                   const std::vector<double>& top_low = {}) {
    const double N = n;
    // i/N + sign q - fl(fl(i/N) + sign q), the double being that sum.
    const auto continuous_low = [N](double i, double sign_q) {
        const double a = i / N;
        const double a_low = std::fma(-a, N, i) / N;  // i - a N is exact
        const double sum = a + sign_q;
        const double v = sum - a;
        return ((a - (sum - v)) + (sign_q - v)) + a_low;
    };
    const double K = (q - epsilon) * N;
    // Jumps are disjoint and ascending: the only candidate is the last jump starting at or
    // below x (lower test), or the first ending at or above z (upper test).
    const auto lower_jump = [&](double x) {
        const int j = static_cast<int>(std::upper_bound(bottom.begin(), bottom.begin() + k, x) - bottom.begin()) - 1;
        return j >= 0 && x < top[j] ? j : -1;
    };
    const auto upper_jump = [&](double z) {
        const int j = static_cast<int>(std::lower_bound(top.begin(), top.begin() + k, z) - top.begin());
        return j < k && bottom[j] < z ? j : -1;
    };
    for (int i = 0; i == 0 || i < n; ++i) {
        const double x = (i + K) / N;
        double v = i == 0 ? q : i / N + q;
        double low = i == 0 ? 0.0 : continuous_low(i, q);
        if (x < 0 || std::isnan(x)) {
            v = 0;
            low = 0;
        } else if (const int j = lower_jump(x); j >= 0) {
            v = top[j];
            low = top_low.empty() ? 0.0 : top_low[j];
        }
        if (v > 1 || (v == 1 && low > 0)) {
            v = 1;
            low = 0;
        }
        lower(v, low);
    }
    for (int i = 0; i == 0 || i < n; ++i) {
        const double y = (i + 1.0) / N - q;
        const double z = y + epsilon;
        double v = y;
        double low = continuous_low(i + 1.0, -q);
        if (z <= 0 || std::isnan(z)) {
            v = 0;
            low = 0;
        } else if (const int j = upper_jump(z); j >= 0) {
            v = bottom[j];
            low = bottom_low.empty() ? 0.0 : bottom_low[j];
        }
        if (v < 0 || (v == 0 && low < 0)) {
            v = 0;
            low = 0;
        }
        upper(v, low);
    }
}

// The low part of a probability `value` (F(x) or F(x-)) near 1 from the upper tail 1 - value
// that F's model gives with full relative precision: 1 - tail - value, with the difference
// 1 - tail taken exactly (Knuth's two-sum). Up to 1/2 F itself is the precise one: 0 there, and
// where the two disagree by more than the rounding of a double near 1 (a model whose tail is
// not that of its F), F stands.
inline double low_from_upper_tail(double value, double tail) {
    if (!(value > 0.5) || !(tail >= 0 && tail <= 0.5)) return 0;
    const double sum = 1 - tail;
    const double v = sum - 1;
    const double rest = (1 - (sum - v)) + (-tail - v);  // sum + rest = 1 - tail exactly
    const double low = (sum - value) + rest;            // sum - value is exact (both in [1/2, 1])
    return std::fabs(low) <= 4e-16 ? low : 0;
}

// Exact steps (double plus low part) that would decrease where the doubles do not (a jump's
// end beside a continuous step on the same double, their low parts taken two ways): the step
// takes the one before it, double and low part, so that the engine sees a non-decreasing list.
// Compared as normalised pairs (the double the sum rounded to nearest, Knuth's two-sum), as
// the engine's interface compares them.
inline void keep_exact_steps_ascending(std::vector<double>& steps, std::vector<double>& lows) {
    const auto normalised = [&](std::size_t i) {
        const double sum = steps[i] + lows[i];
        const double v = sum - steps[i];
        return std::pair<double, double>(sum, (steps[i] - (sum - v)) + (lows[i] - v));
    };
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (normalised(i) < normalised(i - 1)) {
            steps[i] = steps[i - 1];
            lows[i] = lows[i - 1];
        }
    }
}

}  // namespace bandcore::detail

#endif
