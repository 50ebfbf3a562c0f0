// bandprob kstest FILE: the KS test of a sample (or of each group of a table) against a fixed F,
// or against a fitted family with a bootstrap p-value.

#include <cstdint>
#include <iostream>
#include <optional>

#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_counts.hpp>
#include <bandcore/statistic_registry.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/value_counts.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Tests a sample against F along four routes: value counts, a bootstrap for fitted parameters, a
// sup statistic, or the plain KS test. run sends --counts to run_counts at once; otherwise it
// reads the table, refuses combinations the bootstrap cannot serve, and defines lambdas that share
// F, the table and the options. test_one picks the route for one group and writes into whichever
// Report it is given, so the same code serves a whole run and a row of a grouped one. Warnings go
// last in each test and can still end the run under --strict.
const std::string help =
    "Usage: bandprob kstest FILE --dist DISTRIBUTION [--alternative ALT] [--statistic S]\n"
    "                       [--range A,B] [--column C] [--by G] [--strict] [--json]\n"
    "       bandprob kstest FILE --counts --dist DISTRIBUTION [--alternative ALT] [--strict] [--json]\n"
    "       bandprob kstest FILE --dist FAMILY --estimate [--replicates B] [--seed S] [--workers W] ...\n"
    "The Kolmogorov-Smirnov statistic D_n of the sample in FILE against DISTRIBUTION (left\n"
    "limits at jumps count), where it is attained (the sample value x, at x or just left of\n"
    "it) with its sign (+1: F_n above F there, -1: below), and its exact p-value\n"
    "P(D_n >= observed), precise to about 1e-13 of its own size. FILE ('-' for standard\n"
    "input) holds numbers separated by white space or commas, one per line or all on one line,\n"
    "or a table (several on a line of more lines, with or without a header line, CSV with\n"
    "double quotes); '#' starts a comment; NA, nan and empty fields are missing values, dropped\n"
    "with a notice (refused under --strict); an infinite value is an error. DISTRIBUTION: see\n"
    "'bandprob ks --help'; round:H:FAMILY:PARAMETERS is a continuous family recorded on a grid\n"
    "of step H.\n"
    "\n"
    "Warnings (on standard error, and as \"warnings\" in --json): values off the atoms of a\n"
    "discrete F or outside its support, ties against a continuous F; values within a relative\n"
    "1e-9 of an atom are counted at it, and the warning says how many.\n"
    "\n"
    "  --alternative ALT  two-sided (default, D_n), greater (D_n+ = sup (F_n - F)) or\n"
    "                    less (D_n- = sup (F - F_n)), as in scipy.stats.ks_1samp\n"
    "  --statistic S     ks (default), or a sup statistic with its exact p-value for any F (the\n"
    "                    list below); ALT picks the side: greater (F_n above F: HC+, M+), less\n"
    "                    (below) or two-sided (either)\n"
    "  --range A,B       the sup runs over A <= F <= B (default: the statistic's, below)\n"
    "  --column C        the column of a table holding the values (a header name or a position);\n"
    "                    needed for a table of several columns\n"
    "  --by G            one test per group named by column G of a long-format table\n"
    "  --counts          FILE holds value counts: each line a value and how often it occurs (a\n"
    "                    table of two columns, e.g. pandas' value_counts() written as CSV); the\n"
    "                    test of the expanded sample, whose size may reach 2 x 10^9 for a purely\n"
    "                    discrete F (10^7 for the others)\n"
    "  --strict          any warning is an error, and so is a missing value\n"
    "  --estimate        fit FAMILY's parameters by maximum likelihood and give the parametric-\n"
    "                    bootstrap p-value, with its Monte-Carlo standard error: the exact\n"
    "                    p-value of a fixed F is not valid for parameters fitted to the data\n"
    "  --replicates B    bootstrap replicates (default 10000)\n"
    "  --workers W       threads of the bootstrap (default: every CPU; 0 or negative: every CPU)\n"
    "  --seed S          the bootstrap's seed (default 1); the same seed gives the same p-value\n";

// The statistics of --statistic and the families --estimate fits, from the library's registries.
std::string registry_lists() {
    // Built from the registries at run time, so a statistic or family added to the library shows
    // up in the help with no edit here.
    std::string text = "Statistics for --statistic, with K(x, y) = x log(x/y) + (1-x) log((1-x)/(1-y)):\n" +
                       bandcore::statistics_help(2) + "FAMILY for --estimate:";
    for (const std::string& family : bandcore::fittable_families()) text += " " + family;
    return text + ", and round:H:FAMILY for a continuous FAMILY but uniform\n";
}

// Prints the warnings on standard error (unless the run is strict, where the first one is an
// error) and reports them.
void report_warnings(const Arguments& arguments, const std::string& where, const std::vector<std::string>& warnings,
                     Report& report) {
    // Under --strict the first warning throws before anything is printed or added to the report.
    // Otherwise each goes to standard error with its prefix, so a warning from group a starts with
    // "group a: ".
    for (const std::string& warning : warnings) {
        if (arguments.has("strict")) throw bandcore::input_error("--strict: " + where + warning);
        std::cerr << "bandprob: warning: " << where << warning << "\n";
    }
    // The entry is written even when there are no warnings. The text form gives only a count, as
    // in "2 (on standard error)", while the list itself is passed along for the JSON form.
    report.add("warnings", "warnings",
               warnings.empty() ? "none" : std::to_string(warnings.size()) + " (on standard error)", warnings);
}

// The test of a value-counts file: the report of the expanded sample's test.
void run_counts(const Arguments& arguments, Report& report) {
    // Each of these options belongs to the route through read_samples or to another statistic,
    // neither of which is used here. Refusing them keeps a user from believing that, say, --by had
    // split the counts.
    for (const char* other : {"estimate", "statistic", "by", "column", "range"}) {
        if (arguments.has(other)) throw bandcore::input_error(std::string("--counts does not take --") + other);
    }
    const std::string& dist = required_distribution_text(arguments, "dist", "kstest");
    // F is parsed before the counts are read, so a mistyped distribution is reported without
    // touching the input.
    const bandcore::Distribution F = bandcore::Distribution::parse(dist);
    const bandcore::Alternative alternative = alternative_option(arguments);
    const bandcore::ValueCounts counted = bandcore::read_value_counts(arguments.positional[0]);
    // Values and counts go in as two parallel lists; the sample is not expanded here, and n below
    // is the size the test reports, not the number of lines.
    const bandcore::KsTestResult test = bandcore::ks_test_counts(counted.values, counted.counts, F, alternative);
    const std::string D = statistic_name(alternative);
    report.value("n", "n", test.n);
    report.text("distribution", "distribution", dist);
    report.value("statistic", "statistic " + D, test.statistic);
    report.value("p_value", "p-value P(" + D + " >= observed)", test.pvalue);
    report.value("location", "attained at", test.location);
    report.value("sign", "sign", test.sign);
    report.text("alternative", "alternative", bandcore::to_string(alternative));
    report_underflow(test.underflow, report);
    // The prefix is empty because a counts file has no groups.
    report_warnings(arguments, "", test.warnings, report);
}

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 1, "bandprob kstest FILE");
    // Taken before anything else is parsed, because a counts file must not go through
    // read_samples, which would treat its two columns as a table of samples.
    if (arguments.has("counts")) {
        run_counts(arguments, report);
        return;
    }
    // With this flag F below is only a placeholder, needed because the lambdas capture it. It
    // never reaches a test: a sup statistic is refused together with --estimate, and test_one
    // returns from the bootstrap branch before its call of ks_test. Keep both if the branches are
    // rearranged, or data would be tested against uniform:0,1.
    const bool estimate = arguments.has("estimate");
    const std::string& dist = required_distribution_text(arguments, "dist", "kstest");
    // With --estimate, --dist names a family without its parameters.
    const bandcore::Distribution F =
        estimate ? bandcore::Distribution::parse("uniform:0,1") : bandcore::Distribution::parse(dist);
    const bandcore::SampleTable table = read_samples(arguments, arguments.positional[0]);
    // Replicates and seed are read as long and cast at the bootstrap call, replicates to int, so
    // its limit here has to stay within the range of int.
    const long replicates = count_option(arguments, "replicates", 10000, 10000000);
    const long seed = count_option(arguments, "seed", 1, 2147483647);
    const int workers = workers_option(arguments);
    // Checked only with --estimate; the other routes do not use the number. One replicate is the
    // least that is accepted.
    if (estimate && replicates < 1) throw bandcore::input_error("--replicates must be at least 1");
    const bandcore::Alternative alternative = alternative_option(arguments);
    // The bootstrap call takes no alternative, so a one-sided request is refused rather than
    // answered with a two-sided p-value.
    if (estimate && alternative != bandcore::Alternative::two_sided) {
        throw bandcore::input_error("--estimate gives the two-sided test only");
    }
    const std::optional<bandcore::SupBandStatistic> sup = sup_statistic_option(arguments);
    // The bootstrap call has no argument for a statistic either, so the combination has to stop
    // here.
    if (estimate && sup) throw bandcore::input_error("--estimate gives the KS test only");
    // Decides where the shared lines go: inside the single test's report, or once ahead of the
    // rows. The lambdas below read it to avoid repeating them in each row.
    const bool grouped = grouped_by(arguments);
    // The lines of the whole run: after n for one sample, before the rows of the groups.
    const auto describe_run = [&](Report& out) {
        out.text("distribution", "distribution", dist);
        if (estimate) out.text("parameters", "parameters", "estimated from the data (maximum likelihood)");
    };
    // The missing count belongs to the whole table, not to one group, which is why it is printed
    // once per run.
    const auto describe_reading = [&](Report& out) {
        out.text("alternative", "alternative", bandcore::to_string(alternative));
        out.value("missing_dropped", "missing values dropped", static_cast<double>(table.missing));
    };

    // One test of a sup statistic: its lines in the report.
    const auto test_sup = [&](const bandcore::SupBandStatistic& statistic, const bandcore::SampleGroup& group,
                              const std::string& where, Report& out) {
        // The range is worked out from this group's own size, so groups of different sizes may be
        // searched over different ranges. That is why the range ends are reported with each test
        // and not among the shared lines.
        const bandcore::SupTestResult test = in_group(where, [&] {
            return bandcore::sup_test(group.values, F, statistic.statistic(), alternative,
                                      statistic.range(static_cast<int>(group.values.size())));
        });
        const std::string T = statistic.name();
        out.value("n", "n", test.n);
        if (!grouped) describe_run(out);
        out.text("statistic_name", "statistic name", T);
        out.value("statistic", "statistic " + T, test.statistic);
        out.value("p_value", "p-value P(" + T + " >= observed)", test.pvalue);
        out.value("location", "attained at", test.location);
        // F at the point of attainment, which can be compared directly with the range ends printed
        // below; the plain KS route has no such line.
        out.value("level", "F there", test.level);
        out.value("sign", "sign", test.sign);
        out.value("range_lower", "range lower end", test.range.lower);
        out.value("range_upper", "range upper end", test.range.upper);
        if (!grouped) describe_reading(out);
        report_underflow(test.underflow, out);
        report_warnings(arguments, where, test.warnings, out);
    };
    // One test: its lines in the report.
    const auto test_one = [&](const bandcore::SampleGroup& group, Report& out) {
        // The prefix ends in a colon and a space because it is put straight in front of messages.
        // For a single sample it is empty.
        const std::string where = grouped ? "group " + group.name + ": " : "";
        // The threshold looks at one group's size, so many small groups do not reach it however
        // large the table is.
        Progress progress(group.values.size() >= 100000, "computing");
        if (estimate) {
            const bandcore::BootstrapKsTest test = in_group(where, [&] {
                // The bootstrap gets the family's text and not F, since the parameters have to be
                // fitted to the data of each group.
                return bandcore::bootstrap_ks_test(group.values, dist, static_cast<int>(replicates),
                                                   static_cast<std::uint64_t>(seed), workers);
            });
            out.value("n", "n", static_cast<double>(group.values.size()));
            if (!grouped) describe_run(out);
            // Reported per test, because each group has a fit of its own.
            out.text("fitted", "fitted distribution", test.fit.spec);
            out.value("statistic", "statistic D_n", test.statistic);
            out.value("p_value", "bootstrap p-value", test.pvalue);
            // The p-value is estimated from random replicates, so it is given with its sampling
            // error; the other routes have no such line.
            out.value("p_value_standard_error", "Monte-Carlo standard error", test.standard_error);
            out.value("replicates", "replicates", test.replicates);
            out.value("seed", "seed", static_cast<double>(test.seed));
            if (!grouped) describe_reading(out);
            report_warnings(arguments, where, test.warnings, out);
            // Leaving here is what keeps the placeholder F away from the tests below.
            return;
        }
        if (sup) {
            test_sup(*sup, group, where, out);
            return;
        }
        // Reached only with a fully specified distribution and no sup statistic, so F is the one
        // the user named.
        const bandcore::KsTestResult test =
            in_group(where, [&] { return bandcore::ks_test(group.values, F, alternative); });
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
    };
    if (!grouped) {
        // Without --by the whole sample sits in the first group. front() needs the list to be
        // non-empty, which is left to read_samples.
        test_one(table.groups.front(), report);
        return;
    }
    // The shared lines must be written before the loop, since test_one leaves them out when
    // grouped.
    describe_run(report);
    describe_reading(report);
    // One row per group: "group NAME, n ..., statistic ..., p-value ..." or a JSON list.
    std::string text;
    Json json = Json::array();
    for (const bandcore::SampleGroup& group : table.groups) {
        // A fresh Report per group keeps keys such as n and p_value apart; each is then flattened
        // to one text line and one JSON object. An exception in one group ends the run before the
        // groups entry is added.
        Report row;
        row.text("group", "group", group.name);
        test_one(group, row);
        text += "\n  " + row.one_line();
        json.push_back(row.json_object());
    }
    report.add("groups", "groups", text, json);
}

}  // namespace

// help is a namespace-scope std::string filled during static initialization, so this must not be
// called from the initializer of a static object in another source. The options are put together
// from the sets for reading samples and for statistics plus the ones below, where false marks a
// bare switch such as --strict and true an option followed by a value.
Command kstest_command() {
    Command command{"kstest", help + registry_lists(), sample_options(), run};
    command.options.insert(statistic_options().begin(), statistic_options().end());
    command.options.insert({{"dist", true},
                            {"alternative", true},
                            {"strict", false},
                            {"estimate", false},
                            {"counts", false},
                            {"replicates", true},
                            {"seed", true},
                            {"workers", true}});
    return command;
}

}  // namespace bandprob
