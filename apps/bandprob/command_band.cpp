// bandprob band FILE --alpha ALPHA: the exact simultaneous confidence band around a sample's
// ECDF.

#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sample_file.hpp>

#include "command.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

const char* const help =
    "Usage: bandprob band FILE --alpha ALPHA [--json]\n"
    "The exact simultaneous (1 - ALPHA) confidence band for a continuous distribution\n"
    "function, around the empirical CDF F_n of the sample in FILE (as for kstest): with\n"
    "probability exactly 1 - ALPHA the true F lies strictly between F_n - d and F_n + d at\n"
    "every x, d the two-sided critical value (bisection to the last bit of a double; the\n"
    "coverage is 1 - ALPHA to about 1e-13). One row per distinct sample value x: F_n(x) and\n"
    "the band on [x, next value), clipped to [0, 1]; left of the first value the band is\n"
    "[0, min(d, 1)).\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 1, "bandprob band FILE --alpha ALPHA");
    if (!arguments.has("alpha")) throw bandcore::input_error("band needs --alpha ALPHA");
    const double alpha = parse_level(arguments.option("alpha"));
    const std::vector<double> sample = bandcore::read_sample_file(arguments.positional[0]);
    Progress progress(sample.size() >= 10000, "computing");
    const bandcore::KsConfidenceBand band = bandcore::ks_confidence_band(sample, alpha);
    report.value("n", "n", static_cast<double>(sample.size()));
    report.value("alpha", "alpha", alpha);
    report.value("d", "half-width d", band.d);
    report.value("upper_below_first", "upper bound below the first value", band.upper_below_first);
    std::string text = "x F_n lower upper";
    Json rows = Json::array();
    for (std::size_t i = 0; i < band.x.size(); ++i) {
        text += "\n  " + number_text(band.x[i]) + " " + number_text(band.ecdf[i]) + " " + number_text(band.lower[i]) +
                " " + number_text(band.upper[i]);
        rows.push_back({{"x", band.x[i]}, {"ecdf", band.ecdf[i]}, {"lower", band.lower[i]}, {"upper", band.upper[i]}});
    }
    report.add("band", "band", text, rows);
}

}  // namespace

Command band_command() { return {"band", help, {{"alpha", true}}, run}; }

}  // namespace bandprob
