// bandprob band FILE --alpha ALPHA: the exact simultaneous confidence band around a sample's
// ECDF (or around each group's of a table).

#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

const char* const help =
    "Usage: bandprob band FILE --alpha ALPHA [--column C] [--by G] [--json]\n"
    "The exact simultaneous (1 - ALPHA) confidence band for a continuous distribution\n"
    "function, around the empirical CDF F_n of the sample in FILE (as for kstest: '-' for\n"
    "standard input, numbers or a table): with probability exactly 1 - ALPHA the true F lies\n"
    "strictly between F_n - d and F_n + d at every x, d the two-sided critical value\n"
    "(bisection to the last bit of a double; the coverage is 1 - ALPHA to about 1e-13). One\n"
    "row per distinct sample value x: F_n(x) and the band on [x, next value), clipped to\n"
    "[0, 1]; left of the first value the band is [0, min(d, 1)).\n"
    "\n"
    "  --column C        the column of a table holding the values (a header name or a position);\n"
    "                    needed for a table of several columns\n"
    "  --by G            one band per group named by column G of a long-format table\n";

// The band of one sample; its rows are indented by `indent` in the text.
void report_band(const bandcore::SampleGroup& sample, double alpha, const std::string& where, const std::string& indent,
                 Report& report) {
    Progress progress(sample.values.size() >= 10000, "computing");
    const bandcore::KsConfidenceBand band =
        in_group(where, [&] { return bandcore::ks_confidence_band(sample.values, alpha); });
    report.value("n", "n", static_cast<double>(sample.values.size()));
    if (where.empty()) report.value("alpha", "alpha", alpha);
    report.value("d", "half-width d", band.d);
    report.value("upper_below_first", "upper bound below the first value", band.upper_below_first);
    std::string text = "x F_n lower upper";
    Json rows = Json::array();
    for (std::size_t i = 0; i < band.x.size(); ++i) {
        text += "\n" + indent + number_text(band.x[i]) + " " + number_text(band.ecdf[i]) + " " +
                number_text(band.lower[i]) + " " + number_text(band.upper[i]);
        rows.push_back({{"x", band.x[i]}, {"ecdf", band.ecdf[i]}, {"lower", band.lower[i]}, {"upper", band.upper[i]}});
    }
    report.add("band", "band", text, rows);
}

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 1, "bandprob band FILE --alpha ALPHA");
    if (!arguments.has("alpha")) throw bandcore::input_error("band needs --alpha ALPHA");
    const double alpha = parse_level(arguments.option("alpha"));
    const bandcore::SampleTable table = read_samples(arguments, arguments.positional[0]);
    if (!grouped_by(arguments)) {
        report_band(table.groups.front(), alpha, "", "  ", report);
        return;
    }
    report.value("alpha", "alpha", alpha);
    // One row per group: "group NAME, n ..., half-width d ..., band x F_n lower upper" and its
    // rows below it, or a JSON list.
    std::string text;
    Json json = Json::array();
    for (const bandcore::SampleGroup& group : table.groups) {
        Report row;
        row.text("group", "group", group.name);
        report_band(group, alpha, "group " + group.name + ": ", "    ", row);
        text += "\n  " + row.one_line();
        json.push_back(row.json_object());
    }
    report.add("groups", "groups", text, json);
}

}  // namespace

Command band_command() {
    Command command{"band", help, sample_options(), run};
    command.options.insert({"alpha", true});
    return command;
}

}  // namespace bandprob
