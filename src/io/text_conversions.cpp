#include <bandcore/text_conversions.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "io/input_text.hpp"
#include "io/number_lists.hpp"

long string_to_long(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (((value == LONG_MAX || value == LONG_MIN) && errno == ERANGE) || (value == 0 && errno != 0)) {
        throw std::runtime_error("Error converting string to long: " + bandcore::detail::escaped(text) + "\n" +
                                 std::strerror(errno));
    }
    if (end == begin) {
        throw std::runtime_error("Error converting string to long: " + bandcore::detail::escaped(text) + "\n" +
                                 "No digits were found.");
    }
    // Compare with the end of the whole text, so that an embedded NUL also counts as trailing.
    if (end != begin + text.size()) {
        throw std::runtime_error("Trailing characters during conversion of string to long:" + text + "\n");
    }
    return value;
}

double string_to_double(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (value == 0 && end == begin) {
        throw std::runtime_error("Error converting string to double '" + bandcore::detail::escaped(text) + "'");
    }
    if (errno != 0) {
        throw std::runtime_error("Error converting string to double '" + bandcore::detail::escaped(text) + "'\n" +
                                 std::strerror(errno));
    }
    return value;
}

namespace bandcore::detail {

namespace {
// What may follow the number in a piece of a boundary line: the blanks around ", " and the
// carriage return of a CRLF file.
bool is_piece_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::vector<double> read_comma_delimited_doubles(const std::string& line) {
    return read_comma_delimited_doubles(line, "", 0);
}

std::vector<double> read_comma_delimited_doubles(const std::string& line, const std::string& source, int line_number) {
    // Piece by piece, so that a long line costs its doubles and one piece, not a string per piece.
    std::vector<double> values;
    // Reserved from the commas: a vector grown by doubling would, at its last growth, hold the
    // old and the new storage, three times the doubles the line holds.
    values.reserve(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1);
    std::string piece;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const bool last = comma == std::string::npos;
        piece.assign(line, start, last ? std::string::npos : comma - start);
        // One empty piece at the end (a trailing comma, or the empty line) is dropped; blanks
        // alone count as empty there, so that the empty line of a CRLF file reads too.
        if (last && std::all_of(piece.begin(), piece.end(), is_piece_blank)) break;
        const double value = string_to_double(piece);
        // string_to_double reads the leading number; in a boundary file anything but blanks
        // after it is a malformed entry ("0.3 0.7", "0.7abc"), not a number to round off.
        char* end = nullptr;
        std::strtod(piece.c_str(), &end);
        const std::size_t used = static_cast<std::size_t>(end - piece.c_str());
        if (!std::all_of(piece.begin() + static_cast<std::ptrdiff_t>(used), piece.end(), is_piece_blank)) {
            std::string where =
                source.empty() ? std::string("boundary line") : "boundary-functions file '" + source + "'";
            if (line_number > 0) where += ", line " + std::to_string(line_number);
            throw std::runtime_error(where + ": characters after the number in '" + escaped(piece) + "'");
        }
        values.push_back(value);
        if (last) break;
        start = comma + 1;
    }
    return values;
}

std::string vector_to_string(const std::vector<double>& values) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out << ", ";
        out << values[i];
    }
    out << "\n";
    return out.str();
}

}  // namespace bandcore::detail

namespace bandcore {

NumberError parse_double(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return NumberError::not_a_number;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin) return NumberError::not_a_number;
    if (end != begin + text.size()) return NumberError::trailing_characters;
    if (!std::isfinite(value)) return errno == ERANGE ? NumberError::overflow : NumberError::not_finite;
    // strtod sets ERANGE both for an overflow (returns +-HUGE_VAL, caught above) and for a
    // result below the smallest normal double.
    if (errno == ERANGE) return NumberError::underflow;
    return NumberError::none;
}

NumberError parse_long(const std::string& text, long& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return NumberError::not_a_number;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtol(begin, &end, 10);
    if (end == begin) return NumberError::not_a_number;
    if (end != begin + text.size()) return NumberError::trailing_characters;
    if (errno == ERANGE) return NumberError::overflow;
    return NumberError::none;
}

const char* describe(NumberError error) {
    switch (error) {
        case NumberError::none:
            return "is a number";
        case NumberError::not_a_number:
            return "is not a number";
        case NumberError::trailing_characters:
            return "has characters after the number";
        case NumberError::overflow:
            return "is too large";
        case NumberError::underflow:
            return "underflows (its magnitude is below 2.2e-308)";
        case NumberError::not_finite:
            return "is not a finite number";
    }
    return "is not a number";
}

}  // namespace bandcore
