#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <bandcore/ell_band.hpp>
#include <bandcore/families.hpp>
#include <bandcore/sbc.hpp>
#include <bandcore/sup_statistics.hpp>

#include "discrete_ks_truth.hpp"
#include "ks_truths.hpp"
#include "program_runner.hpp"
#include "temp_directory.hpp"

namespace {
// Both paths come from macros that the build has to define as strings. They are pasted unquoted
// into shell command lines, so they must hold no spaces or shell characters.
const std::string bandprob = BANDPROB_PATH;
const std::string bandrun = BANDRUN_PATH;

// gtest builds a new fixture object for each test, and with it a new `dir`, which is why tests can
// reuse names such as sample.txt and counts.txt with other contents.
class BandprobProgram : public ::testing::Test {
protected:
    // The arguments are shell text: callers pass quotes, `-` and redirections such as `<
    // table.csv` through them. Files are named without a directory because the command works in
    // `dir`.
    ProgramResult run(const std::string& arguments) {
        return run_program(dir.path(), bandprob + " " + arguments + " 2>&1");
    }
    // The value of a "label: value" line of a successful run.
    double value(const std::string& arguments, const std::string& label) {
        // Each call starts the program afresh, so a test that reads two labels through this method
        // computes twice.
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exit_status, 0) << arguments << "\n" << result.output;
        // The label at the start of a line ("crossing" is also the end of "noncrossing").
        const std::string text = "\n" + result.output;
        // The newline put in front lets a label on the very first line match by the same pattern
        // as any other.
        const std::size_t at = text.find("\n" + label + ": ");
        if (at == std::string::npos) {
            ADD_FAILURE() << label << " missing in " << result.output;
            // NAN makes the caller's own comparison fail too, since EXPECT_EQ, EXPECT_LT and
            // EXPECT_NEAR all reject it, so a missing label cannot pass as a number.
            return NAN;
        }
        // The 3 skips the newline, the colon and the space: for the label "sign", 4 + 3 = 7
        // characters precede the number. stod stops at the first character that cannot belong to
        // the number, so the following lines do no harm.
        return std::stod(text.substr(at + label.size() + 3));
    }
    // The stream is a temporary, destroyed at the end of the statement, so the content is flushed
    // and the file closed before the next command reads it. An existing file of that name is
    // replaced.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir.path() + "/" + name) << content;
    }
    TempDirectory dir;
};

// The difference is formed in long double, so the extra digits of `truth` take part before the
// result is rounded to double. `truth` must not be 0; a caller that can meet a zero has to test
// for it first.
double relative(double value, long double truth) { return static_cast<double>(std::fabs((value - truth) / truth)); }

// A started program: its standard output and standard error go to files, SIGINT as given.
struct Child {
    // Stays -1 when the pipe could not be made and becomes -1 when fork fails. Callers assert that
    // it is positive before they signal it, because kill with -1 addresses every process the user
    // may signal.
    pid_t pid;
    // Both files lie in the directory given to start() under fixed names, so a second child in the
    // same directory would truncate the first one's output.
    std::string out, err;
};

// Returns once the program runs (its exec closed the pipe).
Child start(const std::string& directory, const std::vector<std::string>& arguments, void (*sigint)(int)) {
    // The paths are built before the fork, so parent and child agree on them and the parent can
    // read the files later.
    Child child{-1, directory + "/out.txt", directory + "/err.txt"};
    std::vector<char*> argv;
    // The pointers refer into the strings of `arguments`, which outlive the call. The cast only
    // satisfies execv's signature.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    int started[2];
    // O_CLOEXEC is what makes the pipe a signal of the exec: the child's copy of the write end
    // closes by itself the moment the new program replaces it.
    if (pipe2(started, O_CLOEXEC) != 0) return child;
    child.pid = fork();
    if (child.pid == 0) {
        // From here to the exec the child only opens files, moves descriptors and sets one signal.
        // Each failure leaves through _exit, which skips the test program's exit handlers and the
        // flushing of stdio buffers copied from the parent.
        const int out = open(child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
        // Set explicitly so that the child does not depend on how the test program itself was
        // started. Both values in use, SIG_DFL and SIG_IGN, survive an exec, whereas a handler
        // function would be reset to the default.
        std::signal(SIGINT, sigint);
        // execv searches no PATH, so the first argument must be a path to the program.
        execv(argv[0], argv.data());
        // Reached only if the exec failed. That closes the pipe as well, so start() returns
        // normally and the failure shows up later as status 127 from wait_for().
        _exit(127);
    }
    // The parent has to drop its own write end first: while any copy stays open, the read below
    // would see no end of file and would block for good.
    close(started[1]);
    char byte = 0;
    // Nothing is ever written to the pipe, so the read returns 0 at end of file. It is repeated
    // only when a signal interrupts it.
    while (read(started[0], &byte, 1) < 0 && errno == EINTR) {}
    close(started[0]);
    return child;
}

// Whether the process has a handler for SIGINT (its SigCgt mask in /proc, Linux).
bool catches_sigint(pid_t pid) {
    // Opened anew on each call, because the file shows the state at the time of reading. If the
    // process is gone the stream yields no line and the answer is false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The mask is hexadecimal with signal s at bit s - 1. SIGINT is 2, so a mask of 2 shifted
        // right by 1 leaves 1: caught.
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
    }
    return false;
}

// The exit status, or -signal for a process a signal killed.
int wait_for(pid_t pid) {
    int status = 0;
    // INT_MIN cannot be confused with an exit status (0 to 255) or with a negated signal number.
    if (waitpid(pid, &status, 0) != pid) return INT_MIN;
    // The sign separates two ways to end on Ctrl-C: a program that catches SIGINT and exits by
    // itself gives 130, one killed by it gives -2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}
}  // namespace

TEST_F(BandprobProgram, ContinuousKSAgainstClosedForms) {
    // d > 1/2: P(D_n >= d) = 2 SBT(n, d); d = 1/n: P(D_n < d) = n!/n^n.
    for (auto [n, d] : {std::pair{10, 0.6}, {100, 0.55}, {1000, 0.56}}) {
        const double tail = value("ks " + std::to_string(n) + " " + std::to_string(d), "P(D_n >= d)");
        EXPECT_LT(relative(tail, 2 * smirnov_birnbaum_tingey(n, d)), 1e-13) << n << " " << d;
    }
    const double below = value("ks 20 0.05", "P(D_n < d)");
    // At the double 0.05: the band's steps are taken exactly.
    EXPECT_LT(relative(below, small_d_two_sided_noncrossing(20, static_cast<long double>(0.05))), 1e-13);
    // The result does not depend on which continuous F.
    EXPECT_EQ(value("ks 50 0.2 --dist normal:3,2", "P(D_n >= d)"), value("ks 50 0.2", "P(D_n >= d)"));
    EXPECT_EQ(value("ks 50 0.2 --dist exponential:0.5", "P(D_n >= d)"), value("ks 50 0.2", "P(D_n >= d)"));
}

// Narrow bands and a step near 1, where the rounded steps cost up to 1.5e-11 (and 5.5e-8 at
// the atom near 1): the truths of the conformance table's rows, from the steps' exact
// definitions (tests/data/make_conformance.py).
TEST_F(BandprobProgram, NarrowBandsAndStepsNearOneAgainstExactTruths) {
    struct Case {
        const char* arguments;
        const char* label;
        long double truth;
        double tolerance;
    };
    const Case cases[] = {
        {"ks 100001 0.0003162261848898663", "P(D_n < d)", 2.35008915128389342e-52L, 1e-13},
        {"ks 100000 0.0005808785733563707", "P(D_n < d)", 2.21236052547832008e-15L, 1e-13},
        {"ks 140 0.007142857142857143", "P(D_n < d)", 4.6901312222989611e-60L, 1e-13},
        {"ks 5000 0.004073636112496522", "P(D_n < d)", 3.81134221427654837e-06L, 1e-13},
        {"ks 5 0.9999999834115365 --dist poisson:2 --alternative less", "P(D_n- >= d)", 8.6945097791883923e-43L, 1e-12},
    };
    for (const Case& c : cases) EXPECT_LT(relative(value(c.arguments, c.label), c.truth), c.tolerance) << c.arguments;
}

TEST_F(BandprobProgram, DiscreteKSAgainstTheMultinomialDistribution) {
    // The same distribution as binomial:3,0.5. Eighths are exact both in decimal and in binary, so
    // the file and the named family can be held to one truth.
    write("binomial.txt", "# Binomial(3, 1/2)\natom 0 0.125\natom 1 0.375\natom 2 0.375\natom 3 0.125\n");
    for (double q : {0.4, 0.2, 0.1, 0.04}) {
        // The probabilities are 1, 3, 3, 1 eighths, so with n = 25 the distance counts in units of
        // 1/200: 0.4 is 80 units and 0.04 is 8. Rounding is needed because the product 200 * q may
        // fall just short of the whole number and a plain cast would then lose a unit.
        const long double truth = discrete_ks_tail(25, {1, 3, 3, 1}, static_cast<int>(std::lround(200 * q)));
        const std::string d = std::to_string(q);
        EXPECT_LT(relative(value("ks 25 " + d + " --dist binomial:3,0.5", "P(D_n >= d)"), truth), 1e-12) << q;
        EXPECT_LT(relative(value("ks 25 " + d + " --dist file:binomial.txt", "P(D_n >= d)"), truth), 1e-12) << q;
    }
    // Discrete uniform on 1..4 with n = 8: quarters, so distances of exactly q happen; they count.
    for (double q : {0.25, 0.5}) {
        // Four equal atoms and n = 8 give units of 1/32, so the two distances are 8 and 16 units.
        // Both are attained, hence a tail computed with > instead of >= would miss here.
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
    // Takes the first record of the table: find() stops at the first match, and the text searched
    // for is 13 characters long.
    const double from_table = std::stod(content.substr(content.find("Probability: ") + 13));
    char d[32];
    // Seventeen significant digits carry a double through text unchanged. std::to_string would cut
    // this d to 0.447214 and shift the probability far beyond the tolerance of 1e-15.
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
    write("sample.txt", "0.1\n0.2\n0.3 # comment\n0.9\n0.95\n");
    EXPECT_NEAR(value("kstest sample.txt --dist uniform:0,1", "statistic D_n"), 0.3, 1e-15);
    EXPECT_NEAR(value("kstest sample.txt --dist uniform:0,1", "p-value P(D_n >= observed)"),
                value("ks 5 0.3", "P(D_n >= d)"), 1e-15);
    // Counts against Binomial(3, 1/2): with left limits, the statistic of {1, 1, 2} is
    // max(|2/3 - 1/2|, |0 - 1/8|, |1 - 7/8|, |2/3 - 1/2|) = 1/6.
    write("counts.txt", "1 1 2\n");
    EXPECT_NEAR(value("kstest counts.txt --dist binomial:3,0.5", "statistic D_n"), 1.0 / 6, 1e-15);
    const long double truth = discrete_ks_tail(3, {1, 3, 3, 1}, 4);  // 8 * 3 * (1/6) = 4
    EXPECT_LT(relative(value("kstest counts.txt --dist binomial:3,0.5", "p-value P(D_n >= observed)"), truth), 1e-12);
    // The same sample as value counts: the same numbers, to the last bit.
    write("value_counts.csv", "value,count\n2,1\n1,2\n");
    for (const char* field : {"statistic D_n", "p-value P(D_n >= observed)"}) {
        EXPECT_EQ(value("kstest value_counts.csv --counts --dist binomial:3,0.5", field),
                  value("kstest counts.txt --dist binomial:3,0.5", field));
    }
}

// The first line of a boundary file holds the lower steps and the second the upper ones. An empty
// line means that this side has no boundary.
TEST_F(BandprobProgram, BoundaryFilesAndOneSidedMethods) {
    write("upper.txt", "\n0.2, 0.6\n");
    for (const char* method : {"two-sided", "polynomial", "n2", "n2logn"}) {
        // Upper steps at 0.2 and 0.6 allow no point before 0.2 and at most one before 0.6. Both
        // points must exceed 0.2 and not both lie below 0.6: 0.8^2 - 0.4^2 = 0.48. All four
        // methods have to reach that number.
        EXPECT_NEAR(value(std::string("ecdf 2 upper.txt --method ") + method, "noncrossing probability"), 0.48, 1e-14)
            << method;
    }
    write("lower.txt", "0.3\n\n");
    // A lower step at 0.3 demands at least one of the two points by then: 1 - 0.7^2 = 0.51.
    EXPECT_NEAR(value("ecdf 2 lower.txt --method n2", "noncrossing probability"), 0.51, 1e-14);
    // Poisson: at most 0 points up to 0.5, then at most 1: e^-l + (l/2) e^-l.
    write("poisson.txt", "\n0.5\n");
    const double l = 1.7;
    // No point up to 0.5 has probability e^(-l/2), and at most one in the second half has e^(-l/2)
    // (1 + l/2); the product is the value expected here.
    EXPECT_NEAR(value("poisson 1.7 poisson.txt", "noncrossing probability"), std::exp(-l) * (1 + l / 2), 1e-15);
    EXPECT_NEAR(value("poisson 1.7 poisson.txt", "crossing probability"), 1 - std::exp(-l) * (1 + l / 2), 1e-15);
    const ProgramResult vector = run("poisson 1.7 poisson.txt --vector --json");
    // The two entries are the parts of that sum by final count: e^-1.7 = 0.18268 for 0 points and
    // 0.85 times that, 0.15528, for 1. The pattern leaves the last digits open, where rounding may
    // differ.
    EXPECT_TRUE(std::regex_search(vector.output,
                                  std::regex(R"("by_count": \[0\.1826835240527346[0-9]*, 0\.155280995444824[0-9]*\])")))
        << vector.output;
}

TEST_F(BandprobProgram, JsonHelpAndVersion) {
    const ProgramResult json = run("ks 20 0.2 --json");
    EXPECT_TRUE(std::regex_match(
        json.output,
        std::regex(R"(\{"command": "ks", "n": 20, "d": 0\.2[0-9]*, "distribution": )"
                   R"("continuous", "p_value": [0-9.e-]+, "cdf": [0-9.e-]+, "alternative": "two-sided"\}\n)")))
        << json.output;
    for (const char* command : {"", "ecdf ", "poisson ", "ks ", "kstest ", "kstest2 ", "critical ", "band ", "power ",
                                "families ", "ellband ", "sbc "}) {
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
    write("bad_sample.txt", "0.1\n0.4x\n0.3\n");
    write("matrix.csv", "1.2,30\n0.4,31\n");
    write("decimal_commas.txt", "1,5\n2,25\n");
    write("semicolons.txt", "1;2;3\n");
    write("empty_sample.txt", "# nothing\n");
    write("two_sided.txt", "0.5, 1\n0, 0.5\n");
    write("infinite.txt", "0.1\n-Inf\n0.4\n");
    write("holes.txt", "0.1 NA 0.3\n");
    write("two_columns.csv", "a,b\n1,2\n3,4\n");
    write("two_fields.txt", "1 2\n3 4\n");
    ASSERT_EQ(mkdir((dir.path() + "/adir").c_str(), 0755), 0);
    struct Case {
        std::string arguments, message;
    };
    std::string family_names;  // the registry's, in its order
    for (const bandcore::Family& family : bandcore::families()) family_names += family.name + ", ";
    const Case cases[] = {
        {"",
         "expected a command: ecdf, poisson, ks, kstest, kstest2, critical, band, power, families, ellband or sbc "
         "(see 'bandprob --help')"},
        {"frobnicate",
         "unknown command 'frobnicate' (expected ecdf, poisson, ks, kstest, kstest2, critical, band, power, "
         "families, ellband or sbc)"},
        {"ks 10", "expected bandprob ks N D (see --help)"},
        {"ks 10 0.1 --colour", "unknown option '--colour' (see 'bandprob ks --help')"},
        // The second --dist was the one tested, silently.
        {"ks 10 0.1 --dist normal:0,1 --dist=normal:0,2", "option '--dist' is given twice (give it once)"},
        {"ks 10 0.1 --dist", "option '--dist' needs a value"},
        {"ks 10 0.1 --json=yes", "option '--json' takes no value"},
        {"ks -3 0.1", "N '-3' is not a whole number from 0 to 2 x 10^9"},
        {"ks 1e3 0.1", "N '1e3' is not a whole number from 0 to 2 x 10^9"},
        {"ks 20000000 0.1", "sample size 20000000 is outside 0 .. 10000000"},
        {"ks 10 abc", "D 'abc' is not a finite number >= 0"},
        {"ks 10 inf", "D 'inf' is not a finite number >= 0"},
        {"ks 10 1e-400", "D '1e-400' underflows (its magnitude is below 2.2e-308)"},
        {"ks 10 0.1 --dist gama:2",
         "unknown distribution 'gama' (expected " + family_names + "empirical:PATH or file:PATH)"},
        {"ks 10 0.1 --dist gamma:2", "distribution gamma takes 2 parameters, separated by commas"},
        {"ks 10 0.1 --dist weibull:0,1", "distribution weibull:shape,scale needs shape > 0 and scale > 0"},
        {"ks 10 0.1 --dist hypergeometric:10,3,11",
         "distribution hypergeometric:N,K,n needs whole numbers 0 <= K <= N, 0 <= n <= N, 1 <= N <= 10^7"},
        {"ks 10 0.1 --dist normal:0", "distribution normal takes 2 parameters, separated by commas"},
        {"ks 10 0.1 --dist binomial:2.5,0.5", "distribution binomial:n,p needs a whole n from 0 to 10^7"},
        {"ks 10 0.1 --dist uniform:1,1", "distribution uniform:a,b needs a < b"},
        {"ks 10 0.1 --dist poisson:x", "distribution poisson: 'x' is not a number"},
        // A trailing comma leaves an empty parameter, with or without a space after it.
        {"ks 10 0.1 --dist normal:0,1,", "distribution normal: '' is not a number"},
        {"ks 10 0.1 --dist 'normal:0,1, '", "distribution normal: '' is not a number"},
        {"ks 10 0.1 --dist round:0.5:normal:0,1,", "distribution normal: '' is not a number"},
        {"kstest adir --dist normal:0,1", "cannot read sample file 'adir': Is a directory"},
        {"kstest2 good.txt adir", "cannot read sample file 'adir': Is a directory"},
        {"kstest two_columns.csv --column 99 --dist normal:0,1",
         "sample file 'two_columns.csv': no column 99 (its lines have at most 2 fields)"},
        {"kstest two_fields.txt --column 3 --dist normal:0,1",
         "sample file 'two_fields.txt': no column 3 (its lines have at most 2 fields)"},
        {"ks 10 0.1 --dist file:missing.txt", "cannot read distribution file 'missing.txt': No such file or directory"},
        {"ks 10 0.1 --dist file:bad_dist.txt", "distribution file 'bad_dist.txt', line 2: 'x' is not a finite number"},
        {"ks 10 0.1 --dist file:short_dist.txt",
         "distribution file 'short_dist.txt': the atoms' probabilities sum to "
         "0.75, not 1 (off by -0.25)"},
        {"ks 10 0.1 --dist file:mixed_kinds.txt",
         "distribution file 'mixed_kinds.txt', line 2: atom lines cannot be mixed with jump and point lines"},
        {"kstest bad_sample.txt --dist normal:0,1",
         "sample file 'bad_sample.txt', line 2: '0.4x' is not a finite number"},
        // Two columns were pooled into one sample of 4 values; "1;2;3" was taken for a header.
        {"kstest matrix.csv --dist normal:0,1",
         "sample file 'matrix.csv': a table of 2 columns needs the column of the values (--column 1 to 2, by "
         "position: there is no header line)"},
        {"kstest decimal_commas.txt --dist normal:0,1",
         "sample file 'decimal_commas.txt': a table of 2 columns needs the column of the values (--column 1 to 2, "
         "by position: there is no header line) (a decimal comma, 1,5, is read as two fields: write 1.5)"},
        {"kstest semicolons.txt --dist normal:0,1",
         "sample file 'semicolons.txt', line 1: '1;2;3' is not a finite number (fields are separated by commas or "
         "white space, not ';')"},
        {"kstest empty_sample.txt --dist normal:0,1", "sample file 'empty_sample.txt' holds no values"},
        // The library's one policy on missing and infinite values.
        {"kstest infinite.txt --dist normal:0,1",
         "the sample holds an infinite value, '-Inf' (sample file 'infinite.txt', line 2): infinite values are "
         "refused; remove them or mark them as missing (NaN or NA)"},
        {"kstest holes.txt --dist normal:0,1 --strict", "--strict: the sample holds 1 missing value (NaN or NA)"},
        {"kstest good.txt --dist round:0.1:poisson --estimate", "family round:H:FAMILY needs a continuous FAMILY"},
        {"kstest good.txt --dist normal --estimate --workers two",
         "--workers 'two' is not a whole number (0 or negative: every CPU)"},
        {"kstest good.txt", "kstest needs --dist DISTRIBUTION (see 'bandprob ks --help')"},
        {"ecdf 2 missing.txt",
         "boundary-functions file 'missing.txt': Unable to read input file 'missing.txt' No such file or directory"},
        {"ecdf 2 one_line.txt", "boundary-functions file 'one_line.txt' must have two lines"},
        {"ecdf 2 decreasing.txt", "boundary-functions file 'decreasing.txt': Bound steps are not monotone increasing."},
        // There is no FFT to switch off.
        {"ecdf 2 good.txt --no-fft", "unknown option '--no-fft' (see 'bandprob ecdf --help')"},
        {"poisson 2 good.txt --no-fft", "unknown option '--no-fft' (see 'bandprob poisson --help')"},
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

#include <algorithm>
#include <random>
#include <stdexcept>

#include <bandcore/distribution.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/ks.hpp>
#include <nlohmann/json.hpp>

// A space-separated boundary file used to be read as the first number of each line.
TEST_F(BandprobProgram, MalformedBoundaryPieceIsAnError) {
    // Boundary numbers are separated by commas, unlike those of a sample file, which may also be
    // separated by spaces. The first line is what must be refused, with its number in the message.
    write("spaces.txt", "0.3 0.7 0.9\n0 0.1 0.2\n");
    const ProgramResult result = run("ecdf 1 spaces.txt");
    EXPECT_EQ(result.output,
              "bandprob: boundary-functions file 'spaces.txt', line 1: characters after the number in '0.3 0.7 0.9'\n");
    EXPECT_EQ(result.exit_status, 1);
}

// A boundary file's line had no bound: bandprob ecdf 4 /dev/zero read 2.1 GB (all the memory
// there was) before it refused the file. The line is refused once it is longer than n, or RATE,
// can use. `ulimit -v` and `timeout` only keep a regression from taking the machine's memory
// or hanging the suite (not under AddressSanitizer, whose shadow memory a limit would refuse).
TEST_F(BandprobProgram, EndlessBoundaryLineIsRefusedAtItsBound) {
#if defined(__SANITIZE_ADDRESS__)
    const std::string limits = "timeout 120 ";
#else
    // ulimit -v counts in units of 1024 bytes, so this allows about 4 GB. It binds only the shell
    // started for the command and that shell's children, not the test program.
    const std::string limits = "ulimit -v 4000000; timeout 120 ";
#endif
    ProgramResult result = run_program(dir.path(), limits + bandprob + " ecdf 4 /dev/zero 2>&1");
    // /dev/zero delivers no newline and no end, so only a length limit can stop the read. For n =
    // 4 that is 4 * 4 + 2048 = 2064 numbers, times 64 = 132096 bytes.
    EXPECT_EQ(result.output,
              "bandprob: boundary-functions file '/dev/zero', line 1: longer than n = 4 can use (at most 2064 "
              "numbers in 132096 bytes: 4 n + 2048 numbers of up to 64 bytes each)\n");
    // timeout reports 124 when it has to stop a command, so status 1 shows that the program
    // refused the line by itself.
    EXPECT_EQ(result.exit_status, 1);
    result = run_program(dir.path(), limits + bandprob + " poisson 2.5 /dev/zero 2>&1");
    // The rate need not be whole: 4 * 2.5 + 2048 = 2058 numbers, times 64 = 131712 bytes.
    EXPECT_EQ(result.output,
              "bandprob: boundary-functions file '/dev/zero', line 1: longer than RATE = 2.5 can use (at most 2058 "
              "numbers in 131712 bytes: 4 RATE + 2048 numbers of up to 64 bytes each)\n");
    EXPECT_EQ(result.exit_status, 1);
}

// A probability below the smallest normal double is printed as 0 with the bound it lies below.
TEST_F(BandprobProgram, UnderflowBoundOnlyWhenItApplies) {
    const std::string bound = "\"underflow_bound\": 2.2250738585072014e-308";
    ProgramResult result = run("ks 320 0.9 --json");
    // The comma after the 0 matters: without it the pattern would also accept a number that merely
    // starts with 0, such as 0.5.
    EXPECT_NE(result.output.find("\"p_value\": 0, "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(bound), std::string::npos) << result.output;
    // Same distance with fewer points: the probability is still a normal double, so the word must
    // not occur anywhere in the output.
    result = run("ks 300 0.9 --json");
    EXPECT_EQ(result.output.find("underflow"), std::string::npos) << result.output;
    // No distance between distribution functions exceeds 1, so the probability of reaching 1.5 is
    // a true 0 and not one too small to print. It must carry no bound.
    result = run("ks 100 1.5 --json");
    EXPECT_EQ(result.output.find("underflow"), std::string::npos) << result.output;
}

// A rounded family with tails too heavy for its grid (more than 10^7 points that matter) used
// to run forever at full CPU. `timeout` only keeps a regression from hanging the suite.
TEST_F(BandprobProgram, RoundedHeavyTailsAreRefused) {
    // The first two have heavy tails. The normal does not, but a scale of 1e16 against a step of 1
    // spreads its probability over far too many grid points, so the same refusal has to cover it.
    for (const char* spec : {"round:1:cauchy:0,1", "round:1:student-t:1", "round:1:normal:0,1e16"}) {
        const ProgramResult result =
            run_program(dir.path(), "timeout 120 " + bandprob + " ks 10 0.3 --dist " + spec + " 2>&1");
        EXPECT_EQ(result.output,
                  "bandprob: distribution round: more than 10^5 grid points hold probability; choose a larger step "
                  "H\n")
            << spec;
        EXPECT_EQ(result.exit_status, 1) << spec;
    }
}

// Results that cannot be written (a full disk, a closed standard output) used to be lost with
// exit status 0.
TEST_F(BandprobProgram, OutputThatCannotBeWrittenIsAnError) {
    struct Case {
        std::string redirection, reason;
    };
    // Every write to /dev/full fails for lack of space, and `>&-` starts the program with its
    // standard output already closed.
    const Case cases[] = {{"> /dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const Case& c : cases) {
        // Help and version texts are included because they print without computing anything and
        // still have to notice a failed write.
        for (const std::string arguments : {"ks 100 0.1", "ks 100 0.1 --json", "--help", "ks --help", "--version"}) {
            // The order of the redirections matters. Standard error is first pointed at the
            // captured stream and then standard output alone is moved away; the other way round
            // the message would vanish along with the results.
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
    // Inverts F: a uniform u becomes the x at which F reaches u. For u = 0.6 this gives 0.1 / 0.2
    // * 0.5 = 0.25, for u = 0.75 it gives 0.5 + 0.05 / 0.1 * 0.5 = 0.75. Values of u below 0.5
    // fall on the jump at 0 and those from 0.8 on the jump at 1.
    const auto draw = [](double u) {
        if (u < 0.5) return 0.0;
        if (u < 0.7) return (u - 0.5) / 0.2 * 0.5;
        if (u < 0.8) return 0.5 + (u - 0.7) / 0.1 * 0.5;
        return 1.0;
    };
    const int n = 30, runs = 40000;
    for (double d : {0.15, 0.25}) {
        // A fixed seed for each d keeps the draws, and so the outcome of the test, the same from
        // run to run.
        std::mt19937_64 rng(static_cast<unsigned>(d * 1000));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        int reached = 0;
        std::vector<double> sample(n);
        for (int r = 0; r < runs; ++r) {
            for (double& x : sample) x = draw(uniform(rng));
            // The small allowance counts a statistic that equals d but was rounded to just below
            // it, matching the >= of the exact tail.
            reached += bandcore::ks_statistic(sample, F).value >= d - 1e-12;
        }
        const double estimate = static_cast<double>(reached) / runs;
        const double exact = value("ks 30 " + std::to_string(d) + " --dist file:mixed.txt", "P(D_n >= d)");
        // Five standard errors of the simulated fraction.
        EXPECT_NEAR(estimate, exact, 5 * std::sqrt(exact * (1 - exact) / runs)) << d;
    }
}

// Real data: each trap with its own small file, the number it must give and the warning.
TEST_F(BandprobProgram, AtomsWrittenByAGridAreCountedAtTheirAtoms) {
    // The last atom differs from 4.3 only in its final digits, as a value built by repeated
    // addition of a step would.
    write("grid.txt", "atom 4.1 0.25\natom 4.2 0.25\natom 4.300000000000001 0.5\n");
    write("exact.txt", "atom 4.1 0.25\natom 4.2 0.25\natom 4.3 0.5\n");
    // The value 4.3 occurs three times, hence the 3 in the warning. The 4.1 and 4.2 meet their
    // atoms exactly and are not counted in it.
    write("data.txt", "4.1 4.2 4.3 4.3 4.1 4.3\n");
    const ProgramResult grid = run("kstest data.txt --dist file:grid.txt");
    EXPECT_NE(grid.output.find("bandprob: warning: 3 values were within a relative 1e-9 of an atom and counted at it"),
              std::string::npos)
        << grid.output;
    // Once the near values are counted at their atom, the two files describe the same case, so the
    // p-values must agree to the last bit.
    EXPECT_EQ(value("kstest data.txt --dist file:grid.txt", "p-value P(D_n >= observed)"),
              value("kstest data.txt --dist file:exact.txt", "p-value P(D_n >= observed)"));
}

TEST_F(BandprobProgram, WarningsForValuesTheHypothesisCannotProduce) {
    // For Poisson(3) the values -1 and 1.5 are on no atom. They lie 1 and 0.5 away from the
    // nearest one, so the largest distance reported is 1.
    write("counts.txt", "-1 1.5 2 3 4 2\n");
    // The second 0.1 is the one repeat. Both copies also lie below 0.15, which gives the two
    // values outside the support of uniform:0.15,1.
    write("ties.txt", "0.1 0.1 0.2 0.7\n");
    struct Case {
        std::string arguments, warning;
    };
    const Case cases[] = {
        {"kstest counts.txt --dist poisson:3",
         "2 values lie on no atom of the discrete distribution, outside its support (largest distance to the nearest "
         "atom 1)"},
        {"kstest ties.txt --dist normal:0,1", "1 value repeats an earlier one"},
        {"kstest ties.txt --dist uniform:0.15,1", "2 values lie outside the support of F"},
    };
    for (const Case& c : cases) {
        const ProgramResult warned = run(c.arguments);
        // A warning alone leaves the run successful. With --strict the same finding becomes an
        // error with status 1.
        EXPECT_EQ(warned.exit_status, 0) << c.arguments;
        EXPECT_NE(warned.output.find("bandprob: warning: " + c.warning), std::string::npos) << warned.output;
        const ProgramResult strict = run(c.arguments + " --strict");
        EXPECT_EQ(strict.exit_status, 1) << c.arguments;
        // Here and in the JSON check the text is tied to the start of the message or list, so the
        // expected warning has to be the first one given.
        EXPECT_EQ(strict.output.rfind("bandprob: --strict: " + c.warning, 0), 0u) << strict.output;
        const ProgramResult json = run(c.arguments + " --json");
        EXPECT_NE(json.output.find("\"warnings\": [\"" + c.warning), std::string::npos) << json.output;
    }
}

// A count far in a family's tail is a value it takes: poisson:33 lists its atoms up to 96 (less
// than 1e-18 is left above), yet 100 (P = 3.5e-21) is no value outside its support.
TEST_F(BandprobProgram, CountsFarInTheTailAreInTheSupport) {
    write("counts.txt", "30 31 35 100\n");
    const ProgramResult strict = run("kstest counts.txt --dist poisson:33 --strict");
    EXPECT_EQ(strict.exit_status, 0) << strict.output;
    EXPECT_NE(strict.output.find("warnings: none"), std::string::npos) << strict.output;
    // F(100) and F(99) are 1 in double: the same p-value as for a sample at the last atom listed.
    EXPECT_EQ(value("kstest counts.txt --dist poisson:33", "p-value P(D_n >= observed)"),
              bandcore::ks_test({30, 31, 35, 96}, bandcore::Distribution::parse("poisson:33")).pvalue);
}

// --workers sets the bootstrap's threads; the result does not depend on them.
TEST_F(BandprobProgram, BootstrapWorkers) {
    write("heights.txt", "4.2 4.9 5.1 3.8 4.4 4.7 5.6 4.1 4.5 4.8 5.0 3.9 4.4 4.9\n");
    const std::string arguments = "kstest heights.txt --dist normal --estimate --seed 3 --replicates 500";
    const double every = value(arguments, "bootstrap p-value");
    EXPECT_EQ(value(arguments + " --workers 1", "bootstrap p-value"), every);
    EXPECT_EQ(value(arguments + " --workers 3", "bootstrap p-value"), every);
    EXPECT_EQ(value(arguments + " --workers -1", "bootstrap p-value"), every);
}

TEST_F(BandprobProgram, SamplesAsUsersHaveThem) {
    write("plain.txt", "3 4 5 2\n");
    write("table.csv", "\"\",\"count\"\n\"1\",3\n\"2\",NA\n\"3\",4\n\"4\",5\n\"5\",\n\"6\",2\n");
    const double plain = value("kstest plain.txt --dist poisson:3", "p-value P(D_n >= observed)");
    EXPECT_EQ(value("kstest table.csv --column count --dist poisson:3", "p-value P(D_n >= observed)"), plain);
    EXPECT_EQ(value("kstest - --column count --dist poisson:3 < table.csv", "p-value P(D_n >= observed)"), plain);
    const ProgramResult dropped = run("kstest table.csv --column 2 --dist poisson:3");
    EXPECT_NE(dropped.output.find("bandprob: notice: 2 missing values (NaN or NA) dropped"), std::string::npos);
    EXPECT_NE(dropped.output.find("missing values dropped: 2"), std::string::npos);
    // Near-1 probabilities are normalised, and the note says so.
    write("near.txt", "atom 2 0.5\natom 3 0.4999999999\n");
    write("two.txt", "2 3 3\n");
    const ProgramResult near = run("kstest two.txt --dist file:near.txt");
    EXPECT_EQ(near.exit_status, 0) << near.output;
    EXPECT_NE(near.output.find("warning: the probabilities summed to 0.99999999989999999 and were normalised to 1"),
              std::string::npos)
        << near.output;
}

TEST_F(BandprobProgram, OneTestPerGroup) {
    // Rows of the two groups alternate, so each group must be collected from the whole file. Group
    // a then holds 3, 5, 1 and group b holds 4, 2, 2, as in a.txt and b.txt.
    write("long.csv", "site,count\na,3\nb,4\na,5\nb,2\na,1\nb,2\n");
    write("a.txt", "3 5 1\n");
    write("b.txt", "4 2 2\n");
    const ProgramResult json = run("kstest long.csv --column count --by site --dist poisson:3 --json");
    ASSERT_EQ(json.exit_status, 0) << json.output;
    // The part [^}]* cannot pass a closing brace, which keeps a group's name from being paired
    // with the p-value of the next group.
    const std::regex group_p("\"group\": \"([ab])\", \"n\": 3, [^}]*\"p_value\": ([0-9.e-]+)");
    int groups = 0;
    for (auto it = std::sregex_iterator(json.output.begin(), json.output.end(), group_p); it != std::sregex_iterator();
         ++it, ++groups) {
        const std::string file = (*it)[1].str() + ".txt";
        EXPECT_EQ(std::stod((*it)[2]), value("kstest " + file + " --dist poisson:3", "p-value P(D_n >= observed)"));
    }
    // Without this count a pattern that matches nothing would leave the loop empty and the test
    // would pass.
    EXPECT_EQ(groups, 2) << json.output;
}

TEST_F(BandprobProgram, EstimatedParametersGetABootstrapPValue) {
    write("normal.txt", "4.2 4.9 5.1 3.8 4.4 4.7 5.6 4.1 4.5 4.8 5.0 3.9\n");
    const std::string arguments = "kstest normal.txt --dist normal --estimate --replicates 400 --seed 7";
    const ProgramResult result = run(arguments);
    ASSERT_EQ(result.exit_status, 0) << result.output;
    EXPECT_NE(result.output.find("parameters: estimated from the data (maximum likelihood)"), std::string::npos);
    // The fitted mean is the sample mean: the twelve values add up to 55, and 55 / 12 = 4.58333...
    EXPECT_NE(result.output.find("fitted distribution: normal:4.583333333333333"), std::string::npos) << result.output;
    const double p = value(arguments, "bootstrap p-value");
    // value() runs the program again, so this compares two separate bootstraps.
    EXPECT_EQ(p, value(arguments, "bootstrap p-value"));  // the seed fixes it
    EXPECT_GT(p, 0.05);                                   // a sample that looks normal
    // The binomial standard error of a fraction found from 400 replicates, recomputed from the
    // printed p-value.
    EXPECT_NEAR(value(arguments, "Monte-Carlo standard error"), std::sqrt(p * (1 - p) / 400), 1e-15);
}

// R's warpbreaks$breaks: the Poisson's variance, its mean 28, is far below the counts' 174; the
// negative binomial, whose fit R's optim confirms (r 6.50362, mean 28.1481), is not rejected.
TEST_F(BandprobProgram, EstimatedNegativeBinomialFitsOverdispersedCounts) {
    write("warpbreaks.txt",
          "26 30 54 25 70 52 51 26 67 18 21 29 17 12 18 35 30 36 36 21 24 18 10 43 28 15 26 27 14 29 19 29 31 41 20 44 "
          "42 26 19 16 39 28 21 39 29 20 21 24 17 13 15 15 16 28\n");
    const std::string common = "kstest warpbreaks.txt --estimate --replicates 999 --seed 1 --dist ";
    EXPECT_EQ(value(common + "poisson", "bootstrap p-value"), 1.0 / 1000);
    EXPECT_GT(value(common + "negative-binomial", "bootstrap p-value"), 0.05);
    const ProgramResult result = run(common + "negative-binomial --json");
    ASSERT_EQ(result.exit_status, 0) << result.output;
    const nlohmann::json fit = nlohmann::json::parse(result.output);
    const std::string spec = fit.at("fitted");
    double r = 0, p = 0;
    ASSERT_EQ(std::sscanf(spec.c_str(), "negative-binomial:%lf,%lf", &r, &p), 2) << spec;
    EXPECT_NEAR(r, 6.50362, 1e-5);
    EXPECT_NEAR(r * (1 - p) / p, 28.1481, 1e-4);
    // A rounded family fitted on its grid.
    write("tenths.txt", "10.0 10.4 9.7 10.3 9.9 9.9 10.6 10.0 10.0 10.2 10.3 10.0 10.2 9.7 9.9 9.9 9.6 9.5\n");
    const ProgramResult rounded = run("kstest tenths.txt --estimate --replicates 200 --dist round:0.1:normal");
    ASSERT_EQ(rounded.exit_status, 0) << rounded.output;
    EXPECT_NE(rounded.output.find("fitted distribution: round:0.1:normal:"), std::string::npos) << rounded.output;
}

TEST_F(BandprobProgram, OneSidedAlternatives) {
    // Continuous F: P(D_n+ >= d) = P(D_n- >= d) = SBT(n, d).
    struct Case {
        int n;
        double d;
    };
    for (const Case c : {Case{10, 0.3}, Case{100, 0.2}, Case{500, 0.5}}) {
        const long double truth = smirnov_birnbaum_tingey(c.n, c.d);
        for (const char* side : {"greater", "less"}) {
            const std::string D = std::string(side) == "greater" ? "D_n+" : "D_n-";
            const std::string args = "ks " + std::to_string(c.n) + " " + std::to_string(c.d) + " --alternative " + side;
            EXPECT_LT(relative(value(args, "P(" + D + " >= d)"), truth), 1e-13) << args;
        }
    }
    // The sample 0.1, 0.5, 0.55, 0.95 against U(0, 1): D+ = 3/4 - 0.55 = 0.2 at 0.55,
    // D- = 0.5 - 1/4 = 0.25 just left of 0.5.
    write("sample.txt", "0.1 0.5 0.55 0.95\n");
    const std::string greater = "kstest sample.txt --dist uniform:0,1 --alternative greater";
    EXPECT_NEAR(value(greater, "statistic D_n+"), 0.2, 1e-15);
    EXPECT_EQ(value(greater, "attained at"), 0.55);
    EXPECT_EQ(value(greater, "sign"), 1);
    EXPECT_LT(relative(value(greater, "p-value P(D_n+ >= observed)"), smirnov_birnbaum_tingey(4, 0.2L)), 1e-13);
    const std::string less = "kstest sample.txt --dist uniform:0,1 --alternative less";
    EXPECT_NEAR(value(less, "statistic D_n-"), 0.25, 1e-15);
    EXPECT_EQ(value(less, "attained at"), 0.5);
    EXPECT_EQ(value(less, "sign"), -1);
    // Binomial(3, 1/2) counts {1, 1, 2}: D+ = 2/3 - 1/2 = 1/6 (8 n q = 4), against enumeration.
    write("counts.txt", "1 1 2\n");
    const std::string counts = "kstest counts.txt --dist binomial:3,0.5 --alternative greater";
    EXPECT_LT(relative(value(counts, "p-value P(D_n+ >= observed)"), discrete_ks_one_sided_tail(3, {1, 3, 3, 1}, 4, 1)),
              1e-13);
    const ProgramResult bad = run("ks 10 0.3 --alternative bigger");
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_EQ(bad.output,
              "bandprob: unknown alternative 'bigger' (expected two-sided, less or greater, or an abbreviation: 't', "
              "'l', 'g')\n");
}

TEST_F(BandprobProgram, CriticalValues) {
    // Continuous F: scipy 1.10.1 kstwo.isf(0.05, 10) and ksone.isf(0.01, 50).
    EXPECT_NEAR(value("critical 10 0.05", "critical value d"), 0.40924608477750496, 1e-11);
    EXPECT_NEAR(value("critical 50 0.01 --alternative greater --dist normal:0,1", "critical value d"),
                0.21067654326668972, 1e-11);
    // Binomial(3, 1/2), n = 12: the exact distribution of 96 D by enumeration; the smallest value
    // of the statistic with P(D >= d) <= 0.2.
    const auto law = discrete_ks_distribution(12, {1, 3, 3, 1}, 0);
    long double above = 0;
    // Remains -1 if even the largest value alone has more than the allowed probability.
    int truth = -1;
    // Adds the tail from the largest value downward and stops before the sum would pass 0.2.
    // `truth` is then the smallest value still allowed and `above` the tail probability at it.
    for (auto it = law.rbegin(); it != law.rend() && above + it->second <= 0.2; ++it) {
        above += it->second;
        truth = it->first;
    }
    const std::string args = "critical 12 0.2 --dist binomial:3,0.5";
    EXPECT_NEAR(value(args, "critical value d"), truth / 96.0, 1e-15);
    // On a discrete distribution the tail at the critical value is usually below the requested
    // level, so it is compared with the enumerated sum and not with 0.2.
    EXPECT_LT(relative(value(args, "P(D_n >= d)"), above), 1e-13);
    const ProgramResult json = run(args + " --json");
    EXPECT_NE(json.output.find("\"discrete\": true, \"attainable\": true"), std::string::npos) << json.output;
    // n = 1 on two equally likely atoms: D = 1/2 always, no value is rarer than 1.
    const ProgramResult never = run("critical 1 0.5 --dist discrete-uniform:1,2 --json");
    // The tail at 1/2 is 1, which exceeds the level 0.5, and no larger value occurs, so there is
    // no critical value to print.
    EXPECT_NE(never.output.find("\"critical_value\": null"), std::string::npos) << never.output;
    EXPECT_EQ(run("critical 10 1.5").output, "bandprob: ALPHA '1.5' is not a number in (0, 1)\n");
}

TEST_F(BandprobProgram, ConfidenceBand) {
    // Unsorted and with 0.3 twice, so the rows have to be sorted and the repeated value merged
    // into one step of height 2/5.
    write("sample.txt", "0.3 -1 2 0.3 5\n");
    // scipy 1.10.1: kstwo.isf(0.05, 5) = 0.5632751983660635.
    const double d = 0.5632751983660635;
    EXPECT_NEAR(value("band sample.txt --alpha 0.05", "half-width d"), d, 1e-11);
    const ProgramResult json = run("band sample.txt --alpha 0.05 --json");
    EXPECT_EQ(json.exit_status, 0);
    // Rows at -1, 0.3 (twice in the sample), 2 and 5; F_n = 0.6 at 0.3, the band (0.6 - d, 1].
    const std::regex row(
        R"(\{"x": 0.29999999999999999, "ecdf": 0.59999999999999998, "lower": ([0-9.e-]+), "upper": 1\})");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(json.output, match, row)) << json.output;
    // The lower end is 0.6 - 0.5633 = 0.0367. The upper end would be 1.1633 and is cut to 1, which
    // the pattern above requires.
    EXPECT_NEAR(std::stod(match[1]), 0.6 - d, 1e-11);
    EXPECT_EQ(run("band sample.txt").output, "bandprob: band needs --alpha ALPHA\n");
}

TEST_F(BandprobProgram, Power) {
    // G = Bernoulli(1/2) against the uniform F on (0, 1): with k zeros among n, F_n = k/n on
    // [0, 1) against F(x) = x, so D = max(k/n, 1 - k/n). n = 5, d = 0.8: k <= 1 or k >= 4,
    // probability 12/32.
    EXPECT_NEAR(value("power 5 0.8 --dist uniform:0,1 --true bernoulli:0.5", "power P(D_n >= d)"), 12.0 / 32, 1e-15);
    // D+ = sup (F_n - F) = k/n, at x = 0; D+ >= 0.8 for k >= 4: (5 + 1)/32.
    EXPECT_NEAR(
        value("power 5 0.8 --dist uniform:0,1 --true bernoulli:0.5 --alternative greater", "power P(D_n+ >= d)"),
        6.0 / 32, 1e-15);
    // G = F: the null tail of 'ks'.
    EXPECT_LT(relative(value("power 30 0.2 --dist poisson:2 --true poisson:2", "power P(D_n >= d)"),
                       value("ks 30 0.2 --dist poisson:2", "P(D_n >= d)")),
              1e-13);
    EXPECT_EQ(run("power 5 0.8 --dist uniform:0,1").output,
              "bandprob: power needs --true DISTRIBUTION (see 'bandprob ks --help')\n");
}

// Ctrl-C during a computation of about half a minute (n = 10^7): the program stops with one
// line on standard error and status 130, and prints nothing on standard output.
// Under a limit on its address space the system gives the bootstrap fewer threads than it asks
// for (each takes a stack and an allocation arena); the pool used to abort then ("terminate
// called without an active exception"). The threads started do the work, with the same result.
TEST_F(BandprobProgram, BootstrapRunsWithTheThreadsTheSystemGives) {
    if (BANDCORE_UNDER_SANITIZERS) GTEST_SKIP() << "the sanitizers need far more address space than the limit";
    write("heights.txt", "4.2 4.9 5.1 3.8 4.4 4.7 5.6 4.1 4.5 4.8 5.0 3.9 4.4 4.9\n");
    const std::string arguments = "kstest heights.txt --dist normal --estimate --seed 3 --replicates 2000";
    const ProgramResult free = run(arguments);
    // With && the program does not run at all if the limit cannot be set, so the test fails then
    // instead of passing without a limit. The value is in units of 1024 bytes, about 20 MB.
    const ProgramResult limited = run_program(dir.path(), "ulimit -v 20000 && " + bandprob + " " + arguments + " 2>&1");
    ASSERT_EQ(free.exit_status, 0) << free.output;
    EXPECT_EQ(limited.exit_status, 0) << limited.output;
    // Equality of the whole output means that neither the p-value nor any other line may depend on
    // how many threads did the work.
    EXPECT_EQ(limited.output, free.output);
}

TEST_F(BandprobProgram, InterruptStopsTheComputation) {
    // Started without a shell, so the pid is that of the program itself and the signal reaches it
    // directly.
    const Child child = start(dir.path(), {bandprob, "ks", "10000000", "0.0004"}, SIG_DFL);
    ASSERT_GT(child.pid, 0);
    // Once its handler is in place (or after ten seconds without one), and into the computation.
    for (int i = 0; i < 2000 && !catches_sigint(child.pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child.pid, SIGINT);
    // 130 is 128 + 2, the usual status for an end by SIGINT. Being positive, it also shows that
    // the program caught the signal and left through its own exit.
    EXPECT_EQ(wait_for(child.pid), 130);
    EXPECT_EQ(read_file(child.err), "bandprob: interrupted\n");
    EXPECT_EQ(read_file(child.out), "");
}

// Started with SIGINT ignored (a background job of a script, nohup), it leaves it ignored.
TEST_F(BandprobProgram, IgnoredInterruptStaysIgnored) {
    const Child child = start(dir.path(), {bandprob, "ks", "100000", "0.01"}, SIG_IGN);
    ASSERT_GT(child.pid, 0);
    kill(child.pid, SIGINT);
    EXPECT_EQ(wait_for(child.pid), 0);
    // The double-double truth on the band's exact steps (precision_report --exact 100000:0.01)
    // is 4.09327802354925409e-09.
    EXPECT_NE(read_file(child.out).find("P(D_n >= d): 4.0932780235492546e-09"), std::string::npos)
        << read_file(child.out);
}

// band reads its sample as kstest does: a table with a header, a column, standard input, groups.
TEST_F(BandprobProgram, BandReadsSamplesAsKstestDoes) {
    write("sample.txt", "0.3 -1 2 0.3 5\n");
    write("table.csv", "\"\",\"x\"\n\"1\",0.3\n\"2\",-1\n\"3\",2\n\"4\",0.3\n\"5\",5\n");
    // Group a keeps the values of sample.txt, here in the same order; group b has only two.
    write("long.csv", "site,x\na,0.3\nb,1\na,-1\na,2\nb,3\na,0.3\na,5\n");
    const ProgramResult plain = run("band sample.txt --alpha 0.05 --json");
    ASSERT_EQ(plain.exit_status, 0) << plain.output;
    // Complete outputs are compared, so the way in which a sample was read must leave no trace in
    // the JSON.
    EXPECT_EQ(run("band table.csv --column x --alpha 0.05 --json").output, plain.output);
    EXPECT_EQ(run("band - --column x --alpha 0.05 --json < table.csv").output, plain.output);
    EXPECT_EQ(run("band - --alpha 0.05 --json < sample.txt").output, plain.output);
    // Group a holds the values of sample.txt: its band is theirs.
    const ProgramResult grouped = run("band long.csv --column x --by site --alpha 0.05 --json");
    ASSERT_EQ(grouped.exit_status, 0) << grouped.output;
    const nlohmann::json groups = nlohmann::json::parse(grouped.output).at("groups");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].at("group"), "a");
    EXPECT_EQ(groups[0].at("band"), nlohmann::json::parse(plain.output).at("band"));
    EXPECT_EQ(groups[1].at("n"), 2);
}

// The families --dist takes, as the library's registry has them; the parser, the fits of
// --estimate and the manual page must know the same ones.
TEST_F(BandprobProgram, FamiliesListTheRegistry) {
    const ProgramResult json = run("families --json");
    ASSERT_EQ(json.exit_status, 0) << json.output;
    const nlohmann::json families = nlohmann::json::parse(json.output).at("families");
    ASSERT_FALSE(families.empty());
    const ProgramResult text = run("families");
    ASSERT_EQ(text.exit_status, 0) << text.output;
    // The manual page is read as plain text from a path that the build supplies.
    const std::string manual = read_file(BANDPROB_MANUAL_PATH);
    std::vector<std::string> fittable;
    std::string names;  // as the parser lists them
    for (const nlohmann::json& family : families) {
        const std::string name = family.at("name");
        const std::vector<std::string> parameters = family.at("parameters");
        names += name + ", ";
        if (family.at("fittable").get<bool>()) fittable.push_back(name);
        EXPECT_TRUE(family.at("discrete").is_boolean()) << name;
        EXPECT_FALSE(family.at("conditions").get<std::string>().empty()) << name;
        EXPECT_FALSE(family.at("description").get<std::string>().empty()) << name;
        // Builds the form name:first,second, for example weibull:shape,scale.
        std::string usage = name + ":";
        for (std::size_t i = 0; i < parameters.size(); ++i) usage += (i ? "," : "") + parameters[i];
        // The newline in front ties the entry to the start of a line, and the space behind it
        // keeps a shorter parameter list from matching a longer one.
        EXPECT_NE(("\n" + text.output).find("\n" + usage + " "), std::string::npos) << usage << "\n" << text.output;
        EXPECT_NE(manual.find(usage), std::string::npos) << usage << " is not in the manual page";
        try {
            // A bare name must be refused with the number of parameters in the registry, which
            // ties the parser to the same list as the printed families.
            bandcore::Distribution::parse(name);
            ADD_FAILURE() << name << " without parameters was accepted";
        } catch (const std::invalid_argument& e) {
            const std::string count = std::to_string(parameters.size()) + " parameter";
            // The text stops at "parameter", so the singular and the plural both match.
            EXPECT_EQ(std::string(e.what()).rfind("distribution " + name + " takes " + count, 0), 0u) << e.what();
        }
    }
    try {
        bandcore::Distribution::parse("no-such-family:1");
        ADD_FAILURE() << "an unknown family was accepted";
    } catch (const std::invalid_argument& e) {
        // The parser's message must list the same names in the same order. `names` ends with a
        // separator, so "empirical:PATH" follows it directly.
        EXPECT_NE(std::string(e.what()).find("(expected " + names + "empirical:PATH"), std::string::npos) << e.what();
    }
    std::vector<std::string> fits;
    // Keeps the part before the colon. Without a colon find() gives npos, and substr then returns
    // the whole name.
    for (std::string name : bandcore::fittable_families()) fits.push_back(name.substr(0, name.find(':')));
    // Both lists are sorted because only their members have to agree, not their order.
    std::sort(fits.begin(), fits.end());
    std::sort(fittable.begin(), fittable.end());
    EXPECT_EQ(fittable, fits);
}

// --json is JSON, its numbers read back as the very doubles the library computes.
TEST_F(BandprobProgram, JsonReadsBackToTheLibrarysDoubles) {
    const auto parsed = [&](const std::string& arguments) {
        const ProgramResult result = run(arguments + " --json");
        EXPECT_EQ(result.exit_status, 0) << arguments << "\n" << result.output;
        // The text includes standard error, so a notice or warning printed there would make the
        // parse throw. The runs passed to this helper must therefore print nothing but JSON.
        return nlohmann::json::parse(result.output);
    };
    const bandcore::Distribution poisson = bandcore::Distribution::parse("poisson:3");
    const nlohmann::json ks = parsed("ks 30 0.17 --dist poisson:3");
    const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(30, 0.17, poisson);
    EXPECT_EQ(ks.at("command"), "ks");
    EXPECT_EQ(ks.at("d").get<double>(), 0.17);
    // Exact equality holds only if the number is printed with enough digits to read back as the
    // same double and the program computes it as the library call does.
    EXPECT_EQ(ks.at("p_value").get<double>(), both.sf);
    EXPECT_EQ(ks.at("cdf").get<double>(), both.cdf);

    write("sample.txt", "0.31 -1.7 2.2 0.31 5.9 0.1\n");
    const std::vector<double> sample = {0.31, -1.7, 2.2, 0.31, 5.9, 0.1};
    const nlohmann::json band = parsed("band sample.txt --alpha 0.1");
    const bandcore::KsConfidenceBand truth = bandcore::ks_confidence_band(sample, 0.1);
    EXPECT_EQ(band.at("d").get<double>(), truth.d);
    // An assertion and not an expectation, because the loop below indexes both sides by the
    // library's number of rows.
    ASSERT_EQ(band.at("band").size(), truth.x.size());
    for (std::size_t i = 0; i < truth.x.size(); ++i) {
        const nlohmann::json& row = band.at("band")[i];
        EXPECT_EQ(row.at("x").get<double>(), truth.x[i]);
        EXPECT_EQ(row.at("ecdf").get<double>(), truth.ecdf[i]);
        EXPECT_EQ(row.at("lower").get<double>(), truth.lower[i]);
        EXPECT_EQ(row.at("upper").get<double>(), truth.upper[i]);
    }

    write("counts.txt", "1 4 2 3 3 0 5\n");
    const nlohmann::json test = parsed("kstest counts.txt --dist poisson:3");
    const bandcore::KsTestResult exact = bandcore::ks_test({1, 4, 2, 3, 3, 0, 5}, poisson);
    EXPECT_EQ(test.at("statistic").get<double>(), exact.statistic);
    EXPECT_EQ(test.at("p_value").get<double>(), exact.pvalue);
    EXPECT_TRUE(test.at("warnings").is_array());

    // No critical value: null, where the text says inf.
    const nlohmann::json never = parsed("critical 1 0.5 --dist discrete-uniform:1,2");
    EXPECT_TRUE(never.at("critical_value").is_null());
    EXPECT_EQ(never.at("attainable"), false);
}

#include <bandcore/ks_2samp.hpp>

namespace {
// The exact law of the two-sample statistic by definition: every labelling of the pooled
// sample as m values of x and n of y, equally likely, with m n (F_m - G_n) evaluated at each
// distinct pooled value. Returns P(D >= observed) and P(D < observed) for "two-sided",
// "greater" or "less", and the observed statistic.
struct Enumerated {
    // The last two are fractions of the same count of labellings and split it completely, so they
    // add up to 1 apart from rounding.
    double statistic, sf, cdf;
};

// The cost doubles with each value, since all 2^(m + n) bit patterns are visited: 13 values give
// 8192 patterns, of which 1716 have the right number of x. The pooled size must stay below the
// number of bits in an unsigned long.
Enumerated enumerate_labellings(const std::vector<double>& x, const std::vector<double>& y,
                                const std::string& alternative) {
    std::vector<double> pooled = x;
    pooled.insert(pooled.end(), y.begin(), y.end());
    // Sorting puts equal values side by side, which the tie test below relies on.
    std::sort(pooled.begin(), pooled.end());
    const long m = static_cast<long>(x.size()), n = static_cast<long>(y.size());
    const std::size_t total = pooled.size();
    // The statistic's numerator for a labelling (bit i set: pooled[i] is an x).
    const auto numerator = [&](unsigned long labels) {
        // Starting at 0 accounts for the place before the first value, where both functions are 0,
        // so a one-sided statistic cannot become negative.
        long best = 0, cx = 0, cy = 0;
        for (std::size_t i = 0; i < total; ++i) {
            (labels >> i & 1U) != 0 ? ++cx : ++cy;
            // Both distribution functions jump at a tied value at once. Comparing them inside the
            // block would count differences that exist at no x.
            if (i + 1 < total && pooled[i + 1] == pooled[i]) continue;  // within a block of ties
            // Whole numbers make the comparison with the observed value exact. For x = 0.5, 2.5,
            // 1.5 and y = 3.5, 4.5, 0.25, 5.5, at 2.5 all three x and one y are counted: 4 * 3 - 3
            // * 1 = 9, so D = 9/12 = 0.75.
            const long difference = n * cx - m * cy;
            const long value = alternative == "greater" ? difference
                               : alternative == "less"  ? -difference
                                                        : std::labs(difference);
            best = std::max(best, value);
        }
        return best;
    };
    // The observed labelling: each x value takes a pooled place holding its value.
    unsigned long observed = 0;
    for (double value : x) {
        for (std::size_t i = 0; i < total; ++i) {
            // A place is taken once, so repeated values in x claim different places. Which of
            // several tied places is taken does not matter, because numerator() looks only at the
            // end of a block.
            if (pooled[i] == value && (observed >> i & 1U) == 0) {
                observed |= 1UL << i;
                break;
            }
        }
    }
    const long c = numerator(observed);
    long above = 0, below = 0;
    for (unsigned long labels = 0; labels < (1UL << total); ++labels) {
        // Keeps the patterns with exactly m bits set, the labellings that give x its own size.
        if (__builtin_popcountl(labels) != m) continue;
        (numerator(labels) >= c ? above : below) += 1;
    }
    // At least 1, since the observed labelling is among those visited and counts as reaching its
    // own value.
    const double all = static_cast<double>(above + below);
    return {static_cast<double>(c) / static_cast<double>(m * n), static_cast<double>(above) / all,
            static_cast<double>(below) / all};
}
}  // namespace

TEST_F(BandprobProgram, TwoSampleTestAgainstEveryLabelling) {
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
        {{1, 2, 2, 3, 5}, {2, 3, 3, 4, 1, 5}},        // C(11, 5) = 462 labellings, ties across samples
        {{0, 0, 1, 1, 1, 2}, {0, 1, 2, 2, 3, 3, 3}},  // C(13, 6) = 1716, heavy ties
        {{0.5, 2.5, 1.5}, {3.5, 4.5, 0.25, 5.5}},     // no ties
    };
    for (const auto& [x, y] : cases) {
        std::string x_text, y_text;
        // Six decimals hold each of these values exactly, so the program reads the same numbers
        // that the enumeration uses.
        for (double v : x) x_text += std::to_string(v) + " ";
        for (double v : y) y_text += std::to_string(v) + " ";
        write("x.txt", x_text + "\n");
        write("y.txt", y_text + "\n");
        for (const auto& [alternative, D] :
             {std::pair<std::string, std::string>{"two-sided", "D"}, {"greater", "D+"}, {"less", "D-"}}) {
            const Enumerated truth = enumerate_labellings(x, y, alternative);
            const std::string arguments = "kstest2 x.txt y.txt --alternative " + alternative;
            EXPECT_NEAR(value(arguments, "statistic " + D), truth.statistic, 1e-15) << arguments << x_text;
            EXPECT_LT(relative(value(arguments, "p-value P(" + D + " >= observed)"), truth.sf), 1e-12)
                << arguments << x_text;
            // If every labelling reaches the observed value, the lower probability is 0 and a
            // relative error would divide by it. The program must then print 0 exactly.
            if (truth.cdf > 0) {
                EXPECT_LT(relative(value(arguments, "P(" + D + " < observed)"), truth.cdf), 1e-12) << arguments;
            } else {
                EXPECT_EQ(value(arguments, "P(" + D + " < observed)"), 0) << arguments;
            }
        }
    }
    // The files still hold the last case of the loop, the one without ties.
    const ProgramResult tied = run("kstest2 x.txt y.txt");
    EXPECT_NE(tied.output.find("\nties: no\n"), std::string::npos) << tied.output;
    // Only x.txt is replaced. Its two 2s do not occur in y.txt, so a repeat within one sample is
    // enough to report ties.
    write("x.txt", "1 2 2 3\n");
    EXPECT_NE(run("kstest2 x.txt y.txt").output.find("\nties: yes\n"), std::string::npos);
}

// The smallest p-value, 2 / C(1200, 600) for disjoint samples, is below the smallest normal
// double: printed as 0 with the bound.
TEST_F(BandprobProgram, TwoSampleUnderflowIsTold) {
    std::string x_text, y_text;
    // Every x lies below every y, so at 600 the one function has reached 1 and the other is still
    // 0, which gives the statistic 1.
    for (int i = 1; i <= 600; ++i) {
        x_text += std::to_string(i) + "\n";
        y_text += std::to_string(600 + i) + "\n";
    }
    write("x.txt", x_text);
    write("y.txt", y_text);
    const ProgramResult result = run("kstest2 x.txt y.txt");
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_NE(result.output.find("\nstatistic D: 1\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\nunderflow bound: 2.2250738585072014e-308\n"), std::string::npos) << result.output;
    const nlohmann::json json = nlohmann::json::parse(run("kstest2 x.txt y.txt --json").output);
    EXPECT_EQ(json.at("p_value").get<double>(), 0);
    EXPECT_EQ(json.at("underflow_bound").get<double>(), 2.2250738585072014e-308);
}

TEST_F(BandprobProgram, TwoSampleInputsAsKstestReadsThem) {
    write("x.txt", "1 2 2 3 5\n");
    write("y.txt", "2, 3, 3, 4, 1, 5\n");
    write("x.csv", "id,value\n1,1\n2,NA\n3,2\n4,2\n5,\n6,3\n7,5\n");
    write("y.csv", "\"id\",\"value\"\n\"1\",2\n\"2\",3\n\"3\",3\n\"4\",4\n\"5\",1\n\"6\",5\n");
    const std::string label = "p-value P(D >= observed)";
    const double plain = value("kstest2 x.txt y.txt", label);
    EXPECT_EQ(value("kstest2 - y.txt < x.txt", label), plain);
    EXPECT_EQ(value("kstest2 x.txt - < y.txt", label), plain);
    EXPECT_EQ(value("kstest2 x.csv y.csv --column value", label), plain);
    EXPECT_EQ(value("kstest2 x.csv - --column 2 < y.csv", label), plain);
    const ProgramResult dropped = run("kstest2 x.csv y.csv --column value");
    EXPECT_NE(dropped.output.find("bandprob: notice: 2 missing values (NaN or NA) dropped"), std::string::npos)
        << dropped.output;
    EXPECT_NE(dropped.output.find("missing values dropped: 2"), std::string::npos) << dropped.output;
}

TEST_F(BandprobProgram, TwoSampleJsonIsTheLibrarysDoubles) {
    const std::vector<double> x = {0.3, 1.7, 1.7, 2.2, 4.1, 0.9, 3.3};
    const std::vector<double> y = {1.7, 2.2, 2.2, 5.0, 0.1, 3.3, 6.2, 4.4};
    write("x.txt", "0.3 1.7 1.7 2.2 4.1 0.9 3.3\n");
    write("y.txt", "1.7 2.2 2.2 5.0 0.1 3.3 6.2 4.4\n");
    for (const auto& [name, alternative] : {std::pair{"two-sided", bandcore::Alternative::two_sided},
                                            {"greater", bandcore::Alternative::greater},
                                            {"less", bandcore::Alternative::less}}) {
        const ProgramResult result = run(std::string("kstest2 x.txt y.txt --json --alternative ") + name);
        ASSERT_EQ(result.exit_status, 0) << result.output;
        const nlohmann::json json = nlohmann::json::parse(result.output);
        const bandcore::Ks2SampResult truth = bandcore::ks_2samp(x, y, alternative);
        EXPECT_EQ(json.at("command"), "kstest2");
        EXPECT_EQ(json.at("m").get<double>(), 7);
        EXPECT_EQ(json.at("n").get<double>(), 8);
        EXPECT_EQ(json.at("alternative"), name);
        EXPECT_EQ(json.at("statistic").get<double>(), truth.statistic) << name;
        EXPECT_EQ(json.at("p_value").get<double>(), truth.pvalue) << name;
        EXPECT_EQ(json.at("cdf").get<double>(), truth.cdf) << name;
        EXPECT_EQ(json.at("location").get<double>(), truth.location) << name;
        EXPECT_EQ(json.at("sign").get<double>(), truth.sign) << name;
        // 1.7 and 2.2 are repeated within a sample and also shared between the two.
        EXPECT_EQ(json.at("ties").get<bool>(), true);
        // The key may appear only when a probability was too small to print, so its absence is
        // part of the format.
        EXPECT_FALSE(json.contains("underflow_bound"));
    }
}

TEST_F(BandprobProgram, TwoSampleTestPerGroup) {
    write("x.csv", "site,value\na,1\nb,4\na,2\nb,2\na,2\nb,NA\n");
    // Here group b comes first, while x.csv starts with group a. Groups must therefore be paired
    // by name and not by their position.
    write("y.csv", "site,value\nb,1\na,3\nb,2\na,2\na,0\n");
    write("xa.txt", "1 2 2\n");
    write("ya.txt", "3 2 0\n");
    write("xb.txt", "4 2\n");
    write("yb.txt", "1 2\n");
    const ProgramResult result = run("kstest2 x.csv y.csv --column value --by site --json");
    ASSERT_EQ(result.exit_status, 0) << result.output;
    // After the notice of the dropped NA.
    const nlohmann::json groups = nlohmann::json::parse(result.output.substr(result.output.find('{'))).at("groups");
    ASSERT_EQ(groups.size(), 2u);
    for (const nlohmann::json& group : groups) {
        const std::string name = group.at("group");
        EXPECT_EQ(group.at("p_value").get<double>(),
                  value("kstest2 x" + name + ".txt y" + name + ".txt", "p-value P(D >= observed)"))
            << name;
    }
    EXPECT_EQ(groups[0].at("group"), "a");
    // Group b is in both files, a only in X and c only in Y. One group without a partner has to
    // stop the whole run.
    write("z.csv", "site,value\nb,1\nc,3\n");
    const ProgramResult lone = run("kstest2 x.csv z.csv --column value --by site");
    EXPECT_EQ(lone.exit_status, 1);
    EXPECT_NE(lone.output.find("bandprob: group 'a' is in X 'x.csv' but not in Y 'z.csv'\n"), std::string::npos)
        << lone.output;
}

TEST_F(BandprobProgram, TwoSampleErrors) {
    write("x.txt", "1 2 3\n");
    write("empty.txt", "# nothing\n");
    const std::pair<std::string, std::string> cases[] = {
        {"kstest2 x.txt", "expected bandprob kstest2 X Y (see --help)"},
        {"kstest2 - - < x.txt", "X and Y cannot both be '-' (standard input)"},
        {"kstest2 empty.txt x.txt", "sample file 'empty.txt' holds no values"},
        {"kstest2 x.txt empty.txt", "sample file 'empty.txt' holds no values"},
        {"kstest2 x.txt missing.txt", "cannot read sample file 'missing.txt': No such file or directory"},
        {"kstest2 x.txt x.txt --alternative sideways",
         "unknown alternative 'sideways' (expected two-sided, less or greater, or an abbreviation: 't', 'l', 'g')"},
        {"kstest2 x.txt x.txt --dist normal:0,1", "unknown option '--dist' (see 'bandprob kstest2 --help')"},
    };
    for (const auto& [arguments, message] : cases) {
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.output, "bandprob: " + message + "\n") << arguments;
        EXPECT_EQ(result.exit_status, 1) << arguments;
    }
}

TEST_F(BandprobProgram, SupStatisticsThroughKstestCriticalAndPower) {
    // Bernoulli(0.7) takes one value inside (0, 1), F(0) = 1 - 0.7: there higher criticism is
    // a multiple of D_n and M+ an increasing function of D_n+, so their p-values are KS ones.
    write("bernoulli.txt", "0 0 0 0 0 1 1 1 1 1\n");
    const std::string F = " --dist bernoulli:0.7";
    const double ks = value("kstest bernoulli.txt" + F, "p-value P(D_n >= observed)");
    EXPECT_LT(
        relative(value("kstest bernoulli.txt" + F + " --statistic hc --range 0.30000000000000004,0.30000000000000004",
                       "p-value P(hc >= observed)"),
                 ks),
        1e-13);
    const std::string greater = "kstest bernoulli.txt" + F + " --alternative greater";
    EXPECT_LT(relative(value(greater + " --statistic bj", "p-value P(bj+ >= observed)"),
                       value(greater, "p-value P(D_n+ >= observed)")),
              1e-13);
    // M+ = K(1/2, 0.3) at the value 0, where F = 0.3.
    EXPECT_NEAR(value(greater + " --statistic bj", "statistic bj+"),
                0.5 * std::log(0.5 / 0.3) + 0.5 * std::log(0.5 / 0.7), 1e-14);
    EXPECT_EQ(value(greater + " --statistic bj", "attained at"), 0);
    // Daniels (1945): P(sup F_n / F >= x) = 1/x for a continuous F, at every n.
    EXPECT_LT(
        relative(value("ks 50 9 --statistic renyi --alternative greater --range 1e-300,1", "P(renyi+ >= d)"), 0.1L),
        1e-13);
    // The critical value of a continuous F, and the power against G = F there, is alpha.
    const double d = value("critical 30 0.05 --statistic bj", "critical value d");
    EXPECT_NEAR(value("critical 30 0.05 --statistic bj", "P(bj >= d)"), 0.05, 1e-12);
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    EXPECT_NEAR(value(std::string("power 30 ") + text + " --statistic bj --dist uniform:0,1 --true uniform:0,1",
                      "power P(bj >= d)"),
                0.05, 1e-12);
    for (const auto& [arguments, message] : std::vector<std::pair<std::string, std::string>>{
             {"kstest bernoulli.txt" + F + " --range 0,1",
              "--range goes with --statistic hc, bj, rbj, renyi, renyi-upper or ell"},
             {"kstest bernoulli.txt" + F + " --statistic bk",
              "unknown statistic 'bk' (expected hc, bj, rbj, renyi, renyi-upper or ell)"},
             {"kstest bernoulli.txt" + F + " --statistic bj --range 0.5", "--range '0.5' is not two numbers A,B"},
             {"kstest bernoulli.txt --dist normal --estimate --statistic bj", "--estimate gives the KS test only"},
             {"critical 20 0.05 --statistic hc --range 0,0.5",
              "the range 0 <= F <= 0.5 reaches F = 0, where hc is infinite"},
         }) {
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exit_status, 1) << arguments;
        EXPECT_EQ(result.output, "bandprob: " + message + "\n") << arguments;
    }
}

// The ell band and the SBC test are the library's: the same level, coverage, counts and
// p-values in the text and in JSON; the statistic through kstest is sup_test's.
TEST_F(BandprobProgram, EllBandSbcAndTheEllStatistic) {
    const bandcore::EllBand band = bandcore::ell_band(30, 0.1, 7);
    EXPECT_EQ(value("ellband 30 0.1 --points 7", "pointwise level gamma"), band.gamma);
    EXPECT_EQ(value("ellband 30 0.1 --points 7", "coverage"), band.coverage);
    const ProgramResult json = run("ellband 30 0.1 --points 7 --json");
    ASSERT_EQ(json.exit_status, 0) << json.output;
    const nlohmann::json parsed = nlohmann::json::parse(json.output);
    ASSERT_EQ(parsed.at("band").size(), 7u);
    for (std::size_t j = 0; j < 7; ++j) {
        EXPECT_EQ(parsed.at("band")[j].at("lower").get<int>(), band.lower[j]);
        EXPECT_EQ(parsed.at("band")[j].at("upper").get<int>(), band.upper[j]);
        EXPECT_EQ(parsed.at("band")[j].at("difference_upper").get<double>(), band.upper_difference[j]);
    }
    const bandcore::EllBand atoms = bandcore::ell_band(12, 0.05, bandcore::Distribution::parse("binomial:4,0.3"));
    EXPECT_EQ(value("ellband 12 0.05 --dist binomial:4,0.3", "coverage above gamma"), atoms.coverage_above);
    EXPECT_EQ(value("ellband 12 0.05 --at 0.9,0.1,0.5", "pointwise level gamma"),
              bandcore::ell_band(12, 0.05, std::vector<double>{0.1, 0.5, 0.9}).gamma);
    // Two parameters of 12 ranks in 0 .. 4, long format.
    write("ranks.csv",
          "parameter,rank\na,0\na,1\na,2\na,3\na,4\na,2\na,1\na,3\na,0\na,4\na,2\na,2\n"
          "b,0\nb,0\nb,0\nb,4\nb,4\nb,4\nb,0\nb,4\nb,0\nb,4\nb,1\nb,3\n");
    const ProgramResult sbc = run("sbc ranks.csv --max-rank 4 --column rank --by parameter --json");
    ASSERT_EQ(sbc.exit_status, 0) << sbc.output;
    const nlohmann::json result = nlohmann::json::parse(sbc.output);
    const bandcore::Distribution F = bandcore::Distribution::parse("discrete-uniform:0,4");
    const std::vector<std::vector<double>> ranks = {{0, 1, 2, 3, 4, 2, 1, 3, 0, 4, 2, 2},
                                                    {0, 0, 0, 4, 4, 4, 0, 4, 0, 4, 1, 3}};
    for (std::size_t p = 0; p < 2; ++p) {
        const bandcore::SupTestResult test =
            bandcore::sup_test(ranks[p], F, bandcore::SupStatistic::equal_local_levels);
        EXPECT_EQ(result.at("parameters")[p].at("pvalue").get<double>(), test.pvalue);
        EXPECT_EQ(result.at("parameters")[p].at("statistic").get<double>(), test.statistic);
    }
    EXPECT_EQ(result.at("parameters")[0].at("parameter"), "a");
    EXPECT_EQ(result.at("gamma").get<double>(), bandcore::ell_band(12, 0.05, F).gamma);
    write("ranks.txt", "0 1 2 4 4 4\n");
    const std::vector<double> sample = {0, 1, 2, 4, 4, 4};
    const bandcore::SupTestResult greater =
        bandcore::sup_test(sample, F, bandcore::SupStatistic::equal_local_levels, bandcore::Alternative::greater);
    const std::string kstest = "kstest ranks.txt --dist discrete-uniform:0,4 --statistic ell --alternative greater";
    EXPECT_EQ(value(kstest, "statistic ell+"), greater.statistic);
    EXPECT_EQ(value(kstest, "p-value P(ell+ >= observed)"), greater.pvalue);
    for (const auto& [arguments, message] : std::vector<std::pair<std::string, std::string>>{
             {"ellband 30 0.1", "ellband needs one of --points K, --at LIST and --dist F"},
             {"ellband 30 0.1 --points 3 --at 0.5", "ellband needs one of --points K, --at LIST and --dist F"},
             {"ellband 30 0.1 --at 0.5,2", "the points must be values of F in [0, 1]"},
             {"ellband 30 0.1 --dist normal:0,1", "the band at F's atoms needs a discrete F"},
             {"ellband 0 0.1 --points 3", "the sample size n must lie in 1 .. 10000000, not 0"},
             {"sbc ranks.csv --column rank --by parameter", "sbc needs --max-rank L"},
             {"sbc ranks.csv --max-rank 3 --column rank --by parameter",
              "parameter 1 has the rank 4.000000, not a whole number in 0 .. 3"},
         }) {
        const ProgramResult failed = run(arguments);
        EXPECT_EQ(failed.exit_status, 1) << arguments;
        EXPECT_EQ(failed.output, "bandprob: " + message + "\n") << arguments;
    }
}

// A family spec the parser accepts gives F everywhere: far below the mode of gamma:9469,2e9
// F is 0 (Boost's incomplete gamma overflowed there: "cannot be evaluated at 0.5"), so that
// every value reaches D = 1 and P(D_3 >= 1) = 0.
TEST_F(BandprobProgram, GammaOfLargeShapeFarBelowItsMode) {
    write("small.txt", "0.5\n1\n2\n");
    const ProgramResult result = run("kstest small.txt --dist gamma:9469,2e9");
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(value("kstest small.txt --dist gamma:9469,2e9", "statistic D_n"), 1);
}
