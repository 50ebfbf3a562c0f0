// Value-count tables: two columns of a sample table, read with the sample reader's rules.

#include <bandcore/value_counts.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <bandcore/errors.hpp>
#include <bandcore/sample_table.hpp>

namespace bandcore {
namespace {
// The counts must be whole numbers a double holds exactly.
constexpr double largest_count = 9007199254740992.0;  // 2^53

// Each call parses the whole text again for one column. A missing field is an error rather than
// skipped, since dropping it would shift the later entries and pair values with the wrong counts.
std::vector<double> column(const std::string& text, const std::string& source, const char* which) {
    std::istringstream in(text);
    SampleReadOptions options;
    options.column = which;
    const SampleTable table = read_sample_table(in, source, options);
    if (table.missing > 0) {
        throw input_error(source + ": a value or a count is missing (" + std::to_string(table.missing) +
                          " missing field" + (table.missing == 1 ? "" : "s") + ")");
    }
    return table.groups.front().values;
}
}  // namespace

ValueCounts read_value_counts(std::istream& in, const std::string& source) {
    // The stream is drained into a string first because the table is parsed twice, once per
    // column, and standard input cannot be rewound.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ValueCounts result;
    result.values = column(text, source, "1");
    const std::vector<double> counts = column(text, source, "2");
    // Values and counts are paired by index, so unequal lengths would leave entries without a
    // partner.
    if (counts.size() != result.values.size()) {
        throw input_error(source + ": " + std::to_string(result.values.size()) + " values but " +
                          std::to_string(counts.size()) + " counts");
    }
    result.counts.reserve(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double c = counts[i];
        // Written as a negated conjunction so that NaN, which fails every comparison, is refused
        // too. 3 passes, 2.5 fails the floor test and -1 fails c >= 0. Within this range the cast
        // to int64_t below is exact.
        if (!(c >= 0 && c <= largest_count && std::floor(c) == c)) {
            throw input_error(source + ": count " + std::to_string(i + 1) + " is not a whole number from 0 to 2^53");
        }
        result.counts.push_back(static_cast<std::int64_t>(c));
    }
    return result;
}

ValueCounts read_value_counts(const std::string& path) {
    if (path == "-") return read_value_counts(std::cin, "standard input");
    std::ifstream in(path);
    if (!in.is_open()) throw input_error("cannot read counts file '" + path + "': " + std::strerror(errno));
    return read_value_counts(in, "counts file '" + path + "'");
}

}  // namespace bandcore
