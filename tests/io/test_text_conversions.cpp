/*
 * Pins down how text becomes numbers and numbers become text, including the exact wording of the
 * errors. The whole-number conversion refuses characters after the number, while the double
 * conversion stops at them and succeeds. The comma-list cases build on the double conversion: an
 * empty piece fails with the same message as an empty string does there. Error cases go through a
 * helper that turns the exception into a string, so one comparison checks both the refusal and its
 * text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/text_conversions.hpp>

#include "io/number_lists.hpp"

using bandcore::detail::read_comma_delimited_doubles;
using bandcore::detail::vector_to_string;

namespace {
// Input that is accepted gives "<no error>", so a missing refusal shows up as a readable mismatch.
// Only std::runtime_error is caught; another exception type escapes and fails the test.
std::string error_of(void (*call)(const std::string&), const std::string& text) {
    try {
        call(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}
// These wrappers drop the result so that both conversions fit the one function-pointer type
// error_of takes.
void long_call(const std::string& text) { string_to_long(text); }
void double_call(const std::string& text) { string_to_double(text); }
}  // namespace

TEST(StringToLong, AcceptsWholeNumbersWithLeadingSpaceAndSign) {
    EXPECT_EQ(string_to_long("42"), 42);
    EXPECT_EQ(string_to_long(" 42"), 42);
    EXPECT_EQ(string_to_long("-7"), -7);
    EXPECT_EQ(string_to_long("0"), 0);
}

TEST(StringToLong, ReportsEachDefectWithItsText) {
    EXPECT_EQ(error_of(long_call, "42 "), "Trailing characters during conversion of string to long:42 \n");
    EXPECT_EQ(error_of(long_call, "42x"), "Trailing characters during conversion of string to long:42x\n");
    // glibc reports no digits without errno, so the no-digits text applies.
    EXPECT_EQ(error_of(long_call, ""), "Error converting string to long: \nNo digits were found.");
    EXPECT_EQ(error_of(long_call, "x"), "Error converting string to long: x\nNo digits were found.");
    // Twenty digits exceed a 64-bit long, whose maximum has nineteen.
    EXPECT_EQ(error_of(long_call, "99999999999999999999"),
              "Error converting string to long: 99999999999999999999\nNumerical result out of range");
    EXPECT_EQ(error_of(long_call, "-99999999999999999999"),
              "Error converting string to long: -99999999999999999999\nNumerical result out of range");
}

TEST(StringToDouble, ReadsTheLeadingNumberAndIgnoresTheRest) {
    EXPECT_EQ(string_to_double("0.25"), 0.25);
    EXPECT_EQ(string_to_double("   0.25"), 0.25);
    EXPECT_EQ(string_to_double("0.25x"), 0.25);
    // The carriage return is what a CRLF line keeps once it is split at the newline.
    EXPECT_EQ(string_to_double("0.5\r"), 0.5);
    EXPECT_EQ(string_to_double("0"), 0.0);
    EXPECT_EQ(string_to_double("1e-3"), 1e-3);
}

TEST(StringToDouble, ReportsMissingNumbersAndRangeErrors) {
    EXPECT_EQ(error_of(double_call, ""), "Error converting string to double ''");
    EXPECT_EQ(error_of(double_call, " "), "Error converting string to double ' '");
    EXPECT_EQ(error_of(double_call, "abc"), "Error converting string to double 'abc'");
    EXPECT_EQ(error_of(double_call, "1e999"),
              "Error converting string to double '1e999'\nNumerical result out of range");
}

TEST(ReadCommaDelimitedDoubles, DropsOneTrailingEmptyPieceOnly) {
    EXPECT_EQ(read_comma_delimited_doubles("0.1, 0.2"), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(read_comma_delimited_doubles("0.1, 0.2,"), (std::vector<double>{0.1, 0.2}));
    EXPECT_TRUE(read_comma_delimited_doubles("").empty());
    // Splitting gives "0.1", " 0.2", "" and ""; dropping one empty piece leaves another, which
    // fails to convert.
    EXPECT_THROW(read_comma_delimited_doubles("0.1, 0.2,,"), std::runtime_error);
    try {
        read_comma_delimited_doubles("0.1,,0.2");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error converting string to double ''");
    }
    try {
        // A lone comma makes two empty pieces, so one remains after the drop, whereas empty text
        // gives an empty list.
        read_comma_delimited_doubles(",");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error converting string to double ''");
    }
}

TEST(VectorToString, UsesSixSignificantDigitsAndCommaSpace) {
    EXPECT_EQ(vector_to_string({0.1, 0.25, 1}), "0.1, 0.25, 1\n");
    EXPECT_EQ(vector_to_string({1e-7}), "1e-07\n");
    EXPECT_EQ(vector_to_string({}), "\n");
    // Six digits lose precision: 123456789 comes out as 1.23457e+08, so the text cannot be read
    // back to the same value.
    EXPECT_EQ(vector_to_string({1.0 / 3, 123456789.0}), "0.333333, 1.23457e+08\n");
}
