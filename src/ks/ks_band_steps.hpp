#ifndef BANDCORE_KS_KS_BAND_STEPS_HPP
#define BANDCORE_KS_KS_BAND_STEPS_HPP

#include <algorithm>
#include <cmath>
#include <vector>

namespace bandcore::detail {

// The steps of the Kolmogorov-Smirnov band of half-width q for n samples from an F with jumps
// j = 0 .. k-1 covering the probabilities [bottom[j], top[j]] (bottom = F(s_j-), top = F(s_j),
// both ascending, the jumps disjoint). Each step starts from the continuous band, i/N + q
// (lower) and (i+1)/N - q (upper); a lower step inside a jump [bottom, top) is raised to the
// top, an upper step inside (bottom, top] is lowered to the bottom. The lower test is made
// epsilon below the step and the upper test epsilon above it, so that a step exactly on a jump
// end keeps its continuous value, and a sample whose distance from F equals q counts as
// reaching q. Values are clamped to [0, 1] and handed to the sinks in order, n of each.
// For a discontinuous F the band is that of W. J. Conover (1972), "A Kolmogorov goodness-of-fit
// test for discontinuous distributions", JASA 67, 591-596; the tables it serves are those of
// D. Dimitrova, V. Kaishev and S. Tan (2020), "Computing the Kolmogorov-Smirnov distribution
// when the underlying CDF is purely discrete, mixed or continuous", J. Statistical Software 95.
template <typename LowerSink, typename UpperSink>
void ks_band_steps(int n, double q, double epsilon, const std::vector<double>& bottom, const std::vector<double>& top,
                   int k, LowerSink&& lower, UpperSink&& upper) {
    const double N = n;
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
        if (x < 0 || std::isnan(x)) {
            v = 0;
        } else if (const int j = lower_jump(x); j >= 0) {
            v = top[j];
        }
        lower(std::min(v, 1.0));
    }
    for (int i = 0; i == 0 || i < n; ++i) {
        const double y = (i + 1.0) / N - q;
        const double z = y + epsilon;
        double v = y;
        if (z <= 0 || std::isnan(z)) {
            v = 0;
        } else if (const int j = upper_jump(z); j >= 0) {
            v = bottom[j];
        }
        upper(std::max(v, 0.0));
    }
}

}  // namespace bandcore::detail

#endif
