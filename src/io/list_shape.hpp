#ifndef BANDCORE_IO_LIST_SHAPE_HPP
#define BANDCORE_IO_LIST_SHAPE_HPP

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

namespace bandcore::detail {

// A list of numbers, as the sample readers take one without a column: one number per line, or
// one line of numbers. Several fields on a line of a file of more than one line are the columns
// of a table (a matrix of np.savetxt, R's write.table without names, decimal commas "1,5" read
// as two fields), whose numbers pooled would be no sample at all.
class ListShape {
public:
    // Counts a line of `fields` fields; true once the lines counted are a table.
    bool is_table_after(std::size_t fields) {
        ++lines_;
        widest_ = std::max(widest_, fields);
        return lines_ > 1 && widest_ > 1;
    }
    std::size_t columns() const { return widest_; }

private:
    std::size_t lines_ = 0;
    std::size_t widest_ = 0;
};

// "a table of 2 columns": the start of the readers' message on a table met as a list.
inline std::string table_of(std::size_t columns) { return "a table of " + std::to_string(columns) + " columns"; }

// A line that is one number written with a decimal comma ("1,5", "-12,25"): whole digits, one
// comma, digits.
inline bool looks_like_decimal_comma(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return false;
    const auto last = line.find_last_not_of(" \t\r");
    const std::string text = line.substr(first, last - first + 1);
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma + 1 == text.size()) return false;
    const std::size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (comma == digits) return false;
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (i != comma && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// What a table of two columns met as a list may be instead, judged on one of its lines.
inline std::string decimal_comma_hint(std::size_t columns, const std::string& line) {
    return columns == 2 && looks_like_decimal_comma(line) ? " (a decimal comma, 1,5, is read as two fields: write 1.5)"
                                                          : "";
}

// The readers separate fields by commas or white space: a field holding ';' names it.
inline std::string separator_hint(const std::string& field) {
    return field.find(';') == std::string::npos ? "" : " (fields are separated by commas or white space, not ';')";
}

}  // namespace bandcore::detail

#endif
