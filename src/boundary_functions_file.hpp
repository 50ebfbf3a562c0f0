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

#endif
