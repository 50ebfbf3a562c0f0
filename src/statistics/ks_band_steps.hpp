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
// The rule of each step on its own: the tests of step i and the value (with its low part) it
// gives, so that a band on a few places can be built without listing its 2n steps (the
// windowed engine at large n) with the very numbers the list holds.
class KsBandStepRule {
public:
    KsBandStepRule(int n, double q, double epsilon, const std::vector<double>& bottom, const std::vector<double>& top,
                   int k, const std::vector<double>& bottom_low = {}, const std::vector<double>& top_low = {})
        : N_(n),
          q_(q),
          epsilon_(epsilon),
          K_((q - epsilon) * N_),
          bottom_(bottom),
          top_(top),
          k_(k),
          bottom_low_(bottom_low),
          top_low_(top_low) {}

    // The lower test's place of step i, (i + K)/N, not decreasing in i.
    double lower_test(int i) const { return (i + K_) / N_; }
    // The upper test's place of step i, (i + 1)/N - q + epsilon, not decreasing in i.
    double upper_test(int i) const { return upper_place(i) + epsilon_; }

    std::pair<double, double> lower(int i) const {
        const double x = lower_test(i);
        double v = i == 0 ? q_ : i / N_ + q_;
        double low = i == 0 ? 0.0 : continuous_low(i, q_);
        if (x < 0 || std::isnan(x)) {
            v = 0;
            low = 0;
        } else if (const int j = lower_jump(x); j >= 0) {
            v = top_[j];
            low = top_low_.empty() ? 0.0 : top_low_[j];
        }
        if (v > 1 || (v == 1 && low > 0)) {
            v = 1;
            low = 0;
        }
        return {v, low};
    }

    std::pair<double, double> upper(int i) const {
        const double y = upper_place(i);
        const double z = y + epsilon_;
        double v = y;
        double low = continuous_low(i + 1.0, -q_);
        if (z <= 0 || std::isnan(z)) {
            v = 0;
            low = 0;
        } else if (const int j = upper_jump(z); j >= 0) {
            v = bottom_[j];
            low = bottom_low_.empty() ? 0.0 : bottom_low_[j];
        }
        if (v < 0 || (v == 0 && low < 0)) {
            v = 0;
            low = 0;
        }
        return {v, low};
    }

    // Jumps are disjoint and ascending: the only candidate is the last jump starting at or
    // below x (lower test), or the first ending at or above z (upper test).
    int lower_jump(double x) const {
        const int j =
            static_cast<int>(std::upper_bound(bottom_.begin(), bottom_.begin() + k_, x) - bottom_.begin()) - 1;
        return j >= 0 && x < top_[j] ? j : -1;
    }
    int upper_jump(double z) const {
        const int j = static_cast<int>(std::lower_bound(top_.begin(), top_.begin() + k_, z) - top_.begin());
        return j < k_ && bottom_[j] < z ? j : -1;
    }

private:
    double upper_place(int i) const { return (i + 1.0) / N_ - q_; }
    // i/N + sign q - fl(fl(i/N) + sign q), the double being that sum.
    double continuous_low(double i, double sign_q) const {
        const double a = i / N_;
        const double a_low = std::fma(-a, N_, i) / N_;  // i - a N is exact
        const double sum = a + sign_q;
        const double v = sum - a;
        return ((a - (sum - v)) + (sign_q - v)) + a_low;
    }

    double N_, q_, epsilon_, K_;
    const std::vector<double>& bottom_;
    const std::vector<double>& top_;
    int k_;
    const std::vector<double>& bottom_low_;
    const std::vector<double>& top_low_;
};

template <typename LowerSink, typename UpperSink>
void ks_band_steps(int n, double q, double epsilon, const std::vector<double>& bottom, const std::vector<double>& top,
                   int k, LowerSink&& lower, UpperSink&& upper, const std::vector<double>& bottom_low = {},
                   const std::vector<double>& top_low = {}) {
    const KsBandStepRule rule(n, q, epsilon, bottom, top, k, bottom_low, top_low);
    for (int i = 0; i == 0 || i < n; ++i) {
        const auto [v, low] = rule.lower(i);
        lower(v, low);
    }
    for (int i = 0; i == 0 || i < n; ++i) {
        const auto [v, low] = rule.upper(i);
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
