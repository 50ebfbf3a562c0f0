// bandprob band FILE --alpha ALPHA: the exact simultaneous confidence band around a sample's
// ECDF (or around each group's of a table).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "plot.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

const char* const help =
    "Usage: bandprob band FILE --alpha ALPHA [--column C] [--by G] [--plot PICTURE] [--json]\n"
    "       bandprob band --dist DISTRIBUTION (--n N | FILE) --alpha ALPHA [--plot PICTURE] [--json]\n"
    "The exact simultaneous (1 - ALPHA) confidence band for a continuous distribution\n"
    "function, around the empirical CDF F_n of the sample in FILE (as for kstest: '-' for\n"
    "standard input, numbers or a table): with probability exactly 1 - ALPHA the true F lies\n"
    "strictly between F_n - d and F_n + d at every x, d the two-sided critical value\n"
    "(bisection to the last bit of a double; the coverage is 1 - ALPHA to about 1e-13). One\n"
    "row per distinct sample value x: F_n(x) and the band on [x, next value), clipped to\n"
    "[0, 1]; left of the first value the band is [0, min(d, 1)).\n"
    "\n"
    "With --dist, for a purely discrete DISTRIBUTION F (see 'bandprob ks --help'): the exact\n"
    "KS test's acceptance region around F, as a band at F's atoms x (the jumps it lists, to a\n"
    "tail of 1e-18): the two-sided test at level ALPHA accepts a sample of N exactly when\n"
    "lower < F_n(x) < upper at every atom, lower = max(F(x) - d, 0), upper = min(F(x) + d, 1),\n"
    "d the critical value ('bandprob critical'), whose exact level P(D_n >= d) <= ALPHA is\n"
    "printed too. One row per atom: x, F(x) and the band; with FILE (N its size), F_n(x) too, and\n"
    "whether F_n lies inside (the test accepts).\n"
    "\n"
    "  --column C        the column of a table holding the values (a header name or a position);\n"
    "                    needed for a table of several columns\n"
    "  --by G            one band per group named by column G of a long-format table\n"
    "  --dist F          the band of the acceptance region around F (purely discrete)\n"
    "  --n N             the sample size of that band, without FILE\n"
    "  --plot PICTURE    draw the ECDF with its band as step functions: an SVG file (PICTURE ending\n"
    "                    in .svg, written whole or not at all) or '-' for a plot in text on standard\n"
    "                    output before the report (not with --json); one sample, not with --by\n";

// The band of one sample; its rows are indented by `indent` in the text.
bandcore::KsConfidenceBand report_band(const bandcore::SampleGroup& sample, double alpha, const std::string& where,
                                       const std::string& indent, Report& report) {
    Progress progress(sample.values.size() >= 10000, "computing");
    bandcore::KsConfidenceBand band =
        in_group(where, [&] { return bandcore::ks_confidence_band(sample.values, alpha); });
    report.value("n", "n", static_cast<double>(sample.values.size()));
    // An empty `where` marks the single sample. For groups, run reports alpha once above them all,
    // so it is not repeated in each row.
    if (where.empty()) report.value("alpha", "alpha", alpha);
    report.value("d", "half-width d", band.d);
    // The rows start at the first sample value, each holding up to the next one, so the bound to
    // the left of them all needs a field of its own.
    report.value("upper_below_first", "upper bound below the first value", band.upper_below_first);
    std::string text = "x F_n lower upper";
    Json rows = Json::array();
    // x, ecdf, lower and upper run in parallel, one entry per distinct sample value. Text and JSON
    // are filled in the same pass, so they list the same rows in the same order.
    for (std::size_t i = 0; i < band.x.size(); ++i) {
        text += "\n" + indent + number_text(band.x[i]) + " " + number_text(band.ecdf[i]) + " " +
                number_text(band.lower[i]) + " " + number_text(band.upper[i]);
        rows.push_back({{"x", band.x[i]}, {"ecdf", band.ecdf[i]}, {"lower", band.lower[i]}, {"upper", band.upper[i]}});
    }
    report.add("band", "band", text, rows);
    // Handed back so that run can plot this band without computing it a second time.
    return band;
}

// F_n(x) of a sorted sample at each x.
std::vector<double> ecdf_at(const std::vector<double>& sorted, const std::vector<double>& x) {
    std::vector<double> values;
    values.reserve(x.size());
    // The sample must be sorted ascending and not empty: with no values the division below would
    // be 0/0.
    const double n = static_cast<double>(sorted.size());
    for (double t : x) {
        // upper_bound steps past the values equal to t, so ties at t are counted, as F_n(t)
        // requires. For the sample 1, 2, 2, 5 and t = 2 the index is 3 and the result 0.75;
        // lower_bound would give 0.25, the value just left of the jump.
        values.push_back(static_cast<double>(std::upper_bound(sorted.begin(), sorted.end(), t) - sorted.begin()) / n);
    }
    return values;
}

// band --dist F: the acceptance region around a discrete F, for N or for the sample in FILE.
void run_acceptance(const Arguments& arguments, Report& report) {
    if (arguments.positional.size() > 1) throw bandcore::input_error("band --dist takes one FILE at most");
    if (arguments.has("by")) throw bandcore::input_error("band --dist does not take --by");
    const bool with_sample = arguments.positional.size() == 1;
    const std::optional<std::string> target = plot_option(arguments);
    // True when both are given or neither is: the size must come from exactly one of them.
    if (with_sample == arguments.has("n")) {
        throw bandcore::input_error("band --dist needs either FILE or --n N (the sample size)");
    }
    if (!with_sample && arguments.has("column")) throw bandcore::input_error("--column goes with FILE");
    const std::string& dist = arguments.option("dist");
    const bandcore::Distribution F = bandcore::Distribution::parse(dist);
    // Between a discrete F's atoms F and F_n are both constant, and left of the first both are 0:
    // the atoms are all the test reads.
    if (!F.is_discrete()) {
        throw bandcore::input_error(
            "band --dist needs a purely discrete F, whose atoms hold the band (for a "
            "continuous F the acceptance band is F +- d, d from 'bandprob critical')");
    }
    if (!arguments.has("alpha")) throw bandcore::input_error("band needs --alpha ALPHA");
    const double alpha = parse_level(arguments.option("alpha"));
    std::vector<double> sample;
    if (with_sample) {
        // --by was refused above, so the first group is the sample.
        sample = read_samples(arguments, arguments.positional[0]).groups.front().values;
        // ecdf_at searches by bisection and relies on this order.
        std::sort(sample.begin(), sample.end());
        // Checked before the size is narrowed to int below. A size given by --n goes through
        // parse_count instead, which has its own limit.
        if (sample.size() > static_cast<std::size_t>(bandcore::max_ks_n)) {
            throw bandcore::input_error("the sample holds more than " + std::to_string(bandcore::max_ks_n) + " values");
        }
    }
    const int n = with_sample ? static_cast<int>(sample.size()) : parse_count(arguments.option("n"), "N");
    std::vector<double> atoms;
    // Just the places of the jumps are needed here; the values of F at them come back in band.cdf.
    for (const bandcore::Distribution::Jump& jump : F.jumps()) atoms.push_back(jump.location);
    const bandcore::KsAcceptanceBand band = bandcore::ks_acceptance_band(n, alpha, F, atoms);
    // Evaluated at band.x and not at `atoms`, so that ecdf[i] belongs to row i of the band. It
    // stays empty without a sample, and the loop below then never reads it.
    const std::vector<double> ecdf = with_sample ? ecdf_at(sample, band.x) : std::vector<double>{};
    report.value("n", "n", n);
    report.text("distribution", "distribution", dist);
    report.value("alpha", "alpha", alpha);
    report.value("d", "critical value d", band.d);
    report.value("probability", "P(D_n >= d)", band.probability);
    report.flag("attainable", "attainable", band.attainable);
    std::string text = with_sample ? "x F lower upper F_n" : "x F lower upper";
    Json rows = Json::array();
    // One atom at distance d or more turns this false for good, while the remaining rows are still
    // written. With d = 0.3 and F = 0.5, F_n = 0.75 passes at distance 0.25 and F_n = 0.8 fails.
    // The distance is compared instead of the printed bounds because those are clipped to [0, 1]:
    // at F = 0.9 the upper bound is 1, yet F_n = 1 is just 0.1 away and passes.
    bool inside = true;
    for (std::size_t i = 0; i < band.x.size(); ++i) {
        text += "\n  " + number_text(band.x[i]) + " " + number_text(band.cdf[i]) + " " + number_text(band.lower[i]) +
                " " + number_text(band.upper[i]);
        Json row = {{"x", band.x[i]}, {"cdf", band.cdf[i]}, {"lower", band.lower[i]}, {"upper", band.upper[i]}};
        if (with_sample) {
            text += " " + number_text(ecdf[i]);
            row["ecdf"] = ecdf[i];
            // The test's own rule: a distance within 1e-10 of d reaches it.
            inside = inside && std::fabs(ecdf[i] - band.cdf[i]) < band.d - 1e-10;
        }
        rows.push_back(row);
    }
    report.add("band", "band", text, rows);
    if (with_sample) report.flag("inside", "F_n inside (the test accepts)", inside);
    if (target) {
        PlotSteps plot;
        plot.title =
            "KS acceptance band around " + dist + ", n = " + std::to_string(n) + ", alpha = " + short_number(alpha);
        // The number after the label is the curve's height left of its first x: 0 for F, which has
        // no mass there.
        plot.reference = {band.x, band.cdf, "F (" + dist + ")", 0, true};
        plot.lower = {band.x, band.lower, "F - d", 0, true};
        // Left of the first atom F is 0, so F + d is d itself, capped at 1. A band without atoms
        // is drawn at 1.
        plot.upper = {band.x, band.upper, "F + d", band.upper.empty() ? 1 : std::min(band.d, 1.0), true};
        if (with_sample) plot.ecdf = sample_steps(sample);
        // The report is printed by the caller after this function returns, which is what puts a
        // plot in text ahead of it on standard output.
        write_plot(*target, plot);
    }
}

void run(const Arguments& arguments, Report& report) {
    // --dist changes what the band surrounds: F itself, and no longer the sample's ECDF. The two
    // forms take different options, so each refuses the ones that belong to the other.
    if (arguments.has("dist")) {
        run_acceptance(arguments, report);
        return;
    }
    if (arguments.has("n")) throw bandcore::input_error("--n goes with --dist");
    expect_positional(arguments, 1, "bandprob band FILE --alpha ALPHA");
    if (!arguments.has("alpha")) throw bandcore::input_error("band needs --alpha ALPHA");
    const double alpha = parse_level(arguments.option("alpha"));
    const std::optional<std::string> target = plot_option(arguments);
    // Refused before any input is read, so a wrong combination does not first consume standard
    // input.
    if (target && grouped_by(arguments)) throw bandcore::input_error("--plot draws one band: not with --by");
    const bandcore::SampleTable table = read_samples(arguments, arguments.positional[0]);
    if (!grouped_by(arguments)) {
        const bandcore::KsConfidenceBand band = report_band(table.groups.front(), alpha, "", "  ", report);
        if (target) {
            PlotSteps plot;
            // The title gives the confidence in percent: alpha 0.05 becomes 95.
            plot.title = "Exact " + short_number(100 * (1 - alpha)) +
                         "% confidence band around the ECDF, n = " + std::to_string(table.groups.front().values.size());
            plot.ecdf = {band.x, band.ecdf, "ECDF F_n (n = " + std::to_string(table.groups.front().values.size()) + ")",
                         0, true};
            plot.lower = {band.x, band.lower, "F_n - d", 0, true};
            // Left of the first sample value F_n is 0 but the upper bound is not, so the curve
            // starts at the height the library returns for that stretch.
            plot.upper = {band.x, band.upper, "F_n + d", band.upper_below_first, true};
            write_plot(*target, plot);
        }
        return;
    }
    report.value("alpha", "alpha", alpha);
    // One row per group: "group NAME, n ..., half-width d ..., band x F_n lower upper" and its
    // rows below it, or a JSON list.
    std::string text;
    Json json = Json::array();
    for (const bandcore::SampleGroup& group : table.groups) {
        // A report of its own keeps each group's n, d and band apart from the others'. It is then
        // folded into the outer report twice, as text and as a JSON object.
        Report row;
        row.text("group", "group", group.name);
        // The returned band is not needed, because --plot was refused together with --by. The four
        // spaces set the band's rows one step deeper than the group's own line, which starts with
        // two.
        report_band(group, alpha, "group " + group.name + ": ", "    ", row);
        text += "\n  " + row.one_line();
        json.push_back(row.json_object());
    }
    report.add("groups", "groups", text, json);
}

}  // namespace

Command band_command() {
    // Starts from the options shared by commands that read a sample. The four added below all take
    // a value; --json and --help are added by the program's frame.
    Command command{"band", help, sample_options(), run};
    command.options.insert({{"alpha", true}, {"dist", true}, {"n", true}, {"plot", true}});
    return command;
}

}  // namespace bandprob
