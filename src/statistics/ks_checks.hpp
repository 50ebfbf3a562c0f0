#ifndef BANDCORE_KS_KS_CHECKS_HPP
#define BANDCORE_KS_KS_CHECKS_HPP

#include <cmath>
#include <optional>
#include <string>

#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>

namespace bandcore::detail {

// The KS layer's rule on a sample size: 0 .. max_ks_n.
inline void check_ks_sample_size(int n) {
    if (n < 0 || n > max_ks_n) {
        throw input_error("sample size " + std::to_string(n) + " is outside 0 .. " + std::to_string(max_ks_n));
    }
}

// ... and on a statistic's value: a number (any, the band clamps it).
inline void check_ks_n_and_d(int n, double d) {
    check_ks_sample_size(n);
    if (std::isnan(d)) throw input_error("the statistic value d is not a number");
}

// Every statistic of no sample is 0: P(T_0 >= t) = 1 for t <= 0 and 0 above, for the KS law
// and every band statistic's law alike.
inline KsProbabilities no_sample_probabilities(double t) {
    return t <= 0 ? KsProbabilities{1, 0, false} : KsProbabilities{0, 1, false};
}

// The KS statistics (D_n, D_n+, D_n-) lie in [0, 1], and D_0 = 0: where d is outside (0, 1], or
// n = 0, P(D_n >= d) and P(D_n < d) are known without a band (R's and scipy's rule for a value
// off the support: pks(-0.1, n) = 0 as pks(1.5, n) = 1). Checks n and d first.
inline std::optional<KsProbabilities> ks_probabilities_outside_range(int n, double d) {
    check_ks_n_and_d(n, d);
    if (n == 0) return no_sample_probabilities(d);
    if (d <= 0) return KsProbabilities{1, 0, false};
    if (d > 1) return KsProbabilities{0, 1, false};
    return std::nullopt;
}

// A critical value of any statistic's law asks for n >= 1 samples and a level in (0, 1).
inline void check_critical_value_request(int n, double alpha) {
    check_ks_sample_size(n);
    if (n < 1) throw input_error("the critical value needs a sample size n >= 1");
    if (!(alpha > 0 && alpha < 1)) throw input_error("the level alpha must lie in (0, 1)");
}

}  // namespace bandcore::detail

#endif
