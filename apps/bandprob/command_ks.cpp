// bandprob ks N D: the null distribution of the KS statistic for any F.

#include <optional>

#include <bandcore/families.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

#include "command.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Computes both tail probabilities of a KS or sup statistic at a given D without reading a sample.
// run parses N and D, takes F and the side from the options, and sends them to one of two library
// calls, depending on whether a sup statistic was asked for; both give the same result type, so
// the reporting is shared. The help text is a function because it joins the library's list of
// families to the fixed text at run time.
std::string help() {
    return "Usage: bandprob ks N D [--dist DISTRIBUTION] [--alternative ALT] [--statistic S] [--range A,B]\n"
           "                 [--json]\n"
           "P(D_n >= D), D_n = sup |F_n - F| for N samples from F (ties count as reaching D), and\n"
           "P(D_n < D). Without --dist, F is continuous (the result does not depend on which).\n"
           "Left limits at the jumps of F count. P(D_n >= D) is a sum of positive terms, precise to\n"
           "about 1e-13 of its own size however small (measured: 3.4e-15 at a tail of 2.8e-44);\n"
           "P(D_n < D) to about 1e-14, also where it is tiny (8.4e-15 at 4.7e-60).\n"
           "\n"
           "  --alternative ALT  two-sided (default): D_n = max(D_n+, D_n-)\n"
           "                     greater: D_n+ = sup (F_n - F) (the sample's CDF lies above F)\n"
           "                     less:    D_n- = sup (F - F_n) (the sample's CDF lies below F)\n"
           "  --statistic S, --range A,B  P(T >= D) and P(T < D) of a sup statistic T instead (see\n"
           "                     'bandprob kstest --help'; D may then be negative)\n"
           "\n"
           "DISTRIBUTION is one of (also listed by 'bandprob families')\n" +
           bandcore::families_help(2) +
           "The continuous families are computed through Boost.Math; the discrete ones are on whole\n"
           "numbers, an infinite support listed until less than 1e-18 is left above it.\n"
           "A distribution file has one entry per line ('#' starts a comment): either only\n"
           "  atom X P         a jump of probability P at X (the P sum to 1)\n"
           "or any of\n"
           "  jump X FL F      a jump at X from F(X-) = FL to F(X) = F\n"
           "  point X F        a point of the continuous part\n"
           "with F piecewise linear through the points, from 0 to 1. Example (a mixed F):\n"
           "    jump  0    0    0.5\n"
           "    point 0.5  0.7\n"
           "    jump  1    0.8  1\n";
}

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob ks N D");
    const int n = parse_count(arguments.positional[0], "N");
    // An empty optional means the plain KS statistic. This must be settled before D is parsed,
    // because it decides which parser D goes through, and it later selects the computation, the
    // name and the extra lines.
    const std::optional<bandcore::SupBandStatistic> sup = sup_statistic_option(arguments);
    // A sup statistic may be negative (hc, renyi); D_n is not.
    const double d = sup ? parse_number(arguments.positional[1], "D") : parse_real(arguments.positional[1], "D");
    const bandcore::Distribution F = distribution_option(arguments);
    const bandcore::Alternative alternative = alternative_option(arguments);
    Progress progress(n >= 100000, "computing");
    // The side is passed on only in the KS branch; the other one builds a SupDistribution from n,
    // the statistic and F, then evaluates it at d. In both, sf covers values equal to d and cdf
    // stops short of them, so a tie with D counts toward the p-value.
    const bandcore::KsProbabilities both =
        sup ? bandcore::sf_cdf(bandcore::SupDistribution(n, *sup, F), d) : bandcore::ks_sf_cdf(n, d, F, alternative);
    const std::string D = sup ? sup->name() : statistic_name(alternative);
    report.value("n", "n", n);
    report.value("d", "d", d);
    // The option's text is echoed as typed; without --dist there is no text to echo, so the fixed
    // word stands in.
    report.text("distribution", "distribution", arguments.has("dist") ? arguments.option("dist") : "continuous");
    report.value("p_value", "P(" + D + " >= d)", both.sf);
    report.value("cdf", "P(" + D + " < d)", both.cdf);
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    if (sup) {
        report.text("statistic_name", "statistic name", D);
        // The range is asked for with n because its ends may depend on the sample size.
        report.value("range_lower", "range lower end", sup->range(n).lower);
        report.value("range_upper", "range upper end", sup->range(n).upper);
    }
    report_underflow(both.underflow, report);
}

}  // namespace

Command ks_command() {
    // Only the options specific to F and the side are listed here; --statistic and --range come
    // from the shared set inserted next, which kstest uses too.
    Command command{"ks", help(), {{"dist", true}, {"alternative", true}}, run};
    command.options.insert(statistic_options().begin(), statistic_options().end());
    return command;
}

}  // namespace bandprob
