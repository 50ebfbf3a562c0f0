// bandprob: exact boundary-crossing probabilities for a user's own boundaries, and exact
// Kolmogorov-Smirnov p-values for continuous, discrete and mixed hypothesised distributions.
// This unit is the program's frame: the table of commands (each in its own command_NAME.cpp),
// Ctrl-C, and the one place where errors are printed.

#include <csignal>

#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <bandcore/bandcore_version.hpp>
#include <bandcore/cancel.hpp>
#include <bandcore/errors.hpp>

#include "command.hpp"
#include "output_check.hpp"

namespace {
using namespace bandprob;

// Ctrl-C: the handler sets the token that every call of the library watches (main's scope);
// the computation stops within a fraction of a second with bandcore::Cancelled, and the program
// ends with "bandprob: interrupted" and status 130 (128 + SIGINT), with nothing on standard
// output.
bandcore::CancelToken interrupt_token;

extern "C" void on_interrupt(int /*signal*/) { interrupt_token.cancel(); }

void watch_interrupts() {
    struct sigaction current {};
    // Started with SIGINT ignored (a background job of a script, nohup): it stays ignored.
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // Once only: a second Ctrl-C kills at once. No SA_RESTART: a read from a terminal returns,
    // and the token stops the program right after it.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

int interrupted() {
    std::cerr << "bandprob: " << bandcore::Cancelled().what() << "\n";
    return 130;
}

// A failure's one line, or the interruption that caused it (a read cut short by the signal).
int failed(std::string message) {
    if (interrupt_token.cancelled()) return interrupted();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << "bandprob: " << message << "\n";
    return 1;
}

const char* const program_help =
    "Usage: bandprob COMMAND [ARGUMENTS] [OPTIONS]\n"
    "Exact probabilities that the empirical CDF of n uniform samples, or a Poisson process,\n"
    "stays between two boundaries, and exact Kolmogorov-Smirnov p-values.\n"
    "\n"
    "Commands:\n"
    "  ecdf N FILE        P(g < n F_n < h) for the boundaries in a boundary-functions file\n"
    "  poisson RATE FILE  P(g < xi < h) for a Poisson process of intensity RATE\n"
    "  ks N D             P(D_n >= D) for a sample of N from a hypothesised distribution\n"
    "  kstest FILE        the KS statistic (or HC, Berk-Jones, Renyi) of a sample, exact p-value\n"
    "  kstest2 X Y        the two-sample KS statistic and its exact p-value, given the ties\n"
    "  ks2samp TABLE      the same (kstest2 by scipy's name), also of two groups of one table\n"
    "  critical N ALPHA   the critical value of the KS statistic at level ALPHA\n"
    "  band FILE          the exact simultaneous confidence band around a sample's ECDF\n"
    "  power N D          the exact power P(D_n >= D) when the sample comes from another G\n"
    "  families           the distribution families that --dist takes\n"
    "  ellband N ALPHA    the band of pointwise binomial levels with exact simultaneous level\n"
    "  sbc FILE           simulation-based calibration: exact tests of ranks, with their band\n"
    "\n"
    "Options for every command:\n"
    "  --json             machine-readable output\n"
    "  --help             help on the program or on a command\n"
    "  --version          the program's version\n"
    "\n"
    "Numbers are printed with 17 significant digits. Exit status: 0 on success, 1 on any\n"
    "input error (with a one-line message), 130 when interrupted (Ctrl-C). 'bandprob COMMAND\n"
    "--help' tells more.\n";

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        ecdf_command(),    poisson_command(),  ks_command(),       kstest_command(),
        kstest2_command(), ks2samp_command(),  critical_command(), band_command(),
        power_command(),   families_command(), ellband_command(),  sbc_command(),
    };
    return list;
}

// "ecdf, poisson, ... or families", for the messages.
std::string command_names() {
    std::string names;
    const std::vector<Command>& list = commands();
    for (std::size_t i = 0; i < list.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i].name;
    }
    return names;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        throw bandcore::input_error("expected a command: " + command_names() + " (see 'bandprob --help')");
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        std::cout << program_help;
        return 0;
    }
    if (first == "--version") {
        std::cout << "bandprob " << BANDCORE_VERSION << "\n";
        return 0;
    }
    const auto command = std::find_if(commands().begin(), commands().end(),
                                      [&](const Command& candidate) { return candidate.name == first; });
    if (command == commands().end()) {
        throw bandcore::input_error("unknown command '" + first + "' (expected " + command_names() + ")");
    }
    std::map<std::string, bool> known = command->options;
    known["json"] = false;
    known["help"] = false;
    const Arguments arguments = parse_arguments(std::vector<std::string>(argv + 2, argv + argc), first, known);
    if (arguments.has("help")) {
        std::cout << command->help;
        return 0;
    }
    Report report;
    report.text("command", "command", command->name);
    command->run(arguments, report);
    // Interrupted after the last poll of the computation: still nothing printed.
    bandcore::throw_if_cancelled();
    report.print(std::cout, arguments.has("json"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    watch_interrupts();
    const bandcore::CancelScope scope(interrupt_token);
    // The one place where a failure is told: every error of the commands and of the library
    // carries its own one-line message.
    try {
        return checked_output("bandprob", run(argc, argv));
    } catch (const bandcore::Cancelled&) {
        return interrupted();
    } catch (const std::bad_alloc&) {
        return failed("not enough memory for this problem");
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}
