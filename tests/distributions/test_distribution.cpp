/*
 * Checks distributions built from spec strings, files and arrays against values worked out by
 * hand: F, its left limits, its jumps and the notes left by normalisation. Tests that need a file
 * write it into a temporary directory and overwrite the same path before each new read. Bad input
 * has to end in std::invalid_argument, which the fuzz test accepts as an answer and other tests
 * demand. The last test allocates arrays of 10^7 + 1 doubles, so it needs far more memory than the
 * rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sample_file.hpp>

#include "temp_directory.hpp"

using bandcore::Distribution;

TEST(Distribution, DiscreteAndTabulatedFunctions) {
    const auto binomial = Distribution::parse("binomial:3,0.5");
    // The masses are 1/8, 3/8, 3/8, 1/8, so F(1) = 4/8, while the left limit at 1 leaves out the
    // atom there and is 1/8.
    EXPECT_NEAR(binomial.cdf(1), 0.5, 1e-15);
    EXPECT_NEAR(binomial.cdf(1.5), 0.5, 1e-15);
    EXPECT_NEAR(binomial.left_limit(1), 0.125, 1e-15);
    EXPECT_NEAR(binomial.left_limit(1.5), 0.5, 1e-15);
    EXPECT_EQ(binomial.cdf(-0.1), 0.0);
    EXPECT_EQ(binomial.cdf(3), 1.0);
    ASSERT_EQ(binomial.jumps().size(), 4u);
    EXPECT_EQ(binomial.jumps().back().top, 1.0);

    const auto poisson = Distribution::parse("poisson:2");
    EXPECT_NEAR(poisson.cdf(0), std::exp(-2.0), 1e-16);
    EXPECT_GT(poisson.jumps().size(), 15u);
    // The largest double below 1 is about 1.1e-16 away, so this bound holds only if the last top
    // has reached 1.
    EXPECT_LT(1 - poisson.jumps().back().top, 1e-17);

    TempDirectory dir;
    const std::string path = dir.path() + "/mixed.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is parsed.
    std::ofstream(path) << "jump 0 0 0.5\npoint 1 0.7\njump 2 0.8 1  # the last jump\n";
    const auto mixed = Distribution::parse("file:" + path);
    EXPECT_EQ(mixed.cdf(-1), 0.0);
    EXPECT_EQ(mixed.cdf(0), 0.5);
    EXPECT_EQ(mixed.left_limit(0), 0.0);
    // F is linear between the listed places: halfway from 0.5 to 0.7 is 0.6, and halfway from 0.7
    // to 0.8 is 0.75.
    EXPECT_NEAR(mixed.cdf(0.5), 0.6, 1e-15);
    EXPECT_NEAR(mixed.cdf(1.5), 0.75, 1e-15);
    EXPECT_NEAR(mixed.left_limit(2), 0.8, 1e-15);
    EXPECT_EQ(mixed.cdf(2), 1.0);
    EXPECT_EQ(mixed.jumps().size(), 2u);
}

TEST(KSStatistic, LeftLimitsCount) {
    const auto uniform = Distribution::parse("uniform:0,1");
    // The empirical function steps from 0 to 1 at 0.5, where F = 0.5, so the distance is 0.5 on
    // either side of the step.
    EXPECT_NEAR(bandcore::ks_statistic({0.5}, uniform).value, 0.5, 1e-15);
    EXPECT_NEAR(bandcore::ks_statistic({0.25, 0.75}, uniform).value, 0.25, 1e-15);
    const auto six = Distribution::parse("discrete-uniform:1,10");
    // At 2 the empirical function is already 1 while F = 0.2, which gives 0.8; at 1 the distance
    // is only 2/3 - 0.1.
    EXPECT_NEAR(bandcore::ks_statistic({1, 1, 2}, six).value, 0.8, 1e-15);  // the tables' own example
}

// Random bytes and random near-valid lines: the parsers must answer with a value or an
// invalid_argument, never crash or hang.
TEST(ParsersFuzz, AnswerEveryInputWithAValueOrAnError) {
    TempDirectory dir;
    const std::string path = dir.path() + "/fuzz.txt";
    // A fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    std::mt19937_64 rng(99);
    const std::string alphabet = "atomjumpoint 0123456789.-+eE,#\n\t\r nanif";
    for (int round = 0; round < 400; ++round) {
        std::string content;
        const int length = static_cast<int>(rng() % 200);
        for (int i = 0; i < length; ++i) {
            // Every fourth round uses arbitrary bytes; the others draw from the characters of
            // keywords and numbers to get further into the parsers.
            content += round % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        }
        std::ofstream(path, std::ios::binary) << content;
        // Each parser has its own try block, so a refusal by one does not skip the next. Other
        // exception types are not caught and fail the test.
        try {
            const auto F = Distribution::from_file(path);
            const double value = F.cdf(0.5);
            // A NaN fails this too, since both comparisons are then false.
            EXPECT_TRUE(value >= 0 && value <= 1) << content;
        } catch (const std::invalid_argument&) {}
        try {
            const std::vector<double> sample = bandcore::read_sample_file(path);
            EXPECT_FALSE(sample.empty());
        } catch (const std::invalid_argument&) {}
        try {
            Distribution::parse(content);
        } catch (const std::invalid_argument&) {}
    }
}

TEST(Distribution, DistributionFilesAsPeopleWriteThem) {
    TempDirectory dir;
    const std::string path = dir.path() + "/atoms.txt";
    // Atoms in any order, probabilities written with ten digits (summing to 1 - 1e-10).
    std::ofstream(path) << "atom 2 0.3333333333\natom 0 0.3333333333\natom 1 0.3333333334\n";
    const Distribution F = Distribution::from_file(path);
    EXPECT_NEAR(F.cdf(0), 0.3333333333, 1e-15);
    EXPECT_NEAR(F.cdf(1), 0.6666666667, 1e-15);  // 0.3333333334 belongs to atom 1
    EXPECT_EQ(F.cdf(2), 1.0);
    EXPECT_EQ(F.notes().size(), 0u);  // 1 within 1e-12 of the sum: the rounding of doubles
    std::ofstream(path) << "atom 0 0.5\natom 1 0.4999999999\n";
    const Distribution G = Distribution::from_file(path);
    // These atoms sum to 1 - 1e-10: near enough to accept, but far enough off to be divided by
    // their sum and noted.
    ASSERT_EQ(G.notes().size(), 1u);
    EXPECT_EQ(G.notes()[0], "the probabilities summed to 0.99999999989999999 and were normalised to 1");
    EXPECT_NEAR(G.cdf(0), 0.5 / 0.9999999999, 1e-16);
    // A sum of 0.99999 is off by 1e-5 and is refused rather than normalised.
    std::ofstream(path) << "atom 0 0.5\natom 1 0.49999\n";
    EXPECT_THROW(Distribution::from_file(path), std::invalid_argument);
    // Spaces after the commas of a spec string.
    EXPECT_EQ(Distribution::parse("normal:0, 1").cdf(1), Distribution::parse("normal:0,1").cdf(1));
}

// Distribution::step_function and discrete took any number of atoms: 10^8 of them from Python
// took 7.9 GB. They take at most max_support_points (10^7), as the families list, and refuse
// more before anything is built from them.
TEST(Distribution, AtMostTenMillionAtoms) {
    EXPECT_EQ(bandcore::max_support_points, 10000000);
    const std::size_t too_many = static_cast<std::size_t>(bandcore::max_support_points) + 1;
    std::vector<double> atoms(too_many), values(too_many);
    for (std::size_t i = 0; i < too_many; ++i) {
        atoms[i] = static_cast<double>(i);
        // The values rise to exactly 1 and the atoms increase, so only their number can be
        // refused.
        values[i] = static_cast<double>(i + 1) / static_cast<double>(too_many);
    }
    try {
        Distribution::step_function(atoms, values);
        FAIL() << "accepted 10^7 + 1 atoms";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "step function: 10000001 atoms, more than the 10^7 a distribution may list");
    }
    {
        // The inner scope releases this array before the large distribution below is built.
        const std::vector<double> probabilities(too_many, 1.0 / static_cast<double>(too_many));
        try {
            Distribution::discrete(atoms, probabilities);
            FAIL() << "accepted 10^7 + 1 atoms";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      "discrete distribution: 10000001 atoms, more than the 10^7 a distribution may list");
        }
    }
    // 10^7 atoms are still a distribution.
    atoms.pop_back();
    values.pop_back();
    // Without its last entry the list ends just below 1, so the new last value is set to 1.
    values.back() = 1;
    const Distribution F = Distribution::step_function(atoms, values);
    EXPECT_EQ(F.jumps().size(), static_cast<std::size_t>(bandcore::max_support_points));
    // The point lies between the atoms 4999999 and 5000000, so F still has the value of the lower
    // one.
    EXPECT_EQ(F.cdf(4999999.5), values[4999999]);
}
