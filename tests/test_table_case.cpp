/*
 * Checks how one table experiment becomes a record in a result file, and which cases the tables
 * consist of. A run calls a boundary builder, reads the boundary file, computes the probability
 * and only then writes the formatted record; the tests break this chain at different points and
 * look at what remains in the file. File names are relative, so the fixture moves into a private
 * directory. Measured times vary and are masked before texts are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ios>
#include <stdexcept>
#include <regex>
#include <string>

#include "ks_boundaries.hpp"
#include "program_runner.hpp"
#include "table_case.hpp"
#include "table_experiments.hpp"
#include "temp_directory.hpp"

TEST(FormatRecord, FixedNotationWithTheTablesPrecision) {
    EXPECT_EQ(format_record(true, 0.5, 0.25, 20), "Probability: 0.50000000000000000000\nTime taken: 0.25000000000000000000\n");
    // A later record starts with a newline, which leaves a blank line between it and the one
    // before.
    EXPECT_EQ(format_record(false, 0.125, 0, 3), "\nProbability: 0.125\nTime taken: 0.000\n");
    // With 76 decimals the exact binary value of the double nearest 1/3 appears, followed by
    // zeros. The expected length of 78 is those decimals plus the leading "0.".
    const std::string wide = format_record(true, 1.0 / 3, 0, 76);
    const std::string expected_value = "0.3333333333333333148296162562473909929394721984863281250000000000000000000000";
    EXPECT_EQ(wide.substr(0, wide.find('\n')), "Probability: " + expected_value);
    EXPECT_EQ(expected_value.size(), 78u);
}

namespace {
class RunTableCase : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    // Leaves the directory before the member dir_ is destroyed, so the process never stands in a
    // removed directory.
    void TearDown() override { std::filesystem::current_path(previous_); }

    // n = 1, band half-width 0.75: p = 0.5 exactly (the sample must lie in (0.25, 0.75]).
    void run(bool first, const std::string& result_file = "Table_X.txt") {
        // The callback has to produce the boundary file before it is read. The argument 4 sets the
        // number of decimals, as in 0.5000.
        run_table_case(result_file, first, [] { upperlowerbounds(1, 0.75); }, "Boundary_Crossing_Time.txt", 1, true,
                       false, 4, 1);
    }

private:
    TempDirectory dir_;
    std::filesystem::path previous_;
};

// Replaces only the number, so the label and the line breaks still take part in the comparison.
std::string strip_times(std::string text) {
    static const std::regex time("Time taken: [0-9.]+");
    return std::regex_replace(text, time, "Time taken: T");
}
}  // namespace

TEST_F(RunTableCase, FirstRecordTruncatesLaterOnesAppend) {
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the run starts.
    std::ofstream("Table_X.txt") << "old content\n";
    run(true);
    run(false);
    EXPECT_EQ(strip_times(read_file("Table_X.txt")),
              "Probability: 0.5000\nTime taken: T\n\nProbability: 0.5000\nTime taken: T\n");
    run(true);
    EXPECT_EQ(strip_times(read_file("Table_X.txt")), "Probability: 0.5000\nTime taken: T\n");
}

TEST_F(RunTableCase, ReadingErrorsComeBeforeTheResultFileIsTouched) {
    std::ofstream("Table_X.txt") << "kept\n";
    std::ofstream("one_line.txt") << "0.5\n";
    // The flag for a first record would truncate the file, so the surviving text shows that
    // reading comes before opening it. The empty callback leaves the prepared input as it is.
    EXPECT_THROW(run_table_case("Table_X.txt", true, [] {}, "one_line.txt", 1, true, false, 4, 1),
                 std::ios_base::failure);
    EXPECT_THROW(run_table_case("Table_X.txt", true, [] {}, "missing.txt", 1, true, false, 4, 1),
                 std::runtime_error);
    EXPECT_EQ(read_file("Table_X.txt"), "kept\n");
}

TEST_F(RunTableCase, EngineErrorLeavesNoPartialRecord) {
    run(true);
    // Two lower steps for one sample: the engine refuses.
    std::ofstream("bad.txt") << "0.5, 0.6\n0.1, 0.2\n";
    EXPECT_THROW(run_table_case("Table_X.txt", false, [] {}, "bad.txt", 1, true, false, 4, 1), std::runtime_error);
    // A later record begins with a newline, so even a lone separator written before the error
    // would break this equality.
    EXPECT_EQ(strip_times(read_file("Table_X.txt")), "Probability: 0.5000\nTime taken: T\n");
}

TEST_F(RunTableCase, UnwritableResultFileIsAnError) {
    // A directory cannot be opened as an output file, whatever rights the user running the tests
    // has.
    std::filesystem::create_directory("Table_D.txt");
    try {
        run(true, "Table_D.txt");
        // Reached only if the run does not throw; without it a silent success would pass.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to write result file 'Table_D.txt'");
    }
    // On Linux this device opens normally but rejects written data, so the error appears only if
    // the stream is checked after writing. The guard skips systems without it.
    if (std::filesystem::exists("/dev/full")) {
        std::filesystem::create_symlink("/dev/full", "Table_F.txt");
        EXPECT_THROW(run(false, "Table_F.txt"), std::runtime_error);
    }
}

TEST(ContinuousTableCases, OrderAndStatisticValues) {
    const auto table8 = continuous_table_cases("Table8_13");
    ASSERT_EQ(table8.size(), 42u);
    EXPECT_EQ(table8[0].n, 20);
    EXPECT_EQ(table8[0].d, 0.05);
    // Values are compared exactly, so the order of operations matters: the quotient is formed
    // first, then its root.
    EXPECT_EQ(table8[7].d, std::sqrt(0.75 / 20));
    EXPECT_EQ(table8[41].n, 140);
    EXPECT_EQ(table8[41].d, std::sqrt(12.0 / 140));

    const auto table14 = continuous_table_cases("Table14_16");
    ASSERT_EQ(table14.size(), 21u);
    // This table mixes two scalings: a 2/3 power of the quotient here and a square root at index
    // 14.
    EXPECT_EQ(table14[0].d, std::pow(1.3 / 141, 0.6666666666666666));
    EXPECT_EQ(table14[14].n, 141);
    EXPECT_EQ(table14[14].d, std::sqrt(10.0 / 141));

    const auto table17 = continuous_table_cases("Table17");
    const double listed[] = {0.0003162261848898663, 0.00039528273111233284, 0.0005270436414831104,
                             0.0007905654622246657, 0.0015811309244493314,  0.0031622618488986627,
                             0.006324523697797325};
    // Stops the test on a wrong size, so the loop cannot index past the end.
    ASSERT_EQ(table17.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(table17[k].n, 100001);
        EXPECT_EQ(table17[k].d, listed[k]) << k;
    }

    EXPECT_EQ(continuous_table_cases("Table18").size(), 7u);
    EXPECT_EQ(continuous_table_cases("Table19_21").size(), 15u);
    const auto table22 = continuous_table_cases("Table22");
    ASSERT_EQ(table22.size(), 3u);
    EXPECT_EQ(table22[0].d, 0.00547719818912918);

    const auto table24 = continuous_table_cases("Table24");
    ASSERT_EQ(table24.size(), 42u);
    EXPECT_EQ(table24[0].n, 10);
    EXPECT_EQ(table24[0].d, 0.25 / std::sqrt(10.0));
    EXPECT_EQ(table24[5].d, 4 / std::sqrt(10.0));
    // Index 5 is the last case for n = 10 and index 6 the first for n = 100.
    EXPECT_EQ(table24[6].n, 100);
}

TEST(TableDispatch, ThirteenNamesInOrder) {
    const char* names[] = {"Table1",    "Table2",     "Table3",  "Table4",  "Table5",     "Table6",  "Table8_13",
                           "Table14_16", "Table17", "Table18", "Table19_21", "Table22", "Table24"};
    const auto& dispatch = table_dispatch();
    ASSERT_EQ(dispatch.size(), 13u);
    // Compares the characters of the names, not their pointers, at fixed positions.
    for (int i = 0; i < 13; ++i) EXPECT_STREQ(dispatch[i].name, names[i]);
}
