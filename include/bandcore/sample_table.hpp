#ifndef BANDCORE_SAMPLE_TABLE_HPP
#define BANDCORE_SAMPLE_TABLE_HPP

#include <cstddef>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace bandcore {

// Samples as users have them: plain lists of numbers, or tables (comma-separated, or separated
// by white space, either with R's and spreadsheets' double quotes) with or without a header.
//
// - '#' starts a comment; blank lines are skipped.
// - The first line is a header when none of its fields is a number.
// - Missing values, "NA", "nan", "NaN" (in any case) and empty fields, are dropped and counted.
// - Without a column the file is a list of numbers: one per line, or all on one line. Several
//   fields on a line of more than one line are a table, which needs the column, as does a
//   header naming several columns; with a column (a header name, or a position counted from 1)
//   only that field of each line belongs to the sample. A line of one field more than the
//   header (R's write.table: its row names are not named) has its named fields one further on.
// - With a group column, each line's value goes to the group named by that field (groups in
//   the order they first appear).
struct SampleReadOptions {
    std::string column;    // "" for every field
    std::string group_by;  // "" for one sample
};

struct SampleGroup {
    std::string name;  // "" without a group column
    std::vector<double> values;
};

struct SampleTable {
    std::vector<SampleGroup> groups;  // one group without a group column
    std::size_t missing = 0;          // values dropped as missing
    bool has_header = false;
};

// Reads from a stream; `source` names it in messages ("standard input", a file name). Throws
// std::invalid_argument with the source and the line of the first bad entry, for an unknown
// column, and when no value is left; at most max_sample_size values in all.
SampleTable read_sample_table(std::istream& in, const std::string& source, const SampleReadOptions& options = {});

// The same from a file, "-" meaning standard input.
SampleTable read_sample_table(const std::string& path, const SampleReadOptions& options = {});

}  // namespace bandcore

#endif
