// bandprob power N D: the exact power of the KS test of F when the sample comes from G.

#include <bandcore/ks.hpp>

#include "command.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Computes how often a KS test of one distribution reaches a given statistic when the sample is
// drawn from another. run turns two positional arguments and two distribution specs into values,
// makes one library call and reports the inputs beside the result.
const char* const help =
    "Usage: bandprob power N D --dist F --true G [--alternative ALT] [--json]\n"
    "The exact power of the KS test of F: the probability that N samples from G give a\n"
    "statistic D_n(F) >= D (ties count as reaching D), for any continuous, discrete or mixed\n"
    "F and G (spec strings as for 'bandprob ks --help'). It is a crossing probability of the\n"
    "empirical CDF of N uniforms, computed as a sum of positive terms: precise to about 1e-13\n"
    "of its own size. With G = F it is P(D_n >= D) of 'bandprob ks'. ALT: as for ks.\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob power N D");
    const int n = parse_count(arguments.positional[0], "N");
    const double d = parse_real(arguments.positional[1], "D");
    // F is the hypothesis being tested and G the source of the sample. Both have the same type, so
    // swapping them in the call to ks_power would still compile but would answer a different
    // question.
    const bandcore::Distribution F = required_distribution(arguments, "dist", "power");
    const bandcore::Distribution G = required_distribution(arguments, "true", "power");
    const bandcore::Alternative alternative = alternative_option(arguments);
    // Declared before the computation so that it covers it; it lives until run returns.
    Progress progress(n >= 100000, "computing");
    const double power = bandcore::ks_power(n, d, F, G, alternative);
    report.value("n", "n", n);
    report.value("d", "d", d);
    // The specs are echoed as given on the command line, not rebuilt from the parsed F and G.
    report.text("distribution", "distribution", arguments.option("dist"));
    report.text("true_distribution", "true distribution", arguments.option("true"));
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    report.value("power", "power P(" + statistic_name(alternative) + " >= d)", power);
}

}  // namespace

Command power_command() { return {"power", help, {{"dist", true}, {"true", true}, {"alternative", true}}, run}; }

}  // namespace bandprob
