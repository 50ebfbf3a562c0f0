#ifndef BANDCORE_BOUNDARY_FUNCTIONS_FILE_HPP
#define BANDCORE_BOUNDARY_FUNCTIONS_FILE_HPP

#include <string>
#include <utility>
#include <vector>

// Reads a boundary-functions file: line 1 holds the lower steps g_steps, line 2 the upper
// steps h_steps, each a comma-separated list of doubles. Returns (g_steps, h_steps).
// A file that cannot be opened is a std::runtime_error; a file that ends before line 1 or
// line 2 starts raises std::ios_base::failure. Values are converted, not validated.
std::pair<std::vector<double>, std::vector<double>> read_boundaries_file(const std::string& path);

// Throws std::runtime_error unless the steps are non-decreasing and lie in [0, 1]
// (a not-a-number entry is not in [0, 1]). An empty list is valid.
void verify_boundary_is_valid(const std::vector<double>& steps);

// Reads the file and verifies the lower steps, then the upper steps: what every program does
// with a boundary-functions file before it computes anything. The errors are those of the two
// functions above.
std::pair<std::vector<double>, std::vector<double>> read_verified_boundaries_file(const std::string& path);

namespace bandcore {

// The user's own boundary file, as bandprob reads it: read_verified_boundaries_file, and a
// file with anything but white space after its second line is refused (std::runtime_error
// naming the line), since such a file's lines are most likely not what was meant. (The table
// programs read only the first two lines of theirs.) A file of fewer than two lines is a
// std::runtime_error with boundary_file_too_short's message.
std::pair<std::vector<double>, std::vector<double>> read_boundary_steps(const std::string& path);

// The same with each line bounded by what its user can use: usable_steps, the steps a line can
// serve (n for the ECDF of n samples), named usable_from in the message ("n"). A line may hold
// 4 usable_steps + 2048 numbers (a file for a larger n serves a smaller one) of up to 64 bytes
// each; a longer one is refused while it is read, as soon as it passes the bound, and one of
// more numbers before they are converted. What follows the two lines is read without keeping
// it. bandprob reads its files this way.
std::pair<std::vector<double>, std::vector<double>> read_boundary_steps(const std::string& path, double usable_steps,
                                                                        const std::string& usable_from);

// What a program says of a file that ends before its second line starts (the table programs'
// readers raise std::ios_base::failure there; read_boundary_steps throws std::runtime_error
// with this message): "boundary-functions file 'PATH' must have two lines".
std::string boundary_file_too_short(const std::string& path);

// The file format as every help text states it: the i-th number (from 1) of line 1 is the
// lower definition, the i-th number of line 2 the upper one; the example file's two lines.
inline constexpr const char* lower_step_definition = "inf{t in [0,1] : g(t) > i-1}";
inline constexpr const char* upper_step_definition = "sup{t in [0,1] : h(t) < i}";
inline constexpr const char* example_lower_line = "0.3, 0.7, 0.9, 1";
inline constexpr const char* example_upper_line = "0, 0, 0.15, 0.5, 0.8";

}  // namespace bandcore

#endif
