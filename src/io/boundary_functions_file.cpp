#include <bandcore/boundary_functions_file.hpp>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <bandcore/text_conversions.hpp>

#include "io/file_reason.hpp"
#include "io/input_text.hpp"

namespace {
using Steps = std::pair<std::vector<double>, std::vector<double>>;

// Opens the file and reads its two lines; `in` is left after the second.
Steps read_two_lines(const std::string& path, std::ifstream& in) {
    errno = 0;
    in.open(path);
    // The reason from the system on a line of its own, after the message callers know.
    const std::string reason = bandcore::detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) throw std::runtime_error("Unable to read input file '" + path + "'\n" + reason);
    // A getline that extracts nothing (the file ends before the line starts) sets failbit,
    // which becomes the standard stream-failure exception; a last line without '\n' is fine.
    in.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    std::string line;
    std::getline(in, line);
    bandcore::detail::drop_byte_order_mark(line);
    std::vector<double> g_steps = read_comma_delimited_doubles(line, path, 1);
    std::getline(in, line);
    std::vector<double> h_steps = read_comma_delimited_doubles(line, path, 2);
    return {std::move(g_steps), std::move(h_steps)};
}
}  // namespace

std::pair<std::vector<double>, std::vector<double>> read_boundaries_file(const std::string& path) {
    std::ifstream in;
    return read_two_lines(path, in);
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

namespace bandcore {

std::pair<std::vector<double>, std::vector<double>> read_boundary_steps(const std::string& path) {
    std::ifstream in;
    auto steps = read_two_lines(path, in);
    in.exceptions(std::ifstream::badbit);
    std::string line;
    for (int number = 3; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (line.size() > 40) line = line.substr(0, 40) + "...";
        throw std::runtime_error("boundary-functions file '" + path + "', line " + std::to_string(number) + ": '" +
                                 detail::escaped(line) +
                                 "' after the two lines of steps (lower, then upper): the file must have two lines");
    }
    verify_boundary_is_valid(steps.first);
    verify_boundary_is_valid(steps.second);
    return steps;
}

}  // namespace bandcore
