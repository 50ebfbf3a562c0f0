/*
 * Reads a text file of numbers into one sample, splitting each line at commas and white space
 * after cutting off anything from '#'. Each word must parse as a double, and the first that does
 * not ends the reading with an input_error naming its line. The line shapes are tracked along the
 * way, so that a table is refused rather than pooled into one sample.
 */
#include <bandcore/sample_file.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <bandcore/errors.hpp>
#include <bandcore/text_conversions.hpp>

#include "io/file_reason.hpp"
#include "io/input_text.hpp"
#include "io/list_shape.hpp"

namespace bandcore {

std::vector<double> read_sample_file(const std::string& path) {
    // Cleared so that a failed open is not explained by an older error.
    errno = 0;
    std::ifstream in(path);
    const std::string reason = detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) throw input_error("cannot read sample file '" + path + "': " + reason);
    std::vector<double> sample;
    std::string text;
    int line = 0;
    detail::ListShape shape;
    while (std::getline(in, text)) {
        ++line;
        if (line == 1) detail::drop_byte_order_mark(text);
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        // Keeps the commas for the decimal comma hint, since the next step turns "1,5" into two
        // words.
        const std::string as_written = text;
        // Empty fields vanish here: "1,,2" gives two values.
        std::replace(text.begin(), text.end(), ',', ' ');
        std::istringstream words(text);
        std::string word;
        std::size_t fields = 0;
        while (words >> word) {
            ++fields;
            double value = 0;
            const NumberError error = parse_double(word, value);
            if (error != NumberError::none) {
                // An underflow is named as such: "not a finite number" would puzzle for 1e-400.
                const std::string why = error == NumberError::underflow
                                            ? describe(error)
                                            : "is not a finite number" + detail::separator_hint(word);
                std::string message = "sample file '" + path + "', line ";
                message += std::to_string(line) + ": '" + detail::escaped(word) + "' " + why;
                throw input_error(message);
            }
            sample.push_back(value);
            if (sample.size() > max_sample_size) {
                throw input_error("sample file '" + path + "': more than " + std::to_string(max_sample_size) +
                                  " values");
            }
        }
        // Blank and comment lines are not counted, so "1 2 3" followed by an empty line is still a
        // list, while a further line "4" makes it a table of 3 columns.
        if (fields > 0 && shape.is_table_after(fields)) {
            throw input_error("sample file '" + path + "': " + detail::table_of(shape.columns()) +
                              ", not a list of numbers (one per line, or all on one line)" +
                              detail::decimal_comma_hint(shape.columns(), as_written));
        }
    }
    // The loop ends alike at the end of the file and on a read error; only the latter sets badbit.
    if (in.bad()) throw input_error("cannot read sample file '" + path + "': " + std::strerror(errno));
    if (sample.empty()) throw input_error("sample file '" + path + "' holds no values");
    return sample;
}

}  // namespace bandcore
