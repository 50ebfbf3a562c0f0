/*
 * Checks how a table run turns a computed probability into text in a result file, and which
 * records and output settings the named tables hold. A record goes through run_table_case, which
 * runs a callback, reads the boundary file, computes the probability and then writes to the result
 * file. The fixture's tests follow that path with small inputs whose answer is known, and with
 * failures at the reading, computing and writing steps. The remaining tests compare format_record
 * with exact text and table_spec with literal or recomputed values.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ios>
#include <regex>
#include <stdexcept>
#include <string>

#include "in_temp_working_directory.hpp"
#include "ks_boundaries.hpp"
#include "program_runner.hpp"
#include "table_case.hpp"
#include "table_experiments.hpp"
#include "temp_directory.hpp"

// The flag marks the first record of a file: false puts a newline in front, which becomes the
// blank line between records. The last argument counts digits after the decimal point for both
// numbers, so 0.125 with 3 gives 0.125 and a time of 0 gives 0.000.
TEST(FormatRecord, FixedNotationWithTheTablesPrecision) {
    EXPECT_EQ(format_record(true, 0.5, 0.25, 20),
              "Probability: 0.50000000000000000000\nTime taken: 0.25000000000000000000\n");
    EXPECT_EQ(format_record(false, 0.125, 0, 3), "\nProbability: 0.125\nTime taken: 0.000\n");
    // The double nearest 1/3 has a finite decimal expansion of 54 places. With 76 places
    // requested, the text must show those digits exactly and then 22 zeros, so formatting may not
    // stop at 17 significant digits.
    const std::string wide = format_record(true, 1.0 / 3, 0, 76);
    const std::string expected_value = "0.3333333333333333148296162562473909929394721984863281250000000000000000000000";
    EXPECT_EQ(wide.substr(0, wide.find('\n')), "Probability: " + expected_value);
    // Guards the literal itself: "0." plus 76 digits makes 78 characters.
    EXPECT_EQ(expected_value.size(), 78u);
}

namespace {
class RunTableCase : public InTempWorkingDirectory {
protected:
    // n = 1, band half-width 0.75: p = 0.5 exactly (the sample must lie in (0.25, 0.75]).
    void run(bool first, const std::string& result_file = "Table_X.txt") {
        // The callback has to leave the boundaries in the file named after it, because that file
        // is read next. The 4 is the number of decimals, hence 0.5000 in the expected texts.
        run_table_case(
            result_file, first, [] { upperlowerbounds(1, 0.75); }, "Boundary_Crossing_Time.txt", 1, true, false, 4, 1);
    }
};

// The measured time differs from run to run, so it is replaced by a fixed T before texts are
// compared. Newlines and the probability stay untouched and are still checked.
std::string strip_times(std::string text) {
    static const std::regex time("Time taken: [0-9.]+");
    return std::regex_replace(text, time, "Time taken: T");
}
}  // namespace

// The old content must vanish with the first record, the second call must add a blank line and its
// own record, and a later call with first set to true must start the file over.
TEST_F(RunTableCase, FirstRecordTruncatesLaterOnesAppend) {
    std::ofstream("Table_X.txt") << "old content\n";
    run(true);
    run(false);
    EXPECT_EQ(strip_times(read_file("Table_X.txt")),
              "Probability: 0.5000\nTime taken: T\n\nProbability: 0.5000\nTime taken: T\n");
    run(true);
    EXPECT_EQ(strip_times(read_file("Table_X.txt")), "Probability: 0.5000\nTime taken: T\n");
}

// Both calls pass first as true, the mode that truncates. If the result file were opened before
// the boundaries had been read, "kept" would be lost.
TEST_F(RunTableCase, ReadingErrorsComeBeforeTheResultFileIsTouched) {
    std::ofstream("Table_X.txt") << "kept\n";
    std::ofstream("one_line.txt") << "0.5\n";
    EXPECT_THROW(run_table_case(
                     "Table_X.txt", true, [] {}, "one_line.txt", 1, true, false, 4, 1),
                 std::ios_base::failure);
    // std::ios_base::failure derives from std::runtime_error, so this check accepts either type,
    // while the one for the short file insists on the more specific one.
    EXPECT_THROW(run_table_case(
                     "Table_X.txt", true, [] {}, "missing.txt", 1, true, false, 4, 1),
                 std::runtime_error);
    EXPECT_EQ(read_file("Table_X.txt"), "kept\n");
}

TEST_F(RunTableCase, EngineErrorLeavesNoPartialRecord) {
    run(true);
    // Two lower steps for one sample: the engine refuses.
    std::ofstream("bad.txt") << "0.5, 0.6\n0.1, 0.2\n";
    EXPECT_THROW(run_table_case(
                     "Table_X.txt", false, [] {}, "bad.txt", 1, true, false, 4, 1),
                 std::runtime_error);
    // The comparison covers the separator too: a newline written before the engine failed would
    // show up here as an extra blank line.
    EXPECT_EQ(strip_times(read_file("Table_X.txt")), "Probability: 0.5000\nTime taken: T\n");
}

TEST_F(RunTableCase, UnwritableResultFileIsAnError) {
    // A directory under the result file's name makes opening it for writing fail.
    std::filesystem::create_directory("Table_D.txt");
    try {
        run(true, "Table_D.txt");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to write result file 'Table_D.txt'");
    }
    // A link is not written through (it used to be the way to reach /dev/full here).
    std::filesystem::create_symlink("/dev/full", "Table_F.txt");
    try {
        run(false, "Table_F.txt");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to write result file 'Table_F.txt': it is a symbolic link (not followed)");
    }
    // A failed write of the record: a file-size limit the record would cross (a full disk).
    std::ofstream("Table_L.txt") << std::string(200, '#');
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // The soft limit alone is lowered. The hard limit keeps its value, which lets an unprivileged
    // process raise the soft one again afterwards.
    small.rlim_cur = 200;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
        run(false, "Table_L.txt");
        // ADD_FAILURE records the failure and carries on, whereas FAIL would return from the test
        // and skip the restoring of the limit and the signal handler below.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to write result file 'Table_L.txt'");
    }
    // Limit and handler belong to the whole process, so leaving them changed would affect tests
    // that run later.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_file("Table_L.txt"), std::string(200, '#'));
}

// EXPECT_EQ compares doubles exactly, so the specs must reach the same bits as the expressions
// here. Sizes are asserted before indexing, which stops the test instead of reading past the end.
TEST(TableSpecs, ContinuousTablesOrderAndStatisticValues) {
    const auto table8 = table_spec("Table8_13").records;
    ASSERT_EQ(table8.size(), 42u);
    EXPECT_EQ(table8[0].n, 20);
    EXPECT_EQ(table8[0].d, 0.05);
    EXPECT_EQ(table8[7].d, std::sqrt(0.75 / 20));
    EXPECT_EQ(table8[41].n, 140);
    EXPECT_EQ(table8[41].d, std::sqrt(12.0 / 140));

    const auto table14 = table_spec("Table14_16").records;
    ASSERT_EQ(table14.size(), 21u);
    EXPECT_EQ(table14[0].d, std::pow(1.3 / 141, 0.6666666666666666));
    EXPECT_EQ(table14[14].n, 141);
    EXPECT_EQ(table14[14].d, std::sqrt(10.0 / 141));

    const auto table17 = table_spec("Table17").records;
    // Numerically these are c / sqrt(100001) for c = 1/10, 1/8, 1/6, 1/4, 1/2, 1 and 2.
    const double listed[] = {0.0003162261848898663, 0.00039528273111233284, 0.0005270436414831104,
                             0.0007905654622246657, 0.0015811309244493314,  0.0031622618488986627,
                             0.006324523697797325};
    ASSERT_EQ(table17.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(table17[k].n, 100001);
        EXPECT_EQ(table17[k].d, listed[k]) << k;
    }

    EXPECT_EQ(table_spec("Table18").records.size(), 7u);
    EXPECT_EQ(table_spec("Table19_21").records.size(), 15u);
    const auto table22 = table_spec("Table22").records;
    ASSERT_EQ(table22.size(), 3u);
    EXPECT_EQ(table22[0].d, 0.00547719818912918);

    const auto table24 = table_spec("Table24").records;
    ASSERT_EQ(table24.size(), 42u);
    EXPECT_EQ(table24[0].n, 10);
    EXPECT_EQ(table24[0].d, 0.25 / std::sqrt(10.0));
    // Here d is about 1.26, more than two distribution functions can ever differ, and it is still
    // expected as computed, not clipped to 1. The next index starts a new sample size.
    EXPECT_EQ(table24[5].d, 4 / std::sqrt(10.0));
    EXPECT_EQ(table24[6].n, 100);
}

TEST(TableSpecs, OutputSettingsOfEveryTable) {
    struct Expected {
        const char* name;
        const char* result_file;
        std::size_t records;
        bool complement;
        int precision;
        int repetitions;
    };
    // The order of the rows matters, since row i is also compared with table_names()[i]. A table
    // added to the program needs a row here and a new count in the two places below that say 13.
    const Expected expected[] = {
        {"Table1", "Table_1.txt", 48, true, 20, 1},         {"Table2", "Table_2.txt", 12, true, 20, 1},
        {"Table3", "Table_3.txt", 24, true, 20, 1},         {"Table4", "Table_4.txt", 24, true, 20, 1},
        {"Table5", "Table_5.txt", 24, true, 20, 1},         {"Table6", "Table_6.txt", 8, true, 20, 1},
        {"Table8_13", "Table_8_13.txt", 42, false, 76, 1},  {"Table14_16", "Table_14_16.txt", 21, false, 50, 1},
        {"Table17", "Table_17.txt", 7, false, 65, 1},       {"Table18", "Table_18.txt", 7, true, 20, 1},
        {"Table19_21", "Table_19_21.txt", 15, true, 20, 1}, {"Table22", "Table_22.txt", 3, true, 20, 1},
        {"Table24", "Table_24.txt", 42, true, 20, 100},
    };
    ASSERT_EQ(table_names().size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(table_names()[i], e.name);
        const TableSpec spec = table_spec(e.name);
        EXPECT_EQ(spec.result_file, e.result_file);
        EXPECT_EQ(spec.records.size(), e.records) << e.name;
        EXPECT_EQ(spec.write_complement, e.complement) << e.name;
        EXPECT_EQ(spec.precision, e.precision) << e.name;
        EXPECT_EQ(spec.repetitions, e.repetitions) << e.name;
    }
}

TEST(TableSpecs, DiscreteAndMixedTables) {
    const TableSpec table1 = table_spec("Table1");
    // The second atom is the double for log(2.5).
    EXPECT_EQ(table1.atoms, (std::vector<double>{0, 0.9162907318741551}));
    EXPECT_EQ(table1.records.front().n, 25);
    EXPECT_EQ(table1.records.front().d, 0.6);
    EXPECT_EQ(table1.records.back().n, 250000);
    // The divisor 500 is sqrt(250000), so d shrinks with the root of n, here to 0.0003.
    EXPECT_EQ(table1.records.back().d, 0.15 / 500);
    for (const TableRecord& r : table1.records) EXPECT_FALSE(r.continuous_band);

    const TableSpec table2 = table_spec("Table2");
    // Records come in pairs with the same n, first without and then with continuous_band. The
    // expression k - k % 2 gives the first of the pair: 4 for both k = 4 and k = 5.
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(table2.records[k].continuous_band, k % 2 == 1) << k;
        EXPECT_EQ(table2.records[k].n, table2.records[k - k % 2].n);
    }
    EXPECT_EQ(table2.records[11].d, 0.0065);

    for (const char* name : {"Table3", "Table4", "Table5"}) {
        const TableSpec spec = table_spec(name);
        EXPECT_EQ(spec.records.front().d, 0.6);
        EXPECT_EQ(spec.records[3].n, 90000);
        EXPECT_EQ(spec.records.back().d, 0.1 / 300);
    }
    EXPECT_EQ(table_spec("Table5").atoms.size(), 16u);
    const TableSpec table6 = table_spec("Table6");
    EXPECT_EQ(table6.atoms.front(), 1);
    EXPECT_EQ(table6.atoms.back(), 10);
    EXPECT_EQ(table6.records[7].n, 100000);
    EXPECT_EQ(table6.records[7].d, 0.00241);
}
