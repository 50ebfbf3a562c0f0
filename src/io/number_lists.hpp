#ifndef BANDCORE_IO_NUMBER_LISTS_HPP
#define BANDCORE_IO_NUMBER_LISTS_HPP

#include <string>
#include <vector>

namespace bandcore::detail {

// A comma-separated line of doubles; one empty piece at the end (a trailing comma, or the
// empty line; blanks alone count as empty there) is dropped, any other empty piece is a
// conversion error of string_to_double. A piece in which anything but spaces, tabs and
// carriage returns follows the number is a std::runtime_error naming the source (a file
// name, or "" for none), the line number (0 for none) and the piece, non-printable bytes
// escaped as \xNN. The boundary-functions file's reader reads its lines with it.
std::vector<double> read_comma_delimited_doubles(const std::string& line);
std::vector<double> read_comma_delimited_doubles(const std::string& line, const std::string& source, int line_number);

// "v1, v2, ..., vk\n" in the default stream format (six significant digits), for the engines'
// error messages.
std::string vector_to_string(const std::vector<double>& values);

}  // namespace bandcore::detail

#endif
