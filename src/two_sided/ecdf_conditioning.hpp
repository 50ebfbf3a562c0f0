#ifndef BANDCORE_ECDF_CONDITIONING_HPP
#define BANDCORE_ECDF_CONDITIONING_HPP

#include <algorithm>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "io/number_lists.hpp"

namespace bandcore::detail {

// Shared by the two-sided engines: the checks that turn an ECDF question into a Poisson one.

// The i-th smallest g step must not lie before the i-th smallest h step: otherwise the count
// would have to exceed i and stay at most i at once. Says so, after printing the programs'
// one-line notice when print_notice is set.
inline bool boundaries_cross(const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                             bool print_notice = true) {
    if (g_steps.size() > h_steps.size()) {
        if (print_notice) std::cout << "The lower and upper boundaries cross: g(1) > h(1).\n";
        return true;
    }
    for (std::size_t i = 0; i < g_steps.size(); ++i) {
        if (!(g_steps[i] >= h_steps[i])) {
            if (print_notice) std::cout << "The lower and upper boundaries cross! i=" << i << ".\n";
            return true;
        }
    }
    return false;
}

// The upper list for n samples: the first n steps of h_steps, or n zeros (no upper boundary)
// when h_steps is empty. Throws when a list cannot fit n samples; returns false (after the
// crossing notice) when the boundaries cross.
inline bool ecdf_upper_steps_for(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                 std::vector<double>& h_n) {
    if (static_cast<int>(g_steps.size()) > n) {
        std::ostringstream message;
        message << "Empirical CDF must cross lower boundary g(t) since g(1)==" << g_steps.size()
                << " > n and the number of samples is n.\n";
        throw std::runtime_error(message.str());
    }
    h_n.assign(n, 0.0);
    if (h_steps.empty()) return true;
    if (boundaries_cross(g_steps, h_steps)) return false;
    if (static_cast<int>(h_steps.size()) < n) {
        std::ostringstream message;
        message << "empirical CDF must cross upper boundary h(t) since h(1)==" << h_steps.size()
                << " < n and the number of samples is n."
                << " h_steps:\n"
                << vector_to_string(h_steps);
        throw std::runtime_error(message.str());
    }
    std::copy(h_steps.begin(), h_steps.begin() + n, h_n.begin());
    return true;
}

}  // namespace bandcore::detail

#endif
