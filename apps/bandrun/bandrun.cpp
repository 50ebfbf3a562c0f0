// bandrun: replicates the tables of the (complementary) distribution of the Kolmogorov-Smirnov
// statistic D_n for continuous, purely discrete and mixed hypothesised distributions.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <ios>
#include <iostream>
#include <stdexcept>
#include <string>

#include <bandcore/bandcore_version.hpp>
#include <bandcore/boundary_functions_file.hpp>

#include "output_check.hpp"
#include "table_experiments.hpp"

namespace {
// Runs one named table experiment on a boundary-functions file and turns the outcome into an exit
// status. main passes the status from run_and_report through checked_output; run_and_report times
// the run and maps exceptions to statuses, while handle_command_line_arguments checks the
// arguments and starts the experiment. A bad argument prints the usage first and then throws, so
// the error message comes after the long help text.
void print_usage() {
    std::cout << "SYNOPSIS\n";
    std::cout << "    bandrun TableX <boundary-functions-file> [--no-fft]\n" << std::endl;
    std::cout << "DESCRIPTION\n";
    std::cout << "    bandrun TableX <boundary-functions-file> [--no-fft]\n";
    std::cout
        << "        Replicates the values of the (complementary)cdf of the Kolmogorov-Smirnov test statistic Dn as "
           "shown in the Tables in Varnek et al. (2016)\n"
        << std::endl;
    std::cout << "OPTIONS\n";
    std::cout << "    TableX\n";
    std::cout << "        This chooses to replicate TableX in the manuscript of Varnek et al. (2016).\n";
    std::cout << "        Possible inputs are 'Table1', 'Table2', 'Table3', 'Table4', 'Table5', 'Table6', "
                 "'Table8_13','Table14_16', 'Table17', 'Table18', 'Table19_21', 'Table22', or 'Table24'.\n"
              << std::endl;
    std::cout << "    <boundary-functions-file>\n";
    std::cout << "        This file describes the boundary functions g(t) and h(t).\n";
    std::cout
        << "        It must contain exactly 2 lines of monotone-increasing comma-separated numbers between 0 and 1\n";
    std::cout << "        that are the integer-crossing points of the boundary functions generated from TableX file.\n"
              << std::endl;
    // The step definitions and the example lines below are constants of the library, so the usage
    // text follows them when they change.
    std::cout << "        Line 1: the i-th number in this list is " << bandcore::lower_step_definition
              << " = F(bi) as shown in (6) on page 5 of the manuscript\n";
    std::cout << "        Line 2: the i-th number in this list is " << bandcore::upper_step_definition
              << " = F(ai-) as shown in (6) on page 5 of the manuscript\n"
              << std::endl;
    std::cout << "        Example:\n";
    std::cout << "            " << bandcore::example_lower_line << "\n";
    std::cout << "            " << bandcore::example_upper_line << "\n" << std::endl;
    std::cout << "    --no-fft\n";
    std::cout << "        Do not perform convolution using the FFT algorithm.\n";
    std::cout
        << "        This is typically faster for small values of n or when g(t) and h(t) are close to each other.\n";
}

void handle_command_line_arguments(int argc, char** argv) {
    // argc includes the program name: 3 means a table and a file, 4 adds --no-fft. The error
    // messages count the same way, which is why they call argv[1] the second argument.
    if (argc != 3 && argc != 4) {
        print_usage();
        throw std::runtime_error("Expecting 3 or 4 command line arguments!");
    }
    const std::string table_name = argv[1];
    const std::string boundary_file = argv[2];
    bool use_fft = true;
    if (argc == 4) {
        // The option is accepted only in the last place and only in this exact spelling; anything
        // else there is an error and is not ignored.
        if (std::strcmp(argv[3], "--no-fft") != 0) {
            print_usage();
            throw std::runtime_error("If a 4th command line argument is provided, it must be '--no-fft'");
        }
        use_fft = false;
    }
    // table_names() alone decides what is accepted. The names in the usage and in the error
    // message below are separate text, so a new table has to be added there as well.
    for (const std::string& name : table_names()) {
        if (table_name == name) {
            run_table_experiment(table_name, boundary_file, use_fft);
            return;
        }
    }
    // Reached only when no name matched; the boundary file has not been passed on to any
    // experiment by then.
    print_usage();
    throw std::runtime_error(
        "Second command line argument must be 'Table1', 'Table2', 'Table3', 'Table4', 'Table5', 'Table6', "
        "'Table8_13','Table14_16', 'Table17', 'Table18', 'Table19_21', 'Table22', or 'Table24'");
}

void print_time_taken(std::clock_t start) {
    // std::clock measures processor time, not elapsed time, so waiting is not counted. The factor
    // relies on a million ticks per second, as POSIX requires: 2500000 ticks print as 2.50000s.
    std::printf("Time taken: %.5fs\n", static_cast<double>(std::clock() - start) * 1e-6);
}

// Returns 0 on success, 2 for a stream failure and 1 for any other standard exception. The version
// request is answered before the argument check, which would reject its single argument.
int run_and_report(int argc, char** argv) {
    // The version alone: no table is run, so no timing line either.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "bandrun " << BANDCORE_VERSION << '\n';
        return 0;
    }
    // Taken outside the try block so that the handlers can print the time of a failed run too.
    const std::clock_t start = std::clock();
    try {
        handle_command_line_arguments(argc, argv);
        print_time_taken(start);
        return 0;
    } catch (const std::ios_base::failure& e) {
        // This handler has to stay ahead of the one for runtime_error: since C++11
        // ios_base::failure derives from it through system_error, so in the other order a stream
        // failure would return 1 and never 2.
        std::cout << "ifstream::failure exception caught:" << std::endl;
        std::cout << e.what() << std::endl;
        print_time_taken(start);
        return 2;
    } catch (const std::runtime_error& e) {
        // Wrong arguments end here, since handle_command_line_arguments reports them as
        // runtime_error.
        std::cout << "runtime_error exception caught:" << std::endl;
        std::cout << e.what() << std::endl;
        print_time_taken(start);
        return 1;
    } catch (const std::exception& e) {
        // Anything else (out of memory, say) is still reported, never left to abort the run.
        std::cout << "exception caught:" << std::endl;
        std::cout << e.what() << std::endl;
        print_time_taken(start);
        return 1;
    }
}
}  // namespace

// The records are in the result files; what standard output carries (the reports, the timing
// line) must reach it all the same, or the run is a failure.
int main(int argc, char** argv) { return checked_output("bandrun", run_and_report(argc, argv)); }
