#ifndef BANDCORE_KS_SMIRNOV_TAIL_HPP
#define BANDCORE_KS_SMIRNOV_TAIL_HPP

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace bandcore::detail {

// log P(D_n+ >= d) for a continuous F by the Smirnov-Birnbaum-Tingey sum (Birnbaum and
// Tingey 1951), a sum of positive terms taken in log space, so that it keeps its digits far
// beyond the underflow of the tail itself.
inline double log_smirnov_upper_tail(int n, double d) {
    if (!(d > 0)) return 0;
    if (d >= 1) return -std::numeric_limits<double>::infinity();
    const double N = n;
    const long top = static_cast<long>(std::floor(N * (1 - d)));
    std::vector<double> terms;
    terms.reserve(static_cast<std::size_t>(top + 1));
    const double log_n_factorial = std::lgamma(N + 1);
    for (long j = 0; j <= top; ++j) {
        const double J = static_cast<double>(j);
        const double rest = (N * (1 - d) - J) / N;  // 1 - d - j/n, without its cancellation
        if (!(rest > 0)) continue;
        terms.push_back(log_n_factorial - std::lgamma(J + 1) - std::lgamma(N - J + 1) + (N - J) * std::log(rest) +
                        (J - 1) * std::log(d + J / N));
    }
    if (terms.empty()) return -std::numeric_limits<double>::infinity();
    const double largest = *std::max_element(terms.begin(), terms.end());
    double sum = 0;
    for (double t : terms) sum += std::exp(t - largest);
    return std::log(d) + largest + std::log(sum);
}

}  // namespace bandcore::detail

#endif
