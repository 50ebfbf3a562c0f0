#ifndef BANDCORE_VALUE_COUNTS_HPP
#define BANDCORE_VALUE_COUNTS_HPP

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Data summarised as value counts (pandas' value_counts written out, SQL's GROUP BY exported):
// a table of two columns, the value and how often it occurs, read as sample tables are
// (<bandcore/sample_table.hpp>: white space or CSV, an optional header line, '#' comments).

namespace bandcore {

struct ValueCounts {
    std::vector<double> values;
    std::vector<std::int64_t> counts;
};

// Every line holds a value (column 1) and its count (column 2), a whole number from 0 to 2^53.
// A missing field, a count that is not such a number, or a line without both is an
// input_error naming the source.
ValueCounts read_value_counts(std::istream& in, const std::string& source);
// The same from a file, "-" meaning standard input.
ValueCounts read_value_counts(const std::string& path);

}  // namespace bandcore

#endif
