// bandprob power N D: the exact power of the KS test of F when the sample comes from G.

#include <optional>

#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

#include "command.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Computes the exact probability that a test statistic reaches a given threshold when the sample
// is drawn from a second distribution, and reports it after the inputs that led to it. Everything
// hangs on whether a sup statistic was asked for: that decides how D is parsed, which library
// function runs and whether the statistic's name and range are reported too.
const char* const help =
    "Usage: bandprob power N D --dist F --true G [--alternative ALT] [--statistic S] [--range A,B]\n"
    "                      [--json]\n"
    "The exact power of the KS test of F: the probability that N samples from G give a\n"
    "statistic D_n(F) >= D (ties count as reaching D), for any continuous, discrete or mixed\n"
    "F and G (spec strings as for 'bandprob ks --help'). It is a crossing probability of the\n"
    "empirical CDF of N uniforms, computed as a sum of positive terms: precise to about 1e-13\n"
    "of its own size. With G = F it is P(D_n >= D) of 'bandprob ks'. ALT: as for ks.\n"
    "  --statistic S, --range A,B  the power of a sup statistic's test, P(T >= D) (see\n"
    "                'bandprob kstest --help'; D may then be negative)\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob power N D");
    const int n = parse_count(arguments.positional[0], "N");
    const std::optional<bandcore::SupBandStatistic> sup = sup_statistic_option(arguments);
    // A sup statistic may be negative (hc, renyi); D_n is not.
    const double d = sup ? parse_number(arguments.positional[1], "D") : parse_real(arguments.positional[1], "D");
    const bandcore::Distribution F = required_distribution(arguments, "dist", "power");
    const bandcore::Distribution G = required_distribution(arguments, "true", "power");
    const bandcore::Alternative alternative = alternative_option(arguments);
    // Arguments are parsed before this object exists, so a malformed one is refused before any
    // elapsed time is shown. The object lives until run returns.
    Progress progress(n >= 100000, "computing");
    // Only ks_power is given the alternative; sup_power gets the statistic object in its place.
    const double power = sup ? bandcore::sup_power(n, d, *sup, F, G) : bandcore::ks_power(n, d, F, G, alternative);
    const std::string D = sup ? sup->name() : statistic_name(alternative);
    report.value("n", "n", n);
    report.value("d", "d", d);
    report.text("distribution", "distribution", arguments.option("dist"));
    report.text("true_distribution", "true distribution", arguments.option("true"));
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    if (sup) {
        report.text("statistic_name", "statistic name", D);
        // The range depends on the sample size, so it is asked for with this n.
        report.value("range_lower", "range lower end", sup->range(n).lower);
        report.value("range_upper", "range upper end", sup->range(n).upper);
    }
    report.value("power", "power P(" + D + " >= d)", power);
}

}  // namespace

Command power_command() {
    Command command{"power", help, {{"dist", true}, {"true", true}, {"alternative", true}}, run};
    // Both calls must yield the same map, since an iterator pair has to come from one container.
    // insert leaves a key that is already present unchanged.
    command.options.insert(statistic_options().begin(), statistic_options().end());
    return command;
}

}  // namespace bandprob
