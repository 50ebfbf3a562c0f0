// bandprob poisson RATE FILE: the probability that a Poisson process stays between a file's
// boundaries.

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Finds the probability that a Poisson process stays between two boundaries read from a file, and
// reports it with the crossing probability. run parses and limits the rate first, because the
// boundary reader needs it as the bound on usable steps. One library call supplies everything,
// including the probabilities per count that --vector adds.
const char* const help =
    "Usage: bandprob poisson RATE FILE [--vector] [--json]\n"
    "The probability that a homogeneous Poisson process of intensity RATE on [0, 1] stays\n"
    "strictly between the boundaries of FILE (as for 'ecdf'; an empty second line admits no\n"
    "point at all), and the crossing probability.\n"
    "\n"
    "  --vector          also print P(stay between and N(1) = k) for every count k\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob poisson RATE FILE");
    const double rate = parse_real(arguments.positional[0], "RATE");
    // The comparison is strict: 1e8 itself is accepted. The message quotes the argument as it was
    // typed, not the parsed number.
    if (rate > 1e8) throw bandcore::input_error("RATE '" + arguments.positional[0] + "' is above 10^8");
    const auto [g, h] = read_boundaries(arguments.positional[1], rate, "RATE");
    // The size of the upper boundary alone decides whether progress is shown.
    Progress progress(h.size() >= 100000, "computing");
    const bandcore::PoissonBandProbability probability = bandcore::poisson_band_probability(rate, g, h);
    report.value("intensity", "intensity", rate);
    report.value("noncrossing_probability", "noncrossing probability", probability.noncrossing);
    report.value("crossing_probability", "crossing probability", probability.crossing);
    report_underflow(probability.underflow, report);
    if (!arguments.has("vector")) return;
    const std::vector<double>& joint = probability.by_count;
    std::string text;
    Json json = Json::array();
    // The index is the count itself, so joint[0] is printed as "0: ...". The JSON array carries
    // the count only as the position of the element.
    for (std::size_t k = 0; k < joint.size(); ++k) {
        text += "\n  " + std::to_string(k) + ": " + number_text(joint[k]);
        json.push_back(joint[k]);
    }
    report.add("by_count", "P(noncrossing and N(1) = k)", text, json);
}

}  // namespace

Command poisson_command() { return {"poisson", help, {{"vector", false}}, run}; }

}  // namespace bandprob
