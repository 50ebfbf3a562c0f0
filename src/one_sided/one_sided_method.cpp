// The one-sided methods behind the quiet, namespaced interface.

#include <stdexcept>
#include <string>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/one_sided_noncrossing_probability.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2logn.hpp>

#include "io/step_checks.hpp"
#include "numerics/clamped_probability.hpp"

namespace bandcore {

// Runs the engine that method selects for the chosen side, clamps its result and turns a
// std::runtime_error from the engine into an input_error. The two checks stand before the try, so
// whatever they throw reaches the caller unchanged.
double ecdf_one_sided_noncrossing(int n, const std::vector<double>& steps, bool lower, OneSidedMethod method) {
    detail::check_n(n);
    detail::check_steps(steps, lower ? "lower steps" : "upper steps");
    // The methods normalise a Poisson value by P(Poisson(n) = n), which can round past 1.
    using detail::clamped_probability;
    try {
        switch (method) {
            case OneSidedMethod::polynomial:
                return clamped_probability(lower ? ecdf_lower_noncrossing_probability(n, steps)
                                                 : ecdf_upper_noncrossing_probability(n, steps));
            case OneSidedMethod::n2:
                return clamped_probability(lower ? ecdf_lower_noncrossing_probability_n2(n, steps)
                                                 : ecdf_upper_noncrossing_probability_n2(n, steps));
            case OneSidedMethod::n2logn:
                return clamped_probability(lower ? ecdf_lower_noncrossing_probability_n2logn(n, steps)
                                                 : ecdf_upper_noncrossing_probability_n2logn(n, steps));
        }
    } catch (const std::runtime_error& e) {
        // The n2 and n2logn lower-boundary error puts the whole step list after a line break, and
        // only the first line is kept. Without a line break find gives npos, and substr keeps the
        // full message.
        std::string message = e.what();
        throw input_error(message.substr(0, message.find('\n')));
    }
    // Each case returns, so control gets here only when method matches none of them.
    throw input_error("unknown one-sided method");
}

}  // namespace bandcore
