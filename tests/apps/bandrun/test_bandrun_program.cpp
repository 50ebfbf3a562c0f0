#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>

#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>
#include "program_runner.hpp"
#include "temp_directory.hpp"

namespace {
const std::string bandrun = BANDRUN_PATH;

const std::string usage =
    "SYNOPSIS\n"
    "    bandrun TableX <boundary-functions-file> [--no-fft]\n\n"
    "DESCRIPTION\n"
    "    bandrun TableX <boundary-functions-file> [--no-fft]\n"
    "        Replicates the values of the (complementary)cdf of the Kolmogorov-Smirnov test statistic Dn as shown in "
    "the Tables in Varnek et al. (2016)\n\n"
    "OPTIONS\n"
    "    TableX\n"
    "        This chooses to replicate TableX in the manuscript of Varnek et al. (2016).\n"
    "        Possible inputs are 'Table1', 'Table2', 'Table3', 'Table4', 'Table5', 'Table6', 'Table8_13','Table14_16', "
    "'Table17', 'Table18', 'Table19_21', 'Table22', or 'Table24'.\n\n"
    "    <boundary-functions-file>\n"
    "        This file describes the boundary functions g(t) and h(t).\n"
    "        It must contain exactly 2 lines of monotone-increasing comma-separated numbers between 0 and 1\n"
    "        that are the integer-crossing points of the boundary functions generated from TableX file.\n\n"
    "        Line 1: the i-th number in this list is inf{t in [0,1] : g(t) > i-1} = F(bi) as shown in (6) on page 5 "
    "of the manuscript\n"
    "        Line 2: the i-th number in this list is sup{t in [0,1] : h(t) < i} = F(ai-) as shown in (6) on page 5 of "
    "the manuscript\n\n"
    "        Example:\n"
    "            0.3, 0.7, 0.9, 1\n"
    "            0, 0, 0.15, 0.5, 0.8\n\n"
    "    --no-fft\n"
    "        Do not perform convolution using the FFT algorithm.\n"
    "        This is typically faster for small values of n or when g(t) and h(t) are close to each other.\n";

const std::string table_name_message =
    "Second command line argument must be 'Table1', 'Table2', 'Table3', 'Table4', 'Table5', 'Table6', "
    "'Table8_13','Table14_16', 'Table17', 'Table18', 'Table19_21', 'Table22', or 'Table24'";

class BandrunProgram : public ::testing::Test {
protected:
    // Runs bandrun with the arguments; checks the final timing line and removes it.
    ProgramResult run(const std::string& arguments) {
        ProgramResult result = run_program(dir.path(), bandrun + " " + arguments);
        bool had_time_line = false;
        result.output = without_time_line(result.output, &had_time_line);
        EXPECT_TRUE(had_time_line) << result.output;
        return result;
    }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    TempDirectory dir;
};

std::string runtime_error_report(const std::string& message) {
    return "runtime_error exception caught:\n" + message + "\n";
}
}  // namespace

TEST_F(BandrunProgram, CommandLineErrors) {
    struct Case {
        std::string arguments, message;
    };
    const Case cases[] = {
        {"", "Expecting 3 or 4 command line arguments!"},
        {"Table18", "Expecting 3 or 4 command line arguments!"},
        {"Table18 b.txt --no-fft extra", "Expecting 3 or 4 command line arguments!"},
        {"Table18 b.txt --fft", "If a 4th command line argument is provided, it must be '--no-fft'"},
        {"Table18 b.txt --NO-FFT", "If a 4th command line argument is provided, it must be '--no-fft'"},
        {"Table7 b.txt --fft", "If a 4th command line argument is provided, it must be '--no-fft'"},
        {"Table7 b.txt", table_name_message},
        {"table1 b.txt", table_name_message},
        {"Table8 b.txt", table_name_message},
    };
    for (const Case& c : cases) {
        const ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.output, usage + runtime_error_report(c.message)) << c.arguments;
        EXPECT_EQ(result.exit_status, 1) << c.arguments;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(BandrunProgram, NamedBoundaryFileIsWrittenThenReadBack) {
    // A stale file under the given name must not be read: every case writes its own steps there.
    std::ofstream(path("other.txt")) << "0.5, 1\n0, 0.5\n";
    const ProgramResult named = run("Table18 other.txt");
    EXPECT_EQ(named.exit_status, 0) << named.output;
    const std::string named_records = read_file(path("Table_18.txt"));
    const auto [g, h] = read_boundaries_file(path("other.txt"));
    EXPECT_EQ(g.size(), 140u);
    EXPECT_FALSE(std::filesystem::exists(path("Boundary_Crossing_Time.txt")));

    const ProgramResult standard = run("Table18 Boundary_Crossing_Time.txt");
    EXPECT_EQ(standard.exit_status, 0);
    static const std::regex time_line("Time taken: [0-9.]+\n");
    EXPECT_EQ(std::regex_replace(named_records, time_line, ""),
              std::regex_replace(read_file(path("Table_18.txt")), time_line, ""));
}

TEST_F(BandrunProgram, UnwritableBoundaryFileStopsBeforeTheResultFile) {
    const ProgramResult result = run("Table18 no_such_directory/steps.txt");
    EXPECT_EQ(result.output,
              runtime_error_report(
                  "Unable to write boundary-functions file 'no_such_directory/steps.txt': No such file or directory"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(std::filesystem::exists(path("Table_18.txt")));
}

TEST_F(BandrunProgram, UnwritableResultFileIsReported) {
    std::filesystem::create_directory(path("Table_18.txt"));
    const ProgramResult result = run("Table18 Boundary_Crossing_Time.txt");
    EXPECT_EQ(result.output, runtime_error_report("Unable to write result file 'Table_18.txt'"));
    EXPECT_EQ(result.exit_status, 1);
}

// A symbolic link in the place of the result file had its target truncated and overwritten
// (here victim.txt), and one in the place of the lock file had its target created. Both are
// now refused, and the run stops with the reason.
TEST_F(BandrunProgram, SymbolicLinksInPlaceOfItsFilesAreNotFollowed) {
    namespace fs = std::filesystem;
    std::ofstream(path("victim.txt")) << "kept\n";
    for (const char* target : {"victim.txt", "created.txt"}) {
        fs::create_symlink(target, path("Table_18.txt"));
        const ProgramResult result = run("Table18 B.txt");
        EXPECT_EQ(
            result.output,
            runtime_error_report("Unable to write result file 'Table_18.txt': it is a symbolic link (not followed)"))
            << target;
        EXPECT_EQ(result.exit_status, 1) << target;
        EXPECT_TRUE(fs::is_symlink(path("Table_18.txt"))) << target;
        fs::remove(path("Table_18.txt"));
    }
    EXPECT_EQ(read_file(path("victim.txt")), "kept\n");
    EXPECT_FALSE(fs::exists(path("created.txt")));

    fs::remove(path("B.txt"));
    fs::remove(path("B.txt.lock"));
    fs::create_symlink("made_by_lock", path("B.txt.lock"));
    const ProgramResult result = run("Table18 B.txt");
    EXPECT_EQ(result.output,
              runtime_error_report(
                  "Unable to lock boundary-functions file 'B.txt' (through 'B.txt.lock'): it is a symbolic link (not "
                  "followed)"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(fs::exists(path("made_by_lock")));
    EXPECT_FALSE(fs::exists(path("B.txt")));  // nothing is built without the lock
    EXPECT_FALSE(fs::exists(path("Table_18.txt")));
}

// A run killed while it writes the boundary file leaves its temporary file behind, and no later
// run removed it. A later run in the directory removes those of its own boundary file.
TEST_F(BandrunProgram, LaterRunRemovesTheTemporaryFilesKilledRunsLeft) {
    namespace fs = std::filesystem;
    const std::string stale[] = {"B.txt.tmp.Ab12Cd", "B.txt.tmp.x9Y8z7"};
    for (const std::string& name : stale) std::ofstream(path(name)) << "0.1, 0.2";
    std::ofstream(path("Other.txt.tmp.Ab12Cd")) << "0.1, 0.2";  // another boundary file's
    const ProgramResult result = run("Table18 B.txt");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.exit_status, 0);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(path(name))) << name;
    EXPECT_TRUE(fs::exists(path("Other.txt.tmp.Ab12Cd")));
}

// Standard output was not checked: a run whose reports or timing line were lost (a full disk,
// a closed descriptor) exited 0. Now it is a failure, told on standard error, like bandprob's
// and bandrun_mc's.
TEST_F(BandrunProgram, OutputThatCannotBeWrittenIsAnError) {
    struct Case {
        std::string redirection, reason;
    };
    const Case cases[] = {{"> /dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const Case& c : cases) {
        // A table run, the version, an error report.
        for (const std::string arguments : {"Table18 B.txt", "--version", "Table7 B.txt"}) {
            const ProgramResult result = run_program(dir.path(), bandrun + " " + arguments + " 2>&1 " + c.redirection);
            EXPECT_EQ(result.output, "bandrun: cannot write the output: " + c.reason + "\n") << arguments;
            EXPECT_EQ(result.exit_status, 1) << arguments << " " << c.redirection;
        }
    }
}

TEST_F(BandrunProgram, Table18EndToEnd) {
    for (const char* option : {"", " --no-fft"}) {
        const ProgramResult result = run(std::string("Table18 Boundary_Crossing_Time.txt") + option);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.exit_status, 0);

        const std::string content = read_file(path("Table_18.txt"));
        static const std::regex record("Probability: (0\\.[0-9]{20})\nTime taken: [0-9]+\\.[0-9]{20}\n");
        std::vector<double> values;
        for (auto it = std::sregex_iterator(content.begin(), content.end(), record); it != std::sregex_iterator();
             ++it) {
            values.push_back(std::stod((*it)[1]));
        }
        ASSERT_EQ(values.size(), 7u);
        EXPECT_EQ(content.back(), '\n');
        EXPECT_NE(content.substr(content.size() - 2), "\n\n");

        // The last case (n = 140, d = sqrt(4/140)) is left in the boundary file; its 1 - p is the
        // last record.
        const auto [g, h] = read_boundaries_file(path("Boundary_Crossing_Time.txt"));
        ASSERT_EQ(g.size(), 140u);
        EXPECT_NEAR(values.back(), 1 - ecdf_noncrossing_probability(140, g, h, true), 1e-19);
        // P(D_n >= 2/sqrt(n)) rises with n towards its limit 2 sum (-1)^(k-1) e^(-8 k^2) = 0.000670925.
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_LT(values[k], 0.000670925);
            if (k > 0) {
                EXPECT_GT(values[k], values[k - 1]);
            }
        }
        EXPECT_GT(values.front(), 0.0003);
    }
}

namespace {
std::string without_times(const std::string& text) {
    static const std::regex time("Time taken: [0-9.]+");
    return std::regex_replace(text, time, "Time taken: T");
}
}  // namespace

// Runs in one directory share Boundary_Crossing_Time.txt: one run used to read the steps another
// had just written (a wrong record with success) or a half-written file. Each table run alone
// gives the reference; run side by side, they must give the same records.
TEST(BandrunConcurrency, RunsInOneDirectoryGiveTheRecordsOfRunsAlone) {
    TempDirectory alone_18, alone_8, together;
    const std::string command = bandrun + " TABLE Boundary_Crossing_Time.txt > /dev/null 2>&1";
    const auto run = [&](const std::string& table) { return std::regex_replace(command, std::regex("TABLE"), table); };
    ASSERT_EQ(run_program(alone_18.path(), run("Table18")).exit_status, 0);
    ASSERT_EQ(run_program(alone_8.path(), run("Table8_13")).exit_status, 0);
    const std::string records_18 = without_times(read_file(alone_18.path() + "/Table_18.txt"));
    const std::string records_8 = without_times(read_file(alone_8.path() + "/Table_8_13.txt"));
    ASSERT_FALSE(records_18.empty());
    for (int round = 0; round < 3; ++round) {
        const ProgramResult both =
            run_program(together.path(), "(" + run("Table18") + " & " + run("Table8_13") + " & " + run("Table18") +
                                             " & wait %1 && wait %2 && wait %3) && echo ok");
        EXPECT_EQ(both.output, "ok\n") << round;
        EXPECT_EQ(without_times(read_file(together.path() + "/Table_8_13.txt")), records_8) << round;
        // Two runs of Table18 write one result file: its records are whole records of the table
        // (which of the two runs wrote which is up to the scheduler).
        const std::string shared = without_times(read_file(together.path() + "/Table_18.txt"));
        // Every record of the shared file is one of the table's records.
        static const std::regex record("(\n?)Probability: ([0-9.]+)\nTime taken: T\n");
        int count = 0;
        for (std::sregex_iterator it(shared.begin(), shared.end(), record), end; it != end; ++it, ++count) {
            EXPECT_NE(records_18.find("Probability: " + (*it)[2].str() + "\n"), std::string::npos) << shared;
        }
        EXPECT_GE(count, 7) << shared;
        EXPECT_EQ(std::regex_replace(shared, record, ""), "") << shared;
    }
}

// Eight runs side by side in one directory with leftovers of killed runs: the first to take the
// lock removes the leftovers, and no run removes the temporary file of another live run (that
// run's rename would fail). Every run succeeds with the records of a run alone, and nothing is
// left over.
TEST(BandrunConcurrency, EightRunsInOneDirectoryWithLeftovers) {
    namespace fs = std::filesystem;
    TempDirectory alone_18, alone_8, together;
    const auto command = [](const std::string& table) {
        return bandrun + " " + table + " Boundary_Crossing_Time.txt > /dev/null 2>&1";
    };
    ASSERT_EQ(run_program(alone_18.path(), command("Table18")).exit_status, 0);
    ASSERT_EQ(run_program(alone_8.path(), command("Table8_13")).exit_status, 0);
    const std::string records_18 = without_times(read_file(alone_18.path() + "/Table_18.txt"));
    const std::string records_8 = without_times(read_file(alone_8.path() + "/Table_8_13.txt"));
    static const std::regex record("(\n?)Probability: ([0-9.]+)\nTime taken: T\n");
    for (int round = 0; round < 3; ++round) {
        for (const char* name : {"Boundary_Crossing_Time.txt.tmp.Stale1", "Boundary_Crossing_Time.txt.tmp.Stale2"}) {
            std::ofstream(together.path() + "/" + name) << "0.1, 0.2";
        }
        // Each run says whether it succeeded; the shell waits for all eight.
        std::string line = "(";
        for (int k = 0; k < 8; ++k) {
            line += "(" + command(k % 4 == 0 ? "Table8_13" : "Table18") + " && echo ok || echo failed) & ";
        }
        line += "wait) | sort | uniq -c";
        const ProgramResult all = run_program(together.path(), line);
        EXPECT_EQ(all.output, "      8 ok\n") << round;
        // Two runs of Table8_13 and six of Table18 share a result file each: whole records of
        // their table, at least a table's worth (the last run to truncate the file appends all
        // of its records after that).
        for (const auto& [file, alone] : {std::pair{"/Table_18.txt", &records_18}, {"/Table_8_13.txt", &records_8}}) {
            const std::string shared = without_times(read_file(together.path() + file));
            const auto records_in = [](const std::string& text) {
                return std::distance(std::sregex_iterator(text.begin(), text.end(), record), std::sregex_iterator());
            };
            for (std::sregex_iterator it(shared.begin(), shared.end(), record), end; it != end; ++it) {
                EXPECT_NE(alone->find("Probability: " + (*it)[2].str() + "\n"), std::string::npos) << file;
            }
            EXPECT_GE(records_in(shared), records_in(*alone)) << file;
            EXPECT_EQ(std::regex_replace(shared, record, ""), "") << file;
        }
        // The steps of the last case of one of the tables.
        const std::string last = read_file(together.path() + "/Boundary_Crossing_Time.txt");
        EXPECT_TRUE(last == read_file(alone_18.path() + "/Boundary_Crossing_Time.txt") ||
                    last == read_file(alone_8.path() + "/Boundary_Crossing_Time.txt"));
        for (const auto& entry : fs::directory_iterator(together.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
        }
    }
}
