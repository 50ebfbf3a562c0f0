#ifndef BANDCORE_TEXT_CONVERSIONS_HPP
#define BANDCORE_TEXT_CONVERSIONS_HPP

#include <string>
#include <vector>

// Whole text to a long in base 10; throws std::runtime_error on any defect
// (no digits, out of range, trailing characters of any kind).
long string_to_long(const std::string& text);

// Leading number of the text to a double (as strtod reads it); what follows the number is
// ignored. Throws std::runtime_error when no number starts the text or on a range error.
double string_to_double(const std::string& text);

namespace bandcore {

// Why a text is not a number of the kind asked for.
enum class NumberError { none, not_a_number, trailing_characters, overflow, underflow, not_finite };

// The whole text as a double, as strtod reads it in the "C" locale: no leading white space,
// nothing after the number, finite, and not a non-zero value that underflows to 0 or to a
// subnormal. Every parser of numbers in the project's text formats goes through this one.
NumberError parse_double(const std::string& text, double& value);

// The whole text as a long in base 10, with the same rules.
NumberError parse_long(const std::string& text, long& value);

// A short English phrase for the error, e.g. "is not a number".
const char* describe(NumberError error);

}  // namespace bandcore

#endif
