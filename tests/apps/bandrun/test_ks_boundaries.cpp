/*
 * Checks the two builders that turn a sample size and a band half-width into the two lines of
 * steps in the boundary file. Each test runs in its own temporary working directory, because the
 * builders write to a relative name there by default. The continuous builder is compared with the
 * exact text of the file, the discontinuous one with the numbers read back from it. Failure tests
 * check the message and what is left on disk.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <bandcore/boundary_functions_file.hpp>
#include "in_temp_working_directory.hpp"
#include "ks_boundaries.hpp"
#include "program_runner.hpp"
#include "temp_directory.hpp"

namespace {
// Runs the builders inside a temporary working directory.
class InTempDirectory : public InTempWorkingDirectory {
protected:
    std::string boundary_file() const { return read_file("Boundary_Crossing_Time.txt"); }
};

// Only for decimals that a double holds exactly, such as 0 and 1; others, such as 0.3, print
// nonzero digits further on and need formatted(). More than 30 decimals would wrap the unsigned
// count below, and append would throw.
std::string thirty(const char* integer_and_digits) {
    // "0.3" -> "0.300000000000000000000000000000" style padding for exact decimal values.
    std::string s = integer_and_digits;
    const std::size_t point = s.find('.');
    if (point == std::string::npos)
        s += '.', s.append(30, '0');
    else
        s.append(30 - (s.size() - point - 1), '0');
    return s;
}

// Uses 30 decimals like the boundary file, so equal text means equal steps; a value from 0 to 1
// takes 32 characters and fits the buffer.
std::string formatted(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.30f", value);
    return text;
}
}  // namespace

using UpperLowerBounds = InTempDirectory;

TEST_F(UpperLowerBounds, SingleSampleHasOneNumberPerLine) {
    EXPECT_EQ(upperlowerbounds(1, 0.3), 0);
    EXPECT_EQ(boundary_file(), formatted(0.3) + "\n" + formatted(0.7));
}

TEST_F(UpperLowerBounds, ClampsAtBothEnds) {
    upperlowerbounds(4, 0.3);
    // Step i is min((i-1)/4 + 0.3, 1) here and max(i/4 - 0.3, 0) on the second line: 0.75 + 0.3 is
    // cut to 1 and 0.25 - 0.3 is raised to 0. The sums stay unevaluated because a literal 0.55
    // might differ from 0.25 + 0.3 in the last printed digits.
    const std::string lower =
        formatted(0.3) + ", " + formatted(0.25 + 0.3) + ", " + formatted(0.5 + 0.3) + ", " + thirty("1");
    const std::string upper =
        thirty("0") + ", " + formatted(0.5 - 0.3) + ", " + formatted(0.75 - 0.3) + ", " + formatted(1.0 - 0.3);
    EXPECT_EQ(boundary_file(), lower + "\n" + upper);
    EXPECT_EQ(formatted(0.25), "0.250000000000000000000000000000");
    const auto [g, h] = read_boundaries_file("Boundary_Crossing_Time.txt");
    EXPECT_EQ(g.size(), 4u);
    EXPECT_EQ(h.front(), 0.0);
    EXPECT_EQ(g.back(), 1.0);
}

TEST_F(UpperLowerBounds, WideBandIsAllOnesAndZeros) {
    upperlowerbounds(3, 1.2);
    const std::string one = thirty("1"), zero = thirty("0");
    EXPECT_EQ(boundary_file(), one + ", " + one + ", " + one + "\n" + zero + ", " + zero + ", " + zero);
}

TEST_F(UpperLowerBounds, NonWholeSizeWritesOneNumberPerWholeNumberBelowIt) {
    // The whole numbers 0, 1 and 2 lie below 2.5, hence three steps. The last upper step is 3/2.5
    // - 0.1 = 1.1, which the reader returns although it is above 1.
    upperlowerbounds(2.5, 0.1);
    const auto [g, h] = read_boundaries_file("Boundary_Crossing_Time.txt");
    EXPECT_EQ(g.size(), 3u);
    EXPECT_EQ(h.size(), 3u);
    EXPECT_DOUBLE_EQ(g[2], 2 / 2.5 + 0.1);
    EXPECT_DOUBLE_EQ(h[2], 3 / 2.5 - 0.1);  // not clamped from above
}

TEST_F(UpperLowerBounds, SecondCallOverwrites) {
    upperlowerbounds(5, 0.2);
    // The second file is much shorter than the first, so leftover text from the first would show
    // in the comparison.
    upperlowerbounds(1, 0.5);
    EXPECT_EQ(boundary_file(), formatted(0.5) + "\n" + formatted(0.5));
}

TEST_F(UpperLowerBounds, UnwritableFileIsAnError) {
    // A directory under the file's name blocks the write for root too, unlike a permission bit.
    std::filesystem::create_directory("Boundary_Crossing_Time.txt");
    try {
        upperlowerbounds(3, 0.2);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to write boundary-functions file 'Boundary_Crossing_Time.txt': Is a directory");
    }
}

// A write that fails half-way (a full disk, here a file-size limit of 64 KiB against some
// 6 MB of steps) is an error that gives the reason, and the previous file stays as it was: it
// used to be left truncated or half-written.
TEST_F(UpperLowerBounds, FailedWriteIsAnErrorAndKeepsThePreviousFile) {
    upperlowerbounds(3, 0.2);
    const std::string previous = boundary_file();
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Only the soft limit is lowered; the hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    rlimit small = old_limit;
    small.rlim_cur = 64 * 1024;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        upperlowerbounds(100000, 0.01);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    // The limit holds for the whole process, so it is lifted before anything else is written, and
    // before the old signal handler returns.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    // The reason comes after the words callers know; it used to be left out.
    EXPECT_EQ(message, "Unable to write boundary-functions file 'Boundary_Crossing_Time.txt': File too large");
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(boundary_file(), previous);
    // No temporary file is left behind.
    int files = 0;
    // The one regular file expected is the boundary file itself; any helper file the builder left
    // next to it would raise the count.
    for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// A directory that cannot take the temporary file (read-only; root is not refused, so the test
// needs another user): the reason is given.
TEST_F(UpperLowerBounds, ReadOnlyDirectoryGivesTheReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
    std::filesystem::create_directory("read_only");
    // The execute bit lets the path be looked up inside the directory, so it is the missing write
    // bit that makes creation fail.
    std::filesystem::permissions("read_only", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string message;
    try {
        upperlowerbounds(3, 0.2, "read_only/steps.txt");
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    std::filesystem::permissions("read_only", std::filesystem::perms::owner_all);
    EXPECT_EQ(message, "Unable to write boundary-functions file 'read_only/steps.txt': Permission denied");
}

namespace {
std::pair<std::vector<double>, std::vector<double>> built_steps() {
    return read_boundaries_file("Boundary_Crossing_Time.txt");
}

void expect_steps(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}
}  // namespace

using DiscontinuousBounds = InTempDirectory;

TEST_F(DiscontinuousBounds, BinomialWorkedExample) {
    // F takes the values 0.125, 0.5, 0.875 and 1 at the atoms. The plain lower steps i/8 move up
    // to the next of these, so 0.25 becomes 0.5; the plain upper steps (i-1)/8 move down to the
    // nearest one or to 0, so 0.375 becomes 0.125. Steps that hit a value stay.
    EXPECT_EQ(upperlowerbounds_discontinuous({0, 1, 2, 3}, 8, 0.125, 1e-10, "Table3"), 0);
    const auto [g, h] = built_steps();
    expect_steps(g, {0.125, 0.5, 0.5, 0.5, 0.875, 0.875, 0.875, 1}, 1e-15);
    expect_steps(h, {0, 0.125, 0.125, 0.125, 0.5, 0.5, 0.5, 0.875}, 1e-15);
}

TEST_F(DiscontinuousBounds, MixedWorkedExampleWithExactHitOnAJumpTop) {
    upperlowerbounds_discontinuous({0, 0.9162907318741551}, 10, 0.1, 1e-10, "Table1");
    const auto [g, h] = built_steps();
    // The shift is 1e-11, not the 1e-10 passed in; the two differ by about 2e-11 * 0.9 in F, which
    // the 1e-15 tolerance below tells apart.
    const double a = 1 - 0.5 * std::exp(-(0.9162907318741551 - 1e-11));  // F just below ln 2.5
    // F skips from 0 to 0.5 and from 0.8 to 1. Plain steps 0.1 to 0.4 rise to 0.5 and 0.9 rises to
    // 1, while 0.6 to 0.8 lie on the continuous part and stay.
    expect_steps(g, {0.5, 0.5, 0.5, 0.5, 0.5, 0.6, 0.7, 0.8, 1, 1}, 1e-15);
    // The sixth upper step is exactly the top 0.5 of the jump at 0 and keeps its value.
    expect_steps(h, {0, 0, 0, 0, 0, 0.5, 0.6, 0.7, a, a}, 1e-15);
    EXPECT_LT(h[8], 0.8);
}

TEST_F(DiscontinuousBounds, WideBandSingleSampleAndUnknownTable) {
    upperlowerbounds_discontinuous({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, 1.5, 1e-10, "Table6");
    // Not const, since std::tie assigns the next result to the same two names.
    auto [g, h] = built_steps();
    EXPECT_EQ(g, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(h, (std::vector<double>{0, 0, 0}));

    upperlowerbounds_discontinuous({0, 1, 2, 3}, 1, 0.3, 1e-10, "Table3");
    std::tie(g, h) = built_steps();
    EXPECT_EQ(g.size(), 1u);
    EXPECT_EQ(h.size(), 1u);

    const std::string before = read_file("Boundary_Crossing_Time.txt");
    // For this table the builder returns 0 without touching the file, so a return of 0 does not
    // show that steps were written.
    EXPECT_EQ(upperlowerbounds_discontinuous({0, 1}, 5, 0.1, 1e-10, "Table8_13"), 0);
    EXPECT_EQ(read_file("Boundary_Crossing_Time.txt"), before);
}

TEST_F(DiscontinuousBounds, TooFewSupportPointsAreRejected) {
    try {
        // The repeated 1 counts once, which leaves two distinct points, and the refusal comes
        // before a boundary file exists.
        upperlowerbounds_discontinuous({0, 1, 1}, 5, 0.1, 1e-10, "Table3");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The support of Table3 needs 4 distinct points, but 2 were given.");
    }
    EXPECT_FALSE(std::filesystem::exists("Boundary_Crossing_Time.txt"));
}
