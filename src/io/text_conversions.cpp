#include <bandcore/text_conversions.hpp>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

long string_to_long(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (((value == LONG_MAX || value == LONG_MIN) && errno == ERANGE) || (value == 0 && errno != 0)) {
        throw std::runtime_error("Error converting string to long: " + text + "\n" + std::strerror(errno));
    }
    if (end == begin) {
        throw std::runtime_error("Error converting string to long: " + text + "\n" + "No digits were found.");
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
        throw std::runtime_error("Error converting string to double '" + text + "'");
    }
    if (errno != 0) {
        throw std::runtime_error("Error converting string to double '" + text + "'\n" + std::strerror(errno));
    }
    return value;
}

std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    const int length = static_cast<int>(text.size());
    int piece_start = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == delimiter) {
            pieces.push_back(text.substr(piece_start, i - piece_start));
            piece_start = i + 1;
        }
    }
    pieces.push_back(text.substr(piece_start));
    return pieces;
}

std::vector<double> read_comma_delimited_doubles(const std::string& line) {
    std::vector<std::string> pieces = split(line, ',');
    if (pieces.back().empty()) pieces.pop_back();
    std::vector<double> values;
    values.reserve(pieces.size());
    for (const std::string& piece : pieces) values.push_back(string_to_double(piece));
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
