// bandprob ecdf N FILE: the probability that the ECDF of N uniforms stays between a file's
// boundaries.

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/one_sided_noncrossing_probability.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

const char* const help =
    "Usage: bandprob ecdf N FILE [--method METHOD] [--json]\n"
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
    "  --method METHOD   two-sided (default), or for one-sided files polynomial, n2 or n2logn\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob ecdf N FILE");
    const int n = parse_count(arguments.positional[0], "N");
    const auto [g, h] = read_boundaries(arguments.positional[1], n, "n");
    const std::string method = arguments.has("method") ? arguments.option("method") : "two-sided";
    double p = 0, crossing = 0;
    // Only the two-sided method sets this; for the one-sided methods it stays false.
    bool underflow = false;
    Progress progress(n >= 100000, "computing");
    if (method == "two-sided") {
        // One run gives both.
        const bandcore::BandProbability both = bandcore::ecdf_band_probability(n, g, h);
        p = both.noncrossing;
        crossing = both.crossing;
        underflow = both.underflow;
    } else if (method == "polynomial" || method == "n2" || method == "n2logn") {
        // Only a file with numbers on both lines is refused. With both lines empty the check
        // passes, `lower` becomes true and the empty g is handed on.
        if (!g.empty() && !h.empty()) {
            throw bandcore::input_error("method " + method + " needs a one-sided file (an empty line)");
        }
        // With h empty the remaining boundary is the lower one, g; otherwise it is h. The same
        // flag picks the vector and tells the library which side it bounds.
        const bool lower = h.empty();
        // The enclosing condition admits just three names, so the last branch can only be n2logn.
        // A new method has to be added to that condition, to this choice, to the error message
        // below and to the help.
        const auto one_sided = method == "polynomial" ? bandcore::OneSidedMethod::polynomial
                               : method == "n2"       ? bandcore::OneSidedMethod::n2
                                                      : bandcore::OneSidedMethod::n2logn;
        p = bandcore::ecdf_one_sided_noncrossing(n, lower ? g : h, lower, one_sided);
        // Computed on its own rather than as 1 - p, which would lose small values: for a crossing
        // probability of 1e-20, p rounds to 1 in a double and the difference would be 0.
        crossing = bandcore::ecdf_band_crossing(n, g, h);
    } else {
        // The method is checked after the file is read, so a bad file is reported before a bad
        // method name.
        throw bandcore::input_error("unknown method '" + method + "' (expected two-sided, polynomial, n2 or n2logn)");
    }
    report.value("n", "n", n);
    report.text("method", "method", method);
    report.value("noncrossing_probability", "noncrossing probability", p);
    report.value("crossing_probability", "crossing probability", crossing);
    report_underflow(underflow, report);
}

}  // namespace

Command ecdf_command() { return {"ecdf", help, {{"method", true}}, run}; }

}  // namespace bandprob
