#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "discrete_ks_truth.hpp"
#include "ks_truths.hpp"
#include "program_runner.hpp"
#include "temp_directory.hpp"

namespace {
const std::string bandprob = BANDPROB_PATH;
const std::string bandrun = BANDRUN_PATH;

class BandprobProgram : public ::testing::Test {
protected:
    ProgramResult run(const std::string& arguments) {
        return run_program(dir.path(), bandprob + " " + arguments + " 2>&1");
    }
    // The value of a "label: value" line of a successful run.
    double value(const std::string& arguments, const std::string& label) {
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exit_status, 0) << arguments << "\n" << result.output;
        // The label at the start of a line ("crossing" is also the end of "noncrossing").
        const std::string text = "\n" + result.output;
        const std::size_t at = text.find("\n" + label + ": ");
        if (at == std::string::npos) {
            ADD_FAILURE() << label << " missing in " << result.output;
            return NAN;
        }
        return std::stod(text.substr(at + label.size() + 3));
    }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir.path() + "/" + name) << content;
    }
    TempDirectory dir;
};

double relative(double value, long double truth) { return static_cast<double>(std::fabs((value - truth) / truth)); }
}  // namespace

TEST_F(BandprobProgram, ContinuousKSAgainstClosedForms) {
    // d > 1/2: P(D_n >= d) = 2 SBT(n, d); d = 1/n: P(D_n < d) = n!/n^n.
    for (auto [n, d] : {std::pair{10, 0.6}, {100, 0.55}, {1000, 0.56}}) {
        const double tail = value("ks " + std::to_string(n) + " " + std::to_string(d), "P(D_n >= d)");
        EXPECT_LT(relative(tail, 2 * smirnov_birnbaum_tingey(n, d)), 1e-13) << n << " " << d;
    }
    const double below = value("ks 20 0.05", "P(D_n < d)");
    EXPECT_LT(relative(below, small_d_two_sided_noncrossing(20, 0.05L)), 1e-12);
    // The result does not depend on which continuous F.
    EXPECT_EQ(value("ks 50 0.2 --dist normal:3,2", "P(D_n >= d)"), value("ks 50 0.2", "P(D_n >= d)"));
    EXPECT_EQ(value("ks 50 0.2 --dist exponential:0.5", "P(D_n >= d)"), value("ks 50 0.2", "P(D_n >= d)"));
}

TEST_F(BandprobProgram, DiscreteKSAgainstTheMultinomialDistribution) {
    write("binomial.txt", "# Binomial(3, 1/2)\natom 0 0.125\natom 1 0.375\natom 2 0.375\natom 3 0.125\n");
    for (double q : {0.4, 0.2, 0.1, 0.04}) {
        const long double truth = discrete_ks_tail(25, {1, 3, 3, 1}, static_cast<int>(std::lround(200 * q)));
        const std::string d = std::to_string(q);
        EXPECT_LT(relative(value("ks 25 " + d + " --dist binomial:3,0.5", "P(D_n >= d)"), truth), 1e-12) << q;
        EXPECT_LT(relative(value("ks 25 " + d + " --dist file:binomial.txt", "P(D_n >= d)"), truth), 1e-12) << q;
    }
    // Discrete uniform on 1..4 with n = 8: quarters, so distances of exactly q happen; they count.
    for (double q : {0.25, 0.5}) {
        const long double truth = discrete_ks_tail(8, {1, 1, 1, 1}, static_cast<int>(std::lround(32 * q)));
        EXPECT_LT(relative(value("ks 8 " + std::to_string(q) + " --dist discrete-uniform:1,4", "P(D_n >= d)"), truth),
                  1e-12);
    }
}

TEST_F(BandprobProgram, AgreesWithBandrunOnATableCase) {
    // Table18's first case: n = 20, d = sqrt(4/20); bandrun writes 1 - p with 20 decimals.
    const ProgramResult table = run_program(dir.path(), bandrun + " Table18 Boundary_Crossing_Time.txt");
    ASSERT_EQ(table.exit_status, 0);
    const std::string content = read_file(dir.path() + "/Table_18.txt");
    const double from_table = std::stod(content.substr(content.find("Probability: ") + 13));
    char d[32];
    std::snprintf(d, sizeof d, "%.17g", std::sqrt(4 / 20.0));
    EXPECT_NEAR(value(std::string("ks 20 ") + d, "P(D_n >= d)"), from_table, 1e-15);
    // And the mixed distribution of Table1, given as a file, at its first case (n = 25, d = 0.6).
    write("mixed.txt", "jump 0 0 0.5\npoint 0.5 0.6967346701436833\njump 0.9162907318741551 0.8 1\n");
    const ProgramResult table1 = run_program(dir.path(), bandrun + " Table2 Boundary_Crossing_Time.txt");
    ASSERT_EQ(table1.exit_status, 0);
    const std::string records = read_file(dir.path() + "/Table_2.txt");
    const double mixed = std::stod(records.substr(records.find("Probability: ") + 13));
    EXPECT_NEAR(value("ks 25 0.25 --dist file:mixed.txt", "P(D_n >= d)"), mixed, 1e-12);
}

TEST_F(BandprobProgram, KSTestStatisticAndPValue) {
    // Against U(0, 1): |F_n - F| is largest at 0.3 (F_n = 0.6, F = 0.3) and just below 0.9
    // (F_n = 0.6, F = 0.9): D = 0.3.
    write("sample.txt", "0.1, 0.2\n0.3 # comment\n0.9\n0.95\n");
    EXPECT_NEAR(value("kstest sample.txt --dist uniform:0,1", "statistic D_n"), 0.3, 1e-15);
    EXPECT_NEAR(value("kstest sample.txt --dist uniform:0,1", "p-value P(D_n >= observed)"),
                value("ks 5 0.3", "P(D_n >= d)"), 1e-15);
    // Counts against Binomial(3, 1/2): with left limits, the statistic of {1, 1, 2} is
    // max(|2/3 - 1/2|, |0 - 1/8|, |1 - 7/8|, |2/3 - 1/2|) = 1/6.
    write("counts.txt", "1 1 2\n");
    EXPECT_NEAR(value("kstest counts.txt --dist binomial:3,0.5", "statistic D_n"), 1.0 / 6, 1e-15);
    const long double truth = discrete_ks_tail(3, {1, 3, 3, 1}, 4);  // 8 * 3 * (1/6) = 4
    EXPECT_LT(relative(value("kstest counts.txt --dist binomial:3,0.5", "p-value P(D_n >= observed)"), truth), 1e-12);
}

TEST_F(BandprobProgram, BoundaryFilesAndOneSidedMethods) {
    write("upper.txt", "\n0.2, 0.6\n");
    for (const char* method : {"two-sided", "polynomial", "n2", "n2logn"}) {
        EXPECT_NEAR(value(std::string("ecdf 2 upper.txt --method ") + method, "noncrossing probability"), 0.48, 1e-14)
            << method;
    }
    EXPECT_NEAR(value("ecdf 2 upper.txt --no-fft", "crossing probability"), 0.52, 1e-15);
    write("lower.txt", "0.3\n\n");
    EXPECT_NEAR(value("ecdf 2 lower.txt --method n2", "noncrossing probability"), 0.51, 1e-14);
    // Poisson: at most 0 points up to 0.5, then at most 1: e^-l + (l/2) e^-l.
    write("poisson.txt", "\n0.5\n");
    const double l = 1.7;
    EXPECT_NEAR(value("poisson 1.7 poisson.txt", "noncrossing probability"), std::exp(-l) * (1 + l / 2), 1e-15);
    EXPECT_NEAR(value("poisson 1.7 poisson.txt", "crossing probability"), 1 - std::exp(-l) * (1 + l / 2), 1e-15);
    const ProgramResult vector = run("poisson 1.7 poisson.txt --vector --json");
    EXPECT_TRUE(std::regex_search(vector.output,
                                  std::regex(R"("by_count": \[0\.1826835240527346[0-9]*, 0\.155280995444824[0-9]*\])")))
        << vector.output;
}

TEST_F(BandprobProgram, JsonHelpAndVersion) {
    const ProgramResult json = run("ks 20 0.2 --json");
    EXPECT_TRUE(
        std::regex_match(json.output, std::regex(R"(\{"command": "ks", "n": 20, "d": 0\.2[0-9]*, "distribution": )"
                                                 R"("continuous", "p_value": [0-9.e-]+, "cdf": [0-9.e-]+\}\n)")))
        << json.output;
    for (const char* command : {"", "ecdf ", "poisson ", "ks ", "kstest "}) {
        const ProgramResult help = run(std::string(command) + "--help");
        EXPECT_EQ(help.exit_status, 0);
        EXPECT_EQ(help.output.rfind("Usage: bandprob", 0), 0u) << command;
    }
    EXPECT_TRUE(std::regex_match(run("--version").output, std::regex("bandprob [0-9]+\\.[0-9]+\\.[0-9]+\n")));
}

TEST_F(BandprobProgram, EveryDocumentedError) {
    write("good.txt", "\n0.2, 0.6\n");
    write("one_line.txt", "0.5\n");
    write("decreasing.txt", "0.5, 0.2\n\n");
    write("bad_dist.txt", "atom 0 0.5\natom 1 x\n");
    write("short_dist.txt", "atom 0 0.5\natom 1 0.25\n");
    write("mixed_kinds.txt", "atom 0 0.5\njump 1 0.5 1\n");
    write("bad_sample.txt", "0.1 0.2\n0.3 nan\n");
    write("empty_sample.txt", "# nothing\n");
    write("two_sided.txt", "0.5, 1\n0, 0.5\n");
    struct Case {
        std::string arguments, message;
    };
    const Case cases[] = {
        {"", "expected a command: ecdf, poisson, ks or kstest (see 'bandprob --help')"},
        {"frobnicate", "unknown command 'frobnicate' (expected ecdf, poisson, ks or kstest)"},
        {"ks 10", "expected bandprob ks N D (see --help)"},
        {"ks 10 0.1 --colour", "unknown option '--colour' (see 'ks --help')"},
        {"ks 10 0.1 --dist", "option '--dist' needs a value"},
        {"ks 10 0.1 --json=yes", "option '--json' takes no value"},
        {"ks -3 0.1", "N '-3' is not a whole number from 0 to 10^7"},
        {"ks 1e3 0.1", "N '1e3' is not a whole number from 0 to 10^7"},
        {"ks 10 abc", "D 'abc' is not a finite number >= 0"},
        {"ks 10 inf", "D 'inf' is not a finite number >= 0"},
        {"ks 10 1e-400", "D '1e-400' underflows (its magnitude is below 2.2e-308)"},
        {"ks 10 0.1 --dist gamma:2",
         "unknown distribution 'gamma' (expected uniform, normal, exponential, binomial, "
         "poisson, discrete-uniform or file:PATH)"},
        {"ks 10 0.1 --dist normal:0", "distribution normal takes 2 parameters, separated by commas"},
        {"ks 10 0.1 --dist binomial:2.5,0.5", "distribution binomial:n,p needs a whole n from 0 to 10^7"},
        {"ks 10 0.1 --dist uniform:1,1", "distribution uniform:a,b needs a < b"},
        {"ks 10 0.1 --dist poisson:x", "distribution poisson: 'x' is not a number"},
        {"ks 10 0.1 --dist file:missing.txt", "cannot read distribution file 'missing.txt': No such file or directory"},
        {"ks 10 0.1 --dist file:bad_dist.txt", "distribution file 'bad_dist.txt', line 2: 'x' is not a finite number"},
        {"ks 10 0.1 --dist file:short_dist.txt",
         "distribution file 'short_dist.txt': the atoms' probabilities sum to "
         "0.750000, not 1"},
        {"ks 10 0.1 --dist file:mixed_kinds.txt",
         "distribution file 'mixed_kinds.txt', line 2: atom lines cannot be mixed with jump and point lines"},
        {"kstest bad_sample.txt --dist normal:0,1",
         "sample file 'bad_sample.txt', line 2: 'nan' is not a finite number"},
        {"kstest empty_sample.txt --dist normal:0,1", "sample file 'empty_sample.txt' holds no values"},
        {"kstest good.txt", "kstest needs --dist DISTRIBUTION (see 'bandprob ks --help')"},
        {"ecdf 2 missing.txt",
         "boundary-functions file 'missing.txt': Unable to read input file 'missing.txt' No such file or directory"},
        {"ecdf 2 one_line.txt", "boundary-functions file 'one_line.txt' must have two lines"},
        {"ecdf 2 decreasing.txt", "boundary-functions file 'decreasing.txt': Bound steps are not monotone increasing."},
        {"ecdf 2 good.txt --method magic", "unknown method 'magic' (expected two-sided, polynomial, n2 or n2logn)"},
        {"ecdf 2 two_sided.txt --method n2", "method n2 needs a one-sided file (an empty line)"},
        {"ecdf 3 good.txt",
         "empirical CDF must cross upper boundary h(t) since h(1)==2 < n and the number of samples "
         "is n."},
        {"poisson -1 good.txt", "RATE '-1' is not a finite number >= 0"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.output, "bandprob: " + c.message + "\n") << c.arguments;
        EXPECT_EQ(result.exit_status, 1) << c.arguments;
    }
}

#include <random>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

// A space-separated boundary file used to be read as the first number of each line.
TEST_F(BandprobProgram, MalformedBoundaryPieceIsAnError) {
    write("spaces.txt", "0.3 0.7 0.9\n0 0.1 0.2\n");
    const ProgramResult result = run("ecdf 1 spaces.txt");
    EXPECT_EQ(result.output,
              "bandprob: boundary-functions file 'spaces.txt', line 1: characters after the number in '0.3 0.7 0.9'\n");
    EXPECT_EQ(result.exit_status, 1);
}

// A probability below the smallest normal double is printed as 0 with the bound it lies below.
TEST_F(BandprobProgram, UnderflowBoundOnlyWhenItApplies) {
    const std::string bound = "\"underflow_bound\": 2.2250738585072014e-308";
    ProgramResult result = run("ks 320 0.9 --json");
    EXPECT_NE(result.output.find("\"p_value\": 0, "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(bound), std::string::npos) << result.output;
    result = run("ks 300 0.9 --json");
    EXPECT_EQ(result.output.find("underflow"), std::string::npos) << result.output;
    result = run("ks 100 1.5 --json");
    EXPECT_EQ(result.output.find("underflow"), std::string::npos) << result.output;
}

// Results that cannot be written (a full disk, a closed standard output) used to be lost with
// exit status 0.
TEST_F(BandprobProgram, OutputThatCannotBeWrittenIsAnError) {
    struct Case {
        std::string redirection, reason;
    };
    const Case cases[] = {{"> /dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const Case& c : cases) {
        for (const std::string arguments : {"ks 100 0.1", "ks 100 0.1 --json", "--help", "ks --help", "--version"}) {
            const ProgramResult result = run_program(dir.path(), bandprob + " " + arguments + " 2>&1 " + c.redirection);
            EXPECT_EQ(result.output, "bandprob: cannot write the output: " + c.reason + "\n") << arguments;
            EXPECT_EQ(result.exit_status, 1) << arguments << " " << c.redirection;
        }
    }
}

TEST_F(BandprobProgram, MixedDistributionAgainstSimulation) {
    // F: a jump of 0.5 at 0, linear to 0.7 at 0.5 and to 0.8 at 1, where it jumps to 1.
    write("mixed.txt", "jump 0 0 0.5\npoint 0.5 0.7\njump 1 0.8 1\n");
    const auto F = bandcore::Distribution::from_file(dir.path() + "/mixed.txt");
    const auto draw = [](double u) {
        if (u < 0.5) return 0.0;
        if (u < 0.7) return (u - 0.5) / 0.2 * 0.5;
        if (u < 0.8) return 0.5 + (u - 0.7) / 0.1 * 0.5;
        return 1.0;
    };
    const int n = 30, runs = 40000;
    for (double d : {0.15, 0.25}) {
        std::mt19937_64 rng(static_cast<unsigned>(d * 1000));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        int reached = 0;
        std::vector<double> sample(n);
        for (int r = 0; r < runs; ++r) {
            for (double& x : sample) x = draw(uniform(rng));
            reached += bandcore::ks_statistic(sample, F).value >= d - 1e-12;
        }
        const double estimate = static_cast<double>(reached) / runs;
        const double exact = value("ks 30 " + std::to_string(d) + " --dist file:mixed.txt", "P(D_n >= d)");
        // Five standard errors of the simulated fraction.
        EXPECT_NEAR(estimate, exact, 5 * std::sqrt(exact * (1 - exact) / runs)) << d;
    }
}
