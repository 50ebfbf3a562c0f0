#ifndef BANDCORE_KS_KS_CHECKS_HPP
#define BANDCORE_KS_KS_CHECKS_HPP

#include <cmath>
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

}  // namespace bandcore::detail

#endif
