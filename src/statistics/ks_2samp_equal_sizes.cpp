// The two-sample KS law of two samples of equal size without ties in closed form.

#include "statistics/ks_2samp_equal_sizes.hpp"

#include <cmath>
#include <limits>

#include "numerics/poisson_saddle_point.hpp"
#include "statistics/deviance_series.hpp"

namespace bandcore::detail {

namespace {
// The tail above which the closed form leaves the law to the lattice engine: the complement
// 1 - tail then keeps 1e-15 of itself.
constexpr double largest_tail = 0.9;
// The two-sided alternating sum is used while its terms' sizes add to at most this many times
// its value: each term carries a few ulps of its exponent, so the sum keeps 1e-14 of itself.
constexpr double largest_cancellation = 4;
}  // namespace

double equal_sizes_upper_tail(std::int64_t n, std::int64_t k) {
    if (k <= 0) return 1;
    if (k > n) return 0;
    namespace saddle = poisson_saddle_point;
    const double N = static_cast<double>(n);
    const auto stirling = [](std::int64_t x) { return saddle::stirling_error<double>(static_cast<int>(x)); };
    if (k == n) {
        // 1 / C(2n, n) = 4^-n sqrt(pi n) exp(2 stirlerr(n) - stirlerr(2n)) (Stirling's series).
        const double mantissa = std::sqrt(M_PI * N) * std::exp(2 * stirling(n) - stirling(2 * n));
        return n > 4096 ? 0.0 : std::ldexp(mantissa, static_cast<int>(-2 * n));
    }
    // ln C(2n, n - k) - ln C(2n, n) in Loader's form: the linear terms of Stirling's formula
    // cancel, and what is left are small non-negative terms without cancellation.
    const double low = N - static_cast<double>(k), high = N + static_cast<double>(k);
    const double K = static_cast<double>(k);
    const double exponent = 2 * stirling(n) - stirling(n - k) - stirling(n + k) -
                            deviance_series(low, -K, -K / (low + N)) - deviance_series(high, K, K / (high + N));
    return std::exp(exponent) * std::sqrt(N / low * (N / high));
}

std::optional<KsProbabilities> equal_sizes_probabilities(std::int64_t n, std::int64_t k, Alternative alternative) {
    if (k <= 0) return KsProbabilities{1, 0, false};
    if (k > n) return KsProbabilities{0, 1, false};
    double tail = 0;
    if (alternative != Alternative::two_sided) {
        tail = equal_sizes_upper_tail(n, k);
    } else {
        double sum = 0, sizes = 0;
        double sign = 1;
        for (std::int64_t j = 1; j * k <= n; ++j) {
            const double term = 2 * equal_sizes_upper_tail(n, j * k);
            if (term == 0) break;
            sum += sign * term;
            sizes += term;
            sign = -sign;
        }
        if (!(sizes <= largest_cancellation * sum)) return std::nullopt;
        tail = sum;
    }
    if (!(tail <= largest_tail) || !(tail >= std::numeric_limits<double>::min())) return std::nullopt;
    return KsProbabilities{tail, 1 - tail, false};
}

}  // namespace bandcore::detail
