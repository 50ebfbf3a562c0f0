// bandprob critical N ALPHA: the critical value of the KS statistic for any F.

#include <optional>

#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/sup_statistics.hpp>

#include "command.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

const char* const help =
    "Usage: bandprob critical N ALPHA [--dist DISTRIBUTION] [--alternative ALT] [--rule RULE]\n"
    "                         [--statistic S] [--range A,B] [--json]\n"
    "The smallest d with P(D_n >= d) <= ALPHA for N samples from F (0 < ALPHA < 1), and\n"
    "P(D_n >= d) there. Without --dist, F is continuous. DISTRIBUTION and ALT: see\n"
    "'bandprob ks --help'.\n"
    "  continuous F: d by bisection to the last bit of a double, P(D_n >= d) = ALPHA to\n"
    "                about 1e-13 of its size\n"
    "  discrete F:   the statistic takes finitely many values; d is the smallest of them with\n"
    "                P(D_n >= d) <= ALPHA, exact (the test's true level is that probability);\n"
    "                'attainable: no' when even the largest value is too likely\n"
    "  mixed F:      the infimum of those d, within 1e-10\n"
    "  --rule RULE   for a discrete F: attained (default, the value above) or infimum (the\n"
    "                infimum of the d with P(D_n >= d) <= ALPHA: the value of the statistic\n"
    "                just below; rejecting when D_n > it is the same test)\n"
    "  --statistic S, --range A,B  the critical value of a sup statistic (see 'bandprob kstest\n"
    "                --help'); its law has atoms at the range's ends even for a continuous F,\n"
    "                where the value is the smallest d with P(T >= d) <= ALPHA\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob critical N ALPHA");
    const int n = parse_count(arguments.positional[0], "N");
    // parse_count lets 0 through, but a critical value needs at least one sample.
    if (n < 1) throw bandcore::input_error("N must be at least 1");
    const double alpha = parse_level(arguments.positional[1]);
    const bandcore::Distribution F = distribution_option(arguments);
    // Read even when a sup statistic is asked for, since the report names it in both cases.
    const bandcore::Alternative alternative = alternative_option(arguments);
    Progress progress(n >= 10000, "computing");
    // Example for a discrete F: if P(D_n >= 0.4) = 0.08, P(D_n >= 0.6) = 0.02 and no value lies
    // between, then at ALPHA = 0.05 attained gives 0.6 and infimum gives 0.4. Rejecting at D_n >=
    // 0.6 and at D_n > 0.4 is the same test.
    const bandcore::QuantileRule rule = arguments.has("rule") ? bandcore::parse_quantile_rule(arguments.option("rule"))
                                                              : bandcore::QuantileRule::attained;
    // The law's isf is the critical value (ks_critical_value is its attained rule).
    const std::optional<bandcore::SupBandStatistic> sup = sup_statistic_option(arguments);
    // Both laws give the same result type, so the report below does not depend on which was used.
    // The sup statistic already carries its alternative from sup_statistic_option, whereas the KS
    // law has to be given it here.
    const bandcore::KsCriticalValue critical =
        sup ? bandcore::isf_details(bandcore::SupDistribution(n, *sup, F), alpha, rule)
            : bandcore::isf_details(bandcore::KsDistribution(n, F, alternative), alpha, rule);
    const std::string D = sup ? sup->name() : statistic_name(alternative);
    report.value("n", "n", n);
    report.value("alpha", "alpha", alpha);
    // Without --dist the word "continuous" is reported and not the uniform used for the
    // computation, because the value holds for every continuous F.
    report.text("distribution", "distribution", arguments.has("dist") ? arguments.option("dist") : "continuous");
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    report.text("rule", "rule", bandcore::to_string(rule));
    if (sup) {
        report.text("statistic_name", "statistic name", D);
        // The range is asked for with n and reported as the statistic resolves it, so the ends
        // appear even when --range was not given.
        report.value("range_lower", "range lower end", sup->range(n).lower);
        report.value("range_upper", "range upper end", sup->range(n).upper);
    }
    // Not attainable: the text says inf, JSON null.
    report.add("critical_value", "critical value d", number_text(critical.value),
               critical.attainable ? Json(critical.value) : Json(nullptr));
    // Printed beside alpha because the two can differ: when the statistic has atoms, the
    // probability at d may lie well below the level asked for, as 0.02 does for 0.05 in the
    // example above.
    report.value("probability", "P(" + D + " >= d)", critical.probability);
    report.flag("discrete", "discrete", critical.discrete);
    report.flag("attainable", "attainable", critical.attainable);
    report.text("note", "note", critical.description);
}

}  // namespace

Command critical_command() {
    Command command{"critical", help, {{"dist", true}, {"alternative", true}, {"rule", true}}, run};
    // Both calls return the same static map, so the two iterators form a valid range. Its names,
    // statistic and range, do not clash with the three options above; insert would keep the
    // existing entry if they did.
    command.options.insert(statistic_options().begin(), statistic_options().end());
    return command;
}

}  // namespace bandprob
