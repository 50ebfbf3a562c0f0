// What the readers of the project's text formats say about files they cannot use, and the
// order of atom lines in a distribution file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// An atom too small to move the running sum (a binomial table's far tail near 1, a listed
// 1e-20) used to be refused: "the atoms' values must increase strictly within (0, 1]". It is
// kept, with F(x-) = F(x): the p-values are those of the exact law, and a sample value on it
// lies on an atom.
TEST(DistributionFile, AtomsTooSmallToMoveFAreKept) {
    TempDirectory dir;
    // Binomial(10, 0.004): P(X = k) falls from 0.96 to 1e-24.
    const int trials = 10;
    const long double p = 0.004L;
    std::vector<long double> pmf, cumulative;
    std::vector<double> atoms, probabilities;
    std::string lines;
    long double sum = 0;
    for (int k = 0; k <= trials; ++k) {
        const long double choose =
            std::exp(std::lgamma(trials + 1.0L) - std::lgamma(k + 1.0L) - std::lgamma(trials - k + 1.0L));
        pmf.push_back(std::round(choose) * std::pow(p, k) * std::pow(1 - p, trials - k));
        sum += pmf.back();
        cumulative.push_back(sum);
        atoms.push_back(k);
        probabilities.push_back(static_cast<double>(pmf.back()));
        char line[64];
        std::snprintf(line, sizeof line, "atom %d %.17g\n", k, probabilities.back());
        lines += line;
    }
    const Distribution F = Distribution::from_file(write(dir, "binomial.txt", lines));
    ASSERT_EQ(F.jumps().size(), 11U);
    std::size_t unresolved = 0;
    for (int k = 0; k <= trials; ++k) {
        EXPECT_EQ(F.jumps()[k].location, k);
        EXPECT_NEAR(F.cdf(k), static_cast<double>(cumulative[k]), 2e-16) << k;
        unresolved += F.jumps()[k].bottom == F.jumps()[k].top;
    }
    EXPECT_GE(unresolved, 2U);
    // The same F from the probabilities directly.
    const Distribution direct = Distribution::discrete(atoms, probabilities);
    for (int k = 0; k <= trials; ++k) EXPECT_EQ(direct.cdf(k), F.cdf(k)) << k;

    // P(D_4 >= d) against the enumeration of the multinomial counts (all 1001 of them) in long
    // double: D_4 = max_j |S_j / 4 - F_j|, the left limit at an atom being F at the one before.
    const int n = 4;
    const auto enumerate = [&](const auto& visit) {
        std::vector<int> counts(atoms.size(), 0);
        const auto place = [&](const auto& self, std::size_t atom, int left) -> void {
            if (atom + 1 == atoms.size()) {
                counts[atom] = left;
                long double probability = std::tgamma(n + 1.0L), statistic = 0;
                int below = 0;
                for (std::size_t j = 0; j < atoms.size(); ++j) {
                    probability *= std::pow(pmf[j], counts[j]) / std::tgamma(counts[j] + 1.0L);
                    below += counts[j];
                    statistic = std::max(statistic, std::fabs(static_cast<long double>(below) / n - cumulative[j]));
                }
                visit(counts, probability, statistic);
                return;
            }
            for (int c = 0; c <= left; ++c) {
                counts[atom] = c;
                self(self, atom + 1, left - c);
            }
        };
        place(place, 0, n);
    };
    // Without the atoms F cannot resolve (7 taking what lies above it): the same F in double.
    const Distribution resolved = Distribution::step_function(
        {0, 1, 2, 3, 4, 5, 6, 7}, {F.cdf(0), F.cdf(1), F.cdf(2), F.cdf(3), F.cdf(4), F.cdf(5), F.cdf(6), 1.0});
    for (double d : {0.1, 0.3, 0.6, 0.85}) {  // each far from the values D_4 takes
        long double truth = 0;
        enumerate([&](const std::vector<int>&, long double probability, long double statistic) {
            if (statistic >= d) truth += probability;
        });
        const double tail = bandcore::ks_sf(n, d, F);
        EXPECT_NEAR(tail, static_cast<double>(truth), 1e-12 * static_cast<double>(truth)) << d;
        EXPECT_NEAR(tail, bandcore::ks_sf(n, d, resolved), 1e-14 * tail) << d;
    }
    // A sample with a value on the atom 9 (P = 2.6e-21): on the support, its statistic the
    // exact one.
    const bandcore::KsTestResult test = bandcore::ks_test({0, 0, 1, 9}, F);
    EXPECT_TRUE(test.warnings.empty()) << test.warnings.front();
    long double statistic = 0;
    enumerate([&](const std::vector<int>& counts, long double, long double value) {
        if (counts[0] == 2 && counts[1] == 1 && counts[9] == 1) statistic = value;
    });
    EXPECT_NEAR(test.statistic, static_cast<double>(statistic), 1e-15);

    // The family lists its whole support (a tail above the smallest normal double), the atoms
    // 8 to 10 (P = 2.9e-18 to 1.0e-24) too small to move F, each with its own upper tail.
    const Distribution family = Distribution::parse("binomial:10,0.004");
    ASSERT_EQ(family.jumps().size(), 11U);
    EXPECT_EQ(family.jumps().back().bottom, family.jumps().back().top);
    EXPECT_NEAR(family.upper_tail_from(10) / std::pow(0.004, 10), 1, 1e-13);
    EXPECT_NEAR(family.upper_tail_from(9) / (std::pow(0.004, 10) + 10 * std::pow(0.004, 9) * 0.996), 1, 1e-13);
    EXPECT_TRUE(bandcore::ks_test({0, 1, 8}, family).warnings.empty());

    // Atoms 1e-10 apart, the second of 1e-20: a value on the second is not moved onto the
    // first (which would make D = 0); D = 1/2, and its p-value is 1 - (1 - 1e-20)^2 = 2e-20,
    // which F's upper tails (summed from the top) resolve where 1 - F(1) is 0 in double.
    const Distribution close = Distribution::discrete({1, 1 + 1e-10}, {1, 1e-20});
    const bandcore::KsTestResult resolved_rare = bandcore::ks_test({1, 1 + 1e-10}, close);
    EXPECT_EQ(resolved_rare.statistic, 0.5);
    EXPECT_EQ(resolved_rare.diagnostics.moved_to_atoms, 0U);
    EXPECT_NEAR(resolved_rare.pvalue / 2e-20, 1, 1e-12);
    EXPECT_TRUE(resolved_rare.warnings.empty());
    // Given by its values alone, F cannot resolve that atom: the p-value is 0 in double.
    const Distribution level = Distribution::step_function({1, 1 + 1e-10}, {1, 1});
    const bandcore::KsTestResult rare = bandcore::ks_test({1, 1 + 1e-10}, level);
    EXPECT_EQ(rare.statistic, 0.5);
    EXPECT_EQ(rare.diagnostics.moved_to_atoms, 0U);
    EXPECT_EQ(rare.pvalue, 0.0);
    EXPECT_FALSE(rare.underflow);  // not below 2.2e-308: below the resolution of F
    ASSERT_EQ(rare.warnings.size(), 1U);
    EXPECT_EQ(rare.warnings[0].rfind("1 value lies on an atom whose probability F cannot resolve", 0), 0U);
    // Probabilities summing to 1 + 2e-13 (taken as they stand) pass 1 before the last atom.
    const Distribution over = Distribution::discrete({1, 2, 3}, {0.6, 0.4 + 2e-13, 1e-20});
    ASSERT_EQ(over.jumps().size(), 3U);
    EXPECT_EQ(over.jumps()[1].top, 1.0);
    EXPECT_EQ(over.jumps()[2].bottom, 1.0);
    // A step function may stay level at an atom; it must not fall, nor start at 0.
    EXPECT_EQ(Distribution::step_function({1, 2, 3}, {0.5, 0.5, 1}).jumps().size(), 3U);
    EXPECT_EQ(message_of<std::invalid_argument>([] {
                  Distribution::step_function({1, 2}, {0.5, 0.4});
              }),
              "step function: the values must lie in (0, 1] and must not decrease");
    EXPECT_EQ(message_of<std::invalid_argument>([] {
                  Distribution::step_function({1, 2}, {0, 1});
              }),
              "step function: the values must lie in (0, 1] and must not decrease");
    // The file of the report: one atom of 1 and one of 1e-20.
    const Distribution tiny = Distribution::from_file(write(dir, "tiny.txt", "atom 1 1\natom 2 1e-20\n"));
    ASSERT_EQ(tiny.jumps().size(), 2U);
    EXPECT_EQ(tiny.cdf(1), 1.0);
    EXPECT_EQ(tiny.left_limit(2), 1.0);
    EXPECT_TRUE(bandcore::check_sample_against({1, 2}, tiny).diagnostics.warnings().empty());
}

// An empirical F's reference sample is a list of numbers; a table's columns were pooled into
// one sample (a matrix of np.savetxt as m = 50000), and a ';' separating numbers was named
// only as a bad number.
TEST(FileReaders, ReferenceSampleIsAList) {
    TempDirectory dir;
    const struct {
        const char* content;
        std::string expected;  // after "sample file 'PATH'"
    } cases[] = {
        {"1.2,30\n0.4,31\n", ": a table of 2 columns, not a list of numbers (one per line, or all on one line)"},
        {"1,5\n2,5\n",
         ": a table of 2 columns, not a list of numbers (one per line, or all on one line) (a decimal comma, 1,5, is "
         "read as two fields: write 1.5)"},
        {"1 2 3\n4 5 6\n", ": a table of 3 columns, not a list of numbers (one per line, or all on one line)"},
        {"1;2;3\n",
         ", line 1: '1;2;3' is not a finite number (fields are separated by commas or white space, not ';')"},
    };
    for (const auto& c : cases) {
        const std::string path = write(dir, "reference.txt", c.content);
        EXPECT_EQ(message_of<std::invalid_argument>([&] { Distribution::parse("empirical:" + path); }),
                  "sample file '" + path + "'" + c.expected);
    }
    // A list stays a list: one number per line, or one line of numbers.
    EXPECT_EQ(Distribution::parse("empirical:" + write(dir, "lines.txt", "1\n2\n2\n")).jumps().size(), 2U);
    EXPECT_EQ(Distribution::parse("empirical:" + write(dir, "line.txt", "1, 2, 2 3\n")).jumps().size(), 3U);
}
