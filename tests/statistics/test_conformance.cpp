// The shared conformance table (tests/data/conformance.tsv, from independent truths) through
// the C++ interface; the Python and R suites run the same table through theirs.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ell_band.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/function_distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_asymptotic.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/missing_values.hpp>
#include <bandcore/sup_statistics.hpp>

namespace {
// One line of the table, its text kept unparsed until evaluate knows how the function reads it.
// The argument may be a sample, a single number or a pair, and source doubles as the expected
// message in kstest_error rows.
struct Row {
    std::string function, distribution, alternative, argument, source;
    int n = 0;
    double expected = 0, tolerance = 0;
};

// A table that cannot be opened yields no rows and no error here; the row count check in the test
// catches that.
std::vector<Row> read_table() {
    std::ifstream in(BANDCORE_CONFORMANCE_TABLE);
    std::vector<Row> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // Skipped before the header test, so comments may stand above the column names.
        if (line.empty() || line[0] == '#') continue;
        if (header) {  // the column names
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream pieces(line);
        std::string field;
        while (std::getline(pieces, field, '\t')) fields.push_back(field);
        // getline yields no field after a trailing tab, so a row whose last column is empty counts
        // 7 fields and is reported. The failure is non-fatal, and the remaining rows are still
        // read.
        if (fields.size() != 8) ADD_FAILURE() << "a row without 8 fields: " << line;
        if (fields.size() != 8) continue;
        Row row;
        row.function = fields[0];
        row.n = std::stoi(fields[1]);
        row.distribution = fields[2];
        row.alternative = fields[3];
        row.argument = fields[4];
        // stod accepts "nan", which marks a row with no number to compare.
        row.expected = std::stod(fields[5]);
        row.tolerance = std::stod(fields[6]);
        row.source = fields[7];
        rows.push_back(row);
    }
    return rows;
}

// The sample of a row, as a C++ caller has it, with the library's policy on missing values
// (the default, omit) applied.
std::vector<double> sample_of(const Row& row) {
    std::vector<double> sample;
    std::istringstream values(row.argument);
    for (std::string word; values >> word;) sample.push_back(std::stod(word));  // "nan" and "inf" too
    return bandcore::apply_nan_policy(sample, bandcore::NanPolicy::omit).values;
}

// Branches run from special names to general ones: kstest_error and kstest_pvalue_as_function must
// come before the "kstest_" prefix, which would otherwise take them as p-value rows.
double evaluate(const Row& row) {
    if (row.function.rfind("fit_", 0) == 0) {  // the distribution column names a family
        // Names count parameters from 1: "fit_2" gives index 1. The checked at() turns a number
        // out of range into an exception.
        const std::size_t i = std::stoul(row.function.substr(4)) - 1;
        return bandcore::fit_distribution(row.distribution, sample_of(row)).parameters.at(i);
    }
    if (row.function.rfind("ellband_", 0) == 0) {  // argument "ALPHA K"
        std::istringstream words(row.argument);
        double alpha = 0;
        int K = 0;
        words >> alpha >> K;
        const bandcore::EllBand band = bandcore::ell_band(row.n, alpha, K);
        return row.function == "ellband_gamma" ? band.gamma : band.coverage;
    }
    // Handled before the common parse of the distribution below, so that a refusal of the
    // distribution itself is also caught here.
    if (row.function == "kstest_error") {
        try {
            bandcore::ks_test(sample_of(row), bandcore::Distribution::parse(row.distribution));
            ADD_FAILURE() << "no error for " << row.argument << " against " << row.distribution;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), row.source);
        }
        // Returning the expected value makes the comparison in the test pass, leaving the verdict
        // to the checks above.
        return row.expected;
    }
    const bandcore::Distribution F = bandcore::Distribution::parse(row.distribution);
    const bandcore::Alternative alternative = bandcore::parse_alternative(row.alternative);
    if (row.function == "kstest_pvalue_as_function") {
        // F as code: its values only, as a binding sees a function of its language.
        const bandcore::DistributionFunction code = [&F](const std::vector<double>& points) {
            std::vector<double> out;
            for (const double x : points) out.push_back(F.cdf(x));
            return out;
        };
        const std::vector<double> sample = sample_of(row);
        const auto stepped = bandcore::discrete_distribution_from_function(sample, code, "");
        EXPECT_TRUE(stepped.has_value());
        return stepped ? bandcore::ks_test(sample, *stepped, alternative).pvalue : std::nan("");
    }
    if (row.function.rfind("kstest_", 0) == 0) {
        const std::vector<double> sample = sample_of(row);
        // The column n counts the values left after omission: "0.1 nan 0.4" needs n = 2.
        EXPECT_EQ(sample.size(), static_cast<std::size_t>(row.n));
        const bandcore::KsTestResult result = bandcore::ks_test(sample, F, alternative);
        return row.function == "kstest_statistic" ? result.statistic : result.pvalue;
    }
    // suptest_statistic_S, suptest_pvalue_S: the test by the sup statistic S.
    for (const std::string kind : {"statistic", "pvalue"}) {
        // For "suptest_pvalue_hc" the first pass finds no "suptest_statistic_" and moves on; the
        // second matches and leaves "hc" to parse.
        const std::string prefix = "suptest_" + kind + "_";
        if (row.function.rfind(prefix, 0) != 0) continue;
        const bandcore::SupTestResult result = bandcore::sup_test(
            sample_of(row), F, bandcore::parse_sup_statistic(row.function.substr(prefix.size())), alternative);
        return kind == "statistic" ? result.statistic : result.pvalue;
    }
    // From here on the argument is one number: a statistic for the tails, a probability for isf
    // and quantile.
    const double x = std::stod(row.argument);
    if (row.function == "asymptotic_sf") return bandcore::ks_asymptotic_sf(row.n, x, alternative);
    const bandcore::KsDistribution law(row.n, F, alternative);
    if (row.function == "sf") return sf(law, x);
    if (row.function == "cdf") return cdf(law, x);
    if (row.function == "log_sf") return log_sf(law, x);
    if (row.function == "isf") return isf(law, x);
    if (row.function == "isf_infimum") return isf(law, x, bandcore::QuantileRule::infimum);
    if (row.function == "quantile") return quantile(law, x);
    ADD_FAILURE() << "unknown function " << row.function;
    // NaN fails the comparison too, but a row expecting NaN skips it, so the explicit failure
    // above is needed.
    return std::nan("");
}
}  // namespace

TEST(Conformance, TableThroughTheLibrary) {
    const std::vector<Row> rows = read_table();
    // Without this an empty table would pass, as the loop would check nothing.
    ASSERT_GT(rows.size(), 40u);
    for (const Row& row : rows) {
        const double got = evaluate(row);
        // Skipped only after evaluate has run, since its own expectations are the whole check for
        // such a row.
        if (std::isnan(row.expected)) continue;  // a refusal, checked in evaluate
        // The tolerance is relative: 1e-10 on an expected 1e-20 allows 1e-30, and an expected 0
        // demands exactly 0. A NaN result fails, because comparisons with NaN are false.
        EXPECT_LE(std::fabs(got - row.expected), row.tolerance * std::fabs(row.expected))
            << row.function << "(" << row.argument << ") n = " << row.n << " " << row.distribution << " "
            << row.alternative << ": got " << got << ", expected " << row.expected << " (" << row.source << ")";
    }
}
