#ifndef BANDCORE_SAMPLE_FILE_HPP
#define BANDCORE_SAMPLE_FILE_HPP

#include <string>
#include <vector>

namespace bandcore {

// Reads a sample: a list of numbers separated by white space or commas, one per line or all on
// one line (several on a line of more than one line are a table, refused); '#' starts a
// comment. Throws std::invalid_argument naming the file and the line of the first bad entry,
// for a file that cannot be read, holds no values or more than max_sample_size of them.
constexpr std::size_t max_sample_size = 10000000;
std::vector<double> read_sample_file(const std::string& path);

}  // namespace bandcore

#endif
