#include <bandcore/boundary_functions_file.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include <bandcore/text_conversions.hpp>

#include "io/file_reason.hpp"
#include "io/input_text.hpp"
#include "io/number_lists.hpp"

namespace {
using Steps = std::pair<std::vector<double>, std::vector<double>>;

// The bound on the lines of a user's boundary file (read_boundary_steps): a line may hold
// line_step_factor times the steps its n can use, and line_step_slack more (a file written
// for a larger n serves a smaller one, and the upper line's steps beyond n are ignored), each
// in at most bytes_per_step bytes (the programs write 32 and fewer).
constexpr double line_step_factor = 4;
constexpr double line_step_slack = 2048;
constexpr double bytes_per_step = 64;

struct LineBound {
    double usable = 0;        // the steps the file's user can use
    std::string name;         // the quantity they come from, for the message: "n", "RATE"
    std::uint64_t steps = 0;  // at most this many numbers on a line
    std::uint64_t bytes = 0;  // in at most this many bytes
};

[[noreturn]] void line_too_long(const std::string& path, int line_number, const LineBound& bound) {
    char usable[32];
    std::snprintf(usable, sizeof usable, "%.15g", bound.usable);
    throw std::runtime_error("boundary-functions file '" + path + "', line " + std::to_string(line_number) +
                             ": longer than " + bound.name + " = " + usable + " can use (at most " +
                             std::to_string(bound.steps) + " numbers in " + std::to_string(bound.bytes) + " bytes: 4 " +
                             bound.name + " + 2048 numbers of up to 64 bytes each)");
}

// std::getline that stops at the bound: the line goes into `line` up to bound.bytes bytes, and a
// longer one is refused as soon as its next byte is read, so that a huge line (/dev/zero has no
// end of line) costs only the bound. The stream states are those getline sets.
void getline_within(std::istream& in, std::string& line, const std::string& path, int line_number,
                    const LineBound& bound) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool extracted = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(extracted ? std::ios_base::eofbit : std::ios_base::eofbit | std::ios_base::failbit);
            return;
        }
        extracted = true;
        if (c == '\n') return;
        if (line.size() >= bound.bytes) line_too_long(path, line_number, bound);
        line.push_back(static_cast<char>(c));
    }
}

// Opens the file and reads its two lines; `in` is left after the second. With a bound, each
// line is read within it, and a line of more numbers than it allows is refused before they are
// converted.
Steps read_two_lines(const std::string& path, std::ifstream& in, const LineBound* bound = nullptr) {
    errno = 0;
    in.open(path);
    // The reason from the system on a line of its own, after the message callers know.
    const std::string reason = bandcore::detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) throw std::runtime_error("Unable to read input file '" + path + "'\n" + reason);
    // A getline that extracts nothing (the file ends before the line starts) sets failbit,
    // which becomes the standard stream-failure exception; a last line without '\n' is fine.
    in.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    std::string line;
    const auto next_line = [&](int line_number) {
        if (bound == nullptr) {
            std::getline(in, line);
            return;
        }
        getline_within(in, line, path, line_number, *bound);
        if (static_cast<std::uint64_t>(std::count(line.begin(), line.end(), ',')) > bound->steps) {
            line_too_long(path, line_number, *bound);
        }
    };
    next_line(1);
    bandcore::detail::drop_byte_order_mark(line);
    std::vector<double> g_steps = bandcore::detail::read_comma_delimited_doubles(line, path, 1);
    next_line(2);
    std::vector<double> h_steps = bandcore::detail::read_comma_delimited_doubles(line, path, 2);
    return {std::move(g_steps), std::move(h_steps)};
}

// bandprob's reading of a user's file: the two lines (within the bound, if one is given), then
// nothing but white space.
Steps read_user_file(const std::string& path, const LineBound* bound) {
    std::ifstream in;
    Steps steps;
    try {
        steps = read_two_lines(path, in, bound);
    } catch (const std::ios_base::failure&) {
        throw std::runtime_error(bandcore::boundary_file_too_short(path));
    }
    in.exceptions(std::ifstream::badbit);
    // What follows the two lines must be white space: read byte by byte, keeping no more of a
    // line than the message shows, so that a long tail costs nothing.
    std::streambuf* buffer = in.rdbuf();
    std::string head;  // the current line's first bytes
    int number = 3;
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        if (c == '\n') {
            ++number;
            head.clear();
            continue;
        }
        if (head.size() <= 40) head.push_back(static_cast<char>(c));
        if (c == ' ' || c == '\t' || c == '\r') continue;
        while (head.size() <= 40 && (c = buffer->sbumpc()) != std::char_traits<char>::eof() && c != '\n') {
            head.push_back(static_cast<char>(c));
        }
        if (head.size() > 40) head = head.substr(0, 40) + "...";
        throw std::runtime_error("boundary-functions file '" + path + "', line " + std::to_string(number) + ": '" +
                                 bandcore::detail::escaped(head) +
                                 "' after the two lines of steps (lower, then upper): the file must have two lines");
    }
    verify_boundary_is_valid(steps.first);
    verify_boundary_is_valid(steps.second);
    return steps;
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

std::string boundary_file_too_short(const std::string& path) {
    return "boundary-functions file '" + path + "' must have two lines";
}

std::pair<std::vector<double>, std::vector<double>> read_boundary_steps(const std::string& path) {
    return read_user_file(path, nullptr);
}

std::pair<std::vector<double>, std::vector<double>> read_boundary_steps(const std::string& path, double usable_steps,
                                                                        const std::string& usable_from) {
    LineBound bound;
    bound.usable = usable_steps;
    bound.name = usable_from;
    const double usable = usable_steps > 0 ? usable_steps : 0;
    // Beyond 2^56 numbers (no file has them) the bound is that.
    bound.steps = static_cast<std::uint64_t>(std::min(std::ceil(line_step_factor * usable) + line_step_slack, 0x1p56));
    bound.bytes = static_cast<std::uint64_t>(bytes_per_step) * bound.steps;
    return read_user_file(path, &bound);
}

}  // namespace bandcore
