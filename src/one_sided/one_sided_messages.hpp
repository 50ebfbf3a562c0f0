#ifndef BANDCORE_ONE_SIDED_MESSAGES_HPP
#define BANDCORE_ONE_SIDED_MESSAGES_HPP

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/number_lists.hpp"

namespace bandcore::detail {

// The entry errors of the Poisson-based one-sided methods. (The lower message labels the list
// it prints "h_steps" although it prints the lower steps; callers match that text.)
[[noreturn]] inline void throw_lower_boundary_error(const std::vector<double>& g_steps) {
    std::ostringstream message;
    message << "Empirical CDF must cross lower boundary g(t) since g(1)==" << g_steps.size()
            << " > n and the number of samples is n. h_steps:\n"
            << vector_to_string(g_steps);
    throw std::runtime_error(message.str());
}

[[noreturn]] inline void throw_upper_boundary_error(std::size_t count) {
    std::ostringstream message;
    message << "empirical CDF must cross upper boundary h(t) since h(1)==" << count
            << " < n and the number of samples is n.";
    throw std::runtime_error(message.str());
}

// Reflection u -> 1 - u of the first n upper steps into n lower steps.
inline std::vector<double> reflect_upper_steps(int n, const std::vector<double>& h_steps) {
    std::vector<double> g(n);
    for (int f = 0; f < n; ++f) g[f] = 1 - h_steps[n - 1 - f];
    return g;
}

}  // namespace bandcore::detail

#endif
