#include <bandcore/errors.hpp>
#include <bandcore/sample_file.hpp>
#include <bandcore/sample_table.hpp>

#include <bandcore/missing_values.hpp>
#include <bandcore/text_conversions.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>

#include "io/file_reason.hpp"
#include "io/input_text.hpp"
#include "io/list_shape.hpp"

namespace bandcore {
namespace {

[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

std::string lower_case(std::string text) {
    // The cast matters: std::tolower is undefined for a negative char other than EOF, which a
    // non-ASCII byte can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The carriage return is stripped too, so the last field of a CRLF line compares equal to its
// plain spelling; a text of blanks alone becomes empty.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The white-space-separated fields of a line with double quotes: "1" 0.5 0.3, as R's
// write.table writes a table with its row names.
std::vector<std::string> quoted_words(const std::string& line, const std::string& where) {
    std::vector<std::string> words;
    std::string word;
    bool in_quotes = false, in_word = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_quotes) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                word += '"';
                ++i;
            } else if (c == '"') {
                in_quotes = false;
            } else {
                word += c;
            }
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            in_word = true;
            if (c == '"') {
                in_quotes = true;
            } else {
                word += c;
            }
        }
    }
    if (in_quotes) invalid(where + ": a quoted field is not closed (a '\"' is missing)");
    if (in_word) words.push_back(word);
    return words;
}

// Expects a field already trimmed; the case of the letters does not matter, so "NA" and "NaN" both
// count.
bool is_missing(const std::string& field) {
    const std::string word = lower_case(field);
    return word.empty() || word == "na" || word == "nan" || word == "-nan" || word == "+nan";
}

// The fields of one line: comma-separated when the line holds a comma, else separated by white
// space (R's write.table), either with double quotes ("" inside quotes is one quote). A quote
// left open at the end of the line is an error: the rest of the line would silently become
// one field.
std::vector<std::string> fields_of(const std::string& line, bool& quoted_or_comma, const std::string& where) {
    std::vector<std::string> fields;
    quoted_or_comma = line.find_first_of(",\"") != std::string::npos;
    if (quoted_or_comma && line.find(',') == std::string::npos) return quoted_words(line, where);
    if (!quoted_or_comma) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i == line.size()) break;
            std::size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            fields.push_back(line.substr(i, j - i));
            i = j;
        }
        return fields;
    }
    std::string field;
    bool in_quotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_quotes) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                in_quotes = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            in_quotes = true;
        } else if (c == ',') {
            fields.push_back(trimmed(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (in_quotes) invalid(where + ": a quoted field is not closed (a '\"' is missing)");
    fields.push_back(trimmed(field));
    return fields;
}

bool is_number(const std::string& field) {
    double value = 0;
    return parse_double(field, value) == NumberError::none;
}

// "1;2;3": numbers separated by ';', a line of values rather than a header of names.
bool is_semicolon_list(const std::string& field) {
    if (field.find(';') == std::string::npos) return false;
    std::size_t start = 0;
    while (start <= field.size()) {
        const std::size_t end = std::min(field.find(';', start), field.size());
        const std::string piece = trimmed(field.substr(start, end - start));
        if (!piece.empty() && !is_number(piece)) return false;
        start = end + 1;
    }
    return true;
}

bool is_value_like(const std::string& field) { return is_number(field) || is_semicolon_list(field); }

// A column given as a position from 1, or as a header name.
std::size_t column_index(const std::string& column, const std::vector<std::string>& header, const std::string& source,
                         const char* what) {
    // A whole number is taken as a position before the header is searched, so "2" means index 1
    // even if some column is named "2". The index is not compared with the width of the table
    // here; the reader does that line by line.
    long position = 0;
    if (parse_long(column, position) == NumberError::none) {
        if (position < 1) invalid(std::string(what) + " " + column + ": positions count from 1");
        return static_cast<std::size_t>(position - 1);
    }
    const auto found = std::find(header.begin(), header.end(), column);
    if (found == header.end()) {
        std::string names;
        for (const std::string& name : header) names += (names.empty() ? "" : ", ") + name;
        invalid(source + ": no " + what + " '" + column + "'" +
                (header.empty() ? " (the first line is not a header)" : " (the header has " + names + ")"));
    }
    return static_cast<std::size_t>(found - header.begin());
}
}  // namespace

SampleTable read_sample_table(std::istream& in, const std::string& source, const SampleReadOptions& options) {
    SampleTable table;
    std::map<std::string, std::size_t> group_of;
    std::vector<std::string> header;
    bool first_line = true;
    std::size_t value_index = 0, group_index = 0, total = 0;  // as the header or the positions count
    std::size_t widest = 0;                                   // the most fields of a line
    detail::ListShape shape;
    std::string text;
    long line = 0;
    const auto add = [&](const std::string& group, double value) {
        auto found = group_of.find(group);
        if (found == group_of.end()) {
            found = group_of.emplace(group, table.groups.size()).first;
            table.groups.push_back({group, {}});
        }
        table.groups[found->second].values.push_back(value);
        if (++total > max_sample_size) {
            invalid(source + ": more than " + std::to_string(max_sample_size) + " values");
        }
    };
    while (std::getline(in, text)) {
        ++line;
        if (line == 1) detail::drop_byte_order_mark(text);
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        if (trimmed(text).empty()) continue;
        bool delimited = false;
        const std::vector<std::string> fields = fields_of(text, delimited, source + ", line " + std::to_string(line));
        if (first_line) {
            first_line = false;
            table.has_header = std::none_of(fields.begin(), fields.end(), is_value_like) &&
                               !std::all_of(fields.begin(), fields.end(), is_missing);
            if (table.has_header) header = fields;
            // The numbers of several columns pooled into one sample are no sample at all
            // (airquality.csv's six columns as one test of 874 values).
            if (table.has_header && header.size() > 1 && options.column.empty() && options.group_by.empty()) {
                std::string names;
                for (const std::string& name : header) names += (names.empty() ? "" : ", ") + detail::escaped(name);
                invalid(source + ": a table of " + std::to_string(header.size()) +
                        " columns needs the column of the values (--column): " + names);
            }
            if (!options.column.empty()) value_index = column_index(options.column, header, source, "column");
            if (!options.group_by.empty()) group_index = column_index(options.group_by, header, source, "group column");
            if (table.has_header) continue;
        }
        const auto bad = [&](const std::string& field) {
            invalid(source + ", line " + std::to_string(line) + ": '" + detail::escaped(field) +
                    "' is not a finite number" + detail::separator_hint(field));
        };
        // R's write.table names the columns but not its row names: a line of one field more
        // than the header has them first, and a column named in the header is one further on
        // (not where the extra field is an empty one at the end: "1,2," of a trailing comma).
        const bool row_named =
            table.has_header && fields.size() == header.size() + 1 && !trimmed(fields.back()).empty();
        const auto field_of = [&](const std::string& column, std::size_t index) {
            long position = 0;
            return index + (row_named && parse_long(column, position) != NumberError::none ? 1 : 0);
        };
        std::string group;
        if (!options.group_by.empty()) {
            const std::size_t group_column = field_of(options.group_by, group_index);
            if (group_column >= fields.size()) {
                invalid(source + ", line " + std::to_string(line) + ": no field " + std::to_string(group_column + 1));
            }
            group = fields[group_column];
        }
        // One field: a missing value, a number of the group, or an error.
        const auto take = [&](const std::string& field) {
            double value = 0;
            if (is_missing(field)) {
                ++table.missing;
            } else if (const NumberError error = parse_double(field, value); error == NumberError::none) {
                add(group, value);
            } else if (error == NumberError::not_finite || error == NumberError::overflow) {
                // inf, -Infinity, 1e999: the library's one message on infinite values.
                invalid(infinite_value_message("'" + detail::escaped(field) + "'",
                                               source + ", line " + std::to_string(line)));
            } else {
                bad(field);
            }
        };
        if (options.column.empty() && options.group_by.empty()) {
            // Empty fields at the end of a line ("1.5," of some exporters) widen no table.
            std::size_t width = fields.size();
            while (width > 0 && trimmed(fields[width - 1]).empty()) --width;
            if (shape.is_table_after(std::max<std::size_t>(width, 1))) {
                const std::size_t columns = shape.columns();
                invalid(source + ": " + detail::table_of(columns) + " needs the column of the values (--column 1 to " +
                        std::to_string(columns) +
                        ", by position: " + (table.has_header ? "the header names fewer" : "there is no header line") +
                        ")" + detail::decimal_comma_hint(columns, text));
            }
            for (const std::string& field : fields) take(field);
            continue;
        }
        if (options.column.empty()) {
            invalid(source + ": a group column needs the column of the values (--column)");
        }
        const std::size_t value_column = field_of(options.column, value_index);
        widest = std::max(widest, fields.size());
        if (value_column >= fields.size()) {
            ++table.missing;  // a short line of a table: the field is missing
            continue;
        }
        take(fields[value_column]);
    }
    if (in.bad()) invalid("cannot read " + source);
    // A position beyond every line is a column the file does not have, not missing values.
    if (table.groups.empty() && !options.column.empty() && widest > 0 && value_index >= widest) {
        invalid(source + ": no column " + options.column + " (its lines have at most " + std::to_string(widest) +
                " field" + (widest > 1 ? "s" : "") + ")");
    }
    if (table.groups.empty()) invalid(source + " holds no values");
    return table;
}

SampleTable read_sample_table(const std::string& path, const SampleReadOptions& options) {
    if (path == "-") return read_sample_table(std::cin, "standard input", options);
    errno = 0;
    std::ifstream in(path);
    // A directory opens and then fails to read: named before reading, as the other readers do.
    const std::string reason = detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) invalid("cannot read sample file '" + path + "': " + reason);
    return read_sample_table(in, "sample file '" + path + "'", options);
}

}  // namespace bandcore
