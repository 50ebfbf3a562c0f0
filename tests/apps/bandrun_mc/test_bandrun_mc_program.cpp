/*
 * Drives the bandrun_mc program from outside, as command lines run in a temporary directory, and
 * judges it by its printed text and exit status. Each test first writes the boundary files it
 * needs, then runs the program on them by their relative names. Error cases compare the output
 * character for character, and cases whose answer is certain compare it with an exact "0" or "1".
 * The remaining estimates are random, so they are compared with a closed form or with the bandcore
 * engine, within five standard errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>
#include "program_runner.hpp"
#include "temp_directory.hpp"

namespace {
const std::string bandrun_mc = BANDRUN_MC_PATH;

// Compared byte for byte as the prefix of several expected outputs, so a change to the program's
// help text, even in spacing, must be made here too.
const std::string usage =
    "SYNOPSIS\n"
    "    bandrun_mc poisson <n> <boundary-functions-file> <num-simulations>\n"
    "    bandrun_mc ecdf <n> <boundary-functions-file> <num-simulations>\n\n"
    "DESCRIPTION\n"
    "    bandrun_mc poisson <n> <boundary-functions-file> <num-simulations>\n"
    "        Estimates (using Monte-Carlo simulations) the probability that g(t) < xi_n(t) < h(t) for all t in [0,1]\n"
    "        where xi_n(t) is a homogeneous Poisson process of intensity n in the interval [0,1].\n\n"
    "    bandrun_mc ecdf <n> <boundary-functions-file> <num-simulations>\n"
    "        Estimates (using Monte-Carlo simulations) the probability that g(t) < F_n(t) < h(t) for all t in [0,1]\n"
    "        where F_n(t) is the empirical CDF of n uniform samples in [0,1]. i.e.\n"
    "            F_n(t) = (number of X_i < t)/n  where X_1,...X_n ~ U[0,1].\n\n"
    "OPTIONS\n"
    "    <n>\n"
    "        In the Poisson case, this is the intensity of the process (i.e. the expectation of xi_n(1)).\n"
    "        In the empirical CDF case, this is the number of points drawn from [0,1].\n\n"
    "    <boundary-functions-file>\n"
    "        This file describes the boundary functions g(t) and h(t).\n"
    "        It must contain exactly 2 lines of monotone-increasing comma-separated numbers between 0 and 1\n"
    "        that are the integer-crossing points of the boundary functions.\n\n"
    "        Line 1: the i-th number in this list is inf{t in [0,1] : g(t) > i-1}\n"
    "        Line 2: the i-th number in this list is sup{t in [0,1] : h(t) < i}\n\n"
    "        Example:\n"
    "            0.3, 0.7, 0.9, 1\n"
    "            0, 0, 0.15, 0.5, 0.8\n\n"
    "    <num-simulations>\n"
    "        Number of Monte-Carlo simulation runs.\n";

// GoogleTest constructs a new fixture for each test, so files written by one test are not seen by
// another.
class BandrunMcProgram : public ::testing::Test {
protected:
    // The arguments are pasted into the command line unchanged, which lets tests append shell
    // redirections such as 2>&1.
    ProgramResult run(const std::string& arguments) { return run_program(dir.path(), bandrun_mc + " " + arguments); }
    std::string write(const std::string& name, const std::string& content) {
        // The stream is a temporary, destroyed at the end of this statement, so the content is
        // flushed and the file closed before a later run reads it. An existing file of that name
        // is truncated.
        std::ofstream(dir.path() + "/" + name) << content;
        return name;
    }
    double estimate(const std::string& arguments) {
        const ProgramResult result = run(arguments);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so
        // cannot be used in a function returning double. After a failed run, std::stod throws if
        // the output does not start with a number.
        EXPECT_EQ(result.exit_status, 0) << result.output;
        return std::stod(result.output);
    }
    TempDirectory dir;
};

std::string error_report(const std::string& message) { return "runtime_error exception caught:\n" + message + "\n"; }
}  // namespace

TEST_F(BandrunMcProgram, CommandLineErrors) {
    write("valid.txt", "0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n");
    struct Case {
        std::string arguments, output;
    };
    // The rows also fix the order of the checks: "ECDF 4 missing.txt 10" is wrong twice and must
    // report the file, so the file is read before the mode word is judged. The usage text precedes
    // complaints about argument count, range and mode, but not those about an unreadable file or a
    // malformed number.
    const Case cases[] = {
        {"ecdf 4 valid.txt", usage + error_report("Expecting 4 command line arguments!")},
        {"ecdf 4 valid.txt 10 extra", usage + error_report("Expecting 4 command line arguments!")},
        {"ecdf -1 valid.txt 10", usage + error_report("n must be non-negative!")},
        {"ecdf 4 valid.txt -5", usage + error_report("num-simulations must be non-negative!")},
        // A huge n used to allocate n doubles (7.8 GB for 10^9) before anything was checked.
        {"ecdf 1000000000 valid.txt 1", usage + error_report("n must be at most 10000000!")},
        {"poisson 10000001 valid.txt 1", usage + error_report("n must be at most 10000000!")},
        // No run gives no estimate; it used to print -nan with success.
        {"ecdf 4 valid.txt 0", usage + error_report("num-simulations must be positive!")},
        {"poisson 4 valid.txt 0", usage + error_report("num-simulations must be positive!")},
        {"ECDF 4 valid.txt 10", usage + error_report("Second command line argument must be 'ecdf' or 'poisson'")},
        {"Poisson 4 valid.txt 10", usage + error_report("Second command line argument must be 'ecdf' or 'poisson'")},
        {"ECDF 4 missing.txt 10", error_report("Unable to read input file 'missing.txt'\nNo such file or directory")},
        {"ecdf 4x valid.txt 10", error_report("Trailing characters during conversion of string to long:4x\n")},
        {"ecdf 4 valid.txt ten", error_report("Error converting string to long: ten\nNo digits were found.")},
    };
    for (const Case& c : cases) {
        const ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.output, c.output) << c.arguments;
        EXPECT_EQ(result.exit_status, 1) << c.arguments;
    }
}

TEST_F(BandrunMcProgram, FileErrors) {
    // A file of one line: one line on standard error naming the file, nothing on standard output.
    write("one_line.txt", "0.5\n");
    write("one_list.txt", "0.1, 0.2, 0.3\n");
    for (const char* file : {"one_line.txt", "one_list.txt"}) {
        // With standard error discarded, the captured output is standard output alone, which must
        // be empty.
        ProgramResult result = run(std::string("ecdf 4 ") + file + " 100 2>/dev/null");
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.exit_status, 1);
        // The order of the redirections matters: standard error is first pointed at the captured
        // stream, then standard output is dropped. Reversed, both would go to /dev/null.
        result = run(std::string("ecdf 4 ") + file + " 100 2>&1 >/dev/null");
        EXPECT_EQ(result.output,
                  std::string("bandrun_mc: boundary-functions file '") + file + "' must have two lines\n");
    }
    ProgramResult result(run("poisson 4 one_line.txt 10 2>&1"));
    EXPECT_EQ(result.output, "bandrun_mc: boundary-functions file 'one_line.txt' must have two lines\n");

    // The empty second line satisfies the two-line rule, so the run gets as far as the
    // monotonicity check.
    write("decreasing.txt", "0.5, 0.2\n\n");
    result = run("ecdf 4 decreasing.txt 10");
    EXPECT_EQ(result.output, error_report("Bound steps are not monotone increasing."));
    EXPECT_EQ(result.exit_status, 1);
}

TEST_F(BandrunMcProgram, CertainCrossingsAndEmptyLists) {
    // Certain crossing for n = 2: the lower boundary demands three points by t = 0.3, but only two
    // exist.
    write("three_lower.txt", "0.1, 0.2, 0.3\n\n");
    // Certain crossing for n = 3: two upper steps leave no room for a third point.
    write("two_upper.txt", "\n0.1, 0.2\n");
    // By t = 0.2 two points are required, while the upper boundary admits the first only from 0.5,
    // so no path fits.
    write("poisson_cross.txt", "0.1, 0.2\n0.5\n");
    write("empty.txt", "\n\n");
    EXPECT_EQ(run("ecdf 2 three_lower.txt 1000").output, "1\n");
    EXPECT_EQ(run("ecdf 3 two_upper.txt 1000").output, "1\n");
    EXPECT_EQ(run("poisson 3 poisson_cross.txt 1000").output, "1\n");
    EXPECT_EQ(run("ecdf 5 empty.txt 1000").output, "0\n");
    EXPECT_EQ(run("poisson 0 empty.txt 1000").output, "0\n");
    const double poisson = estimate("poisson 2 empty.txt 100000");
    // An empty upper list means no constraint in the ecdf case, but in the Poisson case it permits
    // no point at all. Crossing is then the event of at least one point, with probability 1 -
    // e^-2, about 0.865. The standard error is about 0.0011, so the tolerance is about 0.0054.
    const double expected = 1 - std::exp(-2.0), se = std::sqrt(expected * (1 - expected) / 100000);
    EXPECT_NEAR(poisson, expected, 5 * se);
}

// An estimate that cannot be written (a full disk, a closed standard output) used to be lost
// with exit status 0.
TEST_F(BandrunMcProgram, OutputThatCannotBeWrittenIsAnError) {
    write("valid.txt", "0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n");
    struct Case {
        std::string redirection, reason;
    };
    const Case cases[] = {{"> /dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const Case& c : cases) {
        // Standard error is duplicated onto the captured stream before standard output is broken,
        // so the message still arrives.
        const ProgramResult result = run("ecdf 4 valid.txt 10 2>&1 " + c.redirection);
        EXPECT_EQ(result.output, "bandrun_mc: cannot write the output: " + c.reason + "\n") << c.redirection;
        EXPECT_EQ(result.exit_status, 1) << c.redirection;
    }
}

TEST_F(BandrunMcProgram, EstimatesAgreeWithTheExactEngine) {
    // Boundary files of different shapes: a two-sided KS band, upper only, lower only.
    struct Case {
        const char* content;
        int n;
    };
    // The last two rows share their lower steps. With the empty upper list the Poisson process may
    // have no point yet needs three, so it surely crosses; twelve zeros instead allow up to twelve
    // points from the start, which leaves a probability strictly between 0 and 1.
    const Case cases[] = {
        {"0.25, 0.4, 0.55, 0.7, 0.85, 1, 1, 1\n0, 0, 0, 0.05, 0.2, 0.35, 0.5, 0.65\n", 8},
        {"\n0.02, 0.1, 0.25, 0.3, 0.5\n", 5},
        {"0.4, 0.6, 0.9\n\n", 6},
        {"0.4, 0.6, 0.9\n0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n", 6},
    };
    // The standard error is largest at probability 1/2, where it is about 0.0016, so estimates may
    // differ from the exact value by at most about 0.008. Fewer runs would widen the tolerance and
    // weaken the test.
    const long runs = 100000;
    for (const Case& c : cases) {
        write("case.txt", c.content);
        // The engine reads the very file the program is given, so both work from the same parsed
        // decimals. The full path is needed here because this process reads it itself, not through
        // run.
        const auto [g, h] = read_boundaries_file(dir.path() + "/case.txt");

        const double ecdf_crossing = 1 - ecdf_noncrossing_probability(c.n, g, h, true);
        const double ecdf_se = std::sqrt(ecdf_crossing * (1 - ecdf_crossing) / runs);
        // The added 1e-9 keeps the tolerance above zero when the exact probability is 0 or 1 and
        // the standard error vanishes.
        EXPECT_NEAR(estimate("ecdf " + std::to_string(c.n) + " case.txt " + std::to_string(runs)), ecdf_crossing,
                    5 * ecdf_se + 1e-9)
            << c.content;

        const std::vector<double> joint = poisson_process_noncrossing_probability(c.n, g, h, true);
        // The engine returns the noncrossing probability split over several entries, so they are
        // summed before taking the complement.
        const double poisson_crossing = 1 - std::accumulate(joint.begin(), joint.end(), 0.0);
        const double poisson_se = std::sqrt(poisson_crossing * (1 - poisson_crossing) / runs);
        EXPECT_NEAR(estimate("poisson " + std::to_string(c.n) + " case.txt " + std::to_string(runs)), poisson_crossing,
                    5 * poisson_se + 1e-9)
            << c.content;
    }
}
