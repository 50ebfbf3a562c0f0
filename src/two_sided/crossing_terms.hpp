#ifndef BANDCORE_TWO_SIDED_CROSSING_TERMS_HPP
#define BANDCORE_TWO_SIDED_CROSSING_TERMS_HPP

#include <algorithm>

#include "numerics/banded_convolution.hpp"
#include "numerics/poisson_saddle_point.hpp"

// The terms of the crossing probability, shared by the step-by-step and the block engines:
// the chance that a path at a given count ends at the target count, and the mass that a banded
// step carries above the window (the paths that overshoot the upper boundary).

namespace bandcore::detail::two_sided_crossing {

// A continuation weight is taken afresh from the saddle-point form every this many counts:
// the recurrence in between rounds once per count, so its error stays below that many ulps.
constexpr int weight_refresh_interval = 32;
// Weights w(c) = P(Poisson(mu) = target - c) for consecutive counts c, the chance that a path
// at count c at time t ends at the target count at 1 (mu = intensity (1 - t)). Consecutive
// weights follow from p(m - 1) = p(m) m / mu, with one taken afresh every
// weight_refresh_interval counts.
class ContinuationWeights {
public:
    ContinuationWeights(int target, double mu) : target_(target), mu_(mu) {}

    // Weight of count c; calls must come with c increasing by one from the first call.
    double next(int c) {
        const int m = target_ - c;
        if (target_ < 0) return 1;  // plain crossing probability: every path counts
        if (m < 0) return 0;
        if (mu_ == 0) return m == 0 ? 1 : 0;
        if (since_exact_ == 0 || since_exact_ >= weight_refresh_interval) {
            value_ = poisson_saddle_point::pmf<long double>(m, mu_);
            since_exact_ = 1;
        } else {
            value_ *= static_cast<long double>(m + 1) / mu_;
            ++since_exact_;
        }
        return static_cast<double>(value_);
    }

private:
    int target_;
    long double mu_;
    long double value_ = 0;
    int since_exact_ = 0;
};

// The mass that a banded step carries above the window (x is the window lo .. hi, len
// counts), each landing count c with its continuation weight: the paths that cross the upper
// boundary within the interval, and their chance of ending at the target count.
inline double weighted_overshoot(int len, const KernelBand& band, const double* x, int lo,
                                 ContinuationWeights weights) {
    double total = 0;
    const int reach = len - 1 + band.last;
    for (int i = len; i <= reach; ++i) {
        const double w = weights.next(lo + i);
        if (w == 0) break;  // past the target count every weight is 0
        double y = 0;
        const int j_begin = std::max(band.first, i - len + 1);
        const int j_end = std::min(band.last, i);
        // Small terms (far from the mode at `first` for a short gap) first, as in the banded sums.
        for (int j = j_end; j >= j_begin; --j) y += band.high[j - band.first] * x[i - j];
        total += y * w;
    }
    return total;
}

// The same mass without weights: sum_r x[r] P(X > len - 1 - r), the upper tails summed from
// the far end of the band so that every term keeps its relative precision.
inline double plain_overshoot(int len, const KernelBand& band, const double* x) {
    double total = 0;
    double tail = 0;  // P(first .. last) above k, built downward from last
    for (int k = band.last - 1; k >= 0; --k) {
        if (k + 1 >= band.first) tail += band.high[k + 1 - band.first];
        if (k <= len - 1) total += x[len - 1 - k] * tail;
    }
    return total;
}
}  // namespace bandcore::detail::two_sided_crossing

#endif
