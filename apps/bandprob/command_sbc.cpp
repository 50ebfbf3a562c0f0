// bandprob sbc FILE --max-rank L: simulation-based calibration, the exact ell test of each
// parameter's ranks against the discrete uniform F on 0 .. L, with the band of the rank ECDFs.

#include <string>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/sbc.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Reads one set of ranks per parameter from a file, has the library test them all in one call
// against the uniform distribution on 0 .. L, and reports a table of p-values and a table of the
// band. Each table is built twice side by side, as text lines and as JSON rows, and both forms go
// to the report under one key. The groups of the table, the ranks and the results share one index,
// so their order must not change on the way.
const char* const help =
    "Usage: bandprob sbc FILE --max-rank L [--alpha ALPHA] [--column C] [--by G] [--workers W]\n"
    "                        [--json]\n"
    "Simulation-based calibration: the ranks in FILE (whole numbers 0 .. L, the rank of the\n"
    "true value among L posterior draws; as for kstest: '-' for standard input, numbers or a\n"
    "table) are uniform on 0 .. L for a right sampler. Each parameter's ranks (each group of\n"
    "--by, as many for each) are tested by the two-sided equal-local-levels statistic over the\n"
    "points F(k) = (k + 1) / (L + 1), with its exact p-value, and the band of pointwise levels\n"
    "with exact simultaneous level 1 - ALPHA at those points is given (see 'bandprob ellband\n"
    "--help'): a rank ECDF leaves it exactly when its p-value is <= ALPHA.\n"
    "  --max-rank L  the largest rank (the number of posterior draws)\n"
    "  --alpha A     the band's level (default 0.05)\n"
    "  --column C    the column of a table holding the ranks (a header name or a position)\n"
    "  --by G        one parameter per group named by column G of a long-format table\n"
    "  --workers W   threads of the tests (default: every CPU; 0 or negative: every CPU)\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 1, "bandprob sbc FILE --max-rank L");
    // The largest rank has no default, so its absence is refused before the file is read.
    if (!arguments.has("max-rank")) throw bandcore::input_error("sbc needs --max-rank L");
    const int L = parse_count(arguments.option("max-rank"), "L");
    const double alpha = arguments.has("alpha") ? parse_level(arguments.option("alpha")) : 0.05;
    const bandcore::SampleTable table = read_samples(arguments, arguments.positional[0]);
    std::vector<std::vector<double>> ranks;
    for (const bandcore::SampleGroup& group : table.groups) ranks.push_back(group.values);
    // With as many ranks in each group the product is the total: 20 parameters of 5000 ranks reach
    // 100000 and show the timer. front() relies on there being at least one group.
    Progress progress(ranks.size() * ranks.front().size() >= 100000, "computing");
    const bandcore::SbcResult result = bandcore::sbc_test(ranks, L, alpha, workers_option(arguments));
    report.value("max_rank", "largest rank L", L);
    report.value("simulations", "simulations", result.simulations);
    report.value("alpha", "alpha", alpha);
    report.value("gamma", "pointwise level gamma", result.band.gamma);
    report.value("coverage", "coverage", result.band.coverage);
    std::string text = "parameter statistic p-value";
    Json rows = Json::array();
    for (std::size_t p = 0; p < ranks.size(); ++p) {
        // A group without a name is called by its position counted from 1, so the first is "1".
        const std::string name = table.groups[p].name.empty() ? std::to_string(p + 1) : table.groups[p].name;
        text += "\n  " + name + " " + number_text(result.statistics[p]) + " " + number_text(result.pvalues[p]);
        // The JSON row also carries the underflow flag and the counts, which the text row leaves
        // out.
        rows.push_back({{"parameter", name},
                        {"statistic", result.statistics[p]},
                        {"pvalue", result.pvalues[p]},
                        {"underflow", static_cast<bool>(result.underflow[p])},
                        {"counts", result.counts[p]}});
    }
    report.add("parameters", "parameters", text, rows);
    std::string band_text = "u lower upper";
    Json band_rows = Json::array();
    // The points and the two limits are parallel arrays: entry j of each belongs to the same u.
    for (std::size_t j = 0; j < result.band.points.size(); ++j) {
        band_text += "\n  " + number_text(result.band.points[j]) + " " + std::to_string(result.band.lower[j]) + " " +
                     std::to_string(result.band.upper[j]);
        band_rows.push_back(
            {{"u", result.band.points[j]}, {"lower", result.band.lower[j]}, {"upper", result.band.upper[j]}});
    }
    report.add("band", "band", band_text, band_rows);
}

}  // namespace

Command sbc_command() {
    Command command{"sbc", help, sample_options(), run};
    // sample_options() hands out a shared const map, so the insert changes this command's own copy
    // and no other command gains these options.
    command.options.insert({{"max-rank", true}, {"alpha", true}, {"workers", true}});
    return command;
}

}  // namespace bandprob
