// What the readers of the project's text formats say about files they cannot use, and the
// order of atom lines in a distribution file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/bandcore.hpp>
#include "temp_directory.hpp"

namespace {
using bandcore::Distribution;

std::string write(const TempDirectory& dir, const std::string& name, const std::string& content) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

template <typename Exception, typename Call>
std::string message_of(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}
}  // namespace

// The atoms' probabilities belong to their atoms: listed out of x order they used to be summed
// in file order and refused with "F decreases here".
TEST(DistributionFile, AtomLinesInAnyOrder) {
    TempDirectory dir;
    const Distribution truth = Distribution::discrete({1, 2, 3, 5}, {0.125, 0.5, 0.25, 0.125});
    for (const std::string order : {"atom 1 0.125\natom 2 0.5\natom 3 0.25\natom 5 0.125\n",
                                    "atom 5 0.125\natom 2 0.5\natom 1 0.125\natom 3 0.25\n",
                                    "atom 3 0.25\natom 5 0.125\natom 1 0.125\natom 2 0.5\n"}) {
        const Distribution F = Distribution::from_file(write(dir, "atoms.txt", order));
        for (double x : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0}) {
            EXPECT_EQ(F.cdf(x), truth.cdf(x)) << order << " x = " << x;
            EXPECT_EQ(F.left_limit(x), truth.left_limit(x)) << order << " x = " << x;
        }
        EXPECT_EQ(bandcore::ks_sf(7, 0.3, F), bandcore::ks_sf(7, 0.3, truth)) << order;
    }
    // Two atoms at one x stay an error, named at the later line.
    const std::string path = write(dir, "twice.txt", "atom 2 0.5\natom 1 0.25\natom 2 0.25\n");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { Distribution::from_file(path); }),
              "distribution file '" + path + "', line 3: a second entry at the same X");
}

// A file that cannot be read says why, in the system's words; a directory used to read as an
// empty file ("must have two lines", "holds no values", "has no entries").
TEST(FileReaders, SayWhyAFileCannotBeRead) {
    TempDirectory dir;
    const std::string missing = dir.path() + "/missing.txt";
    const std::string directory = dir.path() + "/sub";
    std::filesystem::create_directory(directory);
    struct Case {
        std::string message, expected;
    };
    const Case cases[] = {
        {message_of<std::runtime_error>([&] { read_boundaries_file(missing); }),
         "Unable to read input file '" + missing + "'\nNo such file or directory"},
        {message_of<std::runtime_error>([&] { read_boundaries_file(directory); }),
         "Unable to read input file '" + directory + "'\nIs a directory"},
        {message_of<std::invalid_argument>([&] { bandcore::read_sample_file(missing); }),
         "cannot read sample file '" + missing + "': No such file or directory"},
        {message_of<std::invalid_argument>([&] { bandcore::read_sample_file(directory); }),
         "cannot read sample file '" + directory + "': Is a directory"},
        {message_of<std::invalid_argument>([&] { Distribution::from_file(missing); }),
         "cannot read distribution file '" + missing + "': No such file or directory"},
        {message_of<std::invalid_argument>([&] { Distribution::parse("file:" + directory); }),
         "cannot read distribution file '" + directory + "': Is a directory"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, c.expected);
}

// 1e-400 is a number, only too small for a double: it used to be called "not a finite number".
TEST(FileReaders, NameAnUnderflow) {
    TempDirectory dir;
    const std::string sample = write(dir, "sample.txt", "0.5\n1e-400\n");
    const std::string dist = write(dir, "dist.txt", "atom 0 0.5\natom 1e-400 0.5\n");
    const std::string phrase = "underflows (its magnitude is below 2.2e-308)";
    EXPECT_EQ(message_of<std::invalid_argument>([&] { bandcore::read_sample_file(sample); }),
              "sample file '" + sample + "', line 2: '1e-400' " + phrase);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { Distribution::from_file(dist); }),
              "distribution file '" + dist + "', line 2: '1e-400' " + phrase);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { Distribution::parse("normal:1e-400,1"); }),
              "distribution normal: '1e-400' " + phrase);
    // Other defects keep their words.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { Distribution::parse("normal:x,1"); }),
              "distribution normal: 'x' is not a number");
}

// One bound for the sample size everywhere: a sample file the reader accepts is one the test
// accepts (the reader used to allow 10^8 values, the test 10^7).
TEST(FileReaders, SampleSizeBoundIsTheTestsBound) {
    static_assert(bandcore::max_sample_size == static_cast<std::size_t>(bandcore::max_ks_n));
    const std::vector<double> too_many(static_cast<std::size_t>(bandcore::max_ks_n) + 1, 0.5);
    EXPECT_EQ(
        message_of<std::invalid_argument>([&] { bandcore::ks_test(too_many, Distribution::parse("uniform:0,1")); }),
        "the sample holds more than 10000000 values");
}
