// bandrun_mc: estimates by Monte-Carlo simulation the probability that the empirical CDF of n
// uniform samples, or a Poisson process of intensity n, crosses the boundaries of a
// boundary-functions file.

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <ios>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/bandcore_version.hpp>
#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/text_conversions.hpp>
#include "output_check.hpp"
#include "tinymt64.hpp"

namespace {
void print_usage() {
    std::cout << "SYNOPSIS\n";
    std::cout << "    bandrun_mc poisson <n> <boundary-functions-file> <num-simulations>\n";
    std::cout << "    bandrun_mc ecdf <n> <boundary-functions-file> <num-simulations>\n" << std::endl;
    std::cout << "DESCRIPTION\n";
    std::cout << "    bandrun_mc poisson <n> <boundary-functions-file> <num-simulations>\n";
    std::cout
        << "        Estimates (using Monte-Carlo simulations) the probability that g(t) < xi_n(t) < h(t) for all t "
           "in [0,1]\n";
    std::cout << "        where xi_n(t) is a homogeneous Poisson process of intensity n in the interval [0,1].\n"
              << std::endl;
    std::cout << "    bandrun_mc ecdf <n> <boundary-functions-file> <num-simulations>\n";
    std::cout
        << "        Estimates (using Monte-Carlo simulations) the probability that g(t) < F_n(t) < h(t) for all t "
           "in [0,1]\n";
    std::cout << "        where F_n(t) is the empirical CDF of n uniform samples in [0,1]. i.e.\n";
    std::cout << "            F_n(t) = (number of X_i < t)/n  where X_1,...X_n ~ U[0,1].\n" << std::endl;
    std::cout << "OPTIONS\n";
    std::cout << "    <n>\n";
    std::cout
        << "        In the Poisson case, this is the intensity of the process (i.e. the expectation of xi_n(1)).\n";
    std::cout << "        In the empirical CDF case, this is the number of points drawn from [0,1].\n" << std::endl;
    std::cout << "    <boundary-functions-file>\n";
    std::cout << "        This file describes the boundary functions g(t) and h(t).\n";
    std::cout
        << "        It must contain exactly 2 lines of monotone-increasing comma-separated numbers between 0 and 1\n";
    std::cout << "        that are the integer-crossing points of the boundary functions.\n" << std::endl;
    std::cout << "        Line 1: the i-th number in this list is " << bandcore::lower_step_definition << "\n";
    std::cout << "        Line 2: the i-th number in this list is " << bandcore::upper_step_definition << "\n"
              << std::endl;
    std::cout << "        Example:\n";
    std::cout << "            " << bandcore::example_lower_line << "\n";
    std::cout << "            " << bandcore::example_upper_line << "\n" << std::endl;
    std::cout << "    <num-simulations>\n";
    std::cout << "        Number of Monte-Carlo simulation runs.\n";
}

using Steps = std::vector<double>;

constexpr long max_n = 10000000;

// One run of the empirical CDF: the n order statistics of uniforms as normalised partial sums
// of n + 1 unit exponentials. Equality with a step never counts as crossing.
bool does_random_ecdf_cross(tinymt64_t* state, long n, const Steps& g_steps, const Steps& h_steps,
                            std::vector<double>& buffer) {
    double s = 0;
    for (long i = 0; i <= n; ++i) {
        s -= std::log(tinymt64_generate_double01(state));
        if (i < n) buffer[i] = s;
    }
    for (long i = 0; i < n; ++i) buffer[i] /= s;

    const long g_size = static_cast<long>(g_steps.size());
    const long h_size = static_cast<long>(h_steps.size());
    if (g_size > n) return true;
    if (!h_steps.empty() && h_size < n) return true;
    for (long i = 0; i < g_size; ++i) {
        if (buffer[i] > g_steps[i]) return true;  // the (i+1)-th sample came after the count had to reach i+1
    }
    if (h_steps.empty()) return false;
    for (long i = 0; i < n; ++i) {
        if (buffer[i] < h_steps[i]) return true;  // the (i+1)-th sample came while the count had to stay <= i
    }
    return false;
}

// One run of the Poisson process: arrivals after exponential gaps of mean 1/n until the first
// one after 1, or until one more point than the upper boundary admits.
bool does_random_poisson_process_cross(tinymt64_t* state, double rate_inverse, const Steps& g_steps,
                                       const Steps& h_steps, std::vector<double>& tmp_buffer) {
    const std::size_t max_steps = h_steps.size();
    assert(tmp_buffer.size() >= max_steps);
    double t = 0;
    std::size_t k = 0;
    while (true) {
        t -= std::log(tinymt64_generate_double01(state)) * rate_inverse;
        if (t > 1) break;
        if (k >= max_steps) return true;
        tmp_buffer[k++] = t;
    }
    if (k < g_steps.size()) return true;
    for (std::size_t i = 0; i < g_steps.size(); ++i) {
        if (tmp_buffer[i] > g_steps[i]) return true;
    }
    for (std::size_t i = 0; i < k; ++i) {
        if (tmp_buffer[i] < h_steps[i]) return true;
    }
    return false;
}

double estimate(int64_t crossings, long num_simulations) {
    return static_cast<double>(crossings) / static_cast<double>(num_simulations);
}

double ecdf_mode(long n, const Steps& g_steps, const Steps& h_steps, long num_simulations) {
    const long g_size = static_cast<long>(g_steps.size());
    const long h_size = static_cast<long>(h_steps.size());
    if (g_size > n || (!h_steps.empty() && h_size < n)) return 1;

    tinymt64_t state;
    tinymt64_set_default_parameters(&state);
    // Unsigned arithmetic: the sum wraps instead of overflowing for huge n.
    tinymt64_init(&state, static_cast<uint64_t>(std::time(nullptr)) + (static_cast<uint64_t>(n) << 20));
    std::vector<double> buffer(n);
    int64_t crossings = 0;
    for (long r = 0; r < num_simulations; ++r) crossings += does_random_ecdf_cross(&state, n, g_steps, h_steps, buffer);
    return estimate(crossings, num_simulations);
}

// n * 10^6 truncated to a 32-bit int: a value outside that range saturates at the nearest end,
// so the seed stays deterministic for every n.
int32_t poisson_seed_term(long n) {
    const double m = static_cast<double>(n) * 1e6;
    if (m >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(m);
}

double poisson_mode(long n, const Steps& g_steps, const Steps& h_steps, long num_simulations) {
    if (!h_steps.empty() && h_steps.size() < g_steps.size()) return 1;

    tinymt64_t state;
    tinymt64_set_default_parameters(&state);
    tinymt64_init(&state,
                  static_cast<uint64_t>(std::time(nullptr)) + static_cast<uint64_t>(int64_t{poisson_seed_term(n)}));
    const double rate_inverse = 1 / static_cast<double>(n);
    std::vector<double> tmp_buffer(h_steps.size() + 1);
    int64_t crossings = 0;
    for (long r = 0; r < num_simulations; ++r) {
        crossings += does_random_poisson_process_cross(&state, rate_inverse, g_steps, h_steps, tmp_buffer);
    }
    return estimate(crossings, num_simulations);
}

// A file of fewer than two lines is an input error of its own, reported on one line of
// standard error (the stream failure behind it says nothing of the file).
struct ShortFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::pair<Steps, Steps> read_boundaries(const std::string& path) {
    try {
        return read_verified_boundaries_file(path);
    } catch (const std::ios_base::failure&) {
        throw ShortFile(bandcore::boundary_file_too_short(path));
    }
}

double run(int argc, char** argv) {
    if (argc != 5) {
        print_usage();
        throw std::runtime_error("Expecting 4 command line arguments!");
    }
    const std::string mode = argv[1];
    const long n = string_to_long(argv[2]);
    if (n < 0) {
        print_usage();
        throw std::runtime_error("n must be non-negative!");
    }
    // The empirical-CDF runs hold n doubles: a huge n from a few bytes of command line would
    // allocate gigabytes before anything is read. The bound of bandprob and the library.
    if (n > max_n) {
        print_usage();
        throw std::runtime_error("n must be at most " + std::to_string(max_n) + "!");
    }
    const std::string path = argv[3];
    const long num_simulations = string_to_long(argv[4]);
    if (num_simulations < 0) {
        print_usage();
        throw std::runtime_error("num-simulations must be non-negative!");
    }
    // No run gives no estimate (0/0), not a number to print.
    if (num_simulations == 0) {
        print_usage();
        throw std::runtime_error("num-simulations must be positive!");
    }
    const auto [g_steps, h_steps] = read_boundaries(path);
    if (mode == "poisson") return poisson_mode(n, g_steps, h_steps, num_simulations);
    if (mode == "ecdf") return ecdf_mode(n, g_steps, h_steps, num_simulations);
    print_usage();
    throw std::runtime_error("Second command line argument must be 'ecdf' or 'poisson'");
}

int run_and_report(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "bandrun_mc " << BANDCORE_VERSION << '\n';
        return 0;
    }
    try {
        std::cout << run(argc, argv) << '\n';
        return 0;
    } catch (const ShortFile& e) {
        std::cerr << "bandrun_mc: " << e.what() << std::endl;
        return 1;
    } catch (const std::ios_base::failure& e) {
        std::cout << "ifstream::failure exception caught:" << std::endl;
        std::cout << e.what() << std::endl;
        return 2;
    } catch (const std::runtime_error& e) {
        std::cout << "runtime_error exception caught:" << std::endl;
        std::cout << e.what() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        // Out of memory for a huge n, say: still a report and a failure status, not an abort.
        std::cout << "exception caught:" << std::endl;
        std::cout << e.what() << std::endl;
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) { return checked_output("bandrun_mc", run_and_report(argc, argv)); }
