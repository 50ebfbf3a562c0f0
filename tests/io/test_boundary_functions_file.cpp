#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/boundary_file_writer.hpp>
#include <bandcore/boundary_functions_file.hpp>
#include "temp_directory.hpp"

using bandcore::BoundaryFileWriter;

namespace {
class BoundaryFile : public ::testing::Test {
protected:
    std::string write(const std::string& content) {
        const std::string path = dir.path() + "/bounds.txt";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    TempDirectory dir;
};

using Steps = std::vector<double>;
}  // namespace

TEST_F(BoundaryFile, ReadsTheTwoLinesOfTheUsageExample) {
    const auto [g, h] = read_boundaries_file(write("0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n"));
    EXPECT_EQ(g, (Steps{0.3, 0.7, 0.9, 1}));
    EXPECT_EQ(h, (Steps{0, 0, 0.15, 0.5, 0.8}));
    EXPECT_NO_THROW(verify_boundary_is_valid(g));
    EXPECT_NO_THROW(verify_boundary_is_valid(h));
}

TEST_F(BoundaryFile, LineShapes) {
    struct Case {
        std::string content;
        Steps g, h;
    };
    const Case cases[] = {
        {"\n0.5", {}, {0.5}},
        {"0.5\n\n", {0.5}, {}},
        {"0.1,0.2,\n0.3,\n", {0.1, 0.2}, {0.3}},
        {"0.1\r\n0.2\r\n", {0.1}, {0.2}},
        {"0.1\n0.2\nanything at all, x\n", {0.1}, {0.2}},
        {"0.1\n0.2", {0.1}, {0.2}},
        // The UTF-8 byte-order mark of "CSV UTF-8" files is no part of the first number.
        {"\xEF\xBB\xBF"
         "0.3, 0.7\n0.1\n",
         {0.3, 0.7},
         {0.1}},
    };
    for (const Case& c : cases) {
        const auto [g, h] = read_boundaries_file(write(c.content));
        EXPECT_EQ(g, c.g) << c.content;
        EXPECT_EQ(h, c.h) << c.content;
    }
}

TEST_F(BoundaryFile, EndingBeforeALineIsAStreamFailure) {
    for (const std::string content : {"", "0.5", "0.5\n"}) {
        EXPECT_THROW(read_boundaries_file(write(content)), std::ios_base::failure) << '"' << content << '"';
    }
}

TEST_F(BoundaryFile, ConversionErrorsNameThePiece) {
    try {
        read_boundaries_file(write("0.1,,0.2\n0.3\n"));
        FAIL();
    } catch (const std::ios_base::failure&) {
        FAIL() << "not a stream failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error converting string to double ''");
    }
}

// A piece with anything but blanks after its number used to be read as that number
// ("0.3 0.7 0.9" as 0.3), so that a space-separated file gave a wrong result with success.
TEST_F(BoundaryFile, RefusesCharactersAfterTheNumber) {
    struct Case {
        std::string content;
        std::string message_end;  // after "boundary-functions file 'PATH', "
    };
    const Case cases[] = {
        {"0.3 0.7 0.9\n0 0.1 0.2\n", "line 1: characters after the number in '0.3 0.7 0.9'"},
        {"0.1, 0.7abc\n\n", "line 1: characters after the number in ' 0.7abc'"},
        {"0.1\n0.7.5\n", "line 2: characters after the number in '0.7.5'"},
        {"0.3; 0.7\n\n", "line 1: characters after the number in '0.3; 0.7'"},
        {"0.3\n0.5\x01, 0.6\n", "line 2: characters after the number in '0.5\\x01'"},
        {std::string("0.3\n0.5\0x\n", 10), "line 2: characters after the number in '0.5\\x00x'"},
        {"0.3\r0.4\n\n", "line 1: characters after the number in '0.3\\x0d0.4'"},
    };
    for (const Case& c : cases) {
        const std::string path = write(c.content);
        try {
            read_boundaries_file(path);
            ADD_FAILURE() << "accepted: " << c.content;
        } catch (const std::ios_base::failure&) {
            ADD_FAILURE() << "stream failure for " << c.content;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "boundary-functions file '" + path + "', " + c.message_end);
        }
    }
}

TEST_F(BoundaryFile, BlanksAroundNumbersAndCrlfStillRead) {
    struct Case {
        std::string content;
        Steps g, h;
    };
    const Case cases[] = {
        {"0.1 ,\t0.2\t\r\n 0.3 \r\n", {0.1, 0.2}, {0.3}},
        {"0.5\r\n\r\n", {0.5}, {}},
        {"\r\n0.5\r\n", {}, {0.5}},
        // The form the programs write: fixed notation, ", " between, no newline at the end.
        {"0.100000000000000005551115123126, 1.000000000000000000000000000000\n"
         "0.000000000000000000000000000000, 0.5",
         {0.1, 1},
         {0, 0.5}},
    };
    for (const Case& c : cases) {
        const auto [g, h] = read_boundaries_file(write(c.content));
        EXPECT_EQ(g, c.g) << c.content;
        EXPECT_EQ(h, c.h) << c.content;
    }
}

// A user's file with more after its two lines was read as if the rest were not there; the
// table programs' reader still ignores it, the user's tool refuses it.
TEST_F(BoundaryFile, UsersFileWithMoreThanTwoLinesIsRefused) {
    const std::string blank_after = write("0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n\n \t\r\n");
    EXPECT_EQ(bandcore::read_boundary_steps(blank_after).second, (Steps{0, 0, 0.15, 0.5, 0.8}));

    const std::string three_lines = write("0.3, 0.7, 0.9, 1\n0, 0, 0.15, 0.5, 0.8\n\n0.95\n");
    EXPECT_EQ(read_boundaries_file(three_lines).first, (Steps{0.3, 0.7, 0.9, 1}));
    try {
        bandcore::read_boundary_steps(three_lines);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "boundary-functions file '" + three_lines +
                                             "', line 4: '0.95' after the two lines of steps (lower, then upper): "
                                             "the file must have two lines");
    }
    // The steps are verified as well.
    EXPECT_THROW(bandcore::read_boundary_steps(write("0.7, 0.3\n\n")), std::runtime_error);
}

// A line of the user's file had no bound: bandprob ecdf 4 /dev/zero read 2.1 GB before it
// refused the file. A line may hold 4 n + 2048 numbers of up to 64 bytes each; a longer one is
// refused while it is read, once it passes that many bytes, and one of more numbers before they
// are converted. The table programs' reader is left as it was.
TEST_F(BoundaryFile, LineLongerThanNCanUseIsRefusedWhileItIsRead) {
    const auto refusal = [](const std::string& path, int line) {
        return "boundary-functions file '" + path + "', line " + std::to_string(line) +
               ": longer than n = 4 can use (at most 2064 numbers in 132096 bytes: 4 n + 2048 numbers of up to 64 "
               "bytes each)";
    };
    const auto refused = [&](const std::string& path, int line) {
        try {
            bandcore::read_boundary_steps(path, 4, "n");
            ADD_FAILURE() << "accepted line " << line;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), refusal(path, line));
        }
    };
    // One number of 10^6 digits and no end of line: a reader of whole lines takes it all.
    const std::string digits = write(std::string(1000000, '0'));
    refused(digits, 1);
    EXPECT_EQ(read_boundaries_file(write(std::string(1000000, '0') + "\n\n")).first, (Steps{0}));
    // Lines within the byte bound but with more numbers than the bound.
    std::string many;
    for (int i = 0; i < 2066; ++i) many += "0,";
    refused(write(many + "\n0.5\n"), 1);
    refused(write("0.5\n" + many + "\n"), 2);
    // 4 n + 2048 numbers on the upper line are read (the steps beyond n are the engine's to
    // ignore), and so is a line of exactly the byte bound.
    std::string upper;
    for (int i = 0; i < 2064; ++i) upper += i == 0 ? "0.5" : ", 0.5";
    EXPECT_EQ(bandcore::read_boundary_steps(write("0.5\n" + upper + "\n"), 4, "n").second.size(), 2064u);
    const std::string padded = "0.5" + std::string(132096 - 3, ' ');
    EXPECT_EQ(bandcore::read_boundary_steps(write(padded + "\n" + padded), 4, "n").first, (Steps{0.5}));
    refused(write(padded + " \n0.5\n"), 1);
    // What follows the two lines is read without being kept: a megabyte of blanks is fine.
    EXPECT_EQ(bandcore::read_boundary_steps(write("0.5\n0.5\n" + std::string(1000000, ' ') + "\n"), 4, "n").first,
              (Steps{0.5}));
    // The bound grows with n.
    EXPECT_EQ(bandcore::read_boundary_steps(write(std::string(1000000, '0') + "\n\n"), 4000, "n").first, (Steps{0}));
}

TEST_F(BoundaryFile, MissingFileIsNamed) {
    const std::string path = dir.path() + "/no_such_file.txt";
    try {
        read_boundaries_file(path);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to read input file '" + path + "'\nNo such file or directory");
    }
}

TEST(VerifyBoundary, AcceptsNonDecreasingStepsInTheUnitInterval) {
    for (const Steps& steps : {Steps{}, Steps{0.1, 0.1}, Steps{0, 1}, Steps{0.5}}) {
        EXPECT_NO_THROW(verify_boundary_is_valid(steps));
    }
}

TEST(VerifyBoundary, RejectsWithTheRightText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Steps steps;
        const char* message;
    };
    const Case cases[] = {
        {{0.2, 0.1}, "Bound steps are not monotone increasing."},
        {{0.5, -0.1}, "Bound steps are not monotone increasing."},
        {{-0.1, 0.5}, "Steps must be in the range 0 to 1."},
        {{0.5, 1.5}, "Steps must be in the range 0 to 1."},
        {{0.5, nan}, "Steps must be in the range 0 to 1."},
        {{nan, 0.5}, "Steps must be in the range 0 to 1."},
        {{0.1, nan, 0.5}, "Steps must be in the range 0 to 1."},
    };
    for (const Case& c : cases) {
        try {
            verify_boundary_is_valid(c.steps);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A writer killed half-way leaves its temporary file "<path>.tmp.XXXXXX", and nothing removed it
// (Table1 killed 40 times left 24 of them, 118 MB). The removal takes the temporary files of the
// path alone: not those of another path, nor names that only look alike, links or directories.
TEST(BoundaryFileWriter, RemovesTheTemporaryFilesOfItsPathOnly) {
    namespace fs = std::filesystem;
    TempDirectory dir;
    const std::string sub = dir.path() + "/sub";
    fs::create_directory(sub);
    const auto touch = [](const std::string& path) { std::ofstream(path) << "0.5\n0.5"; };
    const std::string stale[] = {"B.txt.tmp.a1B2c3", "B.txt.tmp.ZZZZZZ", "B.txt.tmp.000000"};
    for (const std::string& name : stale) touch(sub + "/" + name);
    const std::string kept[] = {"B.txt",
                                "B.txt.lock",
                                "B.txt.tmp.a1B2c",
                                "B.txt.tmp.a1B2c3d",
                                "B.txt.tmp.a1-2c3",
                                "C.txt.tmp.a1B2c3",
                                "xB.txt.tmp.a1B2c3",
                                "B.txt.tmp.a1B2c3.tmp.q1w2e3"};
    for (const std::string& name : kept) touch(sub + "/" + name);
    touch(dir.path() + "/B.txt.tmp.a1B2c3");  // the same name in another directory
    fs::create_symlink(dir.path() + "/B.txt.tmp.a1B2c3", sub + "/B.txt.tmp.link00");
    fs::create_directory(sub + "/B.txt.tmp.dir000");

    EXPECT_EQ(BoundaryFileWriter::remove_stale_temporary_files(sub + "/B.txt"), 3);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(sub + "/" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(sub + "/" + name)) << name;
    EXPECT_TRUE(fs::exists(dir.path() + "/B.txt.tmp.a1B2c3"));
    EXPECT_TRUE(fs::is_symlink(sub + "/B.txt.tmp.link00"));
    EXPECT_TRUE(fs::is_directory(sub + "/B.txt.tmp.dir000"));
    EXPECT_EQ(BoundaryFileWriter::remove_stale_temporary_files(sub + "/B.txt"), 0);
    EXPECT_EQ(BoundaryFileWriter::remove_stale_temporary_files(dir.path() + "/no_such_directory/B.txt"), 0);

    // A writer's own temporary file is one of them (so it must not run beside a live writer).
    BoundaryFileWriter writer(sub + "/B.txt");
    writer.write_lower(0.5);
    EXPECT_EQ(BoundaryFileWriter::remove_stale_temporary_files(sub + "/B.txt"), 1);
}
