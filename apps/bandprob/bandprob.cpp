// bandprob: exact boundary-crossing probabilities for a user's own boundaries, and exact
// Kolmogorov-Smirnov p-values for continuous, discrete and mixed hypothesised distributions.

#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <bandcore/bandcore.hpp>
#include "output_check.hpp"

namespace {
using bandcore::Distribution;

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

// An input error: reported as one line, exit status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const program_help =
    "Usage: bandprob COMMAND [ARGUMENTS] [OPTIONS]\n"
    "Exact probabilities that the empirical CDF of n uniform samples, or a Poisson process,\n"
    "stays between two boundaries, and exact Kolmogorov-Smirnov p-values.\n"
    "\n"
    "Commands:\n"
    "  ecdf N FILE        P(g < n F_n < h) for the boundaries in a boundary-functions file\n"
    "  poisson RATE FILE  P(g < xi < h) for a Poisson process of intensity RATE\n"
    "  ks N D             P(D_n >= D) for a sample of N from a hypothesised distribution\n"
    "  kstest FILE        the KS statistic of a sample and its exact p-value\n"
    "  critical N ALPHA   the critical value of the KS statistic at level ALPHA\n"
    "  band FILE          the exact simultaneous confidence band around a sample's ECDF\n"
    "  power N D          the exact power P(D_n >= D) when the sample comes from another G\n"
    "\n"
    "Options for every command:\n"
    "  --json             machine-readable output\n"
    "  --help             help on the program or on a command\n"
    "  --version          the program's version\n"
    "\n"
    "Numbers are printed with 17 significant digits. Exit status: 0 on success, 1 on any\n"
    "input error (with a one-line message), 130 when interrupted (Ctrl-C). 'bandprob COMMAND\n"
    "--help' tells more.\n";

const char* const ecdf_help =
    "Usage: bandprob ecdf N FILE [--method METHOD] [--no-fft] [--json]\n"
    "The probability that n F_n(t), the counting process of the empirical CDF of N uniform\n"
    "samples on [0, 1], stays strictly between the boundaries g and h of FILE, and the\n"
    "crossing probability (computed as a sum of positive terms, precise however small).\n"
    "\n"
    "FILE has two lines of non-decreasing comma-separated numbers in [0, 1]: the i-th number\n"
    "of line 1 is inf{t : g(t) > i-1}, the i-th of line 2 is sup{t : h(t) < i}. An empty line\n"
    "means no boundary on that side. Example:\n"
    "    0.3, 0.7, 0.9, 1\n"
    "    0, 0, 0.15, 0.5, 0.8\n"
    "\n"
    "  --method METHOD   two-sided (default), or for one-sided files polynomial, n2 or n2logn\n"
    "  --no-fft          no FFT (accepted for bandrun's sake: the engine sums directly anyway)\n";

const char* const poisson_help =
    "Usage: bandprob poisson RATE FILE [--vector] [--no-fft] [--json]\n"
    "The probability that a homogeneous Poisson process of intensity RATE on [0, 1] stays\n"
    "strictly between the boundaries of FILE (as for 'ecdf'; an empty second line admits no\n"
    "point at all), and the crossing probability.\n"
    "\n"
    "  --vector          also print P(stay between and N(1) = k) for every count k\n"
    "  --no-fft          no FFT (accepted for bandrun's sake: the engine sums directly anyway)\n";

const char* const ks_help =
    "Usage: bandprob ks N D [--dist DISTRIBUTION] [--alternative ALT] [--json]\n"
    "P(D_n >= D), D_n = sup |F_n - F| for N samples from F (ties count as reaching D), and\n"
    "P(D_n < D). Without --dist, F is continuous (the result does not depend on which).\n"
    "Left limits at the jumps of F count. P(D_n >= D) is a sum of positive terms, precise to\n"
    "about 1e-13 of its own size however small (measured: 6e-14 at a tail of 1e-44);\n"
    "P(D_n < D) to about 1e-14.\n"
    "\n"
    "  --alternative ALT  two-sided (default): D_n = max(D_n+, D_n-)\n"
    "                     greater: D_n+ = sup (F_n - F) (the sample's CDF lies above F)\n"
    "                     less:    D_n- = sup (F - F_n) (the sample's CDF lies below F)\n"
    "\n"
    "DISTRIBUTION is one of (continuous, through Boost.Math)\n"
    "  uniform:a,b          a < b\n"
    "  normal:mu,sigma      sigma > 0\n"
    "  exponential:rate     rate > 0\n"
    "  gamma:shape,scale    shape > 0, scale > 0\n"
    "  beta:a,b             0 < a, b <= 1e15\n"
    "  lognormal:mu,sigma   log X ~ normal(mu, sigma), sigma > 0\n"
    "  weibull:shape,scale  shape > 0, scale > 0\n"
    "  chi-squared:k        k > 0 degrees of freedom\n"
    "  student-t:nu         nu > 0 degrees of freedom\n"
    "  logistic:mu,s        s > 0\n"
    "  cauchy:x0,gamma      gamma > 0\n"
    "  laplace:mu,b         b > 0\n"
    "or (discrete, on whole numbers; an infinite support is listed until less than 1e-18\n"
    "is left above it)\n"
    "  binomial:n,p             whole 0 <= n <= 10^7, 0 <= p <= 1\n"
    "  poisson:lambda           0 < lambda <= 10^7\n"
    "  negative-binomial:r,p    failures before the r-th success, r > 0, 0 < p <= 1\n"
    "  geometric:p              failures before the first success, 0 < p <= 1\n"
    "  hypergeometric:N,K,n     successes in n draws without replacement from N items\n"
    "                           of which K are successes; whole 0 <= K, n <= N <= 10^7\n"
    "  discrete-uniform:a,b     whole a <= b, at most 10^7 apart\n"
    "  bernoulli:p              0 <= p <= 1\n"
    "or\n"
    "  empirical:PATH           the empirical distribution of the sample in PATH (a file as\n"
    "                           for kstest): a jump of k/m at a value seen k times in m\n"
    "  file:PATH                a distribution file (discrete or mixed)\n"
    "A distribution file has one entry per line ('#' starts a comment): either only\n"
    "  atom X P         a jump of probability P at X (the P sum to 1)\n"
    "or any of\n"
    "  jump X FL F      a jump at X from F(X-) = FL to F(X) = F\n"
    "  point X F        a point of the continuous part\n"
    "with F piecewise linear through the points, from 0 to 1. Example (a mixed F):\n"
    "    jump  0    0    0.5\n"
    "    point 0.5  0.7\n"
    "    jump  1    0.8  1\n";

const char* const kstest_help =
    "Usage: bandprob kstest FILE --dist DISTRIBUTION [--alternative ALT] [--column C] [--by G]\n"
    "                       [--strict] [--json]\n"
    "       bandprob kstest FILE --dist FAMILY --estimate [--replicates B] [--seed S] ...\n"
    "The Kolmogorov-Smirnov statistic D_n of the sample in FILE against DISTRIBUTION (left\n"
    "limits at jumps count), where it is attained (the sample value x, at x or just left of\n"
    "it) with its sign (+1: F_n above F there, -1: below), and its exact p-value\n"
    "P(D_n >= observed), precise to about 1e-13 of its own size. FILE ('-' for standard input) holds numbers separated "
    "by white space or\n"
    "commas, or a table: a header line, CSV with double quotes; '#' starts a comment; NA, nan\n"
    "and empty fields are dropped (the count is reported). DISTRIBUTION: see 'bandprob ks\n"
    "--help'; round:H:FAMILY:PARAMETERS is a continuous family recorded on a grid of step H.\n"
    "\n"
    "Warnings (on standard error, and as \"warnings\" in --json): values off the atoms of a\n"
    "discrete F or outside its support, ties against a continuous F; values within a relative\n"
    "1e-9 of an atom are counted at it, and the warning says how many.\n"
    "\n"
    "  --alternative ALT  two-sided (default, D_n), greater (D_n+ = sup (F_n - F)) or\n"
    "                    less (D_n- = sup (F - F_n)), as in scipy.stats.ks_1samp\n"
    "  --column C        the column of a table holding the values (a header name or a position)\n"
    "  --by G            one test per group named by column G of a long-format table\n"
    "  --strict          any warning is an error\n"
    "  --estimate        fit FAMILY's parameters by maximum likelihood (normal, exponential,\n"
    "                    poisson, uniform, discrete-uniform, binomial:N) and give the parametric-\n"
    "                    bootstrap p-value, with its Monte-Carlo standard error: the exact\n"
    "                    p-value of a fixed F is not valid for parameters fitted to the data\n"
    "  --replicates B    bootstrap replicates (default 10000), on every core\n"
    "  --seed S          the bootstrap's seed (default 1); the same seed gives the same p-value\n";

const char* const critical_help =
    "Usage: bandprob critical N ALPHA [--dist DISTRIBUTION] [--alternative ALT] [--json]\n"
    "The smallest d with P(D_n >= d) <= ALPHA for N samples from F (0 < ALPHA < 1), and\n"
    "P(D_n >= d) there. Without --dist, F is continuous. DISTRIBUTION and ALT: see\n"
    "'bandprob ks --help'.\n"
    "  continuous F: d by bisection to the last bit of a double, P(D_n >= d) = ALPHA to\n"
    "                about 1e-13 of its size\n"
    "  discrete F:   the statistic takes finitely many values; d is the smallest of them with\n"
    "                P(D_n >= d) <= ALPHA, exact (the test's true level is that probability);\n"
    "                'attainable: no' when even the largest value is too likely\n"
    "  mixed F:      the infimum of those d, within 1e-10\n";

const char* const band_help =
    "Usage: bandprob band FILE --alpha ALPHA [--json]\n"
    "The exact simultaneous (1 - ALPHA) confidence band for a continuous distribution\n"
    "function, around the empirical CDF F_n of the sample in FILE (as for kstest): with\n"
    "probability exactly 1 - ALPHA the true F lies strictly between F_n - d and F_n + d at\n"
    "every x, d the two-sided critical value (bisection to the last bit of a double; the\n"
    "coverage is 1 - ALPHA to about 1e-13). One row per distinct sample value x: F_n(x) and\n"
    "the band on [x, next value), clipped to [0, 1]; left of the first value the band is\n"
    "[0, min(d, 1)).\n";

const char* const power_help =
    "Usage: bandprob power N D --dist F --true G [--alternative ALT] [--json]\n"
    "The exact power of the KS test of F: the probability that N samples from G give a\n"
    "statistic D_n(F) >= D (ties count as reaching D), for any continuous, discrete or mixed\n"
    "F and G (spec strings as for 'bandprob ks --help'). It is a crossing probability of the\n"
    "empirical CDF of N uniforms, computed as a sum of positive terms: precise to about 1e-13\n"
    "of its own size. With G = F it is P(D_n >= D) of 'bandprob ks'. ALT: as for ks.\n";

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string json_number(double value) {
    if (std::isnan(value)) return "null";
    return number(value);
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Results in the order they are printed: "label: value" lines, or one JSON object.
class Report {
public:
    void value(const std::string& key, const std::string& label, double v) {
        add(key, label, number(v), json_number(v));
    }
    void text(const std::string& key, const std::string& label, const std::string& v) {
        add(key, label, v, json_string(v));
    }
    void add(const std::string& key, const std::string& label, const std::string& text, const std::string& json) {
        items_.push_back({key, label, text, json});
    }
    void print(bool json) const {
        if (!json) {
            for (const Item& item : items_) std::cout << item.label << ": " << item.text << "\n";
            return;
        }
        std::cout << json_object() << "\n";
    }
    std::string json_object() const {
        std::string out = "{";
        for (std::size_t i = 0; i < items_.size(); ++i) {
            out += (i ? ", " : "") + json_string(items_[i].key) + ": " + items_[i].json;
        }
        return out + "}";
    }
    // "label value, label value, ..." for a row of a table of results.
    std::string one_line() const {
        std::string out;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            out += (i ? ", " : "") + items_[i].label + " " + items_[i].text;
        }
        return out;
    }

private:
    struct Item {
        std::string key, label, text, json;
    };
    std::vector<Item> items_;
};

// Parsed command line: positional arguments and named options.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // --name VALUE, or "" for flags
    bool has(const std::string& name) const { return options.count(name) > 0; }
};

Arguments parse_arguments(int argc, char** argv, const std::map<std::string, bool>& known) {
    Arguments arguments;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--", 0) == 0 && word.size() > 2) {
            std::string name = word.substr(2), value;
            const std::size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
            }
            const auto it = known.find(name);
            if (it == known.end())
                throw UsageError("unknown option '--" + name + "' (see 'bandprob " + std::string(argv[1]) +
                                 " --help')");
            if (it->second && equals == std::string::npos) {
                if (i + 1 >= argc) throw UsageError("option '--" + name + "' needs a value");
                value = argv[++i];
            }
            if (!it->second && equals != std::string::npos) throw UsageError("option '--" + name + "' takes no value");
            arguments.options[name] = value;
        } else {
            arguments.positional.push_back(word);
        }
    }
    return arguments;
}

int parse_count(const std::string& text, const std::string& what) {
    long value = 0;
    if (bandcore::parse_long(text, value) != bandcore::NumberError::none || value < 0 || value > bandcore::max_ks_n) {
        throw UsageError(what + " '" + text + "' is not a whole number from 0 to 10^7");
    }
    return static_cast<int>(value);
}

double parse_real(const std::string& text, const std::string& what) {
    double value = 0;
    const bandcore::NumberError error = bandcore::parse_double(text, value);
    if (error == bandcore::NumberError::underflow)
        throw UsageError(what + " '" + text + "' " + bandcore::describe(error));
    if (error != bandcore::NumberError::none || value < 0) {
        throw UsageError(what + " '" + text + "' is not a finite number >= 0");
    }
    return value;
}

// A probability printed as 0 because it is below the smallest normal double: the bound it is
// certified to lie below.
void report_underflow(bool underflow, Report& report) {
    if (underflow) report.value("underflow_bound", "underflow bound", std::numeric_limits<double>::min());
}

void expect_positional(const Arguments& arguments, std::size_t count, const char* usage) {
    if (arguments.positional.size() != count) {
        throw UsageError(std::string("expected ") + usage + " (see --help)");
    }
}

// Prints the elapsed time on standard error while a long computation runs, when standard
// error is a terminal.
class Progress {
public:
    Progress(bool wanted, const std::string& what) {
        if (!wanted || !isatty(STDERR_FILENO)) return;
        thread_ = std::thread([this, what] {
            const auto start = std::chrono::steady_clock::now();
            while (!done_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (seconds > 1 && !done_) std::fprintf(stderr, "\rbandprob: %s ... %.0f s", what.c_str(), seconds);
            }
            std::fprintf(stderr, "\r\033[K");
        });
    }
    ~Progress() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The file's lines are bounded by what the command can use of them: n steps of each for the
// ECDF of n samples, RATE for a Poisson process (4 RATE + 2048 counts, the most a line may hold,
// it passes with probability below e^-790).
std::pair<std::vector<double>, std::vector<double>> read_boundaries(const std::string& path, double usable_steps,
                                                                    const std::string& usable_from) {
    try {
        return bandcore::read_boundary_steps(path, usable_steps, usable_from);
    } catch (const std::ios_base::failure&) {
        throw UsageError("boundary-functions file '" + path + "' must have two lines");
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        const std::string prefix = "boundary-functions file '" + path + "'";
        if (message.rfind(prefix, 0) == 0) throw UsageError(message);  // the reader named the file already
        throw UsageError(prefix + ": " + message);
    }
}

void run_ecdf(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob ecdf N FILE");
    const int n = parse_count(arguments.positional[0], "N");
    const auto [g, h] = read_boundaries(arguments.positional[1], n, "n");
    const std::string method = arguments.has("method") ? arguments.options.at("method") : "two-sided";
    double p = 0, crossing = 0;
    bool underflow = false;
    Progress progress(n >= 100000, "computing");
    try {
        if (method == "two-sided") {
            // One run gives both.
            const bandcore::BandProbability both = bandcore::ecdf_band_probability(n, g, h);
            p = both.noncrossing;
            crossing = both.crossing;
            underflow = both.underflow;
        } else if (method == "polynomial" || method == "n2" || method == "n2logn") {
            if (!g.empty() && !h.empty())
                throw UsageError("method " + method + " needs a one-sided file (an empty line)");
            const bool lower = h.empty();
            const auto one_sided = method == "polynomial" ? bandcore::OneSidedMethod::polynomial
                                   : method == "n2"       ? bandcore::OneSidedMethod::n2
                                                          : bandcore::OneSidedMethod::n2logn;
            p = bandcore::ecdf_one_sided_noncrossing(n, lower ? g : h, lower, one_sided);
            crossing = bandcore::ecdf_band_crossing(n, g, h);
        } else {
            throw UsageError("unknown method '" + method + "' (expected two-sided, polynomial, n2 or n2logn)");
        }
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    report.value("n", "n", n);
    report.text("method", "method", method);
    report.value("noncrossing_probability", "noncrossing probability", p);
    report.value("crossing_probability", "crossing probability", crossing);
    report_underflow(underflow, report);
}

void run_poisson(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob poisson RATE FILE");
    const double rate = parse_real(arguments.positional[0], "RATE");
    if (rate > 1e8) throw UsageError("RATE '" + arguments.positional[0] + "' is above 10^8");
    const auto [g, h] = read_boundaries(arguments.positional[1], rate, "RATE");
    Progress progress(h.size() >= 100000, "computing");
    const bandcore::PoissonBandProbability probability = bandcore::poisson_band_probability(rate, g, h);
    const std::vector<double>& joint = probability.by_count;
    report.value("intensity", "intensity", rate);
    report.value("noncrossing_probability", "noncrossing probability", probability.noncrossing);
    report.value("crossing_probability", "crossing probability", probability.crossing);
    report_underflow(probability.underflow, report);
    if (arguments.has("vector")) {
        std::string json = "[", text;
        for (std::size_t k = 0; k < joint.size(); ++k) {
            json += (k ? ", " : "") + json_number(joint[k]);
            text += "\n  " + std::to_string(k) + ": " + number(joint[k]);
        }
        report.add("by_count", "P(noncrossing and N(1) = k)", text, json + "]");
    }
}

Distribution distribution_option(const Arguments& arguments, bool required) {
    if (!arguments.has("dist")) {
        if (required) throw UsageError("kstest needs --dist DISTRIBUTION (see 'bandprob ks --help')");
        return Distribution::parse("uniform:0,1");
    }
    try {
        return Distribution::parse(arguments.options.at("dist"));
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

bandcore::Alternative alternative_option(const Arguments& arguments) {
    if (!arguments.has("alternative")) return bandcore::Alternative::two_sided;
    try {
        return bandcore::parse_alternative(arguments.options.at("alternative"));
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

// The statistic's name for the report: D_n, D_n+ or D_n-.
std::string statistic_name(bandcore::Alternative alternative) {
    switch (alternative) {
        case bandcore::Alternative::greater:
            return "D_n+";
        case bandcore::Alternative::less:
            return "D_n-";
        case bandcore::Alternative::two_sided:
            break;
    }
    return "D_n";
}

void run_ks(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob ks N D");
    const int n = parse_count(arguments.positional[0], "N");
    const double d = parse_real(arguments.positional[1], "D");
    const auto F = distribution_option(arguments, false);
    const bandcore::Alternative alternative = alternative_option(arguments);
    Progress progress(n >= 100000, "computing");
    const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(n, d, F, alternative);
    const double tail = both.sf, below = both.cdf;
    const std::string D = statistic_name(alternative);
    report.value("n", "n", n);
    report.value("d", "d", d);
    report.text("distribution", "distribution", arguments.has("dist") ? arguments.options.at("dist") : "continuous");
    report.value("p_value", "P(" + D + " >= d)", tail);
    report.value("cdf", "P(" + D + " < d)", below);
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    report_underflow(both.underflow, report);
}

std::string json_list(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) json += (i ? ", " : "") + json_string(texts[i]);
    return json + "]";
}

// Prints the warnings on standard error (unless the run is strict, where the first one is an
// error) and reports them.
void report_warnings(const Arguments& arguments, const std::string& where, const std::vector<std::string>& warnings,
                     Report& report) {
    for (const std::string& warning : warnings) {
        if (arguments.has("strict")) throw UsageError("--strict: " + where + warning);
        std::cerr << "bandprob: warning: " << where << warning << "\n";
    }
    report.add("warnings", "warnings",
               warnings.empty() ? "none" : std::to_string(warnings.size()) + " (on standard error)",
               json_list(warnings));
}

long count_option(const Arguments& arguments, const std::string& name, long fallback, long largest) {
    if (!arguments.has(name)) return fallback;
    const std::string& text = arguments.options.at(name);
    long value = 0;
    if (bandcore::parse_long(text, value) != bandcore::NumberError::none || value < 0 || value > largest) {
        throw UsageError("--" + name + " '" + text + "' is not a whole number from 0 to " + std::to_string(largest));
    }
    return value;
}

void run_kstest(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 1, "bandprob kstest FILE");
    if (!arguments.has("dist")) throw UsageError("kstest needs --dist DISTRIBUTION (see 'bandprob ks --help')");
    const bool estimate = arguments.has("estimate");
    const std::string dist = arguments.options.at("dist");
    const Distribution F = estimate ? Distribution::parse("uniform:0,1") : distribution_option(arguments, true);
    bandcore::SampleReadOptions read;
    if (arguments.has("column")) read.column = arguments.options.at("column");
    if (arguments.has("by")) read.group_by = arguments.options.at("by");
    bandcore::SampleTable table;
    try {
        table = bandcore::read_sample_table(arguments.positional[0], read);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    if (table.missing > 0) {
        std::cerr << "bandprob: notice: " << table.missing << " missing value" << (table.missing == 1 ? "" : "s")
                  << " (NA, nan or empty) dropped\n";
    }
    const long replicates = count_option(arguments, "replicates", 10000, 10000000);
    const long seed = count_option(arguments, "seed", 1, 2147483647);
    if (estimate && replicates < 1) throw UsageError("--replicates must be at least 1");
    const bandcore::Alternative alternative = alternative_option(arguments);
    if (estimate && alternative != bandcore::Alternative::two_sided) {
        throw UsageError("--estimate gives the two-sided test only");
    }
    const bool grouped = !read.group_by.empty();
    // The lines of the whole run: after n for one sample, before the rows of the groups.
    const auto describe_run = [&](Report& out) {
        out.text("distribution", "distribution", dist);
        if (estimate) out.text("parameters", "parameters", "estimated from the data (maximum likelihood)");
    };
    const auto describe_reading = [&](Report& out) {
        out.text("alternative", "alternative", bandcore::to_string(alternative));
        out.value("missing_dropped", "missing values dropped", static_cast<double>(table.missing));
    };

    // One test: its lines in the report, with the keys prefixed for a group.
    const auto test_one = [&](const bandcore::SampleGroup& group, Report& out) {
        const std::string where = read.group_by.empty() ? "" : "group " + group.name + ": ";
        Progress progress(group.values.size() >= 100000, "computing");
        try {
            if (estimate) {
                const bandcore::BootstrapKsTest test = bandcore::bootstrap_ks_test(
                    group.values, dist, static_cast<int>(replicates), static_cast<std::uint64_t>(seed), 0);
                // The fit's warnings only: the exact p-value of the fitted F is not wanted here.
                const std::vector<std::string> warnings =
                    bandcore::check_sample_against(group.values, test.fit.distribution).diagnostics.warnings();
                out.value("n", "n", static_cast<double>(group.values.size()));
                if (!grouped) describe_run(out);
                out.text("fitted", "fitted distribution", test.fit.spec);
                out.value("statistic", "statistic D_n", test.statistic);
                out.value("p_value", "bootstrap p-value", test.pvalue);
                out.value("p_value_standard_error", "Monte-Carlo standard error", test.standard_error);
                out.value("replicates", "replicates", test.replicates);
                out.value("seed", "seed", static_cast<double>(test.seed));
                if (!grouped) describe_reading(out);
                report_warnings(arguments, where, warnings, out);
                return;
            }
            const bandcore::KsTestResult test = bandcore::ks_test(group.values, F, alternative);
            const std::string D = statistic_name(alternative);
            out.value("n", "n", test.n);
            if (!grouped) describe_run(out);
            out.value("statistic", "statistic " + D, test.statistic);
            out.value("p_value", "p-value P(" + D + " >= observed)", test.pvalue);
            out.value("location", "attained at", test.location);
            out.value("sign", "sign", test.sign);
            if (!grouped) describe_reading(out);
            report_underflow(test.underflow, out);
            report_warnings(arguments, where, test.warnings, out);
        } catch (const std::invalid_argument& e) {
            throw UsageError(where + e.what());
        }
    };
    if (!grouped) {
        test_one(table.groups.front(), report);
        return;
    }
    describe_run(report);
    describe_reading(report);
    // One row per group: "group NAME: n ..., statistic ..., p-value ..." or a JSON list.
    std::string text, json = "[";
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        Report row;
        row.text("group", "group", table.groups[g].name);
        test_one(table.groups[g], row);
        text += "\n  " + row.one_line();
        json += (g ? ", " : "") + row.json_object();
    }
    report.add("groups", "groups", text, json + "]");
}

double parse_level(const std::string& text) {
    double value = 0;
    if (bandcore::parse_double(text, value) != bandcore::NumberError::none || !(value > 0 && value < 1)) {
        throw UsageError("ALPHA '" + text + "' is not a number in (0, 1)");
    }
    return value;
}

void run_critical(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob critical N ALPHA");
    const int n = parse_count(arguments.positional[0], "N");
    if (n < 1) throw UsageError("N must be at least 1");
    const double alpha = parse_level(arguments.positional[1]);
    const auto F = distribution_option(arguments, false);
    const bandcore::Alternative alternative = alternative_option(arguments);
    Progress progress(n >= 10000, "computing");
    const bandcore::KsCriticalValue critical = bandcore::ks_critical_value(n, alpha, F, alternative);
    const std::string D = statistic_name(alternative);
    report.value("n", "n", n);
    report.value("alpha", "alpha", alpha);
    report.text("distribution", "distribution", arguments.has("dist") ? arguments.options.at("dist") : "continuous");
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    report.add("critical_value", "critical value d", number(critical.value),
               critical.attainable ? json_number(critical.value) : "null");
    report.value("probability", "P(" + D + " >= d)", critical.probability);
    report.add("discrete", "discrete", critical.discrete ? "yes" : "no", critical.discrete ? "true" : "false");
    report.add("attainable", "attainable", critical.attainable ? "yes" : "no", critical.attainable ? "true" : "false");
    report.text("note", "note", critical.description);
}

void run_band(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 1, "bandprob band FILE --alpha ALPHA");
    if (!arguments.has("alpha")) throw UsageError("band needs --alpha ALPHA");
    const double alpha = parse_level(arguments.options.at("alpha"));
    std::vector<double> sample;
    try {
        sample = bandcore::read_sample_file(arguments.positional[0]);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    Progress progress(sample.size() >= 10000, "computing");
    const bandcore::KsConfidenceBand band = bandcore::ks_confidence_band(sample, alpha);
    report.value("n", "n", static_cast<double>(sample.size()));
    report.value("alpha", "alpha", alpha);
    report.value("d", "half-width d", band.d);
    report.value("upper_below_first", "upper bound below the first value", band.upper_below_first);
    std::string text = "x F_n lower upper";
    std::string json = "[";
    for (std::size_t i = 0; i < band.x.size(); ++i) {
        text += "\n  " + number(band.x[i]) + " " + number(band.ecdf[i]) + " " + number(band.lower[i]) + " " +
                number(band.upper[i]);
        json += std::string(i ? ", " : "") + "{\"x\": " + json_number(band.x[i]) +
                ", \"ecdf\": " + json_number(band.ecdf[i]) + ", \"lower\": " + json_number(band.lower[i]) +
                ", \"upper\": " + json_number(band.upper[i]) + "}";
    }
    report.add("band", "band", text, json + "]");
}

Distribution named_distribution(const Arguments& arguments, const std::string& option, const std::string& command) {
    if (!arguments.has(option)) {
        throw UsageError(command + " needs --" + option + " DISTRIBUTION (see 'bandprob ks --help')");
    }
    try {
        return Distribution::parse(arguments.options.at(option));
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

void run_power(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob power N D");
    const int n = parse_count(arguments.positional[0], "N");
    const double d = parse_real(arguments.positional[1], "D");
    const Distribution F = named_distribution(arguments, "dist", "power");
    const Distribution G = named_distribution(arguments, "true", "power");
    const bandcore::Alternative alternative = alternative_option(arguments);
    Progress progress(n >= 100000, "computing");
    const double power = bandcore::ks_power(n, d, F, G, alternative);
    report.value("n", "n", n);
    report.value("d", "d", d);
    report.text("distribution", "distribution", arguments.options.at("dist"));
    report.text("true_distribution", "true distribution", arguments.options.at("true"));
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    report.value("power", "power P(" + statistic_name(alternative) + " >= d)", power);
}

struct Command {
    const char* name;
    const char* help;
    void (*run)(const Arguments&, Report&);
    std::map<std::string, bool> options;  // option name -> takes a value
};

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"ecdf", ecdf_help, run_ecdf, {{"method", true}, {"no-fft", false}}},
        {"poisson", poisson_help, run_poisson, {{"vector", false}, {"no-fft", false}}},
        {"ks", ks_help, run_ks, {{"dist", true}, {"alternative", true}}},
        {"kstest",
         kstest_help,
         run_kstest,
         {{"dist", true},
          {"alternative", true},
          {"column", true},
          {"by", true},
          {"strict", false},
          {"estimate", false},
          {"replicates", true},
          {"seed", true}}},
        {"critical", critical_help, run_critical, {{"dist", true}, {"alternative", true}}},
        {"band", band_help, run_band, {{"alpha", true}}},
        {"power", power_help, run_power, {{"dist", true}, {"true", true}, {"alternative", true}}},
    };
    return list;
}

int run(int argc, char** argv) {
    if (argc < 2)
        throw UsageError(
            "expected a command: ecdf, poisson, ks, kstest, critical, band or power (see 'bandprob --help')");
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        std::cout << program_help;
        return 0;
    }
    if (first == "--version") {
        std::cout << "bandprob " << BANDCORE_VERSION << "\n";
        return 0;
    }
    for (const Command& command : commands()) {
        if (first != command.name) continue;
        std::map<std::string, bool> known = command.options;
        known["json"] = false;
        known["help"] = false;
        const Arguments arguments = parse_arguments(argc, argv, known);
        if (arguments.has("help")) {
            std::cout << command.help;
            return 0;
        }
        Report report;
        report.text("command", "command", command.name);
        command.run(arguments, report);
        // Interrupted after the last poll of the computation: still nothing printed.
        bandcore::throw_if_cancelled();
        report.print(arguments.has("json"));
        return 0;
    }
    throw UsageError("unknown command '" + first + "' (expected ecdf, poisson, ks, kstest, critical, band or power)");
}

}  // namespace

int main(int argc, char** argv) {
    watch_interrupts();
    const bandcore::CancelScope scope(interrupt_token);
    try {
        return checked_output("bandprob", run(argc, argv));
    } catch (const bandcore::Cancelled&) {
        return interrupted();
    } catch (const UsageError& e) {
        return failed(e.what());
    } catch (const std::bad_alloc&) {
        return failed("not enough memory for this problem");
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}
