// bandprob: exact boundary-crossing probabilities for a user's own boundaries, and exact
// Kolmogorov-Smirnov p-values for continuous, discrete and mixed hypothesised distributions.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

namespace {
using bandcore::Distribution;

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
    "\n"
    "Options for every command:\n"
    "  --json             machine-readable output\n"
    "  --help             help on the program or on a command\n"
    "  --version          the program's version\n"
    "\n"
    "Numbers are printed with 17 significant digits. Exit status: 0 on success, 1 on any\n"
    "input error (with a one-line message). 'bandprob COMMAND --help' tells more.\n";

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
    "Usage: bandprob ks N D [--dist DISTRIBUTION] [--json]\n"
    "P(D_n >= D), D_n = sup |F_n - F| for N samples from F (ties count as reaching D), and\n"
    "P(D_n < D). Without --dist, F is continuous (the result does not depend on which).\n"
    "\n"
    "DISTRIBUTION is one of\n"
    "  uniform:a,b  normal:mu,sigma  exponential:rate           (continuous)\n"
    "  binomial:n,p  poisson:lambda  discrete-uniform:a,b       (discrete)\n"
    "  file:PATH                                                (discrete or mixed)\n"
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
    "Usage: bandprob kstest FILE --dist DISTRIBUTION [--json]\n"
    "The Kolmogorov-Smirnov statistic D_n of the sample in FILE against DISTRIBUTION (left\n"
    "limits at jumps count) and its exact p-value P(D_n >= observed). FILE holds numbers\n"
    "separated by white space or commas; '#' starts a comment. DISTRIBUTION: see\n"
    "'bandprob ks --help'.\n";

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
        std::cout << "{";
        for (std::size_t i = 0; i < items_.size(); ++i) {
            std::cout << (i ? ", " : "") << json_string(items_[i].key) << ": " << items_[i].json;
        }
        std::cout << "}\n";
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
                throw UsageError("unknown option '--" + name + "' (see '" + std::string(argv[1]) + " --help')");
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

std::pair<std::vector<double>, std::vector<double>> read_boundaries(const std::string& path) {
    try {
        return read_verified_boundaries_file(path);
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
    const auto [g, h] = read_boundaries(arguments.positional[1]);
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
    const auto [g, h] = read_boundaries(arguments.positional[1]);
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

void run_ks(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob ks N D");
    const int n = parse_count(arguments.positional[0], "N");
    const double d = parse_real(arguments.positional[1], "D");
    const auto F = distribution_option(arguments, false);
    Progress progress(n >= 100000, "computing");
    const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(n, d, F);
    const double tail = both.sf, below = both.cdf;
    report.value("n", "n", n);
    report.value("d", "d", d);
    report.text("distribution", "distribution", arguments.has("dist") ? arguments.options.at("dist") : "continuous");
    report.value("p_value", "P(D_n >= d)", tail);
    report.value("cdf", "P(D_n < d)", below);
    report_underflow(both.underflow, report);
}

void run_kstest(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 1, "bandprob kstest FILE");
    const auto F = distribution_option(arguments, true);
    std::vector<double> sample;
    try {
        sample = bandcore::read_sample_file(arguments.positional[0]);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    Progress progress(sample.size() >= 100000, "computing");
    const bandcore::KsTestResult test = bandcore::ks_test(sample, F);
    report.value("n", "n", test.n);
    report.text("distribution", "distribution", arguments.options.at("dist"));
    report.value("statistic", "statistic D_n", test.statistic);
    report.value("p_value", "p-value P(D_n >= observed)", test.pvalue);
    report_underflow(test.underflow, report);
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
        {"ks", ks_help, run_ks, {{"dist", true}}},
        {"kstest", kstest_help, run_kstest, {{"dist", true}}},
    };
    return list;
}

int run(int argc, char** argv) {
    if (argc < 2) throw UsageError("expected a command: ecdf, poisson, ks or kstest (see 'bandprob --help')");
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
        report.print(arguments.has("json"));
        return 0;
    }
    throw UsageError("unknown command '" + first + "' (expected ecdf, poisson, ks or kstest)");
}

// Everything printed must reach standard output: a full disk or a closed descriptor fails the
// write or the final flush, and is then an error, not a success without the result.
int check_output(int status) {
    // The output is buffered until here, so that this flush meets the failure and errno tells
    // its reason.
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (!std::cout || !flushed || std::ferror(stdout)) {
        std::cerr << "bandprob: cannot write the output: " << (error ? std::strerror(error) : "write error") << "\n";
        return status != 0 ? status : 1;
    }
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        return check_output(run(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "bandprob: " << e.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "bandprob: not enough memory for this problem\n";
        return 1;
    } catch (const std::exception& e) {
        std::string message = e.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::cerr << "bandprob: " << message << "\n";
        return 1;
    }
}
