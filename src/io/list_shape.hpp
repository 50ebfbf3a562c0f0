#ifndef BANDCORE_IO_LIST_SHAPE_HPP
#define BANDCORE_IO_LIST_SHAPE_HPP

#include <algorithm>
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

// What a comma-separated table of two columns may be instead.
inline std::string decimal_comma_hint(std::size_t columns, bool commas) {
    return columns == 2 && commas ? " (a decimal comma, 1,5, is read as two fields: write 1.5)" : "";
}

// The readers separate fields by commas or white space: a field holding ';' names it.
inline std::string separator_hint(const std::string& field) {
    return field.find(';') == std::string::npos ? "" : " (fields are separated by commas or white space, not ';')";
}

}  // namespace bandcore::detail

#endif
