// Sample files as users have them: headers, CSV with quotes, missing values, columns, groups.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/sample_table.hpp>

using bandcore::SampleReadOptions;
using bandcore::SampleTable;

namespace {
SampleTable read(const std::string& text, SampleReadOptions options = {}) {
    std::istringstream in(text);
    return bandcore::read_sample_table(in, "test", options);
}
}  // namespace

TEST(SampleTable, FormsOfOneSample) {
    struct Case {
        const char* name;
        std::string text;
        SampleReadOptions options;
        std::vector<double> values;
        std::size_t missing;
        bool header;
    };
    const Case cases[] = {
        {"one number per line", "3\n4 # comment\n\n5\n", {}, {3, 4, 5}, 0, false},
        {"one line of numbers", "# comment\n3, 4,5, 6\n\n", {}, {3, 4, 5, 6}, 0, false},
        {"header line", "count\n3\n4\n", {}, {3, 4}, 0, true},
        {"R's write.csv by name",
         "\"\",\"x\",\"y\"\n\"1\",2.5,7\n\"2\",NA,8\n\"3\",3.5,9\n",
         {"x", ""},
         {2.5, 3.5},
         1,
         true},
        {"column by position", "a b\n1 10\n2 20\n", {"2", ""}, {10, 20}, 0, true},
        {"headerless table by position", "1.2,30\n0.4,31\n", {"2", ""}, {30, 31}, 0, false},
        // R's write.table: quoted names and fields separated by white space.
        {"R's write.table", "\"V1\" \"V2\"\n\"1\" 0.5 0.2\n\"2\" 0.3 NA\n", {"V2", ""}, {0.2}, 1, true},
        {"a trailing comma is no row name", "a,b\n1,2,\n3,4,\n", {"a", ""}, {1, 3}, 0, true},
        {"R's write.table without names", "\"1\" 0.5 0.2\n\"2\" 0.3 0.9\n", {"3", ""}, {0.2, 0.9}, 0, false},
        {"missing values dropped", "1, NA, nan, , 2, NaN, 3\n", {}, {1, 2, 3}, 4, false},
        {"missing values of a list by lines", "1\nNA\n\n2\n", {}, {1, 2}, 1, false},
        {"a list with trailing commas", "1,\n2,\n3\n", {}, {1, 2, 3}, 2, false},
        {"CRLF lines", "1\r\n2\r\n", {}, {1, 2}, 0, false},
        {"byte-order mark before a number",
         "\xEF\xBB\xBF"
         "0.3 4\n",
         {},
         {0.3, 4},
         0,
         false},
    };
    for (const Case& c : cases) {
        const SampleTable table = read(c.text, c.options);
        ASSERT_EQ(table.groups.size(), 1u) << c.name;
        EXPECT_EQ(table.groups[0].values, c.values) << c.name;
        EXPECT_EQ(table.missing, c.missing) << c.name;
        EXPECT_EQ(table.has_header, c.header) << c.name;
    }
}

TEST(SampleTable, GroupsOfALongFormatFile) {
    const SampleTable table = read("site,count\nb,3\na,4\nb,5\na,NA\n", {"count", "site"});
    ASSERT_EQ(table.groups.size(), 2u);
    EXPECT_EQ(table.groups[0].name, "b");
    EXPECT_EQ(table.groups[0].values, (std::vector<double>{3, 5}));
    EXPECT_EQ(table.groups[1].name, "a");
    EXPECT_EQ(table.groups[1].values, (std::vector<double>{4}));
    EXPECT_EQ(table.missing, 1u);
}

// A spreadsheet's "CSV UTF-8" begins with a byte-order mark, which was read into the first
// column's name: "no group column 'site' (the header has site, count)".
TEST(SampleTable, ByteOrderMarkIsNotPartOfTheHeader) {
    const SampleTable table = read("\xEF\xBB\xBFsite,count\nb,3\na,4\n", {"count", "site"});
    ASSERT_EQ(table.groups.size(), 2u);
    EXPECT_EQ(table.groups[0].name, "b");
    EXPECT_EQ(table.groups[1].values, (std::vector<double>{4}));
}

TEST(SampleTable, ErrorsNameTheProblem) {
    struct Case {
        std::string text;
        SampleReadOptions options;
        std::string message;
    };
    const Case cases[] = {
        {"1 2 x\n", {}, "test, line 1: 'x' is not a finite number"},
        // Several fields on more than one line are a table, not a list: its columns were pooled.
        {"1.2,30\n0.4,31\n",
         {},
         "test: a table of 2 columns needs the column of the values (--column 1 to 2, by "
         "position: there is no header line)"},
        {"1,5\n-2,25\n",
         {},
         "test: a table of 2 columns needs the column of the values (--column 1 to 2, by "
         "position: there is no header line) (a decimal comma, 1,5, is read as two fields: "
         "write 1.5)"},
        // np.savetxt's matrix with commas; R's write.table with its quoted row names.
        {"0.0e+00,1.0e+00\n2.0e+00,3.0e+00\n",
         {},
         "test: a table of 2 columns needs the column of the values (--column 1 to 2, by "
         "position: there is no header line)"},
        {"\"1\" 0.5 0.2\n\"2\" 0.3 0.9\n",
         {},
         "test: a table of 3 columns needs the column of the values (--column 1 to 3, by "
         "position: there is no header line)"},
        {"\"1 0.5\n", {}, "test, line 1: a quoted field is not closed (a '\"' is missing)"},
        {"1 2 3\n4 5 6\n",
         {},
         "test: a table of 3 columns needs the column of the values (--column 1 to 3, by "
         "position: there is no header line)"},
        {"5\n1 2\n",
         {},
         "test: a table of 2 columns needs the column of the values (--column 1 to 2, by "
         "position: there is no header line)"},
        {"count\n3 4\n5 6\n",
         {},
         "test: a table of 2 columns needs the column of the values (--column 1 to 2, "
         "by position: the header names fewer)"},
        // A ';' separated the numbers: the line was taken for a header and the file as empty.
        {"1;2;3\n",
         {},
         "test, line 1: '1;2;3' is not a finite number (fields are separated by commas or white "
         "space, not ';')"},
        {"a,b\n1,2\n", {"c", ""}, "test: no column 'c' (the header has a, b)"},
        {"1,2\n", {"c", ""}, "test: no column 'c' (the first line is not a header)"},
        {"NA\n\n", {}, "test holds no values"},
        {"a,b\n1,2\n", {"", "a"}, "test: a group column needs the column of the values (--column)"},
        // The numbers of several columns are not one sample: they used to be pooled.
        {"Ozone,Solar.R,Wind\n41,190,7.4\nNA,NA,14.3\n",
         {},
         "test: a table of 3 columns needs the column of the values (--column): Ozone, Solar.R, Wind"},
        // An open quote took the rest of the line as one field.
        {"site,count\n\"a,3\n", {"count", ""}, "test, line 2: a quoted field is not closed (a '\"' is missing)"},
        // Bytes that would cut or garble the message are shown as \xNN.
        {std::string("1 x\0y\n", 6), {}, "test, line 1: 'x\\x00y' is not a finite number"},
        // A megabyte of digits is shown by its start and its length, not whole.
        {"1\n" + std::string(1000000, '9') + "x\n",
         {},
         "test, line 2: '" + std::string(60, '9') + "... (1000001 bytes)' is not a finite number"},
    };
    for (const Case& c : cases) {
        try {
            read(c.text, c.options);
            ADD_FAILURE() << c.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
