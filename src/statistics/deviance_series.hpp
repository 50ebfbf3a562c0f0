#ifndef BANDCORE_KS_DEVIANCE_SERIES_HPP
#define BANDCORE_KS_DEVIANCE_SERIES_HPP

#include <cmath>

namespace bandcore::detail {

// bd0(x, np) = x ln(x / np) + np - x (C. Loader 2000, "Fast and accurate computation of
// binomial probabilities") for |v| < 1, v = (x - np) / (x + np), by the series
// bd0 = (x - np) v + 2x sum_k v^(2k+1) / (2k+1), with the difference x - np given exactly
// rather than taken from a rounded np. Unlike the direct form, which loses ulps of x - np, it
// carries a few ulps of bd0 itself; its terms fall by v^2 each (a few hundred at most).
// 1 / (2k + 1) for the first terms (a division per term would be most of their cost).
struct OddReciprocals {
    double value[32] = {};
    constexpr OddReciprocals() {
        for (int k = 0; k < 32; ++k) value[k] = 1.0 / (2 * k + 1);
    }
};
inline constexpr OddReciprocals odd_reciprocals{};

inline double deviance_series(double x, double difference, double v) {
    const double v2 = v * v;
    double sum = difference * v;
    double ej = 2 * x * v;
    for (int k = 1; k < 2000; ++k) {
        ej *= v2;
        const double next = sum + ej * (k < 32 ? odd_reciprocals.value[k] : 1.0 / (2 * k + 1));
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

}  // namespace bandcore::detail

#endif
