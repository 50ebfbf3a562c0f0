// bandprob kstest2 X Y: the exact two-sample KS test of two samples (or of each group the two
// tables share).

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <bandcore/ell_2samp.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Compares two samples by their empirical CDFs, with the samples taken from two inputs or from two
// groups of one table. run settles which form is meant, reads the data and checks that the groups
// match, then passes pairs of value lists to test_samples, which names the statistic, calls the
// library and writes the lines. With --by this happens once per group of X, each into its own
// Report that becomes a row. X is the first argument throughout, so the sign and the one-sided
// alternatives are relative to it.
const std::string help =
    "Usage: bandprob kstest2 X Y [--alternative ALT] [--statistic S] [--column C] [--by G] [--json]\n"
    "       bandprob kstest2 TABLE --column V --group G [--alternative ALT] [--statistic S] [--json]\n"
    "(ks2samp is another name of this command, scipy's.)\n"
    "The two-sample Kolmogorov-Smirnov test of the samples in files X (size m) and Y (size n):\n"
    "the statistic D = sup |F_m - G_n| of their empirical CDFs, the pooled value at which it is\n"
    "attained with its sign (+1: F_m above G_n there, -1: below), and its exact p-value\n"
    "P(D >= observed) with P(D < observed). Under the null hypothesis (both samples from one\n"
    "distribution, continuous or not) every labelling of the pooled sample as m values of X and\n"
    "n of Y is equally likely; the p-value is exact given the ties, the pooled sample's blocks\n"
    "of equal values, so tied data need no correction. X and Y are read as kstest reads its\n"
    "FILE ('-' for standard input, for one of them at most): numbers separated by white space\n"
    "or commas (one per line or all on one line), or a table (--column); NA, nan and empty\n"
    "fields are dropped (the count is reported).\n"
    "\n"
    "  --alternative ALT  two-sided (default, D), greater (D+ = sup (F_m - G_n)) or\n"
    "                    less (D- = sup (G_n - F_m)), as in scipy.stats.ks_2samp\n"
    "  --statistic S     ks (default) or ell: equal local levels, -log of the hypergeometric\n"
    "                    tail of the count of X among the first N pooled values at each block\n"
    "                    end (doubled two-sided), with its exact p-value on the same engine\n"
    "  --column C        the column of both tables holding the values (a header name or a\n"
    "                    position)\n"
    "  --by G            one test per group named by column G of both long-format tables; every\n"
    "                    group must be in both\n"
    "  --group G         one long-format TABLE whose column G names two groups (R's v ~ g): X is\n"
    "                    the group met first, Y the other; a table of another number of groups\n"
    "                    is refused\n";

std::string two_sample_statistic(bandcore::Alternative alternative) {
    // Two-sided leaves the switch and takes the plain name at the end; that final return also
    // gives the function a result on every path.
    switch (alternative) {
        case bandcore::Alternative::greater:
            return "D+";
        case bandcore::Alternative::less:
            return "D-";
        case bandcore::Alternative::two_sided:
            break;
    }
    return "D";
}

// The group of `table` named `name`, or nullptr.
const bandcore::SampleGroup* find_group(const bandcore::SampleTable& table, const std::string& name) {
    // A linear search by exact name. The pointer refers into the table's own vector, so it is good
    // only while the table lives and its groups are not changed.
    const auto found = std::find_if(table.groups.begin(), table.groups.end(),
                                    [&](const bandcore::SampleGroup& group) { return group.name == name; });
    return found == table.groups.end() ? nullptr : &*found;
}

// A group of one file that the other lacks: its test has nothing to compare with.
void expect_group(const bandcore::SampleTable& other, const std::string& name, const std::string& here,
                  const std::string& there) {
    // Only presence is checked, so the caller must run this in both directions to know that the
    // two tables have the same groups.
    if (find_group(other, name) == nullptr) {
        throw bandcore::input_error("group '" + name + "' is in " + here + " but not in " + there);
    }
}

// One test of X's values against Y's: its lines in the report (`where` names a group of --by,
// empty for the test of the whole run, which says its alternative).
void test_samples(const Arguments& arguments, const std::string& where, const std::vector<double>& xs,
                  const std::vector<double>& ys, Report& out) {
    // Read from the options on each call, so rows of a grouped run agree with the alternative that
    // run reports once above them.
    const bandcore::Alternative alternative = alternative_option(arguments);
    const std::string statistic = arguments.has("statistic") ? arguments.option("statistic") : "ks";
    // For a statistic other than ks the D is cut off and the side kept: ell with greater gives
    // "ell" + "+" = "ell+". Two-sided gives "ell", because substr(1) of the one-letter "D" is an
    // empty string and not an error.
    const std::string D =
        statistic == "ks" ? two_sample_statistic(alternative) : statistic + two_sample_statistic(alternative).substr(1);
    // The engine's cost is about (m + n) min(m, n) times the band's share: a second from a
    // few 10^4 values on (the line appears after a second only).
    Progress progress(xs.size() + ys.size() >= 20000, "computing");
    const bandcore::Ks2SampResult test =
        in_group(where, [&] { return bandcore::two_sample_test(xs, ys, statistic, alternative); });
    out.value("m", "m", static_cast<double>(test.m));
    out.value("n", "n", static_cast<double>(test.n));
    // An empty prefix doubles as the mark of an ungrouped run; with --by the alternative is
    // printed ahead of the rows instead.
    if (where.empty()) out.text("alternative", "alternative", bandcore::to_string(alternative));
    out.value("statistic", "statistic " + D, test.statistic);
    // The two probabilities split at the observed value, with equality counted in the p-value.
    out.value("p_value", "p-value P(" + D + " >= observed)", test.pvalue);
    out.value("cdf", "P(" + D + " < observed)", test.cdf);
    out.value("location", "attained at", test.location);
    out.value("sign", "sign", test.sign);
    out.flag("ties", "ties", test.ties);
    report_underflow(test.underflow, out);
}

// The two groups of one long-format table named by --group G, X the one met first.
std::pair<bandcore::SampleGroup, bandcore::SampleGroup> two_groups(const Arguments& arguments,
                                                                   bandcore::SampleTable& table) {
    const std::string& column = arguments.option("group");
    // Any number but two is refused, with the groups found listed to help spot a wrong column. At
    // most five names are shown: seven groups a to g give "a, b, c, d, e, ...", and a single group
    // is reported as "1 group (a)".
    if (table.groups.size() != 2) {
        std::string names;
        for (std::size_t i = 0; i < table.groups.size() && i < 5; ++i) {
            names += (i ? ", " : "") + table.groups[i].name;
        }
        if (table.groups.size() > 5) names += ", ...";
        throw bandcore::input_error("--group " + column + ": the table holds " + std::to_string(table.groups.size()) +
                                    " group" + (table.groups.size() == 1 ? "" : "s") + " (" + names +
                                    "); a two-sample test needs exactly two (--by G gives one test per group of "
                                    "two tables)");
    }
    // The groups are moved out to avoid copying their values, which is why the table is taken by
    // non-const reference. Afterwards the caller must not use its two groups, though table.missing
    // is still intact.
    return {std::move(table.groups[0]), std::move(table.groups[1])};
}

void run(const Arguments& arguments, Report& report) {
    // The number of file arguments depends on the form, one with --group and two without, so this
    // has to be settled before positional[1] is touched.
    if (arguments.has("group")) {
        expect_positional(arguments, 1, "bandprob kstest2 TABLE --column V --group G");
        // --by pairs groups across two tables while --group splits one table into X and Y, so the
        // two would give the same input conflicting meanings.
        if (arguments.has("by")) throw bandcore::input_error("--group and --by do not go together");
        if (arguments.option("group").empty()) throw bandcore::input_error("--group needs a column name or position");
    } else {
        expect_positional(arguments, 2, "bandprob kstest2 X Y");
    }
    if (arguments.has("group")) {
        // The column of --group is passed as the grouping column, so the table arrives already
        // split by it.
        bandcore::SampleTable table = read_samples(arguments, arguments.positional[0], arguments.option("group"));
        const auto [x, y] = two_groups(arguments, table);
        report.text("x_group", "X: group", x.name);
        report.text("y_group", "Y: group", y.name);
        test_samples(arguments, "", x.values, y.values, report);
        // Read from the table after its groups were moved away, which leaves this count untouched.
        report.value("missing_dropped", "missing values dropped", static_cast<double>(table.missing));
        return;
    }
    const std::string& x_path = arguments.positional[0];
    const std::string& y_path = arguments.positional[1];
    // Standard input can be read once only.
    if (x_path == "-" && y_path == "-") {
        throw bandcore::input_error("X and Y cannot both be '-' (standard input)");
    }
    // Both inputs are read with the same options, so --column and --by have to fit both tables.
    const bandcore::SampleTable x = read_samples(arguments, x_path);
    const bandcore::SampleTable y = read_samples(arguments, y_path);
    const bool grouped = grouped_by(arguments);
    const auto test_one = [&](const std::string& where, const std::vector<double>& xs, const std::vector<double>& ys,
                              Report& out) { test_samples(arguments, where, xs, ys, out); };
    // One total for both inputs: 2 missing in X and 3 in Y are reported as 5.
    const double missing = static_cast<double>(x.missing + y.missing);
    if (!grouped) {
        test_one("", x.groups.front().values, y.groups.front().values, report);
        report.value("missing_dropped", "missing values dropped", missing);
        return;
    }
    const std::string x_name = x_path == "-" ? "standard input" : "X '" + x_path + "'";
    const std::string y_name = y_path == "-" ? "standard input" : "Y '" + y_path + "'";
    // Both directions are needed. With X holding a and b and Y only a, the first loop stops at b;
    // with X holding a and Y holding a and c, only the second loop notices c, which the row loop
    // below, walking X alone, would leave out in silence. All mismatches are caught before the
    // first test is computed.
    for (const bandcore::SampleGroup& group : x.groups) expect_group(y, group.name, x_name, y_name);
    for (const bandcore::SampleGroup& group : y.groups) expect_group(x, group.name, y_name, x_name);
    report.text("alternative", "alternative", bandcore::to_string(alternative_option(arguments)));
    report.value("missing_dropped", "missing values dropped", missing);
    // One row per group, in X's order: "group NAME, m ..., n ..., ..." or a JSON list.
    std::string text;
    Json json = Json::array();
    for (const bandcore::SampleGroup& group : x.groups) {
        Report row;
        row.text("group", "group", group.name);
        // The result of find_group is dereferenced without a test; the first expect_group loop has
        // already shown that each group of X exists in Y. Groups are paired by name, so their
        // order in Y does not matter.
        test_one("group " + group.name + ": ", group.values, find_group(y, group.name)->values, row);
        text += "\n  " + row.one_line();
        json.push_back(row.json_object());
    }
    report.add("groups", "groups", text, json);
}

}  // namespace

// --statistic is added by itself and not through the shared statistic_options(), since this
// command has its own choice, ks or ell, and its help offers no --range.
Command kstest2_command() {
    Command command{"kstest2", help, sample_options(), run};
    command.options.insert({"alternative", true});
    command.options.insert({"statistic", true});
    command.options.insert({"group", true});
    return command;
}

// An alias made by copying the command and changing its name, so options, help and behaviour
// cannot drift apart; usage messages raised in run still say kstest2.
Command ks2samp_command() {
    Command command = kstest2_command();
    command.name = "ks2samp";
    return command;
}

}  // namespace bandprob
