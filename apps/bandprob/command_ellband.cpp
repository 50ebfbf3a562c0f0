// bandprob ellband N ALPHA: the band of pointwise binomial levels around an ECDF of N values
// with its exact simultaneous level (the ell band), at K equally spaced points, at given
// values of F or at a discrete F's atoms.

#include <string>
#include <vector>

#include <bandcore/ell_band.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/text_conversions.hpp>

#include "command.hpp"
#include "progress.hpp"

namespace bandprob {
namespace {

// Turns the command line into one call of the library's band computation and prints the result
// twice over, as a text table and as JSON rows. Control enters at run, which checks the two
// positional arguments, insists on a single source of evaluation points, and calls the ell_band
// overload that fits that source. What comes back is a set of parallel vectors indexed by point,
// and one loop walks them to fill both output forms. Nothing is kept between calls.
// ellband_command hands the help text, the accepted options and run to the caller.
const char* const help =
    "Usage: bandprob ellband N ALPHA (--points K | --at U1,U2,... | --dist DISTRIBUTION) [--json]\n"
    "The simultaneous (1 - ALPHA) band of an ECDF of N values from F built from pointwise\n"
    "binomial levels (the band of the equal-local-levels statistic, the one drawn around PIT\n"
    "and rank ECDFs): at each point u = F(x) the counts k = N F_N(x) with both tails\n"
    "P(B <= k) and P(B >= k) at least gamma / 2, B ~ Binomial(N, u), with gamma the largest\n"
    "level at which the ECDF stays inside at every point with probability >= 1 - ALPHA, exact\n"
    "(the coverage is a step function of gamma; gamma is where it steps, coverage the\n"
    "probability there, coverage above the one just above it).\n"
    "  --points K   K equally spaced points j / (K + 1), j = 1 .. K: PIT values, or ranks\n"
    "               0 .. K of a discrete uniform F\n"
    "  --at LIST    the values of F at the points, comma-separated, in [0, 1]\n"
    "  --dist F     a discrete F: its atoms (see 'bandprob ks --help' for DISTRIBUTION)\n"
    "One row per point: u, the lower and upper counts, the same as ECDF values, and as the\n"
    "difference F_N - F.\n";

// Splits at commas by moving start past each comma found. For "0.1,0.5" the first pass finds the
// comma at 3 and takes "0.1", then start becomes 4, no further comma is found, and "0.5" is taken
// as the last item. Order and duplicates are kept as typed.
std::vector<double> point_list(const std::string& text) {
    std::vector<double> points;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double value = 0;
        if (bandcore::parse_double(item, value) != bandcore::NumberError::none) {
            throw bandcore::input_error("--at '" + text + "' is not a list of numbers U1,U2,...");
        }
        // Pushed before the test for the last item; breaking first would lose the value after the
        // final comma. A trailing comma therefore sends one more, empty item through parse_double.
        points.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return points;
}

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 2, "bandprob ellband N ALPHA");
    const int n = parse_count(arguments.positional[0], "N");
    const double alpha = parse_level(arguments.positional[1]);
    // Counting the options catches both none and several, so the order of the branches below
    // cannot silently prefer one of them.
    const int given =
        (arguments.has("points") ? 1 : 0) + (arguments.has("at") ? 1 : 0) + (arguments.has("dist") ? 1 : 0);
    if (given != 1) throw bandcore::input_error("ellband needs one of --points K, --at LIST and --dist F");
    Progress progress(n >= 10000, "computing");
    bandcore::EllBand band;
    // The three branches differ in the type of the third argument, which selects the overload: a
    // count, a list of values, or a Distribution.
    if (arguments.has("points")) {
        band = bandcore::ell_band(n, alpha, parse_count(arguments.option("points"), "K"));
    } else if (arguments.has("at")) {
        band = bandcore::ell_band(n, alpha, point_list(arguments.option("at")));
    } else {
        band = bandcore::ell_band(n, alpha, distribution_option(arguments));
    }
    report.value("n", "n", n);
    report.value("alpha", "alpha", alpha);
    report.value("gamma", "pointwise level gamma", band.gamma);
    report.value("coverage", "coverage", band.coverage);
    report.value("coverage_above", "coverage above gamma", band.coverage_above);
    std::string text = "u lower upper ecdf_lower ecdf_upper difference_lower difference_upper";
    Json rows = Json::array();
    // The bound comes from points alone, and the other six vectors are indexed without a check, so
    // each must be at least as long as points.
    for (std::size_t j = 0; j < band.points.size(); ++j) {
        text += "\n  " + number_text(band.points[j]) + " " + std::to_string(band.lower[j]) + " " +
                std::to_string(band.upper[j]) + " " + number_text(band.lower_ecdf[j]) + " " +
                number_text(band.upper_ecdf[j]) + " " + number_text(band.lower_difference[j]) + " " +
                number_text(band.upper_difference[j]);
        rows.push_back({{"u", band.points[j]},
                        {"lower", band.lower[j]},
                        {"upper", band.upper[j]},
                        {"ecdf_lower", band.lower_ecdf[j]},
                        {"ecdf_upper", band.upper_ecdf[j]},
                        {"difference_lower", band.lower_difference[j]},
                        {"difference_upper", band.upper_difference[j]}});
    }
    report.add("band", "band", text, rows);
}

}  // namespace

// In the option table true marks an option that is followed by a value.
Command ellband_command() { return Command{"ellband", help, {{"points", true}, {"at", true}, {"dist", true}}, run}; }

}  // namespace bandprob
