/*
 * Checks boundary steps and a sample size, reporting what is wrong as an input_error; n = 0
 * passes.
 */
#ifndef BANDCORE_IO_STEP_CHECKS_HPP
#define BANDCORE_IO_STEP_CHECKS_HPP

#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/errors.hpp>

namespace bandcore::detail {

// The namespaced interface's checks of its inputs, as std::invalid_argument.
inline void check_steps(const std::vector<double>& steps, const char* which) {
    // The message of verify_boundary_is_valid is kept, with `which` in front to tell the caller
    // which of its step lists failed.
    try {
        verify_boundary_is_valid(steps);
    } catch (const std::runtime_error& e) {
        throw input_error(std::string(which) + ": " + e.what());
    }
}

inline void check_n(int n) {
    if (n < 0) throw input_error("the sample size n must not be negative");
}

}  // namespace bandcore::detail

#endif
