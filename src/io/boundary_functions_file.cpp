#include <bandcore/boundary_functions_file.hpp>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <bandcore/text_conversions.hpp>

#include "io/file_reason.hpp"

std::pair<std::vector<double>, std::vector<double>> read_boundaries_file(const std::string& path) {
    errno = 0;
    std::ifstream in(path);
    // The reason from the system on a line of its own, after the message callers know.
    const std::string reason = bandcore::detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) throw std::runtime_error("Unable to read input file '" + path + "'\n" + reason);
    // A getline that extracts nothing (the file ends before the line starts) sets failbit,
    // which becomes the standard stream-failure exception; a last line without '\n' is fine.
    in.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    std::string line;
    std::getline(in, line);
    std::vector<double> g_steps = read_comma_delimited_doubles(line, path, 1);
    std::getline(in, line);
    std::vector<double> h_steps = read_comma_delimited_doubles(line, path, 2);
    return {std::move(g_steps), std::move(h_steps)};
}

void verify_boundary_is_valid(const std::vector<double>& steps) {
    double prev = -std::numeric_limits<double>::infinity();
    for (double step : steps) {
        if (prev > step) throw std::runtime_error("Bound steps are not monotone increasing.");
        prev = step;
    }
    if (steps.empty()) return;
    // Ordered comparisons let a NaN through the monotonicity walk; the engines are not built
    // for it, and a NaN is not in [0, 1], so it fails the range test wherever it stands.
    bool has_nan = false;
    for (double step : steps) has_nan = has_nan || std::isnan(step);
    if (steps.front() < 0 || !(steps.back() <= 1) || has_nan) {
        throw std::runtime_error("Steps must be in the range 0 to 1.");
    }
}

std::pair<std::vector<double>, std::vector<double>> read_verified_boundaries_file(const std::string& path) {
    auto steps = read_boundaries_file(path);
    verify_boundary_is_valid(steps.first);
    verify_boundary_is_valid(steps.second);
    return steps;
}
